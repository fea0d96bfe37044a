// Prints signed requests of random parameter sets, of the kinds the endpoint catalog sends in each
// sign mode, as JSON lines for check_signer_cases.py, which recomputes every base string and
// signature with an independent OAuth 1.0a implementation.
//
// usage: signer_cases [count] ; NIMBO_PROPERTY_SEED=n repeats a run (the seed is printed first).
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "weibo/request_signer.h"
#include "weibo/script_helpers.h"

namespace {

using namespace nimbo;
using namespace nimbo::weibo;

const char kAppKey[] = "5120346987";
const char kAppSecret[] = "7b30f3939ecb0cf674f6351925253fd6";

// Records a copy of the last request the signer hands it and answers every exchange with "ok", so
// each printed line shows what the signer actually put on the wire.
class Capture : public HttpExchanger {
 public:
  WireRequest last;
  std::optional<Bytes> exchange(const WireRequest& request, std::chrono::milliseconds, CancelToken&) override {
    last = request;
    return Bytes("ok");
  }
};

std::string json(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Takes the first place where name and a colon appear in the header block and returns what follows
// the colon up to the next CRLF, or to the end if there is none, with any leading blank kept; an
// absent header gives an empty string.
std::string header(const WireRequest& w, const std::string& name) {
  const size_t at = w.headers.find(name + ":");
  if (at == std::string::npos) return {};
  const size_t from = at + name.size() + 1;
  return w.headers.substr(from, w.headers.find("\r\n", from) - from);
}

struct Generator {
  std::mt19937_64 random;
  explicit Generator(unsigned long long seed) : random(seed) {}

  // Uniform over 0..n-1; n must be at least 1.
  size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }
  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[below(from.size())];
  }
  // A number with no leading zero and 1 to most digits: a first digit 1..9 and then below(most)
  // more, so most = 3 gives 1, 2 or 3 digits.
  std::string digits(size_t most) {
    std::string out(1, static_cast<char>('1' + below(9)));
    for (size_t n = below(most); n > 0; --n) out += static_cast<char>('0' + below(10));
    return out;
  }
  // A status-like text: Chinese, ASCII and full-width punctuation, blanks; in GBK.
  std::string text() {
    static const std::vector<std::string> pieces = {
        "微", "博", "中", "文", "你", "好", "的", "了", "，", "。", "！", "？", "“", "”", "《", "》", "…", "—", "　",
        " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/", ":", ";", "<", "=", ">",
        "?", "@", "[", "\\", "]", "^", "_", "`", "{", "|", "}", "~", "a", "Z", "0", "9", "http://t.cn/h5mwx",
        "%20", "%E4"};
    std::string utf8;
    // 1 to 24 pieces; the "%20" and "%E4" pieces put percent signs into text that callers then
    // pass through urlEncode.
    for (size_t n = 1 + below(24); n > 0; --n) utf8 += pick(pieces);
    return codepage::utf8ToGbk(utf8);
  }
};

struct Case {
  SignMode mode;
  std::string path;
  std::string method;
  std::string params;  // as the catalog gives them to the signer
};

