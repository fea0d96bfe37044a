// Every operation of the endpoint catalog with typical arguments (Chinese text, a blank, a plus
// sign, comma lists), and what it must send: shared by the native catalog test and the one that
// sends them all to devserver's verifier under Wine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "weibo/weibo_client.h"

namespace nimbo::weibo::catalog_test {

// Rows hold their text as GBK, the form callers pass to the client; the expected queries show it
// sent as UTF-8.
inline std::string gbkText(const char* utf8) { return codepage::utf8ToGbk(utf8); }

// Chinese, a blank and a plus sign, and the same percent-encoded.
const inline std::string kText = gbkText("你好 世界+1");
// The percent-encoded UTF-8 form of kText. The blank is %20 rather than "+", and the plus sign is
// %2B, so a client that encoded either differently would fail every row that uses this text.
const inline std::string kTextEnc = "%E4%BD%A0%E5%A5%BD%20%E4%B8%96%E7%95%8C%2B1";
const inline std::string kMing = gbkText("小明");
// The encoded form of kMing, used where a second name must differ from kText, as in
// newDirectMessage and showFriendship.
const inline std::string kMingEnc = "%E5%B0%8F%E6%98%8E";

// One catalog row: the call, and what must go out.
struct Row {
  const char* what;
  // Runs one client operation; the harness checks what it sent, not the reply returned.
  std::function<WebResponse(WeiboClient&)> call;
  // The method as listed here, which is not always what goes on the wire. The "updateStatus empty"
  // row is listed as POST yet signed as a GET.
  const char* method;  // as the catalog names it
  std::string path;    // under the API root
  // Rows whose arguments are all dropped expect the query form: publicTimeline with count 201,
  // friendsTimeline with every argument empty, unfollow without a user, and showStatus, whose id
  // sits in the path.
  std::string query;   // the query text; empty: the query form (a GET with the OAuth parameters)
  // How the signature's base string is built for this operation. The rows use six modes:
  // SortedParams, KnownParams, IdsParam, TagsParam, TokenOnly and PresignedTail.
  SignMode mode;
  // Only the shortenUrl row sets this; every other row keeps the default, so its base string takes
  // the query text.
  std::string baseParams = "\x01";  // what the base string is given, when not the query text
};

// Built fresh on each call, so both tests that share this header get their own rows. Empty
// strings, zeros and out-of-range numbers leave their pair out, for example count 201 for
// publicTimeline or 11 for tagSuggestions. The pairs that stay keep the order the client writes
// them in, not alphabetical order: "since_id=77&with_new_status=1".
inline std::vector<Row> catalogRows() {
  using C = WeiboClient;
  using M = SignMode;
  // Copied into locals that the lambdas capture by value, so each row's call still holds its text
  // after catalogRows returns.
  const std::string t = kText, e = kTextEnc, ming = kMing, mingEnc = kMingEnc;
  // The status that repost sends when it is given an empty one. The "repost" row with text and
  // is_comment 4 sends no is_comment pair, while an empty status with 3 keeps it.
  const std::string reposted = "%E8%BD%AC%E5%8F%91%E5%BE%AE%E5%8D%9A";  // 转发微博
  // Where two arguments name the same user, one wins: the screen name in userTimeline, the id in
  // showUser. A reply id of "0" is left out. With no user, friends and followerIds start the query
  // with "&", and a signed empty comment pair stays. updatePrivacy(2, 1, 0, 3, 2) sends comment=1,
  // message=0 and badge=1, while the 0 and 3 leave no pair. uploadUrlText turns backslashes into
  // "/" before encoding. createTags drops empty tags and encodes each tag alone, so a comma inside
  // a tag is %2C while the separators stay as written. For shortenUrl the base string encodes the
  // query once more: "=" becomes %3D and "%" becomes %25.
  return {
      {"publicTimeline", [](C& c) { return c.publicTimeline(20, 1); }, "GET", "statuses/public_timeline.xml",
       "count=20&base_app=1", M::SortedParams},
      {"publicTimeline count out of range", [](C& c) { return c.publicTimeline(201, 0); }, "GET",
       "statuses/public_timeline.xml", "", M::SortedParams},
      {"friendsTimeline", [](C& c) { return c.friendsTimeline("11", "99", 20, 2, 1, 4); }, "GET",
       "statuses/friends_timeline.xml", "since_id=11&max_id=99&count=20&page=2&base_app=1&feature=4",
       M::SortedParams},
      {"friendsTimeline all empty", [](C& c) { return c.friendsTimeline("", "", 0, 0, 0, 5); }, "GET",
       "statuses/friends_timeline.xml", "", M::SortedParams},
      {"userTimeline: screen name wins", [t](C& c) { return c.userTimeline("123", t, "", "", 5, 0, 0, 0); }, "GET",
       "statuses/user_timeline.xml", "screen_name=" + e + "&count=5", M::KnownParams},
      {"userTimeline by id", [](C& c) { return c.userTimeline("123", "", "1", "", 0, 0, 1, 1); }, "GET",
       "statuses/user_timeline.xml", "user_id=123&since_id=1&base_app=1&feature=1", M::KnownParams},
      {"mentions", [](C& c) { return c.mentions("1", "2", 3, 4); }, "GET", "statuses/mentions.xml",
       "since_id=1&max_id=2&count=3&page=4", M::SortedParams},
      {"commentsTimeline", [](C& c) { return c.commentsTimeline("", "", 3, 0); }, "GET",
       "statuses/comments_timeline.xml", "count=3", M::SortedParams},
      {"commentsByMe", [](C& c) { return c.commentsByMe("", "2", 0, 0); }, "GET", "statuses/comments_by_me.xml",
       "max_id=2", M::SortedParams},
      {"commentsToMe", [](C& c) { return c.commentsToMe("", "", 0, 7); }, "GET", "statuses/comments_to_me.xml",
       "page=7", M::SortedParams},
      {"statusComments", [](C& c) { return c.statusComments("42", 0, 3); }, "GET", "statuses/comments.xml",
       "id=42&page=3", M::SortedParams},
      {"statusCounts", [](C& c) { return c.statusCounts("1,2,3"); }, "GET", "statuses/counts.xml", "ids=1,2,3",
       M::IdsParam},
      {"repostTimeline", [](C& c) { return c.repostTimeline("42", "", "", 10, 0); }, "GET",
       "statuses/repost_timeline.xml", "id=42&count=10", M::SortedParams},
      {"repostByMe", [](C& c) { return c.repostByMe("42", "5", "", 0, 0); }, "GET", "statuses/repost_by_me.xml",
       "id=42&since_id=5", M::SortedParams},
      {"unreadCounts", [](C& c) { return c.unreadCounts(1, "77"); }, "GET", "statuses/unread.xml",
       "since_id=77&with_new_status=1", M::SortedParams},
      {"unreadCounts plain", [](C& c) { return c.unreadCounts(2, ""); }, "GET", "statuses/unread.xml", "",
       M::SortedParams},
      {"resetCount", [](C& c) { return c.resetCount(2); }, "GET", "statuses/reset_count.xml", "type=2",
       M::SortedParams},
      {"showStatus", [](C& c) { return c.showStatus("42"); }, "GET", "statuses/show/42.xml", "", M::SortedParams},
      {"updateStatus", [t](C& c) { return c.updateStatus(t, "123"); }, "POST", "statuses/update.xml",
       "status=" + e + "&in_reply_to_status_id=123", M::KnownParams},
      {"updateStatus, reply id 0 left out", [t](C& c) { return c.updateStatus(t, "0"); }, "POST",
       "statuses/update.xml", "status=" + e, M::KnownParams},
      {"updateStatus empty: query form, signed as the GET it is", [](C& c) { return c.updateStatus("", ""); },
       "POST", "statuses/update.xml", "", M::KnownParams},
      {"destroyStatus", [](C& c) { return c.destroyStatus("42"); }, "POST", "statuses/destroy/42.xml", "id=42",
       M::SortedParams},
      {"repost, empty status", [](C& c) { return c.repost("42", "", 3); }, "POST", "statuses/repost.xml",
       "id=42&status=" + reposted + "&is_comment=3", M::KnownParams},
      {"repost", [t](C& c) { return c.repost("42", t, 4); }, "POST", "statuses/repost.xml", "id=42&status=" + e,
       M::KnownParams},
      {"comment", [t](C& c) { return c.comment("42", t, "7", 1, 1); }, "POST", "statuses/comment.xml",
       "id=42&comment=" + e + "&cid=7&without_mention=1&comment_ori=1", M::KnownParams},
      {"comment empty: the empty pair is signed as sent", [](C& c) { return c.comment("42", "", "", 0, 0); },
       "POST", "statuses/comment.xml", "id=42&comment=", M::KnownParams},
      {"destroyComment", [](C& c) { return c.destroyComment("42"); }, "POST",
       "statuses/destroy/comment_destroy/42.xml", "id=42", M::SortedParams},
      {"destroyComments", [](C& c) { return c.destroyComments("1,2"); }, "POST",
       "statuses/comment/destroy_batch.xml", "ids=1,2", M::IdsParam},
      {"reply", [t](C& c) { return c.reply("7", t, "42", 1); }, "POST", "statuses/reply.xml",
       "cid=7&comment=" + e + "&id=42&without_mention=1", M::KnownParams},
      {"showUser by name", [t](C& c) { return c.showUser("", t); }, "GET", "users/show.xml", "screen_name=" + e,
       M::KnownParams},
      {"showUser: the id wins", [t](C& c) { return c.showUser("123", t); }, "GET", "users/show.xml", "user_id=123",
       M::KnownParams},
      {"friends without a user: the query begins with &", [](C& c) { return c.friends("", "", "5", 1); }, "GET",
       "statuses/friends.xml", "&cursor=5", M::KnownParams},
      {"friends", [](C& c) { return c.friends("123", "", "", 200); }, "GET", "statuses/friends.xml",
       "user_id=123&count=200", M::KnownParams},
      {"followers", [ming](C& c) { return c.followers("", ming, "-1", 2); }, "GET", "statuses/followers.xml",
       "screen_name=" + mingEnc + "&cursor=-1&count=2", M::KnownParams},
      {"hotUsers", [](C& c) { return c.hotUsers("ent"); }, "GET", "users/hot.xml", "category=ent", M::SortedParams},
      {"updateRemark", [t](C& c) { return c.updateRemark("123", t); }, "POST", "user/friends/update_remark.xml",
       "user_id=123&remark=" + e, M::KnownParams},
      {"userSuggestions", [](C& c) { return c.userSuggestions(1); }, "GET", "users/suggestions.xml",
       "with_reason=1", M::SortedParams},
      {"userSuggestions other", [](C& c) { return c.userSuggestions(2); }, "GET", "users/suggestions.xml",
       "with_reason=0", M::SortedParams},
      {"directMessages", [](C& c) { return c.directMessages("1", "", 0, 0); }, "GET", "direct_messages.xml",
       "since_id=1", M::SortedParams},
      {"sentDirectMessages", [](C& c) { return c.sentDirectMessages("", "", 5, 0); }, "GET",
       "direct_messages/sent.xml", "count=5", M::SortedParams},
      {"newDirectMessage", [t, ming](C& c) { return c.newDirectMessage("", t, "123", ming); }, "POST",
       "direct_messages/new.xml", "id=&text=" + e + "&user_id=123&screen_name=" + mingEnc, M::KnownParams},
      {"destroyDirectMessage", [](C& c) { return c.destroyDirectMessage("9"); }, "POST",
       "direct_messages/destroy/9.xml", "id=9", M::SortedParams},
      {"destroyDirectMessages", [](C& c) { return c.destroyDirectMessages("1,2"); }, "POST",
       "direct_messages/destroy_batch.xml", "ids=1,2", M::IdsParam},
      {"follow", [](C& c) { return c.follow("123", ""); }, "POST", "friendships/create.xml", "user_id=123",
       M::KnownParams},
      {"unfollow without a user: query form", [](C& c) { return c.unfollow("", ""); }, "POST",
       "friendships/destroy.xml", "", M::KnownParams},
      {"friendshipExists", [](C& c) { return c.friendshipExists("1", "2"); }, "GET", "friendships/exists.xml",
       "user_a=1&user_b=2", M::SortedParams},
      {"showFriendship by target name", [t, ming](C& c) { return c.showFriendship("1", t, "", ming); }, "GET",
       "friendships/show.xml", "target_screen_name=" + mingEnc + "&source_id=1", M::KnownParams},
      {"showFriendship by target id", [t](C& c) { return c.showFriendship("", t, "2", ""); }, "GET",
       "friendships/show.xml", "target_id=2&source_screen_name=" + e, M::KnownParams},
      {"uploadUrlText by url", [t](C& c) { return c.uploadUrlText(t, "", "a\\b c"); }, "POST",
       "statuses/upload_url_text.xml", "status=" + e + "&url=a%2Fb%20c", M::KnownParams},
      // 乗 is 81 5C in GBK (sent as UTF-8): its trail byte is no backslash.
      {"uploadUrlText by a url with a double-byte character", [t](C& c) { return c.uploadUrlText(t, "", "\x81\x5C\\b"); },
       "POST", "statuses/upload_url_text.xml", "status=" + e + "&url=%E4%B9%97%2Fb", M::KnownParams},
      {"uploadUrlText by picture id", [t](C& c) { return c.uploadUrlText(t, "pid", "x"); }, "POST",
       "statuses/upload_url_text.xml", "status=" + e + "&pic_id=pid", M::KnownParams},
      {"trends", [](C& c) { return c.trends("123", 2, 10); }, "GET", "trends.xml", "user_id=123&page=2&count=10",
       M::SortedParams},
      {"trendStatuses", [t](C& c) { return c.trendStatuses(t); }, "GET", "trends/statuses.xml", "trend_name=" + e,
       M::KnownParams},
      {"followTrend", [t](C& c) { return c.followTrend(t); }, "POST", "trends/follow.xml", "trend_name=" + e,
       M::KnownParams},
      {"destroyTrend", [](C& c) { return c.destroyTrend("5"); }, "DELETE", "trends/destroy.xml", "trend_id=5",
       M::KnownParams},
      {"hourlyTrends", [](C& c) { return c.hourlyTrends("1"); }, "GET", "trends/hourly.xml", "base_app=1",
       M::SortedParams},
      {"dailyTrends", [](C& c) { return c.dailyTrends("0"); }, "GET", "trends/daily.xml", "base_app=0",
       M::SortedParams},
      {"weeklyTrends", [](C& c) { return c.weeklyTrends(""); }, "GET", "trends/weekly.xml", "", M::SortedParams},
      {"friendIds", [](C& c) { return c.friendIds("123", "", "0", 0); }, "GET", "friends/ids.xml",
       "user_id=123&cursor=0", M::KnownParams},
      {"followerIds", [](C& c) { return c.followerIds("", "", "", 50); }, "GET", "followers/ids.xml", "&count=50",
       M::KnownParams},
      {"updatePrivacy: 1 and 2 sent as 0 and 1", [](C& c) { return c.updatePrivacy(2, 1, 0, 3, 2); }, "POST",
       "account/update_privacy.xml", "comment=1&message=0&badge=1", M::SortedParams},
      {"getPrivacy", [](C& c) { return c.getPrivacy(); }, "GET", "account/get_privacy.xml", "", M::TokenOnly},
      {"createBlock", [](C& c) { return c.createBlock("123", ""); }, "POST", "blocks/create.xml", "user_id=123",
       M::KnownParams},
      {"destroyBlock", [t](C& c) { return c.destroyBlock("", t); }, "DELETE", "blocks/destroy.xml",
       "screen_name=" + e, M::KnownParams},
      {"blockExists", [](C& c) { return c.blockExists("123", ""); }, "GET", "blocks/exists.xml", "user_id=123",
       M::KnownParams},
      {"blocking", [](C& c) { return c.blocking(2, 20); }, "GET", "blocks/blocking.xml", "page=2&count=20",
       M::SortedParams},
      {"blockingIds", [](C& c) { return c.blockingIds(0, 5); }, "GET", "blocks/blocking/ids.xml", "count=5",
       M::SortedParams},
      {"tags", [](C& c) { return c.tags("123", 0, 0); }, "GET", "tags.xml", "user_id=123", M::SortedParams},
      {"createTags: empty tags dropped, each encoded", [t](C& c) { return c.createTags({t, "", "b,c"}); }, "POST",
       "tags/create.xml", "tags=" + e + ",b%2Cc", M::TagsParam},
      {"tagSuggestions", [](C& c) { return c.tagSuggestions(10); }, "GET", "tags/suggestions.xml", "count=10",
       M::SortedParams},
      {"tagSuggestions out of range", [](C& c) { return c.tagSuggestions(11); }, "GET", "tags/suggestions.xml", "",
       M::SortedParams},
      {"destroyTag", [](C& c) { return c.destroyTag("5"); }, "POST", "tags/destroy.xml", "tag_id=5",
       M::SortedParams},
      {"destroyTags", [](C& c) { return c.destroyTags({"1", "", "2"}); }, "POST", "tags/destroy_batch.xml",
       "ids=1,2", M::IdsParam},
      {"rateLimitStatus", [](C& c) { return c.rateLimitStatus(); }, "GET", "account/rate_limit_status.xml", "",
       M::TokenOnly},
      {"atUserSuggestions", [t](C& c) { return c.atUserSuggestions(t, 10, 0, 2); }, "GET",
       "search/suggestions/at_users.xml", "q=" + e + "&type=0&count=10&range=2", M::KnownParams},
      {"atUserSuggestions type 1, range out", [ming](C& c) { return c.atUserSuggestions(ming, 0, 1, 4); }, "GET",
       "search/suggestions/at_users.xml", "q=" + mingEnc + "&type=1", M::KnownParams},
      {"favorites", [](C& c) { return c.favorites(2); }, "GET", "favorites.xml", "page=2", M::SortedParams},
      {"createFavorite", [](C& c) { return c.createFavorite("42"); }, "POST", "favorites/create.xml", "id=42",
       M::SortedParams},
      {"destroyFavorite", [](C& c) { return c.destroyFavorite("42"); }, "POST", "favorites/destroy/42.xml", "id=42",
       M::SortedParams},
      {"destroyFavorites", [](C& c) { return c.destroyFavorites("1,2"); }, "POST", "favorites/destroy_batch.xml",
       "ids=1,2", M::IdsParam},
      {"shortUrlShareStatuses", [](C& c) { return c.shortUrlShareStatuses("http://t.cn/h5mwx", 5, 2); }, "GET",
       "short_url/share/statuses.xml", "url_short=http%3A%2F%2Ft.cn%2Fh5mwx&page=2&count=5", M::KnownParams},
      {"shortUrlClicks", [](C& c) { return c.shortUrlClicks("http://t.cn/h5mwx"); }, "GET", "short_url/clicks.xml",
       "url_short=http%3A%2F%2Ft.cn%2Fh5mwx", M::KnownParams},
      {"shortenUrl: the base string gets its own tail", [](C& c) { return c.shortenUrl("http://x.cn/a b"); }, "GET",
       "short_url/shorten.xml", "url_long=http%3A%2F%2Fx.cn%2Fa%20b", M::PresignedTail,
       "url_long%3Dhttp%253A%252F%252Fx.cn%252Fa%2520b"},
  };
}

}  // namespace nimbo::weibo::catalog_test
