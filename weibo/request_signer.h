// OAuth 1.0a (HMAC-SHA1) signing of every Weibo API call.
//
// The signer holds the consumer key and secret and the current token secret, builds the signature
// base string in the shape the endpoint's sign mode names, signs it and sends the request through
// its own WebRequester, with the OAuth parameters in an Authorization header (when the call has
// parameters) or in the query string (when it has none).
//
// Threads: the window thread only, like the WebRequester it owns. Failure: an empty WebResponse
// (not ready, an "extra" given, or a failed exchange); the signer records no error.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "weibo/web_requester.h"

namespace nimbo::weibo {

enum class SignMode {
  RequestToken = 0,   // OAuth parameters without token
  AccessToken = 1,    // with token and verifier
  TokenOnly = 2,      // with token
  SortedParams = 3,   // request parameters as they stand, merged and sorted
  KnownParams = 4,    // request parameters of a fixed list, encoded again, merged and sorted
  IdsParam = 5,       // one "ids" parameter before the OAuth parameters
  TagsParam = 6,      // one "tags" parameter after them
  PresignedTail = 7,  // a caller-made tail after them
};

// The guard text that RequestSigner::init asks for (GBK): init refuses any other, so that only
// the client session can arm the signer.
const Text& signerGuard();

// The OAuth values of one call, as they go into the base string (not encoded again).
struct OAuthValues {
  Text appKey;
  Text nonce;
  Text timestamp;
  Text token;
  Text verifier;
};

// The signature base string of one call.
Text signatureBaseString(SignMode mode, std::string_view method, std::string_view url, std::string_view params,
                         const OAuthValues& oauth);

class RequestSigner {
 public:
  explicit RequestSigner(std::shared_ptr<HttpExchanger> exchanger = defaultExchanger());

  // Stores the three texts and arms the signer, only when `guard` is signerGuard().
  void init(std::string_view guard, std::string_view appSecret, std::string_view tokenSecret,
            std::string_view appKey);
  void reset();
  bool ready() const { return ready_; }

  // Signs and sends one request. `params` is the query text (values already encoded where the
  // endpoint says so); a non-empty `extra` gives an empty result without sending.
  WebResponse call(std::string_view url, std::string_view verifier, std::string_view token, SignMode mode,
                   std::string_view method, std::string_view params, std::string_view extra = {});
  // The header form with the query appended to the URL and the base-string parameters given apart.
  WebResponse callWithQuery(std::string_view url, std::string_view token, SignMode mode, std::string_view method,
                            std::string_view query, std::string_view baseParams);

  // The picture post: a multipart POST of `picture` to `url` (the query `params` appended), signed
  // in the header form over `params` alone, since a multipart body is no part of an OAuth 1.0a
  // signature. Same failures as `call`.
  WebResponse postPicture(std::string_view url, std::string_view token, SignMode mode, std::string_view params,
                          const Bytes& picture);
  // The picture's type from its first bytes ("jpg", "png", "gif", ...), or the GBK text
  // "你杯具了 无法识别 特征码:" followed by those bytes in hexadecimal.
  static Text pictureType(const Bytes& picture);
  // The one-part multipart body (boundary AaB03x, part "pic", file "tu.<type>") that carries the
  // picture; a type other than jpg, png or gif is sent as jpg.
  static Bytes pictureForm(const Bytes& picture);

  WebRequester& requester() { return requester_; }
  const Text& token() const { return token_; }

  // Time stamps and nonces come from here; tests replace them.
  void setClock(std::function<Text()> unixTimeNow) { unixTime_ = std::move(unixTimeNow); }
  void setNonceSource(std::function<Text()> nonce) { nonce_ = std::move(nonce); }

 private:
  // `headerForm`: the OAuth parameters go in an Authorization header and `sendQuery` follows the
  // URL; otherwise they go in the query string of a GET.
  WebResponse sign(std::string_view url, std::string_view verifier, std::string_view token, SignMode mode,
                   std::string_view method, std::string_view baseParams, bool headerForm, std::string_view sendQuery,
                   const Bytes* picture = nullptr);

  Text appSecret_;
  Text tokenSecret_;
  Text appKey_;
  Text token_;
  bool ready_ = false;
  WebRequester requester_;
  std::function<Text()> unixTime_;
  std::function<Text()> nonce_;
};

}  // namespace nimbo::weibo