Case makeCase(Generator& g) {
  static const std::vector<std::string> numberNames = {"count", "page", "since_id", "max_id", "cursor",
                                                       "user_id", "id", "with_new_status", "type", "base_app"};
  static const std::vector<std::string> textNames = {"status", "comment", "text", "screen_name", "q", "remark",
                                                     "url", "trend_name", "source_screen_name", "target_screen_name"};
  static const std::vector<std::string> paths = {"statuses/update.xml", "statuses/unread.xml", "comments/create.xml",
                                                 "friendships/create.json", "tags/create.xml", "users/show.xml"};
  // The mode is one of the SignMode values numbered 0 to 6; path and method are random here, and
  // the switch below may replace the path or add parameters.
  Case c{static_cast<SignMode>(g.below(7)), g.pick(paths), g.below(2) ? "GET" : "POST", {}};
  // Values go in as given, so every caller encodes a value before adding it.
  auto add = [&c](const std::string& name, const std::string& value) {
    c.params += (c.params.empty() ? "" : "&") + name + "=" + value;
  };
  switch (c.mode) {
    case SignMode::RequestToken:
      c.path = "oauth/request_token";
      break;
    case SignMode::AccessToken:
      c.path = "oauth/access_token";
      break;
    case SignMode::TokenOnly:
      break;
    case SignMode::SortedParams: {
      std::vector<std::string> names = numberNames;
      // Names are drawn from a copy and erased once used, so 1 to 5 of the ten names appear, none
      // twice, each with a number of up to 16 digits.
      for (size_t n = 1 + g.below(5); n > 0; --n) {
        const size_t at = g.below(names.size());
        add(names[at], g.digits(16));
        names.erase(names.begin() + static_cast<long>(at));
      }
      break;
    }
    case SignMode::KnownParams: {
      std::vector<std::string> names = textNames;
      // 1 to 3 distinct text names, each with a GBK text that is percent-encoded before it is
      // added.
      for (size_t n = 1 + g.below(3); n > 0; --n) {
        const size_t at = g.below(names.size());
        add(names[at], urlEncode(g.text()));
        names.erase(names.begin() + static_cast<long>(at));
      }
      if (g.below(2)) add("count", g.digits(3));
      if (g.below(4) == 0) add("cid", "");  // a fixed value that happens to be empty is sent all the same
      break;
    }
    case SignMode::IdsParam: {
      std::string ids;
      // 1 to 20 numbers joined by bare commas: each number goes through urlEncode, but the commas
      // between them are not encoded.
      for (size_t n = 1 + g.below(20); n > 0; --n) ids += (ids.empty() ? "" : ",") + urlEncode(g.digits(16));
      add("ids", ids);
      break;
    }
    default: {  // tags
      std::string tags;
      // 1 to 6 encoded GBK texts joined by bare commas.
      for (size_t n = 1 + g.below(6); n > 0; --n) tags += (tags.empty() ? "" : ",") + urlEncode(g.text());
      add("tags", tags);
      break;
    }
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  // With no argument 500 cases are made; an argument atoi cannot read gives 0, and then only the
  // departures are printed.
  const int count = argc > 1 ? std::atoi(argv[1]) : 500;
  unsigned long long seed = std::random_device{}();
  // A seed from the environment replaces the random one; it is printed as the first line so the
  // same run can be made again.
  if (const char* fixed = std::getenv("NIMBO_PROPERTY_SEED")) seed = std::strtoull(fixed, nullptr, 10);
  std::printf("{\"seed\": %llu}\n", seed);
  Generator g(seed);
  auto wire = std::make_shared<Capture>();
  RequestSigner signer(wire);
  // Where a mode departs from RFC 5849 by design, a standard service computes another base string;
  // these cases are printed with what they show, and the checker expects them to differ.
  const std::vector<std::pair<Case, const char*>> departures = {
      {{SignMode::SortedParams, "statuses/unread.xml", "GET", "since_id=1%2C2"},
       "sorted params: a value is not encoded again"},
      {{SignMode::KnownParams, "statuses/update.xml", "POST", "status=hi&source=5120346987"},
       "known params: a name outside the fixed list is sent but not signed"},
  };
  // Indexes 0..count-1 are generated cases and the rest are the departures, taken in order at i -
  // count.
  for (int i = 0; i < count + static_cast<int>(departures.size()); ++i) {
    const bool departure = i >= count;
    const Case c = departure ? departures[static_cast<size_t>(i - count)].first : makeCase(g);
    // A request-token case carries no token and no token secret, and only an access-token case
    // carries a verifier.
    const std::string token = c.mode == SignMode::RequestToken ? "" : "tok" + g.digits(12);
    const std::string tokenSecret = c.mode == SignMode::RequestToken ? "" : "sec" + g.digits(20);
    const std::string verifier = c.mode == SignMode::AccessToken ? g.digits(6) : "";
    const std::string nonce = md5Text(g.digits(9), kMd5Hex);
    // The timestamp is "13" followed by 1 to 7 digits, so it is 3 to 9 characters long.
    const std::string timestamp = "13" + g.digits(7);
    // Both lambdas capture the locals by reference; those locals outlive the call below because
    // they live to the end of the iteration.
    signer.setNonceSource([&nonce] { return nonce; });
    signer.setClock([&timestamp] { return timestamp; });
    // The signer is created once and re-initialised for each case, so every case gets its own
    // token secret.
    signer.init(signerGuard(), kAppSecret, tokenSecret, kAppKey);
    const std::string url = "http://api.t.sina.com.cn/" + c.path;
    signer.call(url, verifier, token, c.mode, c.method, c.params);
    const WireRequest& w = wire->last;
    // The query form always signs a GET.
    const std::string ours = signatureBaseString(c.mode, c.params.empty() ? "GET" : c.method, url, c.params,
                                                 OAuthValues{kAppKey, nonce, timestamp, token, verifier});
    // One JSON line for each case; departure is an empty string for a generated case and the
    // explanation text for a departure.
    std::printf("{\"mode\": %d, \"method\": %s, \"uri\": %s, \"authorization\": %s, \"client_secret\": %s, "
                "\"token_secret\": %s, \"base\": %s, \"departure\": %s}\n",
                static_cast<int>(c.mode), json(w.method).c_str(), json("http://" + w.url.host + w.url.path).c_str(),
                json(header(w, "Authorization")).c_str(), json(kAppSecret).c_str(), json(tokenSecret).c_str(),
                json(ours).c_str(), json(departure ? departures[static_cast<size_t>(i - count)].second : "").c_str());
  }
  return 0;
}
