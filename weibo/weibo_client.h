// The Weibo API client session: the application's key and secret, the user's token pair and login
// state, the response format, and the objects that sign and send requests. One per program,
// created at start and kept for the whole run.
//
// Threads: the window thread only. A call waits for its exchange while window messages keep
// flowing, so a timer or a click may run another operation of the same session in the middle of
// it; every operation reads the fields it needs at its start, and the last writer wins.
//
// Failure: an empty result (empty WebResponse, false or the text named below) and, where there is
// one, an error text recorded as the process-wide last error. Transport failures record nothing.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/text.h"
#include "weibo/request_signer.h"
#include "weibo/web_requester.h"
#include "xml/xml_document.h"

namespace nimbo::weibo {

class WeiboClient {
 public:
  // Both the signer and the unsigned requester go through `exchanger`.
  explicit WeiboClient(std::shared_ptr<HttpExchanger> exchanger = defaultExchanger());

  // Always true. Keeps the login state and the token pair; the format goes back to "xml".
  bool create(std::string_view appKey, std::string_view appSecret);
  // Tags the next unsigned call (signed calls are never tagged).
  void setRequestKey(std::string_view key) { requester_.setRequestKey(key); }
  bool cancelRequests(std::string_view key) { return WebRequester::cancel(key); }
  int loginState() const { return loginState_; }
  // token + "@+@" + token secret.
  Text tokenPair() const { return token_ + "@+@" + tokenSecret_; }
  // 1 selects "json", anything else "xml"; returns the new format.
  Text setFormat(int useJson);
  const Text& format() const { return format_; }
  // Takes the pair as an access token and verifies it. False (and state 0) only when the
  // verification got no answer at all; an error document still counts as an answer.
  bool loginWithToken(std::string_view token, std::string_view tokenSecret);
  // Empty text, or "您未创建SDK" when the session was not created.
  Text logout();

  // The request-token exchange: the authorisation page's address as text (empty bytes), opened in
  // the default browser unless `noBrowser`. In state 1 without `again`, the stored address again.
  // On a rejected answer, the answer itself.
  WebResponse requestAuthorization(bool noBrowser, bool again);
  // The access-token exchange with the PIN the authorisation page showed.
  bool fetchAccessToken(std::string_view verifier);

  WebResponse verifyCredentials();

  const Text& authorizationUrl() const { return authorizationUrl_; }
  // The last answer verifyCredentials loaded.
  const XmlDocument& responseDocument() const { return responseDocument_; }

  // The process-wide last error: replaced by every failure that records a text, never cleared.
  static const Text& lastError();
  static void recordError(Text text);

  // Tests replace how the authorisation page is opened.
  void setBrowserOpener(std::function<void(const Text&)> opener) { openBrowser_ = std::move(opener); }
  RequestSigner& signer() { return signer_; }

 protected:
  // Common checks of the endpoint calls; each records its text and returns false.
  bool requireCreated();
  bool requireLoggedIn();
  // A signed call with the session's token; `params` empty gives the query form.
  WebResponse signedCall(std::string_view url, SignMode mode, std::string_view method, std::string_view params) {
    return signer_.call(url, {}, token_, mode, method, params);
  }
  WebRequester& requester() { return requester_; }

 private:
  void armSigner() { signer_.init(signerGuard(), appSecret_, tokenSecret_, appKey_); }

  Text appKey_;
  Text appSecret_;
  bool created_ = false;
  Text token_;
  Text tokenSecret_;
  int loginState_ = 0;
  RequestSigner signer_;
  XmlDocument responseDocument_;
  Text format_ = "xml";
  Text authorizationUrl_;
  WebRequester requester_;
  std::function<void(const Text&)> openBrowser_;
};

}  // namespace nimbo::weibo
