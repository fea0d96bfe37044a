// The client session over WinINet against devserver's Weibo stand-in, which checks every
// signature with an independent OAuth 1.0a implementation: the sign-in as a user goes through it
// (request token, authorisation page with its PIN, access token), the login with a stored token,
// a rejected token, and the network down.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/codepage.h"
#include "tests/win32/devserver_client.h"
#include "weibo/app_credentials.h"
#include "weibo/weibo_client.h"

namespace nimbo::weibo {
namespace {

class WeiboClientService : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = nimbo::test::devserverUrl();
    if (server_.empty()) NIMBO_SKIP_OR_FAIL_IN_CI("NIMBO_DEVSERVER is not set");
    nimbo::test::devserverRequest("POST", server_ + "/_control/reset", "{}");
    root_.emplace(server_ + "/weibo/");
    client_.setBrowserOpener([this](const Text& url) { opened_ = url; });
    const AppCredentials app = appCredentials();
    client_.create(app.key, app.secret);
    WeiboClient::recordError("-");
  }
  // What the user does in the browser: open the page and read the PIN it shows.
  std::string pinShownAt(const std::string& page) {
    const std::string html = nimbo::test::devserverRequest("GET", page).body;
    const std::size_t at = html.find("<span id=\"pin\">");
    if (at == std::string::npos) return {};
    return html.substr(at + 15, html.find('<', at + 15) - at - 15);
  }

  std::string server_;
  std::optional<nimbo::test::WeiboApiRoot> root_;
  WeiboClient client_;
  Text opened_;
};

TEST_F(WeiboClientService, SignInThroughTheBrowserThenLoginWithTheStoredPair) {
  const WebResponse authorization = client_.requestAuthorization(false, false);
  ASSERT_EQ(client_.loginState(), 1) << WeiboClient::lastError();
  EXPECT_EQ(authorization.text, opened_);
  EXPECT_EQ(opened_.rfind(server_ + "/weibo/oauth/authorize?oauth_token=", 0), 0u) << opened_;
  EXPECT_NE(opened_.find("&oauth_callback=oob"), std::string::npos);

  const std::string pin = pinShownAt(opened_);
  ASSERT_FALSE(pin.empty());
  ASSERT_TRUE(client_.fetchAccessToken(pin)) << WeiboClient::lastError();
  ASSERT_EQ(client_.loginState(), 2);

  const WebResponse me = client_.verifyCredentials();
  EXPECT_NE(me.body.find("<user>"), std::string::npos) << me.body;
  Text name;
  EXPECT_TRUE(client_.responseDocument().GetText("user/screen_name/", name));
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(WeiboClient::lastError(), "-");

  // Next start: the stored pair alone signs the user in.
  const Text pair = client_.tokenPair();
  const std::size_t at = pair.find("@+@");
  WeiboClient next;
  const AppCredentials app = appCredentials();
  next.create(app.key, app.secret);
  EXPECT_TRUE(next.loginWithToken(pair.substr(0, at), pair.substr(at + 3)));
  EXPECT_EQ(next.loginState(), 2);
  EXPECT_EQ(WeiboClient::lastError(), "-");
}

TEST_F(WeiboClientService, WrongPinIsRefusedWithItsText) {
  client_.requestAuthorization(true, false);
  ASSERT_EQ(client_.loginState(), 1) << WeiboClient::lastError();
  pinShownAt(client_.authorizationUrl());  // authorised, but the user types another PIN
  EXPECT_FALSE(client_.fetchAccessToken("000000"));
  EXPECT_EQ(WeiboClient::lastError(), codepage::utf8ToGbk("授权码错误"));
  EXPECT_EQ(client_.loginState(), 1);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(WeiboClientService, RejectedStoredTokenIsAnAnswerWithItsErrorRecorded) {
  EXPECT_TRUE(client_.loginWithToken("no-such-token", "no-such-secret"));
  EXPECT_EQ(client_.loginState(), 2);
  EXPECT_NE(WeiboClient::lastError().find("40105"), std::string::npos) << WeiboClient::lastError();
}

// A hostile or broken answer to the login's verification is no answer: the session is not
// logged in, and the text recorded is the one for nothing received, never an error of the
// service's that could be read as rejected credentials.
TEST_F(WeiboClientService, UnreadableVerificationIsNoAnswer) {
  const char* const faults[] = {
      "\"oversize\": 9437184",
      "\"endless\": true",
      "\"drop_after_bytes\": 10",
  };
  nimbo::test::devserverRequest("POST", server_ + "/_control/tokens",
                                "{\"token\": \"stored\", \"secret\": \"storedsecret\", \"kind\": \"access\"}");
  for (const char* fault : faults) {
    SCOPED_TRACE(fault);
    nimbo::test::devserverRequest("POST", server_ + "/_control/faults",
                                  std::string("{\"path\": \"/weibo/account/verify_credentials.xml\", ") + fault + "}");
    WeiboClient::recordError("-");
    EXPECT_FALSE(client_.loginWithToken("stored", "storedsecret"));
    EXPECT_EQ(client_.loginState(), 0);
    EXPECT_EQ(WeiboClient::lastError(), codepage::utf8ToGbk("无法接收数据"));
  }
  // The fault gone, the same stored pair signs in.
  EXPECT_TRUE(client_.loginWithToken("stored", "storedsecret"));
  EXPECT_EQ(client_.loginState(), 2);
}

TEST_F(WeiboClientService, NetworkDownLeavesTheSessionLoggedOut) {
  nimbo::test::WeiboApiRoot closed("http://127.0.0.1:9/");
  EXPECT_FALSE(client_.loginWithToken("t", "s"));
  EXPECT_EQ(client_.loginState(), 0);
}

}  // namespace
}  // namespace nimbo::weibo
