/*
 * Runs the session's login flow and its shared checks. `create` stores the application pair;
 * `requestAuthorization` gets a request token and moves to state 1; `fetchAccessToken` trades that
 * token and the verifier for an access token and moves to state 2. `loginWithToken` goes straight
 * to state 2 and then checks the pair with a verification call. `armSigner` reloads the signer
 * with the current secrets, so it must follow each token change and come before the signed call
 * that depends on it. Every failure writes one static text, which all clients of the process
 * share.
 */
#include "weibo/weibo_client.h"

#include "platform/codepage.h"
#include "weibo/browser_opener.h"
#include "weibo/response_documents.h"
#include "weibo/token_answer.h"
#include "weibo/weibo_hosts.h"

namespace nimbo::weibo {
namespace {

// A function-local static, so the text lives for the whole process and every client reads the same
// one.
Text& lastErrorText() {
  static Text text;
  return text;
}

}  // namespace

WeiboClient::WeiboClient(std::shared_ptr<HttpExchanger> exchanger)
    : signer_(exchanger), requester_(std::move(exchanger)), openBrowser_(openInDefaultBrowser) {}

const Text& WeiboClient::lastError() { return lastErrorText(); }
void WeiboClient::recordError(Text text) { lastErrorText() = std::move(text); }

void WeiboClient::recordErrorUtf8(std::string_view utf8) { recordError(codepage::utf8ToGbk(utf8)); }

bool WeiboClient::requireCreated() {
  if (created_) return true;
  recordErrorUtf8("您未创建SDK");
  return false;
}

bool WeiboClient::requireLoggedIn() {
  if (!requireCreated()) return false;
  // State 2 means an access token is held; state 1, with only a request token, is refused here.
  if (loginState_ == 2) return true;
  recordErrorUtf8("您未登陆Oauth");
  return false;
}

bool WeiboClient::create(std::string_view appKey, std::string_view appSecret) {
  appKey_ = Text(appKey);
  appSecret_ = Text(appSecret);
  created_ = true;
  format_ = "xml";
  return true;
}

Text WeiboClient::setFormat(int useJson) {
  format_ = useJson == 1 ? "json" : "xml";
  return format_;
}

bool WeiboClient::loginWithToken(std::string_view token, std::string_view tokenSecret) {
  if (!requireCreated()) return false;
  // The state is set before verifying because `verifyCredentials` calls `requireLoggedIn`, which
  // would refuse state 0. An error document has a non-empty body, so it still counts as success.
  loginState_ = 2;
  tokenSecret_ = Text(tokenSecret);
  token_ = Text(token);
  armSigner();
  if (verifyCredentials().body.empty()) {
    loginState_ = 0;
    return false;
  }
  return true;
}

Text WeiboClient::logout() {
  if (!requireCreated()) return lastError();
  created_ = false;
  appKey_.clear();
  appSecret_.clear();
  token_.clear();
  tokenSecret_.clear();
  loginState_ = 0;
  signer_.reset();
  return {};
}

WebResponse WeiboClient::requestAuthorization(bool noBrowser, bool again) {
  if (!requireCreated()) return {};
  // Returns the stored address without any network call.
  if (loginState_ == 1 && !again) return {{}, authorizationUrl_};
  if (loginState_ == 2) {
    recordErrorUtf8("您已登陆/已获取授权 请注销后再登陆");
    return {};
  }
  // A request token is sought with the consumer secret alone.
  signer_.init(signerGuard(), appSecret_, "", appKey_);
  WebResponse response = signer_.call(apiUrl("oauth/request_token"), {}, {}, SignMode::RequestToken, "GET", {});
  const TokenAnswer answer = checkTokenAnswer(response.text);
  // On rejection the answer itself is returned, and the token pair and state stay unchanged.
  if (!answer.ok) {
    recordError(answer.error);
    return response;
  }
  authorizationUrl_ = apiUrl("oauth/authorize") + "?oauth_token=" + answer.token + "&oauth_callback=oob";
  if (!noBrowser && openBrowser_) openBrowser_(authorizationUrl_);
  token_ = answer.token;
  tokenSecret_ = answer.tokenSecret;
  loginState_ = 1;
  return {{}, authorizationUrl_};
}

bool WeiboClient::fetchAccessToken(std::string_view verifier) {
  if (!requireCreated()) return false;
  // State 0 has no request token to trade; it is refused with the same text as state 2.
  if (loginState_ != 1) {
    recordErrorUtf8("您已登陆 请注销后再登陆");
    return false;
  }
  // Signs the access-token request with the request token's secret, which is stored in state 1.
  armSigner();
  const WebResponse response =
      signer_.call(apiUrl("oauth/access_token"), verifier, token_, SignMode::AccessToken, "GET", {});
  const TokenAnswer answer = checkTokenAnswer(response.text);
  if (!answer.ok) {
    recordError(answer.error);
    return false;
  }
  token_ = answer.token;
  tokenSecret_ = answer.tokenSecret;
  // Re-armed so that later calls sign with the access secret instead of the request secret.
  armSigner();
  loginState_ = 2;
  return true;
}

WebResponse WeiboClient::verifyCredentials() {
  if (!requireLoggedIn()) return {};
  WebResponse response = signedCall(apiUrl("account/verify_credentials." + format_), SignMode::TokenOnly, "GET", {});
  if (format_ == "xml") {
    // Only XML answers are checked. A found error is recorded, but the response is still returned.
    if (auto error = checkXmlAnswer(response.body, responseDocument_)) recordError(std::move(*error));
  }
  return response;
}

}  // namespace nimbo::weibo
