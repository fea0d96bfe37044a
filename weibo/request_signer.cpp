/*
 * Signs calls to the service with OAuth 1.0a HMAC-SHA1 and sends them through the requester. The
 * public call methods all funnel into sign, which fills an OAuthValues from the stored keys, a
 * fresh timestamp and a nonce. signatureBaseString turns those values into a base string according
 * to the SignMode, and sign hashes it with the key appSecret&tokenSecret. The result goes out
 * either in an Authorization header or as query pairs on a GET. init with the right guard must
 * succeed first; until then every call returns an empty WebResponse.
 */
#include "weibo/request_signer.h"

#include <initializer_list>
#include <random>
#include <vector>

#include "platform/codepage.h"
#include "platform/gbk_text.h"
#include "weibo/script_helpers.h"

namespace nimbo::weibo {
namespace {

// Names whose values the KnownParams mode signs, in the order it visits them.
constexpr std::string_view kKnownNames[] = {
    "status",     "in_reply_to_status_id", "id",        "is_comment", "comment",   "cid",
    "without_mention", "comment_ori",      "user_id",   "remark",     "text",      "screen_name",
    "cursor",     "count",                 "since_id",  "max_id",     "page",      "base_app",
    "feature",    "ids",                   "source_id", "source_screen_name", "target_id", "target_screen_name",
    "pic",        "pic_id",                "url",       "trend_name", "trend_id",  "q",
    "type",       "range",                 "url_short"};

// The first four OAuth pieces, already in base-string form ("=" as %3D, "&" as %26), for the
// unsorted modes; callers append token and version after it.
Text oauthHead(const OAuthValues& o) {
  return "oauth_consumer_key%3D" + o.appKey + "%26oauth_nonce%3D" + o.nonce +
         "%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D" + o.timestamp;
}

// The six OAuth pieces of the sorted modes, joined by commas.
Text oauthList(const OAuthValues& o) {
  return "oauth_consumer_key%3D" + o.appKey + ",oauth_nonce%3D" + o.nonce + ",oauth_signature_method%3DHMAC-SHA1" +
         ",oauth_timestamp%3D" + o.timestamp + ",oauth_token%3D" + o.token + ",oauth_version%3D1.0a";
}

// "ids=1,2" gives "1,2"; a text with no "=" is returned whole.
Text afterFirstEquals(std::string_view params) {
  const size_t eq = gbk::find(params, "=");
  return Text(eq == std::string_view::npos ? params : params.substr(eq + 1));
}

Text knownParams(std::string_view params, const OAuthValues& oauth) {
  std::vector<std::pair<std::string_view, std::string_view>> pairs;
  // Splits on "&" into views of params; "<=" makes empty params yield one empty pair. "a=1&b"
  // gives (a,1) and (b,""), since a pair without "=" keeps all of it as its name.
  for (size_t start = 0; start <= params.size();) {
    const size_t amp = gbk::find(params, "&", start);
    const std::string_view pair = params.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    const size_t eq = gbk::find(pair, "=");
    pairs.emplace_back(pair.substr(0, eq), eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  // The ids value takes its place in the order under a stand-in and is put back after sorting.
  static const Text kIdsMarker = codepage::utf8ToGbk("这只是.个替换");
  Text ids;
  Text pieces;
  // The outer loop over kKnownNames sets the order and filters: names outside the list are not
  // signed, and for a repeated name only its first pair counts because of the break.
  for (std::string_view name : kKnownNames) {
    for (const auto& [n, value] : pairs) {
      if (n != name) continue;
      // A pair that is sent with an empty value is signed as one too ("name%3D"): a verifier
      // collects every pair of the query, and leaving it out makes the signature unverifiable.
      pieces += ',';
      // The ids value is signed raw rather than encoded: it sorts under the marker text, and
      // replaceAll swaps the raw value back in after sorting.
      if (name == "ids") {
        ids = Text(value);
        pieces += "ids%3D" + kIdsMarker;
      } else {
        pieces += Text(name) + "%3D" + urlEncode(value);
      }
      break;
    }
  }
  // Without pieces the list ends in an empty one, which sorts first and leaves a leading "%26".
  Text list = oauthList(oauth) + (pieces.empty() ? Text(",") : pieces);
  Text sorted = sortParams(list);
  sorted = gbk::replaceAll(sorted, kIdsMarker, ids);
  // Drops the leading "%26" that the lone empty piece from the line above produces when no known
  // name matched.
  if (sorted.compare(0, 3, "%26") == 0) sorted.erase(0, 3);
  return sorted;
}

}  // namespace

// The text init requires as its first argument, built once on first use as a function-local
// static.
const Text& signerGuard() {
  static const Text guard = codepage::utf8ToGbk("Nimbo.RequestSigner#init@guard:2011v1.0/签名守");
  return guard;
}

Text signatureBaseString(SignMode mode, std::string_view method, std::string_view url, std::string_view params,
                         const OAuthValues& o) {
  // Method, encoded URL and "&"; each case below supplies the encoded parameter part.
  const Text prefix = Text(method) + "&" + urlEncode(url) + "&";
  const Text version = "%26oauth_version%3D1.0a";
  const Text tokenPiece = "%26oauth_token%3D" + o.token;
  switch (mode) {
    // The three token modes sign no params at all; AccessToken places the verifier between token
    // and version.
    case SignMode::RequestToken:
      return prefix + oauthHead(o) + version;
    case SignMode::AccessToken:
      return prefix + oauthHead(o) + tokenPiece + "%26oauth_verifier%3D" + o.verifier + version;
    case SignMode::TokenOnly:
      return prefix + oauthHead(o) + tokenPiece + version;
    case SignMode::SortedParams: {
      Text list = oauthList(o);
      // "a=1&b=2" becomes "a%3D1,b%3D2" and joins the OAuth list before sorting; values get no
      // further encoding, so they must arrive already encoded.
      if (!params.empty()) {
        Text extra(params);
        extra = gbk::replaceAll(extra, "=", "%3D");
        extra = gbk::replaceAll(extra, "&", ",");
        list += "," + extra;
      }
      return prefix + sortParams(list);
    }
    case SignMode::KnownParams:
      return prefix + knownParams(params, o);
    // The ids value is encoded twice, once as a value and once for the base string, and it comes
    // before the OAuth pieces rather than sorted among them.
    case SignMode::IdsParam:
      return prefix + "ids%3D" + urlEncode(urlEncode(afterFirstEquals(params))) + "%26" + oauthHead(o) + tokenPiece +
             version;
    // Commas in the tags get encoded first, then the whole value is encoded again, and it is
    // appended after the version.
    case SignMode::TagsParam: {
      Text tags = afterFirstEquals(params);
      tags = gbk::replaceAll(tags, ",", urlEncode(","));
      return prefix + oauthHead(o) + tokenPiece + version + "%26tags%3D" + urlEncode(tags);
    }
    // params is appended verbatim, so the caller must pass it already in base-string form.
    case SignMode::PresignedTail:
      return prefix + oauthHead(o) + tokenPiece + version + "%26" + Text(params);
  }
  // Reached only for a mode value outside the enum, which yields an empty base string.
  return {};
}

RequestSigner::RequestSigner(std::shared_ptr<HttpExchanger> exchanger) : requester_(std::move(exchanger)) {
  // The clock and the nonce are callables that sign invokes on every call.
  unixTime_ = [] { return unixTime(); };
  nonce_ = [] {
    // A proper random source: the nonce must not repeat between calls or runs.
    static thread_local std::mt19937 generator{std::random_device{}()};
    // Masked to 31 bits; the nonce is the MD5 hex of this number followed by the timestamp.
    const unsigned value = generator() & 0x7FFFFFFFu;
    return md5Text(std::to_string(value) + unixTime(), kMd5Hex);
  };
}

void RequestSigner::init(std::string_view guard, std::string_view appSecret, std::string_view tokenSecret,
                         std::string_view appKey) {
  // A wrong guard changes nothing, ready_ included, and reports no error.
  if (guard != signerGuard()) return;
  appSecret_ = Text(appSecret);
  tokenSecret_ = Text(tokenSecret);
  appKey_ = Text(appKey);
  ready_ = true;
}

// After reset, sign returns an empty response until init succeeds again.
void RequestSigner::reset() {
  appSecret_.clear();
  tokenSecret_.clear();
  appKey_.clear();
  ready_ = false;
}

WebResponse RequestSigner::call(std::string_view url, std::string_view verifier, std::string_view token, SignMode mode,
                                std::string_view method, std::string_view params, std::string_view extra) {
  // A non-empty extra returns an empty response unsigned. The header form is used only when params
  // is non-empty, and params is then both signed and sent as the query.
  if (!extra.empty()) return {};
  return sign(url, verifier, token, mode, method, params, !params.empty(), params);
}

// Always the header form: baseParams is what gets signed, while query is what is sent after "?".
WebResponse RequestSigner::callWithQuery(std::string_view url, std::string_view token, SignMode mode,
                                         std::string_view method, std::string_view query, std::string_view baseParams) {
  return sign(url, {}, token, mode, method, baseParams, true, query);
}

WebResponse RequestSigner::postPicture(std::string_view url, std::string_view token, SignMode mode,
                                       std::string_view params, const Bytes& picture) {
  // Header form POST with a multipart body; params is both signed and sent as the query.
  return sign(url, {}, token, mode, "POST", params, true, params, &picture);
}

Text RequestSigner::pictureType(const Bytes& picture) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  Text hex;
  // At most the first 10 bytes are read, giving up to 20 hex digits.
  for (size_t i = 0; i < picture.size() && i < 10; ++i) {
    const auto byte = static_cast<unsigned char>(picture[i]);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  struct Row {
    std::initializer_list<std::string_view> leads;
    const char* type;
  };
  static const Row rows[] = {
      {{"FFD8"}, "jpg"},
      {{"0000020000", "0000100000"}, "tga"},
      {{"474946383961", "474946383761"}, "gif"},
      {{"89504E47"}, "png"},
      {{"424D"}, "bmp"},
      {{"0A"}, "pcx"},
      {{"4D4D", "4949"}, "tiff"},
      {{"0000010001002020", "00001001002020"}, "ico"},
      {{"0000020001002020"}, "cur"},
      {{"464F524D"}, "iff"},
      {{"52494646"}, "ani"},
  };
  // Rows are checked in order and the first matching lead wins; "0A" matches any data whose first
  // byte is 0x0A.
  for (const Row& row : rows)
    for (std::string_view lead : row.leads)
      if (hex.compare(0, lead.size(), lead) == 0) return row.type;
  // Unrecognised data yields a message followed by the hex rather than a type name; pictureForm
  // then treats it as jpg.
  return codepage::utf8ToGbk("你杯具了 无法识别 特征码:") + hex;
}

Bytes RequestSigner::pictureForm(const Bytes& picture) {
  Text type = pictureType(picture);
  // Anything other than jpg, png or gif, the message text included, is declared as jpg.
  if (type != "jpg" && type != "png" && type != "gif") type = "jpg";
  // The body is one part named "pic" between the boundary "AaB03x" and its closing "--AaB03x--".
  Bytes form = "--AaB03x\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"tu." + type +
               "\"\r\nContent-Type: image/" + type + "\r\n\r\n";
  form += picture;
  form += "\r\n--AaB03x--";
  return form;
}

WebResponse RequestSigner::sign(std::string_view url, std::string_view verifier, std::string_view token, SignMode mode,
                                std::string_view method, std::string_view baseParams, bool headerForm,
                                std::string_view sendQuery, const Bytes* picture) {
  if (!ready_) return {};
  // The token is also kept in token_, and it stays there after the call.
  token_ = Text(token);
  OAuthValues o{appKey_, {}, unixTime_(), token_, Text(verifier)};
  o.nonce = nonce_();
  // The query form always goes out as a GET, so that is the method it signs: a signature over
  // another method than the one sent is one the service refuses.
  const Text verb = !headerForm || method.empty() ? Text("GET") : Text(method);
  // The key is appSecret, "&", tokenSecret; an empty token secret still leaves the "&".
  const Text signature = signBaseString(signatureBaseString(mode, verb, url, baseParams, o), appSecret_ + "&" + tokenSecret_);
  if (headerForm) {
    const Text authorization = "OAuth oauth_consumer_key=\"" + o.appKey + "\",oauth_signature_method=\"HMAC-SHA1\"" +
                               ",oauth_timestamp=\"" + o.timestamp + "\",oauth_nonce=\"" + o.nonce +
                               "\",oauth_version=\"1.0a\",oauth_token=\"" + o.token + "\",oauth_signature=\"" +
                               signature + "\"";
    // "?" and the query are added only when sendQuery is non-empty.
    const Text target = sendQuery.empty() ? Text(url) : Text(url) + "?" + Text(sendQuery);
    if (picture) return requester_.send(target, verb, authorization, true, pictureForm(*picture), 0);
    return requester_.send(target, verb, authorization, false, {}, 0);
  }
  // The query form carries every OAuth piece in the URL, with the signature appended as it is.
  Text query = "?oauth_consumer_key=" + o.appKey + "&oauth_signature_method=HMAC-SHA1&oauth_timestamp=" +
               o.timestamp + "&oauth_nonce=" + o.nonce + "&oauth_version=1.0a&oauth_signature=" + signature;
  // The token pieces follow the base string: AccessToken adds token and verifier, RequestToken
  // adds neither, and every other mode adds the token.
  if (mode == SignMode::AccessToken) query += "&oauth_token=" + o.token + "&oauth_verifier=" + o.verifier;
  else if (mode != SignMode::RequestToken) query += "&oauth_token=" + o.token;
  return requester_.send(Text(url) + query, "GET", {}, false, {}, 0);
}

}  // namespace nimbo::weibo
