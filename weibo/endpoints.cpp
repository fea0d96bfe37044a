// The endpoint calls of the Weibo API client, in the catalog's order. Each is its path, method,
// sign mode and query text; the shared steps (session check, signing, sending) are in `endpoint`.
#include <algorithm>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/gbk_text.h"
#include "weibo/query_text.h"
#include "weibo/weibo_client.h"
#include "weibo/weibo_hosts.h"

namespace nimbo::weibo {
namespace {

// Compared with the byte length of the GBK text as the caller gives it, so 240 bytes passes and
// 241 is refused. updateStatus, uploadStatus and reply all make this check before anything is
// sent.
constexpr size_t kStatusLimit = 240;          // bytes of GBK, 120 Chinese characters
// Checked with >=, so 599 bytes is the longest text newDirectMessage will send.
constexpr size_t kDirectMessageLimit = 600;   // a text of this many bytes or more is refused

// The one error text that all three kStatusLimit checks record through recordErrorUtf8.
const char* const kTooLongStatus = "长度超过140字(中文)";

// "as an integer, above 0": leading blanks and digits, read as the script engine's parseInt did.
bool positiveInteger(std::string_view text) {
  // Blank text, including empty text, is not a number: npos gives false. Example: "  +012x" skips
  // the blanks and the sign, passes the '0' and returns true at '1'. "0", "-5" and "00x" all
  // return false.
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  for (char c : text) {
    // The first non-digit ends the number, so trailing text is ignored. Only a nonzero digit
    // before that point makes the value above 0.
    if (c < '0' || c > '9') break;
    if (c != '0') return true;
  }
  return false;
}

// Builds the since_id, max_id, count and page query, in that order. The timelines, the comment
// lists and both direct-message lists share it.
QueryText sinceMaxCountPage(std::string_view sinceId, std::string_view maxId, int count, int page) {
  QueryText q;
  q.text("since_id", sinceId).text("max_id", maxId).count("count", count).count("page", page);
  return q;
}

// A page of a user's list: the user pair, then cursor and count, which carry their "&" even when
// no user pair comes first.
Text userPage(std::string_view userId, std::string_view screenName, std::string_view cursor, int count) {
  QueryText q;
  // count goes through range with the bounds 2 and 200. friends, followers, friendIds and
  // followerIds all build their query here, so a change reaches all four.
  q.user(userId, screenName).ampersandAlways().text("cursor", cursor).range("count", count, 2, 200);
  return q.str();
}

// The non-empty items, each encoded, joined by ",".
Text encodedList(const std::vector<Text>& items) {
  Text list;
  for (const Text& item : items) {
    // Empty items are skipped before the separator is written, so {"a", "", "b"} gives "a,b" with
    // no doubled or trailing comma. Each item is percent-encoded on its own, so a comma inside an
    // item becomes %2C and does not split it.
    if (item.empty()) continue;
    if (!list.empty()) list += ',';
    list += urlEncode(item);
  }
  return list;
}

}  // namespace

// Each catalog path ends with a dot, and format_ is appended right after it before apiUrl builds
// the address. uploadStatus and helpTest call apiUrl with a fixed extension and so bypass format_.
Text WeiboClient::formatted(std::string_view path) const { return apiUrl(Text(path) + format_); }

WebResponse WeiboClient::endpoint(std::string_view url, std::string_view method, SignMode mode,
                                  std::string_view params) {
  // Every call routed through endpoint gets an empty response when requireCreated fails. Otherwise
  // the query is signed under `mode` and sent. signedCall takes the mode before the method, unlike
  // endpoint.
  if (!requireCreated()) return {};
  return signedCall(url, mode, method, params);
}

WebResponse WeiboClient::endpointForUser(std::string_view path, std::string_view method, std::string_view userId,
                                         std::string_view screenName) {
  if (!requireCreated()) return {};
  // When both identifiers are empty, an error is recorded and nothing is sent. Otherwise
  // QueryText's user pair carries whichever identifier is given, and the query is signed as
  // KnownParams.
  if (userId.empty() && screenName.empty()) {
    recordErrorUtf8("参数为空");
    return {};
  }
  return endpoint(formatted(path), method, SignMode::KnownParams, QueryText().user(userId, screenName).str());
}

WebResponse WeiboClient::publicTimeline(int count, int baseApp) {
  // count goes through range with the bounds 1 and 200, and base_app through flag. The query is
  // signed as SortedParams.
  return endpoint(formatted("statuses/public_timeline."), "GET", SignMode::SortedParams,
                  QueryText().range("count", count, 1, 200).flag("base_app=1", baseApp).str());
}

WebResponse WeiboClient::friendsTimeline(std::string_view sinceId, std::string_view maxId, int count, int page,
                                         int baseApp, int feature) {
  QueryText q = sinceMaxCountPage(sinceId, maxId, count, page);
  // feature goes through range with the bounds 1 and 4, after base_app and the shared paging
  // pairs.
  q.flag("base_app=1", baseApp).range("feature", feature, 1, 4);
  return endpoint(formatted("statuses/friends_timeline."), "GET", SignMode::SortedParams, q.str());
}

WebResponse WeiboClient::userTimeline(std::string_view userId, std::string_view screenName, std::string_view sinceId,
                                      std::string_view maxId, int count, int page, int baseApp, int feature) {
  // Here the screen name, when given, wins over the user id.
  QueryText q;
  // When a screen name is given, user_id is left out entirely and the name goes in encoded. The
  // user id is sent only when the screen name is empty.
  if (!screenName.empty()) q.textEnc("screen_name", screenName);
  else q.text("user_id", userId);
  q.text("since_id", sinceId).text("max_id", maxId).count("count", count).count("page", page);
  q.flag("base_app=1", baseApp).range("feature", feature, 1, 4);
  // Signed as KnownParams, unlike friendsTimeline's SortedParams, even though the paging pairs are
  // the same.
  return endpoint(formatted("statuses/user_timeline."), "GET", SignMode::KnownParams, q.str());
}

WebResponse WeiboClient::mentions(std::string_view sinceId, std::string_view maxId, int count, int page) {
  return endpoint(formatted("statuses/mentions."), "GET", SignMode::SortedParams,
                  sinceMaxCountPage(sinceId, maxId, count, page).str());
}

WebResponse WeiboClient::commentsTimeline(std::string_view sinceId, std::string_view maxId, int count, int page) {
  return endpoint(formatted("statuses/comments_timeline."), "GET", SignMode::SortedParams,
                  sinceMaxCountPage(sinceId, maxId, count, page).str());
}

WebResponse WeiboClient::commentsByMe(std::string_view sinceId, std::string_view maxId, int count, int page) {
  return endpoint(formatted("statuses/comments_by_me."), "GET", SignMode::SortedParams,
                  sinceMaxCountPage(sinceId, maxId, count, page).str());
}

WebResponse WeiboClient::commentsToMe(std::string_view sinceId, std::string_view maxId, int count, int page) {
  return endpoint(formatted("statuses/comments_to_me."), "GET", SignMode::SortedParams,
                  sinceMaxCountPage(sinceId, maxId, count, page).str());
}

WebResponse WeiboClient::statusComments(std::string_view id, int count, int page) {
  // id goes in through fixed, and count and page follow through count.
  return endpoint(formatted("statuses/comments."), "GET", SignMode::SortedParams,
                  QueryText().fixed("id", id).count("count", count).count("page", page).str());
}

WebResponse WeiboClient::statusCounts(std::string_view ids) {
  // The ids text is passed as the caller gives it, with no splitting or joining here. It is signed
  // in the IdsParam mode, like the other batch calls.
  return endpoint(formatted("statuses/counts."), "GET", SignMode::IdsParam, QueryText().fixed("ids", ids).str());
}

WebResponse WeiboClient::repostTimeline(std::string_view id, std::string_view sinceId, std::string_view maxId,
                                        int count, int page) {
  QueryText q;
  // The paging pairs follow the status id in the same order that sinceMaxCountPage uses.
  q.fixed("id", id).text("since_id", sinceId).text("max_id", maxId).count("count", count).count("page", page);
  return endpoint(formatted("statuses/repost_timeline."), "GET", SignMode::SortedParams, q.str());
}

WebResponse WeiboClient::repostByMe(std::string_view id, std::string_view sinceId, std::string_view maxId, int count,
                                    int page) {
  QueryText q;
  q.fixed("id", id).text("since_id", sinceId).text("max_id", maxId).count("count", count).count("page", page);
  return endpoint(formatted("statuses/repost_by_me."), "GET", SignMode::SortedParams, q.str());
}

WebResponse WeiboClient::unreadCounts(int withNewStatus, std::string_view sinceId) {
  // since_id comes first, then the with_new_status flag.
  return endpoint(formatted("statuses/unread."), "GET", SignMode::SortedParams,
                  QueryText().text("since_id", sinceId).flag("with_new_status=1", withNewStatus).str());
}

WebResponse WeiboClient::resetCount(int type) {
  // The session check runs before the range check, so an uncreated client never records the type
  // error.
  if (!requireCreated()) return {};
  // Only 1 through 4 pass. For example, type 5 records the range error and sends nothing, while
  // type 2 is sent as "type=2".
  if (type < 1 || type > 4) {
    recordErrorUtf8("错误的type范围");
    return {};
  }
  return endpoint(formatted("statuses/reset_count."), "GET", SignMode::SortedParams,
                  QueryText().fixed("type", std::to_string(type)).str());
}

WebResponse WeiboClient::emotions(std::string_view type, std::string_view language) {
  if (!requireCreated()) return {};
  // Sent unsigned through requester_, with the application key as source. type and language are
  // appended as given, without encoding, and only when they are not empty.
  Text url = formatted("emotions.") + "?source=" + appKey_;
  if (!type.empty()) url += "&type=" + Text(type);
  if (!language.empty()) url += "&language=" + Text(language);
  return requester_.send(url, "GET", {}, false, {}, 0);
}

WebResponse WeiboClient::showStatus(std::string_view id) {
  // The id goes into the path, and no query parameters are sent.
  return endpoint(formatted("statuses/show/" + Text(id) + "."), "GET", SignMode::SortedParams, {});
}

WebResponse WeiboClient::openStatusPage(std::string_view userId, std::string_view statusId) {
  if (!requireCreated()) return {};
  // Nothing is requested here. The status page address under apiRoot() is handed to openBrowser_
  // when one is set, and the response is always empty, even after the page opens.
  if (openBrowser_) openBrowser_(apiRoot() + Text(userId) + "/statuses/" + Text(statusId) + "?source=" + appKey_);
  return {};
}

WebResponse WeiboClient::updateStatus(std::string_view status, std::string_view inReplyToStatusId) {
  if (!requireCreated()) return {};
  // The limit applies to the raw GBK bytes before encoding, so percent-encoding cannot push a
  // status over it.
  if (status.size() > kStatusLimit) {
    recordErrorUtf8(kTooLongStatus);
    return {};
  }
  QueryText q;
  q.textEnc("status", status);
  // in_reply_to_status_id is added only when positiveInteger accepts it, and then as given. "123"
  // and " 12abc" are sent unchanged, while "", "0" and "abc" drop the pair.
  if (positiveInteger(inReplyToStatusId)) q.fixed("in_reply_to_status_id", inReplyToStatusId);
  return endpoint(formatted("statuses/update."), "POST", SignMode::KnownParams, q.str());
}

WebResponse WeiboClient::uploadStatus(std::string_view status, const Bytes& picture) {
  if (!requireCreated()) return {};
  if (status.size() > kStatusLimit) {
    recordErrorUtf8(kTooLongStatus);
    return {};
  }
  // An empty status gets a default caption, converted from UTF-8 to GBK to match the GBK text
  // callers pass in.
  const Text text = status.empty() ? codepage::utf8ToGbk("分享图片") : Text(status);
  const Text params = QueryText().fixedEnc("status", text).str();
  // A fixed .xml path that does not go through formatted, so format_ does not apply to this
  // upload.
  const Text url = apiUrl("statuses/upload.xml");
  // The picture travels as the multipart body; the status stays in the query, which is all the
  // signature covers.
  if (picture.empty()) return signedCall(url, SignMode::KnownParams, "POST", params);
  return signer_.postPicture(url, token_, SignMode::KnownParams, params, picture);
}

WebResponse WeiboClient::destroyStatus(std::string_view id) {
  // The id appears both in the path and in the signed query.
  return endpoint(formatted("statuses/destroy/" + Text(id) + "."), "POST", SignMode::SortedParams,
                  QueryText().fixed("id", id).str());
}

WebResponse WeiboClient::repost(std::string_view id, std::string_view status, int isComment) {
  // There is no session check of its own: endpoint makes it after the default text is built. An
  // empty status becomes a default text converted to GBK.
  const Text text = status.empty() ? codepage::utf8ToGbk("转发微博") : Text(status);
  // is_comment goes through range with the bounds 1 and 3.
  return endpoint(formatted("statuses/repost."), "POST", SignMode::KnownParams,
                  QueryText().fixed("id", id).fixedEnc("status", text).range("is_comment", isComment, 1, 3).str());
}

WebResponse WeiboClient::comment(std::string_view id, std::string_view comment, std::string_view cid,
                                 int withoutMention, int commentOri) {
  QueryText q;
  // id and comment go in through fixed, the comment encoded. cid goes in through text, and the two
  // flags follow in the order shown.
  q.fixed("id", id).fixedEnc("comment", comment).text("cid", cid);
  q.flag("without_mention=1", withoutMention).flag("comment_ori=1", commentOri);
  return endpoint(formatted("statuses/comment."), "POST", SignMode::KnownParams, q.str());
}

WebResponse WeiboClient::destroyComment(std::string_view id) {
  // The path nests comment_destroy under statuses/destroy and adds the id. The id is sent again in
  // the query.
  return endpoint(formatted("statuses/destroy/comment_destroy/" + Text(id) + "."), "POST", SignMode::SortedParams,
                  QueryText().fixed("id", id).str());
}

WebResponse WeiboClient::destroyComments(std::string_view ids) {
  return endpoint(formatted("statuses/comment/destroy_batch."), "POST", SignMode::IdsParam,
                  QueryText().fixed("ids", ids).str());
}

WebResponse WeiboClient::reply(std::string_view cid, std::string_view comment, std::string_view id,
                               int withoutMention) {
  if (!requireCreated()) return {};
  // A reply is held to the same GBK byte limit as a status.
  if (comment.size() > kStatusLimit) {
    recordErrorUtf8(kTooLongStatus);
    return {};
  }
  QueryText q;
  // cid comes first here, unlike comment, where the status id leads.
  q.fixed("cid", cid).fixedEnc("comment", comment).fixed("id", id).flag("without_mention=1", withoutMention);
  return endpoint(formatted("statuses/reply."), "POST", SignMode::KnownParams, q.str());
}

WebResponse WeiboClient::showUser(std::string_view userId, std::string_view screenName) {
  return endpointForUser("users/show.", "GET", userId, screenName);
}

WebResponse WeiboClient::friends(std::string_view userId, std::string_view screenName, std::string_view cursor,
                                 int count) {
  // friends and followers differ only in path. Both use userPage and KnownParams.
  return endpoint(formatted("statuses/friends."), "GET", SignMode::KnownParams, userPage(userId, screenName, cursor, count));
}

WebResponse WeiboClient::followers(std::string_view userId, std::string_view screenName, std::string_view cursor,
                                 int count) {
  return endpoint(formatted("statuses/followers."), "GET", SignMode::KnownParams, userPage(userId, screenName, cursor, count));
}

WebResponse WeiboClient::hotUsers(std::string_view category) {
  // category goes through text and is not encoded.
  return endpoint(formatted("users/hot."), "GET", SignMode::SortedParams, QueryText().text("category", category).str());
}

WebResponse WeiboClient::updateRemark(std::string_view userId, std::string_view remark) {
  // remark goes in encoded, and user_id does not.
  return endpoint(formatted("user/friends/update_remark."), "POST", SignMode::KnownParams,
                  QueryText().fixed("user_id", userId).fixedEnc("remark", remark).str());
}

WebResponse WeiboClient::userSuggestions(int withReason) {
  // Only 1 gives with_reason=1. Any other value, 0 and 5 alike, sends with_reason=0, so the pair
  // is always present.
  return endpoint(formatted("users/suggestions."), "GET", SignMode::SortedParams,
                  QueryText().raw(withReason == 1 ? "with_reason=1" : "with_reason=0").str());
}

WebResponse WeiboClient::directMessages(std::string_view sinceId, std::string_view maxId, int count, int page) {
  return endpoint(formatted("direct_messages."), "GET", SignMode::SortedParams,
                  sinceMaxCountPage(sinceId, maxId, count, page).str());
}

WebResponse WeiboClient::sentDirectMessages(std::string_view sinceId, std::string_view maxId, int count, int page) {
  return endpoint(formatted("direct_messages/sent."), "GET", SignMode::SortedParams,
                  sinceMaxCountPage(sinceId, maxId, count, page).str());
}

WebResponse WeiboClient::newDirectMessage(std::string_view id, std::string_view text, std::string_view userId,
                                          std::string_view screenName) {
  if (!requireCreated()) return {};
  // Measured in GBK bytes before encoding, like the status limit but with >=.
  if (text.size() >= kDirectMessageLimit) {
    recordErrorUtf8("长度超过299字(中文)");
    return {};
  }
  QueryText q;
  // id and the encoded text always go in. user_id goes through text, and screen_name goes through
  // textEnc, so only the screen name is encoded.
  q.fixed("id", id).fixedEnc("text", text).text("user_id", userId).textEnc("screen_name", screenName);
  return endpoint(formatted("direct_messages/new."), "POST", SignMode::KnownParams, q.str());
}

WebResponse WeiboClient::destroyDirectMessage(std::string_view id) {
  return endpoint(formatted("direct_messages/destroy/" + Text(id) + "."), "POST", SignMode::SortedParams,
                  QueryText().fixed("id", id).str());
}

WebResponse WeiboClient::destroyDirectMessages(std::string_view ids) {
  // ids is passed as given and signed in IdsParam mode.
  return endpoint(formatted("direct_messages/destroy_batch."), "POST", SignMode::IdsParam,
                  QueryText().fixed("ids", ids).str());
}

WebResponse WeiboClient::follow(std::string_view userId, std::string_view screenName) {
  // Goes through endpointForUser, so a call with no id and no screen name records an error and
  // sends nothing.
  return endpointForUser("friendships/create.", "POST", userId, screenName);
}

WebResponse WeiboClient::unfollow(std::string_view userId, std::string_view screenName) {
  // Builds the same user query directly, without endpointForUser's empty check.
  return endpoint(formatted("friendships/destroy."), "POST", SignMode::KnownParams,
                  QueryText().user(userId, screenName).str());
}

WebResponse WeiboClient::friendshipExists(std::string_view userA, std::string_view userB) {
  return endpoint(formatted("friendships/exists."), "GET", SignMode::SortedParams,
                  QueryText().fixed("user_a", userA).fixed("user_b", userB).str());
}

WebResponse WeiboClient::showFriendship(std::string_view sourceId, std::string_view sourceScreenName,
                                        std::string_view targetId, std::string_view targetScreenName) {
  if (!requireCreated()) return {};
  if (targetId.empty() && targetScreenName.empty()) {
    recordErrorUtf8("参数为空");
    return {};
  }
  QueryText q;
  // The target id takes precedence over the target screen name.
  if (!targetId.empty()) q.fixed("target_id", targetId);
  else q.textEnc("target_screen_name", targetScreenName);
  q.text("source_id", sourceId);
  // The source screen name is added only when source_id is empty, so when both are given only the
  // id is sent.
  if (sourceId.empty()) q.textEnc("source_screen_name", sourceScreenName);
  return endpoint(formatted("friendships/show."), "GET", SignMode::KnownParams, q.str());
}

WebResponse WeiboClient::uploadPicture(const Bytes& picture) {
  if (!requireCreated()) return {};
  // Signed as TokenOnly with no query: the picture is the whole payload, sent by postPicture as
  // the multipart body.
  return signer_.postPicture(formatted("statuses/upload_pic."), token_, SignMode::TokenOnly, {}, picture);
}

WebResponse WeiboClient::uploadProfileImage(const Bytes& picture) {
  if (!requireCreated()) return {};
  return signer_.postPicture(formatted("account/update_profile_image."), token_, SignMode::TokenOnly, {}, picture);
}

WebResponse WeiboClient::uploadUrlText(std::string_view status, std::string_view picId, std::string_view url) {
  if (!requireCreated()) return {};
  if (picId.empty() && url.empty()) {
    recordErrorUtf8("参数为空");
    return {};
  }
  QueryText q;
  q.fixedEnc("status", status);
  // When a pic_id is given, it is sent and the url is ignored.
  if (!picId.empty()) {
    q.fixed("pic_id", picId);
  } else {
    // Backslashes become slashes before encoding, so a path such as C:\pics\a.jpg is sent as
    // C:/pics/a.jpg.
    q.fixedEnc("url", gbk::replaceAll(url, "\\", "/"));
  }
  return endpoint(formatted("statuses/upload_url_text."), "POST", SignMode::KnownParams, q.str());
}

WebResponse WeiboClient::trends(std::string_view userId, int page, int count) {
  // The query order is user_id, page, count.
  return endpoint(formatted("trends."), "GET", SignMode::SortedParams,
                  QueryText().fixed("user_id", userId).count("page", page).count("count", count).str());
}

WebResponse WeiboClient::trendStatuses(std::string_view trendName) {
  return endpoint(formatted("trends/statuses."), "GET", SignMode::KnownParams,
                  QueryText().fixedEnc("trend_name", trendName).str());
}

WebResponse WeiboClient::followTrend(std::string_view trendName) {
  // trend_name goes in encoded, as in trendStatuses.
  return endpoint(formatted("trends/follow."), "POST", SignMode::KnownParams,
                  QueryText().fixedEnc("trend_name", trendName).str());
}

WebResponse WeiboClient::destroyTrend(std::string_view trendId) {
  // The method here is DELETE, as in destroyBlock. The method text is passed straight through to
  // signedCall.
  return endpoint(formatted("trends/destroy."), "DELETE", SignMode::KnownParams,
                  QueryText().fixed("trend_id", trendId).str());
}

WebResponse WeiboClient::hourlyTrends(std::string_view baseApp) {
  // The hourly, daily and weekly trends differ only in path. base_app is a text pair here, not a
  // flag.
  return endpoint(formatted("trends/hourly."), "GET", SignMode::SortedParams, QueryText().text("base_app", baseApp).str());
}

WebResponse WeiboClient::dailyTrends(std::string_view baseApp) {
  return endpoint(formatted("trends/daily."), "GET", SignMode::SortedParams, QueryText().text("base_app", baseApp).str());
}

WebResponse WeiboClient::weeklyTrends(std::string_view baseApp) {
  return endpoint(formatted("trends/weekly."), "GET", SignMode::SortedParams, QueryText().text("base_app", baseApp).str());
}

WebResponse WeiboClient::friendIds(std::string_view userId, std::string_view screenName, std::string_view cursor,
                                 int count) {
  // friendIds and followerIds share userPage with friends and followers, so they get the same
  // count bounds.
  return endpoint(formatted("friends/ids."), "GET", SignMode::KnownParams, userPage(userId, screenName, cursor, count));
}

WebResponse WeiboClient::followerIds(std::string_view userId, std::string_view screenName, std::string_view cursor,
                                 int count) {
  return endpoint(formatted("followers/ids."), "GET", SignMode::KnownParams, userPage(userId, screenName, cursor, count));
}

WebResponse WeiboClient::updatePrivacy(int comment, int message, int realname, int geo, int badge) {
  // 1 and 2 are sent as 0 and 1; anything else leaves the setting out.
  QueryText q;
  const std::pair<const char*, int> settings[] = {
      {"comment", comment}, {"message", message}, {"realname", realname}, {"geo", geo}, {"badge", badge}};
  for (const auto& [name, value] : settings)
    if (value == 1 || value == 2) q.fixed(name, std::to_string(value - 1));
  return endpoint(formatted("account/update_privacy."), "POST", SignMode::SortedParams, q.str());
}

WebResponse WeiboClient::getPrivacy() {
  // Sends no parameters, so TokenOnly signs the token alone.
  return endpoint(formatted("account/get_privacy."), "GET", SignMode::TokenOnly, {});
}

WebResponse WeiboClient::createBlock(std::string_view userId, std::string_view screenName) {
  // The three block calls send the same user query with different methods: POST, DELETE and GET.
  return endpoint(formatted("blocks/create."), "POST", SignMode::KnownParams, QueryText().user(userId, screenName).str());
}

WebResponse WeiboClient::destroyBlock(std::string_view userId, std::string_view screenName) {
  return endpoint(formatted("blocks/destroy."), "DELETE", SignMode::KnownParams,
                  QueryText().user(userId, screenName).str());
}

WebResponse WeiboClient::blockExists(std::string_view userId, std::string_view screenName) {
  return endpoint(formatted("blocks/exists."), "GET", SignMode::KnownParams, QueryText().user(userId, screenName).str());
}

WebResponse WeiboClient::blocking(int page, int count) {
  // page and count both go through count. blockingIds differs only in path.
  return endpoint(formatted("blocks/blocking."), "GET", SignMode::SortedParams,
                  QueryText().count("page", page).count("count", count).str());
}

WebResponse WeiboClient::blockingIds(int page, int count) {
  return endpoint(formatted("blocks/blocking/ids."), "GET", SignMode::SortedParams,
                  QueryText().count("page", page).count("count", count).str());
}

WebResponse WeiboClient::tags(std::string_view userId, int page, int count) {
  // Same order as trends: user_id, page, count.
  return endpoint(formatted("tags."), "GET", SignMode::SortedParams,
                  QueryText().fixed("user_id", userId).count("page", page).count("count", count).str());
}

WebResponse WeiboClient::createTags(const std::vector<Text>& tags) {
  // "tags=" is written even when every item is empty, which leaves "tags=" alone. TagsParam is the
  // sign mode used only for this list.
  return endpoint(formatted("tags/create."), "POST", SignMode::TagsParam, "tags=" + encodedList(tags));
}

WebResponse WeiboClient::tagSuggestions(int count) {
  // count goes through range with the bounds 2 and 10.
  return endpoint(formatted("tags/suggestions."), "GET", SignMode::SortedParams,
                  QueryText().range("count", count, 2, 10).str());
}

WebResponse WeiboClient::destroyTag(std::string_view tagId) {
  return endpoint(formatted("tags/destroy."), "POST", SignMode::SortedParams, QueryText().fixed("tag_id", tagId).str());
}

WebResponse WeiboClient::destroyTags(const std::vector<Text>& ids) {
  // The ids are encoded and comma-joined by encodedList, unlike the ids text of destroyFavorites,
  // which is passed as given.
  return endpoint(formatted("tags/destroy_batch."), "POST", SignMode::IdsParam, "ids=" + encodedList(ids));
}

WebResponse WeiboClient::rateLimitStatus() {
  // Checks requireLoggedIn instead of requireCreated and calls signedCall directly, so endpoint's
  // check is not made.
  if (!requireLoggedIn()) return {};
  return signedCall(formatted("account/rate_limit_status."), SignMode::TokenOnly, "GET", {});
}

WebResponse WeiboClient::atUserSuggestions(std::string_view q, int count, int type, int range) {
  QueryText query;
  // type is 1 only for 1 and 0 otherwise, so the pair is always sent. range goes through range
  // with the bounds 1 and 3.
  query.fixedEnc("q", q).raw(type == 1 ? "type=1" : "type=0").count("count", count).range("range", range, 1, 3);
  return endpoint(formatted("search/suggestions/at_users."), "GET", SignMode::KnownParams, query.str());
}

WebResponse WeiboClient::favorites(int page) {
  // Paging by page alone, with no count.
  return endpoint(formatted("favorites."), "GET", SignMode::SortedParams, QueryText().count("page", page).str());
}

WebResponse WeiboClient::createFavorite(std::string_view id) {
  // The id is in the query only, while destroyFavorite also puts it in the path.
  return endpoint(formatted("favorites/create."), "POST", SignMode::SortedParams, QueryText().fixed("id", id).str());
}

WebResponse WeiboClient::destroyFavorite(std::string_view id) {
  return endpoint(formatted("favorites/destroy/" + Text(id) + "."), "POST", SignMode::SortedParams,
                  QueryText().fixed("id", id).str());
}

WebResponse WeiboClient::destroyFavorites(std::string_view ids) {
  return endpoint(formatted("favorites/destroy_batch."), "POST", SignMode::IdsParam,
                  QueryText().fixed("ids", ids).str());
}

// No session check and no signature: the fixed test path is fetched with a plain GET.
WebResponse WeiboClient::helpTest() { return requester_.send(apiUrl("help/test.json"), "GET", {}, false, {}, 0); }

WebResponse WeiboClient::shortUrlShareStatuses(std::string_view urlShort, int count, int page) {
  // url_short goes in encoded, and page precedes count here.
  return endpoint(formatted("short_url/share/statuses."), "GET", SignMode::KnownParams,
                  QueryText().fixedEnc("url_short", urlShort).count("page", page).count("count", count).str());
}

WebResponse WeiboClient::shortUrlClicks(std::string_view urlShort) {
  return endpoint(formatted("short_url/clicks."), "GET", SignMode::KnownParams,
                  QueryText().fixedEnc("url_short", urlShort).str());
}

WebResponse WeiboClient::shortenUrl(std::string_view urlLong) {
  if (!requireCreated()) return {};
  // The long address is encoded once for the query. It is encoded a second time, with "=" written
  // as %3D, for the presigned tail handed to the signer. For instance, an "&" in it travels as %26
  // in the query and %2526 in the tail.
  const Text encoded = urlEncode(urlLong);
  return signer_.callWithQuery(formatted("short_url/shorten."), token_, SignMode::PresignedTail, "GET",
                               "url_long=" + encoded, "url_long%3D" + urlEncode(encoded));
}

}  // namespace nimbo::weibo
