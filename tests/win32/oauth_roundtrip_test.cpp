// The signer over WinINet against devserver's Weibo stand-in, which checks every signature with an
// independent OAuth 1.0a implementation: request token, authorisation PIN, access token, then
// signed calls in the header and the query form.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/win32/devserver_client.h"
#include "weibo/request_signer.h"
#include "weibo/script_helpers.h"
#include "weibo/web_requester.h"

namespace nimbo::weibo {
namespace {

// Empty when NIMBO_DEVSERVER is unset or too long for the helper's buffer; the test then skips, or
// fails under CI.
std::string devserver() { return nimbo::test::devserverUrl(); }

// "a=1&b=2" as a map.
std::map<std::string, std::string> form(const std::string& text) {
  // Splits on '&' and then at the first '='. A pair without '=' is dropped, a repeated name keeps
  // its last value, and values are not decoded. For "a=1&b=2" the loop takes "a=1", moves start to
  // 4, takes "b=2" and stops. An empty text gives an empty map.
  std::map<std::string, std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t amp = text.find('&', start);
    const std::string pair = text.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    const size_t eq = pair.find('=');
    if (eq != std::string::npos) out[pair.substr(0, eq)] = pair.substr(eq + 1);
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return out;
}

// Consumer key and secret given to every init below; only the token secret changes between stages.
const char kKey[] = "5120346987";
const char kSecret[] = "7b30f3939ecb0cf674f6351925253fd6";

TEST(OAuthRoundTrip, TokensThenSignedCallsAreAccepted) {
  const std::string server = devserver();
  if (server.empty()) NIMBO_SKIP_OR_FAIL_IN_CI("NIMBO_DEVSERVER is not set");
  const std::string api = server + "/weibo/";

  RequestSigner signer;
  // No token secret yet, so the request-token call is signed without one.
  signer.init(signerGuard(), kSecret, "", kKey);
  const WebResponse request = signer.call(api + "oauth/request_token", "", "", SignMode::RequestToken, "GET", "");
  auto requestToken = form(request.text);
  ASSERT_FALSE(requestToken["oauth_token"].empty()) << request.text;
  ASSERT_FALSE(requestToken["oauth_token_secret"].empty()) << request.text;

  // The user's part: the authorisation page shows the PIN.
  WebRequester browser;
  const WebResponse page = browser.send(api + "oauth/authorize?oauth_token=" + requestToken["oauth_token"], "GET", "",
                                        false, {}, 0);
  const size_t pinAt = page.text.find("<span id=\"pin\">");
  ASSERT_NE(pinAt, std::string::npos) << page.text;
  // 15 is the length of the span's opening tag, and the PIN runs up to the next '<'.
  const std::string pin = page.text.substr(pinAt + 15, page.text.find('<', pinAt + 15) - pinAt - 15);

  // From here the request token's secret takes part in signing. The PIN and the request token go
  // with the access-token call.
  signer.init(signerGuard(), kSecret, requestToken["oauth_token_secret"], kKey);
  const WebResponse access =
      signer.call(api + "oauth/access_token", pin, requestToken["oauth_token"], SignMode::AccessToken, "GET", "");
  auto accessToken = form(access.text);
  ASSERT_FALSE(accessToken["oauth_token"].empty()) << access.text;
  // Signed calls after this use the access token's secret.
  signer.init(signerGuard(), kSecret, accessToken["oauth_token_secret"], kKey);
  const std::string token = accessToken["oauth_token"];

  struct Call {
    const char* what;
    std::string path;
    SignMode mode;
    const char* method;
    std::string params;
    const char* expect;
  } calls[] = {
      {"query form", "account/verify_credentials.xml", SignMode::TokenOnly, "GET", "", "<user>"},
      {"header form with sorted numbers", "statuses/unread.xml", SignMode::SortedParams, "GET", "with_new_status=1",
       "<count>"},
      {"header form, POST, text encoded twice in the base string", "statuses/update.xml", SignMode::KnownParams, "POST",
       "status=" + urlEncode("hello world!") + "&count=5", "<value>hello world!</value>"},
  };
  // Each call must contain its expected element and must also carry no error_code, so an error
  // document that happens to match cannot pass.
  for (const Call& c : calls) {
    const WebResponse r = signer.call(api + c.path, "", token, c.mode, c.method, c.params);
    EXPECT_NE(r.text.find(c.expect), std::string::npos) << c.what << ": " << r.text;
    EXPECT_EQ(r.text.find("error_code"), std::string::npos) << c.what << ": " << r.text;
  }

  // A wrong secret is refused with the service's error document, handed back as a result.
  signer.init(signerGuard(), kSecret, "not-the-secret", kKey);
  // This is the accepted query-form call again, but with a wrong token secret and an extra x=1
  // parameter. The error must come back in the response text.
  const WebResponse refused = signer.call(api + "account/verify_credentials.xml", "", token, SignMode::TokenOnly, "GET", "x=1");
  EXPECT_NE(refused.text.find("<error_code>"), std::string::npos) << refused.text;
}

}  // namespace
}  // namespace nimbo::weibo
