// OAuth signing: the base string of every sign mode, the two request forms on the wire, the guard.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "weibo/request_signer.h"
#include "weibo/script_helpers.h"

namespace nimbo::weibo {
namespace {

// The fields are, in order, consumer key, nonce, timestamp, token and verifier, as the expected
// base strings below show.
const OAuthValues kOAuth{"5120346987", "n0nce", "1300000000", "tok", "4711"};
const std::string kUrl = "http://api.example.cn/statuses/update.xml";
// The method and the percent-encoded URL, each followed by "&". Every expected base string starts
// with this.
const std::string kPrefix = "POST&http%3A%2F%2Fapi.example.cn%2Fstatuses%2Fupdate.xml&";
// The first four OAuth parameters in byte order of their names, already encoded once for the base
// string, so "=" is %3D and "&" is %26.
const std::string kHead =
    "oauth_consumer_key%3D5120346987%26oauth_nonce%3Dn0nce%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%"
    "3D1300000000";
// The same pieces with token and version added. Sorted by name, these six are the parameter part
// of most modes.
const std::string kSorted6 = kHead + "%26oauth_token%3Dtok%26oauth_version%3D1.0a";

struct BaseRow {
  const char* what;
  SignMode mode;
  std::string params;
  std::string rest;  // the base string after method and URL
};

// The rows for modes 0, 2, 3 (plain numbers), 4 (a Chinese status) and 5 equal what an
// independent RFC 5849 implementation gives for the same request; the ids row of mode 3 keeps
// its value encoded once, which is where that mode departs from the RFC by design.
TEST(SignatureBaseString, EveryMode) {
  // The status is encoded once here. The KnownParams row then expects each "%" encoded again as
  // %25.
  const std::string hello = urlEncode(codepage::utf8ToGbk("你好 a"));  // %E4%BD%A0%E5%A5%BD%20a
  // What the rows show: RequestToken signs no token; AccessToken adds token and verifier;
  // TokenOnly ignores the given params ("count=5" is absent); IdsParam and TagsParam encode a raw
  // comma twice, to %252C, and place it before or after the OAuth pieces; PresignedTail appends
  // its text unchanged.
  const BaseRow rows[] = {
      {"request token", SignMode::RequestToken, "", kHead + "%26oauth_version%3D1.0a"},
      {"access token", SignMode::AccessToken, "", kHead + "%26oauth_token%3Dtok%26oauth_verifier%3D4711%26oauth_version%3D1.0a"},
      {"token only", SignMode::TokenOnly, "count=5", kSorted6},
      {"sorted, no params: the six OAuth pieces", SignMode::SortedParams, "", kSorted6},
      {"sorted params merge in byte order, values as they stand", SignMode::SortedParams, "page=2&count=20&id=1%2C2",
       "count%3D20%26id%3D1%2C2%26" + kSorted6 + "%26page%3D2"},
      {"known params: values encoded again, unknown names dropped", SignMode::KnownParams,
       "status=" + hello + "&foo=bar&count=5",
       "count%3D5%26" + kSorted6 + "%26status%3D%25E4%25BD%25A0%25E5%25A5%25BD%2520a"},
      {"known params: ids kept as given", SignMode::KnownParams, "ids=1%2C2&count=5",
       "count%3D5%26ids%3D1%2C2%26" + kSorted6},
      {"known params: empty values signed as sent", SignMode::KnownParams, "status=&count=",
       "count%3D%26" + kSorted6 + "%26status%3D"},
      {"ids before the OAuth parameters", SignMode::IdsParam, "ids=1,2", "ids%3D1%252C2%26" + kSorted6},
      {"tags after them", SignMode::TagsParam, "tags=a,b", kSorted6 + "%26tags%3Da%252Cb"},
      {"presigned tail", SignMode::PresignedTail, "url_long%3Dhttp%253A%252F%252Fx", kSorted6 + "%26url_long%3Dhttp%253A%252F%252Fx"},
  };
  // Method and URL are fixed, so only the part after kPrefix differs between rows.
  for (const BaseRow& r : rows)
    EXPECT_EQ(signatureBaseString(r.mode, "POST", kUrl, r.params, kOAuth), kPrefix + r.rest) << r.what;
}

// Records the wire form of every exchange and answers "ok".
class RecordingExchanger : public HttpExchanger {
 public:
  // Every request the signer hands over, in call order.
  std::vector<WireRequest> sent;
  // Timeout and cancel token are ignored. The fixed "ok" body lets a test check that the answer
  // reaches WebResponse.
  std::optional<Bytes> exchange(const WireRequest& request, std::chrono::milliseconds, CancelToken&) override {
    sent.push_back(request);
    return Bytes("ok");
  }
};

// Returns the text after the first occurrence of `name` up to the next CRLF, or empty if the name
// is absent. If no CRLF follows, the oversized length makes substr take the rest of the headers.
std::string header(const WireRequest& w, const std::string& name) {
  const size_t at = w.headers.find(name);
  if (at == std::string::npos) return {};
  return w.headers.substr(at + name.size(), w.headers.find("\r\n", at) - at - name.size());
}

// `wire` is declared before `signer`, so it is constructed first and `signer{wire}` gets a live
// pointer. The same object then shows the test what was sent. Fixed clock and nonce match kOAuth,
// so signatures can be recomputed exactly.
struct Fixture {
  std::shared_ptr<RecordingExchanger> wire = std::make_shared<RecordingExchanger>();
  RequestSigner signer{wire};
  // The signing key is "asecret&" followed by this token secret.
  explicit Fixture(const std::string& tokenSecret = "tsecret") {
    signer.init(signerGuard(), "asecret", tokenSecret, "5120346987");
    signer.setClock([] { return Text("1300000000"); });
    signer.setNonceSource([] { return Text("n0nce"); });
  }
};

// Although this is a POST, the parameters go into the URL and the body stays empty. TokenOnly
// leaves "status=hi" out of the signature, so the base string is kPrefix + kSorted6. The
// Authorization header lists the OAuth fields in a fixed order, not sorted.
TEST(RequestSigner, HeaderFormPutsEveryParameterInTheQueryAndSignsWithBothSecrets) {
  Fixture f;
  const WebResponse r = f.signer.call(kUrl, "", "tok", SignMode::TokenOnly, "POST", "status=hi");
  EXPECT_EQ(r.body, "ok");
  ASSERT_EQ(f.wire->sent.size(), 1u);
  const WireRequest& w = f.wire->sent[0];
  EXPECT_EQ(w.method, "POST");
  EXPECT_EQ(w.url.path, "/statuses/update.xml?status=hi");
  EXPECT_EQ(w.body, "");  // never the body, so no length either
  EXPECT_EQ(header(w, "Content-Length"), "");
  const std::string signature = signBaseString(kPrefix + kSorted6, "asecret&tsecret");
  EXPECT_EQ(header(w, "Authorization:"),
            "OAuth oauth_consumer_key=\"5120346987\",oauth_signature_method=\"HMAC-SHA1\",oauth_timestamp=\"1300000000\","
            "oauth_nonce=\"n0nce\",oauth_version=\"1.0a\",oauth_token=\"tok\",oauth_signature=\"" + signature + "\"");
  // The signer keeps the token of its last call.
  EXPECT_EQ(f.signer.token(), "tok");
}

TEST(RequestSigner, QueryFormIsAGetWithTheOAuthParameters) {
  Fixture f("");  // only a request token is sought: the key ends in "&"
  const std::string common = "?oauth_consumer_key=5120346987&oauth_signature_method=HMAC-SHA1&oauth_timestamp=1300000000"
                             "&oauth_nonce=n0nce&oauth_version=1.0a&oauth_signature=";
  struct Row {
    SignMode mode;
    std::string tail;
    std::string base;
  } rows[] = {
      {SignMode::RequestToken, "", kHead + "%26oauth_version%3D1.0a"},
      {SignMode::AccessToken, "&oauth_token=tok&oauth_verifier=4711",
       kHead + "%26oauth_token%3Dtok%26oauth_verifier%3D4711%26oauth_version%3D1.0a"},
      {SignMode::TokenOnly, "&oauth_token=tok", kSorted6},
      {SignMode::SortedParams, "&oauth_token=tok", kSorted6},
  };
  for (const Row& r : rows) {
    // Cleared so that each row's request is at index 0.
    f.wire->sent.clear();
    // Unlike the header-form test, these calls pass "4711" as the second argument, and the token
    // secret is empty.
    f.signer.call(kUrl, "4711", "tok", r.mode, "POST", "");
    ASSERT_EQ(f.wire->sent.size(), 1u);
    const WireRequest& w = f.wire->sent[0];
    EXPECT_EQ(w.method, "GET");  // whatever was asked
    // The base string starts with GET, the method actually sent, and the key is "asecret&".
    const std::string signature = signBaseString("GET&http%3A%2F%2Fapi.example.cn%2Fstatuses%2Fupdate.xml&" + r.base, "asecret&");
    // The fixed OAuth fields and the signature come first, then only the pieces the mode signs:
    // RequestToken adds no token even though "tok" was passed.
    EXPECT_EQ(w.url.path, "/statuses/update.xml" + common + signature + r.tail) << static_cast<int>(r.mode);
    EXPECT_EQ(header(w, "Authorization:"), "");
  }
}

// The fifth argument becomes the URL's query as given. The sixth, already in base-string form, is
// appended to the signed parameters without further encoding. Only the signature inside the header
// is checked.
TEST(RequestSigner, WithQueryAppendsOneTextAndSignsTheOther) {
  Fixture f;
  f.signer.callWithQuery(kUrl, "tok", SignMode::PresignedTail, "GET", "url_long=http%3A%2F%2Fx", "url_long%3Dhttp%253A%252F%252Fx");
  ASSERT_EQ(f.wire->sent.size(), 1u);
  const WireRequest& w = f.wire->sent[0];
  EXPECT_EQ(w.url.path, "/statuses/update.xml?url_long=http%3A%2F%2Fx");
  const std::string base = "GET&http%3A%2F%2Fapi.example.cn%2Fstatuses%2Fupdate.xml&" + kSorted6 + "%26url_long%3Dhttp%253A%252F%252Fx";
  EXPECT_NE(header(w, "Authorization:").find("oauth_signature=\"" + signBaseString(base, "asecret&tsecret") + "\""),
            std::string::npos);
}

// A wrong guard leaves the signer unarmed. Even when armed, a call given the seventh argument
// sends nothing. reset() disarms it again. In every such case the body is empty and the exchanger
// is never reached.
TEST(RequestSigner, SendsNothingWhenNotArmedOrGivenAnExtra) {
  auto wire = std::make_shared<RecordingExchanger>();
  RequestSigner signer(wire);
  signer.init("wrong guard", "a", "b", "c");
  EXPECT_FALSE(signer.ready());
  EXPECT_EQ(signer.call(kUrl, "", "t", SignMode::TokenOnly, "GET", "x=1").body, "");
  signer.init(signerGuard(), "a", "b", "c");
  EXPECT_TRUE(signer.ready());
  EXPECT_EQ(signer.call(kUrl, "", "t", SignMode::TokenOnly, "POST", "x=1", "picture").body, "");
  EXPECT_TRUE(wire->sent.empty());
  signer.reset();
  EXPECT_FALSE(signer.ready());
  EXPECT_EQ(signer.call(kUrl, "", "t", SignMode::TokenOnly, "GET", "x=1").body, "");
  EXPECT_TRUE(wire->sent.empty());
}

// 46 GBK bytes but 43 UTF-16 units: each of the three double-byte characters counts as one unit.
TEST(RequestSigner, GuardIsFortyThreeCharactersWithThreeChinese) {
  const std::u16string wide = codepage::gbkToUtf16(signerGuard());
  EXPECT_EQ(wide.size(), 43u);
  EXPECT_EQ(signerGuard().size(), 46u);
}

// Without setNonceSource, each call gets a new 32-character lowercase hex nonce.
TEST(RequestSigner, NoncesAreFreshHexDigests) {
  auto wire = std::make_shared<RecordingExchanger>();
  RequestSigner signer(wire);
  signer.init(signerGuard(), "a", "b", "c");
  signer.call(kUrl, "", "t", SignMode::TokenOnly, "GET", "x=1");
  signer.call(kUrl, "", "t", SignMode::TokenOnly, "GET", "x=1");
  ASSERT_EQ(wire->sent.size(), 2u);
  auto nonceOf = [](const WireRequest& w) {
    const std::string auth = header(w, "Authorization:");
    // 13 is the length of `oauth_nonce="`, so `at` points at the nonce's first character.
    const size_t at = auth.find("oauth_nonce=\"") + 13;
    return auth.substr(at, auth.find('"', at) - at);
  };
  const std::string a = nonceOf(wire->sent[0]), b = nonceOf(wire->sent[1]);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace nimbo::weibo
