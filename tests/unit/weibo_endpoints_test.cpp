// The endpoint catalog against an answering exchanger: for every operation the exact path,
// method, query text and sign mode (the signature sent is recomputed for the mode), the checks
// with their texts, the unsigned calls, and the picture uploads byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tests/unit/answering_exchanger.h"
#include "weibo/script_helpers.h"
#include "weibo/weibo_client.h"
#include "weibo/weibo_hosts.h"

namespace nimbo::weibo {
namespace {

using nimbo::test::AnsweringExchanger;

std::string gbk(const char* utf8) { return codepage::utf8ToGbk(utf8); }
std::string apiPath(const std::string& path) { return splitUrl(apiUrl(path)).path; }

const char kAppKey[] = "5120346987";
const char kUserXml[] = "<user><id>1</id></user>";

// Chinese, a blank and a plus sign, and the same percent-encoded.
const std::string kText = gbk("你好 世界+1");
const std::string kTextEnc = "%E4%BD%A0%E5%A5%BD%20%E4%B8%96%E7%95%8C%2B1";
const std::string kMing = gbk("小明");
const std::string kMingEnc = "%E5%B0%8F%E6%98%8E";

struct Catalog : ::testing::Test {
  std::shared_ptr<AnsweringExchanger> wire = std::make_shared<AnsweringExchanger>();
  WeiboClient client{wire};
  std::vector<Text> opened;

  void SetUp() override {
    client.setBrowserOpener([this](const Text& url) { opened.push_back(url); });
    client.create(kAppKey, "appsecret");
    wire->answers[apiPath("account/verify_credentials.xml")] = Bytes(kUserXml);
    ASSERT_TRUE(client.loginWithToken("acctok", "accsecret"));
    client.signer().setClock([] { return Text("1300000000"); });
    client.signer().setNonceSource([] { return Text("0123456789abcdef0123456789abcdef"); });
    wire->sent.clear();
    WeiboClient::recordError("-");
  }
};

// One catalog row: the call, and what must go out.
struct Row {
  const char* what;
  std::function<WebResponse(WeiboClient&)> call;
  const char* method;  // as the catalog names it
  std::string path;    // under the API root
  std::string query;   // the query text; empty: the query form (a GET with the OAuth parameters)
  SignMode mode;
  std::string baseParams = "\x01";  // what the base string is given, when not the query text
};

std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) return "<missing " + from + ">";
  const size_t start = at + from.size();
  return text.substr(start, text.find(to, start) - start);
}

// The signature the signer must have sent for this row.
std::string expectedSignature(const Row& row) {
  const bool queryForm = row.query.empty();
  const std::string params = row.baseParams != "\x01" ? row.baseParams : row.query;
  const OAuthValues o{kAppKey, "0123456789abcdef0123456789abcdef", "1300000000", "acctok", ""};
  return signBaseString(signatureBaseString(row.mode, queryForm ? "GET" : row.method, apiUrl(row.path), params, o),
                        "appsecret&accsecret");
}

void expectSent(const WireRequest& w, const Row& row) {
  const size_t mark = w.url.path.find('?');
  const std::string path = w.url.path.substr(0, mark);
  const std::string query = mark == std::string::npos ? "" : w.url.path.substr(mark + 1);
  EXPECT_EQ(path, apiPath(row.path));
  if (row.query.empty()) {
    EXPECT_EQ(w.method, "GET");
    EXPECT_EQ(query.rfind("oauth_consumer_key=5120346987&", 0), 0u) << query;
    EXPECT_EQ(between(query + "&", "&oauth_token=", "&"), "acctok");
    EXPECT_EQ(between(query + "&", "&oauth_signature=", "&"), expectedSignature(row)) << "sign mode";
  } else {
    EXPECT_EQ(w.method, row.method);
    EXPECT_EQ(query, row.query);
    EXPECT_EQ(between(w.headers, "oauth_signature=\"", "\""), expectedSignature(row)) << "sign mode";
    EXPECT_EQ(w.body, "");
  }
}

