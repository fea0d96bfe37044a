// The wire form of one Weibo API exchange, worked out before anything is sent: the header text
// the client assembles, the URL split into host, port and path, the header lines completed for
// the exchange, and what goes out for each method. The exchange itself (WinINet on a worker
// thread) uses these; natively they run against a scripted exchange, so the wire form is checked
// byte for byte in both builds.
//
// Pure functions and one small registry. Texts are GBK byte strings. Any thread may call the
// functions; a RequestRegistry belongs to the thread that sends and cancels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace nimbo::weibo {

// `line` when `headers` is empty, else headers + CR LF + line.
Text addHeaderLine(std::string_view headers, std::string_view line);

// The header text a send starts with: the client's language line (spelled as the service has
// always seen it), the Authorization line when there is one, and the Content-Type line of a form
// or of a multipart body.
Text assembleHeaders(std::string_view authorization, bool multipart);

// The most a reply may carry: past it the exchange fails as if nothing had arrived, so that a
// hostile or broken answer cannot make the program's memory grow without end.
inline constexpr std::size_t kApiBodyLimit = 8u << 20;

struct UrlParts {
  Text host;  // lower-cased ASCII letters; double-byte characters kept
  int port = 80;  // 443 by default for "https://"
  Text path;  // from the first "/" after the host, query included; "/" when there is none
  bool secure = false;  // the URL begins "https://"
};
UrlParts splitUrl(std::string_view url);

// The header text completed for the exchange: Accept, Referer (the whole URL) and
// Accept-Language lines are added when missing, each line ended by CR LF.
Text completeHeaders(std::string_view headers, std::string_view url);

// What goes on the wire.
struct WireRequest {
  Text method;   // as given, upper-cased only to choose the send
  UrlParts url;
  Text headers;  // completed, plus Content-Type/Content-Length for a body that is sent
  Bytes body;    // empty for GET
  std::size_t bodyLimit = kApiBodyLimit;  // the reply's largest acceptable size in bytes
};

// The whole plan of one send: method defaults ("GET"), multipart forcing POST, header assembly,
// completion and the per-method body rules. Nothing when the method cannot be sent (anything
// but GET, POST and DELETE), or when the URL, the method or the Authorization value holds a CR,
// an LF or a zero byte (each would end a line of the request and start one of the sender's
// choosing): the exchange then fails before anything is sent.
std::optional<WireRequest> planRequest(std::string_view url, std::string_view method, std::string_view authorization,
                                       bool multipart, const Bytes& body);

// Appends one piece of a reply unless the body would pass `limit`; false then, and the body is
// left as it was. The buffer's capacity never goes past `limit`, whatever pieces arrive.
bool appendWithinLimit(Bytes& body, std::string_view piece, std::size_t limit);

// The local text of a reply: the body up to its first zero byte, UTF-8 converted to GBK.
Text replyText(const Bytes& body);

// Keys of running requests, oldest first, so that a caller can stop what it tagged.
class RequestRegistry {
 public:
  void add(std::string_view key, std::uint64_t request);
  // Removes the first entry under `key`; its request, or nothing when there is none.
  std::optional<std::uint64_t> take(std::string_view key);
  // Removes the entry of that very request, not merely the first under its key: a nested request
  // under the same key must not take an older one's entry with it when it ends.
  void remove(std::string_view key, std::uint64_t request);
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<std::pair<Text, std::uint64_t>> entries_;
};

}  // namespace nimbo::weibo
