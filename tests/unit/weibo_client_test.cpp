// The client session against an answering exchanger: states and their transitions, the two token
// exchanges, the login with a stored token, the verification's answer check, and the error texts
// each operation records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tests/unit/answering_exchanger.h"
#include "weibo/app_credentials.h"
#include "weibo/weibo_client.h"
#include "weibo/weibo_hosts.h"

namespace nimbo::weibo {
namespace {

using nimbo::test::AnsweringExchanger;

// Converts a UTF-8 literal into GBK bytes, because every error text the client records is compared
// here against GBK, never against the UTF-8 spelling.
std::string gbk(const char* utf8) { return codepage::utf8ToGbk(utf8); }
// Reduces a full API URL to its path part, which is the key the answering exchanger looks its
// answers up by and the form `lastPath()` is compared with.
std::string apiPath(const std::string& path) { return splitUrl(apiUrl(path)).path; }

// A user document whose root is `user`; as the answer to verify_credentials it lets a token login
// succeed without recording any error.
const char kUserXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><user><id>1404376560</id><screen_name>\xe5\xb0\x8f\xe6\x98\x8e</screen_name>"
    "</user>";
// An error document: when a check parses it, the recorded error is the text of its `error`
// element, not the numeric `error_code`.
const char kErrorXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><hash><request>/account/verify_credentials.xml</request>"
    "<error_code>401</error_code><error>40109:Consumer token is not authorized!</error></hash>";

// Each test gets a fresh exchanger and a client bound to it, so answers, sent requests and opened
// pages never leak between tests; only the recorded error is static and is reset in SetUp.
struct Session : ::testing::Test {
  std::shared_ptr<AnsweringExchanger> wire = std::make_shared<AnsweringExchanger>();
  WeiboClient client{wire};
  std::vector<Text> opened;  // pages given to the browser

  void SetUp() override {
    // Pages the client would show are collected rather than opened, so tests can count them and
    // compare their exact URLs.
    client.setBrowserOpener([this](const Text& url) { opened.push_back(url); });
    WeiboClient::recordError("-");  // a sentinel: whatever an operation records replaces it
  }
  // A nullopt body stands for no answer at all, which the client reports as a receive failure;
  // answering a path again replaces its earlier answer.
  void answer(const std::string& path, std::optional<Bytes> body) { wire->answers[apiPath(path)] = std::move(body); }
  // Leaves the client in login state 2 with the pair acctok/accsecret, then clears the record of
  // sent requests so later checks see only the test's own traffic.
  void createLoggedIn() {
    client.create("5120346987", "appsecret");
    answer("account/verify_credentials.xml", Bytes(kUserXml));
    ASSERT_TRUE(client.loginWithToken("acctok", "accsecret"));
    wire->sent.clear();
  }
};

TEST_F(Session, EveryOperationBeforeCreateAndAfterLogoutIsRefused) {
  struct Row {
    const char* what;
    std::function<bool(WeiboClient&)> refused;  // true when the result is the empty one
  };
  const Row rows[] = {
      {"loginWithToken", [](WeiboClient& c) { return !c.loginWithToken("t", "s"); }},
      {"logout", [](WeiboClient& c) { return c.logout() == gbk("您未创建SDK"); }},
      {"requestAuthorization",
       [](WeiboClient& c) {
         // The authorization refusal is told apart from an answer by both the raw body and the
         // page text being empty.
         const WebResponse r = c.requestAuthorization(true, false);
         return r.body.empty() && r.text.empty();
       }},
      {"fetchAccessToken", [](WeiboClient& c) { return !c.fetchAccessToken("123456"); }},
      {"verifyCredentials", [](WeiboClient& c) { return c.verifyCredentials().body.empty(); }},
  };
  // The first pass checks a client that was never created; the second creates it, logs in, then
  // logs out, and every row must behave the same both times.
  for (int loggedOut = 0; loggedOut < 2; ++loggedOut) {
    if (loggedOut) {
      createLoggedIn();
      // A successful logout returns an empty string; a refused one returns the recorded text, as
      // the logout row expects.
      EXPECT_EQ(client.logout(), "");
    }
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.what) + (loggedOut ? " after logout" : " before create"));
      // The sentinel is reset for each row so that every row must record the refusal text itself
      // rather than inherit it from the row before.
      WeiboClient::recordError("-");
      EXPECT_TRUE(row.refused(client));
      EXPECT_EQ(WeiboClient::lastError(), gbk("您未创建SDK"));
      // The refusal happens locally: since `createLoggedIn` clears `sent` and logout sends
      // nothing, any request seen here came from the refused operation.
      EXPECT_TRUE(wire->sent.empty());
      EXPECT_EQ(client.loginState(), 0);
    }
  }
  // What needs no session still works.
  EXPECT_EQ(client.setFormat(1), "json");
  // The pair is joined as token, "@+@", secret, so an empty session yields the bare separator;
  // after a login it reads "acctok@+@accsecret".
  EXPECT_EQ(client.tokenPair(), "@+@");
  EXPECT_FALSE(client.signer().ready());
}

