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
#include "tests/unit/weibo_catalog_rows.h"
#include "weibo/script_helpers.h"
#include "weibo/weibo_client.h"
#include "weibo/weibo_hosts.h"

namespace nimbo::weibo {
namespace {

using nimbo::test::AnsweringExchanger;
using namespace catalog_test;

// Converts a UTF-8 literal into the GBK bytes the client records its error texts in.
std::string gbk(const char* utf8) { return codepage::utf8ToGbk(utf8); }
// Reduces a full API URL to the path the exchanger keys answers by and records requests under.
std::string apiPath(const std::string& path) { return splitUrl(apiUrl(path)).path; }

// The consumer key given to `create`; it reappears in query strings, in the `source` parameter and
// in every recomputed signature.
const char kAppKey[] = "5120346987";
const char kUserXml[] = "<user><id>1</id></user>";

// Every test starts logged in with acctok/accsecret, with a fixed clock and nonce, no traffic
// recorded and the sentinel error set.
struct Catalog : ::testing::Test {
  std::shared_ptr<AnsweringExchanger> wire = std::make_shared<AnsweringExchanger>();
  WeiboClient client{wire};
  std::vector<Text> opened;

  void SetUp() override {
    client.setBrowserOpener([this](const Text& url) { opened.push_back(url); });
    client.create(kAppKey, "appsecret");
    wire->answers[apiPath("account/verify_credentials.xml")] = Bytes(kUserXml);
    ASSERT_TRUE(client.loginWithToken("acctok", "accsecret"));
    // A fixed timestamp and nonce make each oauth_signature reproducible, and `expectedSignature`
    // builds its values from the same two strings.
    client.signer().setClock([] { return Text("1300000000"); });
    client.signer().setNonceSource([] { return Text("0123456789abcdef0123456789abcdef"); });
    wire->sent.clear();
    WeiboClient::recordError("-");
  }
};

// Returns the text after the first `from` up to the next `to`, or to the end when no `to` follows;
// for example `between("a&oauth_token=x&", "&oauth_token=", "&")` gives "x". A missing `from`
// yields a marker that names the key and can match no expected value.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) return "<missing " + from + ">";
  const size_t start = at + from.size();
  return text.substr(start, text.find(to, start) - start);
}

// The signature the signer must have sent for this row.
std::string expectedSignature(const Row& row) {
  // An empty query marks the query form, which is signed as a GET whatever method the row names.
  const bool queryForm = row.query.empty();
  // A base-parameter string of "\x01" makes the signature use the row's query instead.
  const std::string params = row.baseParams != "\x01" ? row.baseParams : row.query;
  const OAuthValues o{kAppKey, "0123456789abcdef0123456789abcdef", "1300000000", "acctok", ""};
  // The signing key joins the consumer secret and the token secret with "&".
  return signBaseString(signatureBaseString(row.mode, queryForm ? "GET" : row.method, apiUrl(row.path), params, o),
                        "appsecret&accsecret");
}

void expectSent(const WireRequest& w, const Row& row) {
  const size_t mark = w.url.path.find('?');
  const std::string path = w.url.path.substr(0, mark);
  const std::string query = mark == std::string::npos ? "" : w.url.path.substr(mark + 1);
  EXPECT_EQ(path, apiPath(row.path));
  // In the query form the oauth values lead the query, starting with the consumer key; appending
  // "&" lets `between` also read a value that ends the query.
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

// Each row must send exactly one request and record no error.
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

// With json selected the timeline and single-status calls switch their suffix, but the upload
// keeps xml.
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

// A logged-out client refuses every row with the not-created text, and the three calls outside the
// catalog return empty too, with nothing sent and no page opened.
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
    // Among the rows only the rate-limit call records the not-logged-in text; the others return
    // empty without recording anything.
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
  // Lengths are counted in bytes, so 240 single-byte characters pass and 241 fail; a two-byte GBK
  // character after 238 bytes ends at 240 and passes, after 239 at 241 and fails. Messages pass at
  // 599 bytes and fail at 600, and reset types 1 to 4 pass while 0 and 5 fail.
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
    // A passing check sends one request and leaves the sentinel; a failing one sends nothing and
    // records its text.
    EXPECT_EQ(wire->sent.size(), check.error.empty() ? 1u : 0u);
    EXPECT_EQ(WeiboClient::lastError(), check.error.empty() ? "-" : check.error);
  }
}

TEST_F(Catalog, UnsignedCallsCarryTheRequestKeySignedOnesNever) {
  bool cancelled = false;
  // The hook runs while a request is on the wire; the test takes a successful cancel by the key as
  // proof the running request carried it.
  wire->during = [&cancelled] { cancelled = WebRequester::cancel("sina"); };

  client.setRequestKey("sina");
  EXPECT_TRUE(client.emotions("face", "cnname").body.empty());
  EXPECT_TRUE(cancelled) << "emotions was not tagged";
  const WireRequest& emotions = wire->sent.back();
  // The unsigned call names the app only through `source` in its query and carries no
  // Authorization header.
  EXPECT_EQ(emotions.url.path, apiPath("emotions.xml") + "?source=5120346987&type=face&language=cnname");
  EXPECT_EQ(emotions.headers.find("Authorization"), std::string::npos);

  // The key is set again before a signed call, which must not take it, so the cancel in the hook
  // reports false.
  client.setRequestKey("sina");
  client.unreadCounts(0, "");
  EXPECT_FALSE(cancelled) << "a signed call was tagged";

  client.logout();  // the service test needs no session
  client.helpTest();
  EXPECT_TRUE(cancelled) << "helpTest did not take the key";
  // The service test goes to the json path as a GET while the session format is still xml.
  EXPECT_EQ(wire->sent.back().url.path, apiPath("help/test.json"));
  EXPECT_EQ(wire->sent.back().method, "GET");
}

TEST_F(Catalog, OpenStatusPageOpensTheBrowserAndSendsNothing) {
  EXPECT_TRUE(client.openStatusPage("1404376560", "42").body.empty());
  // The page is the API root followed by user id, "statuses" and status id, with the app key as
  // `source`, handed to the opener rather than sent.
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
  // Unrecognized leading bytes give a fixed text followed by the hex of at most ten of them, two
  // uppercase digits per byte, so 16 bytes of input show 20 digits and empty input shows the text
  // alone.
  for (const auto& [picture, type] : rows) EXPECT_EQ(RequestSigner::pictureType(picture), type) << picture;
}

TEST(PictureForm, OnePartByteForByteAndOtherTypesAsJpg) {
  // The picture is embedded whole, zero bytes included, between the part headers and the closing
  // boundary.
  const std::string png("\x89PNG\r\n\x1a\n\0\0data", 14);
  EXPECT_EQ(RequestSigner::pictureForm(png),
            "--AaB03x\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"tu.png\"\r\n"
            "Content-Type: image/png\r\n\r\n" + png + "\r\n--AaB03x--");
  // A type other than png is labelled jpg in both the filename and the Content-Type.
  const std::string bmp = "BM\x01\x02";
  EXPECT_EQ(RequestSigner::pictureForm(bmp),
            "--AaB03x\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"tu.jpg\"\r\n"
            "Content-Type: image/jpg\r\n\r\nBM\x01\x02\r\n--AaB03x--");
}

// Every upload is a POST whose body is exactly the one-part form for the picture, while the
// signature covers only the method, URL and query, never the body.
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
    // The query is appended only when the upload has one; the picture-only uploads send a bare
    // path.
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