std::vector<Row> catalogRows() {
  using C = WeiboClient;
  using M = SignMode;
  const std::string t = kText, e = kTextEnc, ming = kMing, mingEnc = kMingEnc;
  const std::string reposted = "%E8%BD%AC%E5%8F%91%E5%BE%AE%E5%8D%9A";  // 转发微博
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

TEST_F(Catalog, EveryRowSendsItsPathMethodQueryAndSignMode) {
  for (const Row& row : catalogRows()) {
    SCOPED_TRACE(row.what);
    wire->sent.clear();
    row.call(client);
    ASSERT_EQ(wire->sent.size(), 1u);
    expectSent(wire->sent[0], row);
    EXPECT_EQ(WeiboClient::lastError(), "-");
  }
}

TEST_F(Catalog, TheFormatFollowsTheSession) {
  client.setFormat(1);
  client.friendsTimeline("", "", 5, 0, 0, 0);
  client.showStatus("42");
  client.uploadStatus("", {});
  ASSERT_EQ(wire->sent.size(), 3u);
  EXPECT_EQ(wire->sent[0].url.path.substr(0, wire->sent[0].url.path.find('?')), apiPath("statuses/friends_timeline.json"));
  EXPECT_EQ(wire->sent[1].url.path.substr(0, wire->sent[1].url.path.find('?')), apiPath("statuses/show/42.json"));
  // The status upload has no format of its own.
  EXPECT_EQ(wire->sent[2].url.path.substr(0, wire->sent[2].url.path.find('?')), apiPath("statuses/upload.xml"));
}

TEST_F(Catalog, EveryRowRefusesASessionThatIsNotCreated) {
  client.logout();
  for (const Row& row : catalogRows()) {
    SCOPED_TRACE(row.what);
    WeiboClient::recordError("-");
    const WebResponse r = row.call(client);
    EXPECT_TRUE(r.body.empty() && r.text.empty());
    EXPECT_EQ(WeiboClient::lastError(), gbk("您未创建SDK"));
  }
  EXPECT_TRUE(client.emotions("", "").body.empty());
  EXPECT_TRUE(client.openStatusPage("1", "2").body.empty());
  EXPECT_TRUE(client.uploadPicture("\x89PNG").body.empty());
  EXPECT_TRUE(wire->sent.empty());
  EXPECT_TRUE(opened.empty());
}

TEST_F(Catalog, WithoutATokenOnlyTheLoginChecksRecordAndNothingIsSent) {
  client.logout();
  client.create(kAppKey, "appsecret");  // created, login state 0, signer not ready
  for (const Row& row : catalogRows()) {
    SCOPED_TRACE(row.what);
    WeiboClient::recordError("-");
    EXPECT_TRUE(row.call(client).body.empty());
    const bool checksLogin = row.path == "account/rate_limit_status.xml";
    EXPECT_EQ(WeiboClient::lastError(), checksLogin ? gbk("您未登陆Oauth") : "-");
  }
  EXPECT_TRUE(wire->sent.empty());
}

TEST_F(Catalog, ChecksRecordTheirTextAndSendNothing) {
  const std::string status240(240, 'a'), status241(241, 'a');
  const std::string message599(599, 'm'), message600(600, 'm');
  struct Check {
    const char* what;
    std::function<WebResponse(WeiboClient&)> call;
    std::string error;  // empty: the call is sent
  };
  const std::string tooLong = gbk("长度超过140字(中文)");
  const Check checks[] = {
      {"status of 240 bytes", [&](WeiboClient& c) { return c.updateStatus(status240, ""); }, ""},
      {"status of 241 bytes", [&](WeiboClient& c) { return c.updateStatus(status241, ""); }, tooLong},
      {"a Chinese character ending at byte 240", [&](WeiboClient& c) { return c.updateStatus(std::string(238, 'a') + gbk("中"), ""); }, ""},
      {"a Chinese character ending at byte 241", [&](WeiboClient& c) { return c.updateStatus(std::string(239, 'a') + gbk("中"), ""); }, tooLong},
      {"upload status of 241 bytes", [&](WeiboClient& c) { return c.uploadStatus(status241, "\xFF\xD8"); }, tooLong},
      {"reply of 241 bytes", [&](WeiboClient& c) { return c.reply("1", status241, "2", 0); }, tooLong},
      {"message of 599 bytes", [&](WeiboClient& c) { return c.newDirectMessage("1", message599, "", ""); }, ""},
      {"message of 600 bytes", [&](WeiboClient& c) { return c.newDirectMessage("1", message600, "", ""); },
       gbk("长度超过299字(中文)")},
      {"reset type 0", [](WeiboClient& c) { return c.resetCount(0); }, gbk("错误的type范围")},
      {"reset type 5", [](WeiboClient& c) { return c.resetCount(5); }, gbk("错误的type范围")},
      {"reset type 4", [](WeiboClient& c) { return c.resetCount(4); }, ""},
      {"showUser of nobody", [](WeiboClient& c) { return c.showUser("", ""); }, gbk("参数为空")},
      {"follow nobody", [](WeiboClient& c) { return c.follow("", ""); }, gbk("参数为空")},
      {"showFriendship without a target", [](WeiboClient& c) { return c.showFriendship("1", "a", "", ""); },
       gbk("参数为空")},
      {"uploadUrlText without a picture", [](WeiboClient& c) { return c.uploadUrlText("s", "", ""); }, gbk("参数为空")},
  };
  for (const Check& check : checks) {
    SCOPED_TRACE(check.what);
    wire->sent.clear();
    WeiboClient::recordError("-");
    check.call(client);
    EXPECT_EQ(wire->sent.size(), check.error.empty() ? 1u : 0u);
    EXPECT_EQ(WeiboClient::lastError(), check.error.empty() ? "-" : check.error);
  }
}

TEST_F(Catalog, UnsignedCallsCarryTheRequestKeySignedOnesNever) {
  bool cancelled = false;
  wire->during = [&cancelled] { cancelled = WebRequester::cancel("sina"); };

  client.setRequestKey("sina");
  EXPECT_TRUE(client.emotions("face", "cnname").body.empty());
  EXPECT_TRUE(cancelled) << "emotions was not tagged";
  const WireRequest& emotions = wire->sent.back();
  EXPECT_EQ(emotions.url.path, apiPath("emotions.xml") + "?source=5120346987&type=face&language=cnname");
  EXPECT_EQ(emotions.headers.find("Authorization"), std::string::npos);

  client.setRequestKey("sina");
  client.unreadCounts(0, "");
  EXPECT_FALSE(cancelled) << "a signed call was tagged";

  client.logout();  // the service test needs no session
  client.helpTest();
  EXPECT_TRUE(cancelled) << "helpTest did not take the key";
  EXPECT_EQ(wire->sent.back().url.path, apiPath("help/test.json"));
  EXPECT_EQ(wire->sent.back().method, "GET");
}

TEST_F(Catalog, OpenStatusPageOpensTheBrowserAndSendsNothing) {
  EXPECT_TRUE(client.openStatusPage("1404376560", "42").body.empty());
  EXPECT_EQ(opened, std::vector<Text>{apiRoot() + "1404376560/statuses/42?source=5120346987"});
  EXPECT_TRUE(wire->sent.empty());
}

TEST(PictureType, FirstBytesGiveTheType) {
  const std::pair<std::string, std::string> rows[] = {
      {"\xFF\xD8\xFF\xE0", "jpg"},
      {std::string("\x00\x00\x02\x00\x00", 5), "tga"},
      {std::string("\x00\x00\x10\x00\x00", 5), "tga"},
      {"GIF89a", "gif"},
      {"GIF87a", "gif"},
      {"\x89PNG\r\n\x1a\n", "png"},
      {"BM6", "bmp"},
      {"\x0A\x05\x01", "pcx"},
      {"MM\x00*", "tiff"},
      {"II*", "tiff"},
      {std::string("\x00\x00\x01\x00\x01\x00\x20\x20", 8), "ico"},
      {std::string("\x00\x00\x10\x01\x00\x20\x20", 7), "ico"},
      {std::string("\x00\x00\x02\x00\x01\x00\x20\x20", 8), "cur"},
      {"FORM", "iff"},
      {"RIFF", "ani"},
      {"GIF88a", gbk("你杯具了 无法识别 特征码:") + "474946383861"},
      {"0123456789ABCDEF", gbk("你杯具了 无法识别 特征码:") + "30313233343536373839"},  // ten bytes at most
      {"", gbk("你杯具了 无法识别 特征码:")},
  };
  for (const auto& [picture, type] : rows) EXPECT_EQ(RequestSigner::pictureType(picture), type) << picture;
}

TEST(PictureForm, OnePartByteForByteAndOtherTypesAsJpg) {
  const std::string png("\x89PNG\r\n\x1a\n\0\0data", 14);
  EXPECT_EQ(RequestSigner::pictureForm(png),
            "--AaB03x\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"tu.png\"\r\n"
            "Content-Type: image/png\r\n\r\n" + png + "\r\n--AaB03x--");
  const std::string bmp = "BM\x01\x02";
  EXPECT_EQ(RequestSigner::pictureForm(bmp),
            "--AaB03x\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"tu.jpg\"\r\n"
            "Content-Type: image/jpg\r\n\r\nBM\x01\x02\r\n--AaB03x--");
}

TEST_F(Catalog, PicturesGoAsOneMultipartPostSignedOverTheQueryAlone) {
  const std::string gif("GIF89a\0\x01\x02\0end", 12);  // zero bytes inside are sent whole
  struct Upload {
    const char* what;
    std::function<WebResponse(WeiboClient&)> call;
    std::string path;
    std::string query;
    SignMode mode;
  };
  const std::string shared = "%E5%88%86%E4%BA%AB%E5%9B%BE%E7%89%87";  // 分享图片
  const Upload uploads[] = {
      {"status with a picture", [&](WeiboClient& c) { return c.uploadStatus(kText, gif); }, "statuses/upload.xml",
       "status=" + kTextEnc, SignMode::KnownParams},
      {"picture without a status", [&](WeiboClient& c) { return c.uploadStatus("", gif); }, "statuses/upload.xml",
       "status=" + shared, SignMode::KnownParams},
      {"picture", [&](WeiboClient& c) { return c.uploadPicture(gif); }, "statuses/upload_pic.xml", "",
       SignMode::TokenOnly},
      {"profile image", [&](WeiboClient& c) { return c.uploadProfileImage(gif); }, "account/update_profile_image.xml",
       "", SignMode::TokenOnly},
  };
  for (const Upload& upload : uploads) {
    SCOPED_TRACE(upload.what);
    wire->sent.clear();
    upload.call(client);
    ASSERT_EQ(wire->sent.size(), 1u);
    const WireRequest& w = wire->sent[0];
    EXPECT_EQ(w.method, "POST");
    EXPECT_EQ(w.url.path, apiPath(upload.path) + (upload.query.empty() ? "" : "?" + upload.query));
    EXPECT_EQ(w.body, RequestSigner::pictureForm(gif));
    EXPECT_NE(w.headers.find("Content-Type: multipart/form-data; boundary=AaB03x\r\n"), std::string::npos);
    const OAuthValues o{kAppKey, "0123456789abcdef0123456789abcdef", "1300000000", "acctok", ""};
    EXPECT_EQ(between(w.headers, "oauth_signature=\"", "\""),
              signBaseString(signatureBaseString(upload.mode, "POST", apiUrl(upload.path), upload.query, o),
                             "appsecret&accsecret"));
  }
}

}  // namespace
}  // namespace nimbo::weibo