TEST_F(Session, SetFormatSelectsJsonOnlyForOne) {
  // Only the value 1 selects json; zero, 2 and negative values all fall back to xml, and the
  // return value matches what `format()` reads back.
  const std::pair<int, const char*> rows[] = {{1, "json"}, {0, "xml"}, {2, "xml"}, {-1, "xml"}};
  for (const auto& [value, format] : rows) {
    EXPECT_EQ(client.setFormat(value), format) << value;
    EXPECT_EQ(client.format(), format) << value;
  }
}

// Creating over a live session swaps the app credentials but keeps login state 2 and the access
// pair, while the format goes back to xml.
TEST_F(Session, CreateAgainKeepsTheLoginAndResetsTheFormat) {
  createLoggedIn();
  client.setFormat(1);
  EXPECT_TRUE(client.create("otherkey", "othersecret"));
  EXPECT_EQ(client.loginState(), 2);
  EXPECT_EQ(client.tokenPair(), "acctok@+@accsecret");
  EXPECT_EQ(client.format(), "xml");
}

// The token login is a GET that carries the oauth values in the query string and sends no
// Authorization header.
TEST_F(Session, LoginWithTokenVerifiesThePairInTheQueryForm) {
  createLoggedIn();
  EXPECT_EQ(client.loginState(), 2);
  EXPECT_EQ(client.tokenPair(), "acctok@+@accsecret");
  // The parsed answer of the last call stays available, here the user document with root `user`.
  EXPECT_EQ(client.responseDocument().RootName(), "user");
  EXPECT_EQ(WeiboClient::lastError(), "-");  // success records nothing

  const WebResponse again = client.verifyCredentials();
  EXPECT_EQ(again.body, kUserXml);
  EXPECT_EQ(wire->lastPath(), apiPath("account/verify_credentials.xml"));
  EXPECT_EQ(wire->sent.back().method, "GET");
  EXPECT_EQ(wire->lastQueryValue("oauth_token"), "acctok");
  EXPECT_EQ(wire->lastQueryValue("oauth_consumer_key"), "5120346987");
  EXPECT_EQ(wire->sent.back().headers.find("Authorization"), std::string::npos);
}

TEST_F(Session, LoginWithTokenOutcomes) {
  struct Row {
    const char* what;
    std::optional<Bytes> answer;
    bool result;
    int state;
    std::string error;
  };
  // An error document or even non-XML text still counts as an answer, so the login succeeds with
  // state 2 and only the recorded text differs. Only a missing answer fails, and it is listed
  // first, while no row has yet logged the client in.
  const Row rows[] = {
      {"network down", std::nullopt, false, 0, gbk("无法接收数据")},
      {"token rejected: an error document is still an answer", Bytes(kErrorXml), true, 2,
       "40109:Consumer token is not authorized!"},
      {"not XML at all", Bytes("<html>502 Bad Gateway"), true, 2, gbk("无法接收数据")},
      {"accepted", Bytes(kUserXml), true, 2, "-"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WeiboClient::recordError("-");
    client.create("5120346987", "appsecret");
    answer("account/verify_credentials.xml", row.answer);
    EXPECT_EQ(client.loginWithToken("tok", "sec"), row.result);
    EXPECT_EQ(client.loginState(), row.state);
    EXPECT_EQ(WeiboClient::lastError(), row.error);
  }
}

TEST_F(Session, VerifyCredentialsChecksOnlyXmlAnswersAndReturnsThemUnchanged) {
  createLoggedIn();
  // Both paths are answered with the error document so the xml call finds the error through its
  // check.
  answer("account/verify_credentials.", Bytes(kErrorXml));
  answer("account/verify_credentials.xml", Bytes(kErrorXml));
  WeiboClient::recordError("-");
  EXPECT_EQ(client.verifyCredentials().body, kErrorXml);
  EXPECT_EQ(WeiboClient::lastError(), "40109:Consumer token is not authorized!");

  // With json selected the call goes to the .json path and the body comes back unchanged, but it
  // is not parsed, so the sentinel stays.
  client.setFormat(1);
  WeiboClient::recordError("-");
  EXPECT_EQ(client.verifyCredentials().body, kErrorXml);
  EXPECT_EQ(wire->lastPath(), apiPath("account/verify_credentials.json"));
  EXPECT_EQ(WeiboClient::lastError(), "-");
}

// After only the request-token exchange the state is 1; verifying needs the access token and is
// refused locally with the not-logged-in text.
TEST_F(Session, VerifyCredentialsNeedsTheAccessToken) {
  client.create("5120346987", "appsecret");
  answer("oauth/request_token", Bytes("oauth_token=rt&oauth_token_secret=rs"));
  client.requestAuthorization(true, false);
  wire->sent.clear();
  EXPECT_TRUE(client.verifyCredentials().body.empty());
  EXPECT_EQ(WeiboClient::lastError(), gbk("您未登陆Oauth"));
  EXPECT_TRUE(wire->sent.empty());
}

TEST_F(Session, RequestTokenThenPinThenAccessToken) {
  client.create("5120346987", "appsecret");
  // The token arrives percent-encoded as "rt%2B1" and is stored decoded as "rt+1", which is also
  // how it appears in the authorize page and the token pair.
  answer("oauth/request_token", Bytes("oauth_token=rt%2B1&oauth_token_secret=rs"));
  answer("oauth/access_token", Bytes("oauth_token=at&oauth_token_secret=as&user_id=1404376560"));
  answer("account/verify_credentials.xml", Bytes(kUserXml));

  // The page is the authorize URL with the decoded request token and an out-of-band callback.
  const std::string page = apiUrl("oauth/authorize") + "?oauth_token=rt+1&oauth_callback=oob";
  const WebResponse first = client.requestAuthorization(false, false);
  EXPECT_EQ(first.text, page);
  // On success the page goes in `text` while `body` stays empty.
  EXPECT_TRUE(first.body.empty());
  EXPECT_EQ(client.authorizationUrl(), page);
  EXPECT_EQ(opened, std::vector<Text>{page});
  EXPECT_EQ(client.loginState(), 1);
  EXPECT_EQ(client.tokenPair(), "rt+1@+@rs");
  ASSERT_EQ(wire->sent.size(), 1u);
  EXPECT_EQ(wire->lastPath(), apiPath("oauth/request_token"));
  EXPECT_EQ(wire->lastQueryValue("oauth_token"), "");  // no token is sought with

  // Asked again without `again`: the same page, nothing sent, no second browser.
  EXPECT_EQ(client.requestAuthorization(false, false).text, page);
  // A repeat without a fresh request reuses the stored page: the exchanger still holds one request
  // and the opener still one URL.
  EXPECT_EQ(wire->sent.size(), 1u);
  EXPECT_EQ(opened.size(), 1u);

  // The PIN goes as oauth_verifier alongside the request token, and the answered pair replaces the
  // request pair, moving the state to 2.
  EXPECT_TRUE(client.fetchAccessToken("654321"));
  EXPECT_EQ(wire->lastPath(), apiPath("oauth/access_token"));
  EXPECT_EQ(wire->lastQueryValue("oauth_token"), "rt+1");
  EXPECT_EQ(wire->lastQueryValue("oauth_verifier"), "654321");
  EXPECT_EQ(client.loginState(), 2);
  EXPECT_EQ(client.tokenPair(), "at@+@as");

  EXPECT_EQ(client.verifyCredentials().body, kUserXml);
  // Verification now signs with the access token, not the request token.
  EXPECT_EQ(wire->lastQueryValue("oauth_token"), "at");

  // Logged in: neither exchange runs again.
  wire->sent.clear();
  WeiboClient::recordError("-");
  // Once logged in, the two exchanges refuse with different texts and send nothing.
  EXPECT_TRUE(client.requestAuthorization(true, true).text.empty());
  EXPECT_EQ(WeiboClient::lastError(), gbk("您已登陆/已获取授权 请注销后再登陆"));
  EXPECT_FALSE(client.fetchAccessToken("654321"));
  EXPECT_EQ(WeiboClient::lastError(), gbk("您已登陆 请注销后再登陆"));
  EXPECT_TRUE(wire->sent.empty());
  EXPECT_EQ(client.loginState(), 2);
}

// In these calls a true first argument keeps the browser closed and a true second argument forces
// a fresh request-token exchange, replacing the stored pair.
TEST_F(Session, AgainSeeksANewRequestTokenAndNoBrowserOpensNothing) {
  client.create("5120346987", "appsecret");
  answer("oauth/request_token", Bytes("oauth_token=one&oauth_token_secret=s1"));
  client.requestAuthorization(true, false);
  answer("oauth/request_token", Bytes("oauth_token=two&oauth_token_secret=s2"));
  EXPECT_NE(client.requestAuthorization(true, true).text.find("oauth_token=two&"), std::string::npos);
  EXPECT_EQ(client.tokenPair(), "two@+@s2");
  EXPECT_EQ(wire->sent.size(), 2u);
  EXPECT_TRUE(opened.empty());
}

TEST_F(Session, RejectedExchangesRecordTheirTextAndKeepTheState) {
  // The service percent-encodes its Chinese error text in UTF-8 ("无效").
  const std::string rejectedSection =
      "[data]\r\nerror_CN=\xce\xde\xd0\xa7\r\nerror=40113:invalid\r\nrequest=/oauth/request_token";
  struct Row {
    const char* what;
    std::optional<Bytes> requestAnswer;  // for the request-token exchange
    std::optional<Bytes> accessAnswer;   // nullopt: the request-token exchange is the one looked at
    std::string error;
  };
  const Row rows[] = {
      {"request token: service error", Bytes("error_CN=%E6%97%A0%E6%95%88&error=40113:invalid&request=/oauth/request_token"),
       std::nullopt, rejectedSection},
      {"request token: no answer", std::nullopt, std::nullopt, gbk("无法接收数据")},
      {"access token: wrong PIN", Bytes("oauth_token=rt&oauth_token_secret=rs"),
       Bytes("error_CN=%E6%97%A0%E6%95%88&error=40112:verifier%20error"), gbk("授权码错误")},
      {"access token: half a pair", Bytes("oauth_token=rt&oauth_token_secret=rs"), Bytes("oauth_token=at"),
       gbk("无法接收数据")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Logout and create put every row back in state 0 with no request token, whatever the row
    // before left.
    client.logout();
    client.create("5120346987", "appsecret");
    WeiboClient::recordError("-");
    answer("oauth/request_token", row.requestAnswer);
    const WebResponse r = client.requestAuthorization(true, false);
    if (!row.accessAnswer) {
      EXPECT_EQ(r.body, row.requestAnswer.value_or(""));  // handed back as received
      EXPECT_EQ(client.loginState(), 0);
    } else {
      answer("oauth/access_token", row.accessAnswer);
      // A failed access exchange keeps state 1 and the request pair, so another PIN can be tried;
      // a service error gives the PIN text, a half pair the receive-failure text.
      EXPECT_FALSE(client.fetchAccessToken("000000"));
      EXPECT_EQ(client.loginState(), 1);
      EXPECT_EQ(client.tokenPair(), "rt@+@rs");
    }
    EXPECT_EQ(WeiboClient::lastError(), row.error);
  }
}

// Without a stored request token the exchange is refused before any request, and the text recorded
// is the one shown here.
TEST_F(Session, FetchAccessTokenWithoutARequestTokenIsRefused) {
  client.create("5120346987", "appsecret");
  EXPECT_FALSE(client.fetchAccessToken("123456"));
  EXPECT_EQ(WeiboClient::lastError(), gbk("您已登陆 请注销后再登陆"));
  EXPECT_TRUE(wire->sent.empty());
}

// Logout drops the state, the pair and the signer's readiness, but the chosen format survives.
TEST_F(Session, LogoutForgetsTheSessionButKeepsTheFormat) {
  createLoggedIn();
  client.setFormat(1);
  EXPECT_EQ(client.logout(), "");
  EXPECT_EQ(client.loginState(), 0);
  EXPECT_EQ(client.tokenPair(), "@+@");
  EXPECT_FALSE(client.signer().ready());
  EXPECT_EQ(client.format(), "json");
}

// An empty key or secret falls back to its built-in default independently of the other.
TEST(AppCredentials, ConfiguredValuesReplaceTheDefaultsOneByOne) {
  struct Row {
    const char* key;
    const char* secret;
    const char* wantKey;
    const char* wantSecret;
  } rows[] = {
      {"", "", "5120346987", "7b3e90c4d1f26a85e0c9b7d2f4a61e38"},
      {"42", "", "42", "7b3e90c4d1f26a85e0c9b7d2f4a61e38"},
      {"", "s", "5120346987", "s"},
  };
  for (const Row& row : rows) {
    const AppCredentials c = appCredentials(row.key, row.secret);
    EXPECT_EQ(c.key, row.wantKey);
    EXPECT_EQ(c.secret, row.wantSecret);
  }
}

}  // namespace
}  // namespace nimbo::weibo
