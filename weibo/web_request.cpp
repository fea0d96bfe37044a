#include "weibo/web_request.h"

#include <algorithm>

#include "platform/codepage.h"

namespace nimbo::weibo {
namespace {

constexpr std::string_view kLanguageLine = "Accept-Languge:zh-CN";
constexpr std::string_view kFormType = "Content-Type:application/x-www-form-urlencoded";
constexpr std::string_view kMultipartType = "Content-Type: multipart/form-data; boundary=AaB03x";
constexpr std::string_view kAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";

// ASCII letters lower-cased; a double-byte character is kept whole, even when its second byte
// looks like a capital letter.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < out.size()) {
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

bool containsNoCase(std::string_view hay, std::string_view needle) {
  return lowerAscii(hay).find(lowerAscii(needle)) != std::string::npos;
}

// Adds `line` ended by CR LF, ending the text first when it does not end so.
void appendLine(Text& headers, std::string_view line) {
  if (!headers.empty() && (headers.size() < 2 || headers.compare(headers.size() - 2, 2, "\r\n") != 0)) headers += "\r\n";
  headers += line;
  headers += "\r\n";
}

// A CR or LF would end a request line and start one of the sender's choosing; a zero byte would
// cut the text where WinINet reads it.
bool breaksALine(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

Text addHeaderLine(std::string_view headers, std::string_view line) {
  if (headers.empty()) return Text(line);
  Text out(headers);
  out += "\r\n";
  out += line;
  return out;
}

Text assembleHeaders(std::string_view authorization, bool multipart) {
  Text headers(kLanguageLine);
  if (!authorization.empty()) headers = addHeaderLine(headers, "Authorization:" + std::string(authorization));
  return addHeaderLine(headers, multipart ? kMultipartType : kFormType);
}

UrlParts splitUrl(std::string_view url) {
  UrlParts parts;
  const size_t plain = url.find("http://");
  const size_t secure = url.find("https://");
  size_t hostAt = plain == std::string_view::npos ? 0 : plain + 7;
  if (secure != std::string_view::npos && (plain == std::string_view::npos || secure < plain)) {
    hostAt = secure + 8;
    parts.secure = true;
    parts.port = 443;
  }
  std::string_view hostPort = url.substr(hostAt);
  hostPort = hostPort.substr(0, hostPort.find('/'));
  const size_t colon = hostPort.find(':');
  parts.host = lowerAscii(hostPort.substr(0, colon));
  if (colon != std::string_view::npos) {
    int port = 0;
    bool digits = false;
    for (char c : hostPort.substr(colon + 1)) {
      if (c < '0' || c > '9' || port > 65535) break;
      port = port * 10 + (c - '0');
      digits = true;
    }
    // A port that is no number reads as 0, which no connection accepts: the exchange fails.
    parts.port = digits && port <= 65535 ? port : 0;
  }
  // The path starts at the first "/" at or after where the host stands. The host is looked for
  // from where it begins, not from the start: a host such as "h" also occurs in "http://".
  const size_t hostPos = lowerAscii(url).find(parts.host, hostAt);
  const size_t slash = url.find('/', hostPos == std::string::npos ? hostAt : hostPos);
  parts.path = slash == std::string_view::npos ? Text("/") : Text(url.substr(slash));
  return parts;
}

Text completeHeaders(std::string_view headers, std::string_view url) {
  Text out(headers);
  if (!containsNoCase(out, "Accept: ")) appendLine(out, kAcceptLine);
  if (!containsNoCase(out, "Referer: ")) appendLine(out, "Referer: " + std::string(url));
  if (!containsNoCase(out, "Accept-Language: ")) appendLine(out, "Accept-Language: zh-cn");
  return out;
}

std::optional<WireRequest> planRequest(std::string_view url, std::string_view method, std::string_view authorization,
                                       bool multipart, const Bytes& body) {
  if (breaksALine(url) || breaksALine(method) || breaksALine(authorization)) return std::nullopt;
  WireRequest wire;
  wire.method = method.empty() ? "GET" : Text(method);
  if (multipart) wire.method = "POST";
  wire.url = splitUrl(url);
  wire.headers = completeHeaders(assembleHeaders(authorization, multipart), url);
  const std::string verb = lowerAscii(wire.method);
  if (verb == "get") return wire;  // a body given with GET is not sent
  if (verb != "post" && verb != "delete") return std::nullopt;
  if (!body.empty()) {
    if (!containsNoCase(wire.headers, "Content-Type: ")) appendLine(wire.headers, "Content-Type: application/x-www-form-urlencoded");
    appendLine(wire.headers, "Content-Length: " + std::to_string(body.size()));
    wire.body = body;
  }
  return wire;
}

bool appendWithinLimit(Bytes& body, std::string_view piece, std::size_t limit) {
  if (piece.size() > limit || body.size() > limit - piece.size()) return false;
  const std::size_t needed = body.size() + piece.size();
  // Grown by doubling as usual, but never past the limit: a reply just under it must not hold
  // twice its size. A string's own reserve doubles at least, so the new room is a fresh string's.
  if (needed > body.capacity()) {
    Bytes grown;
    grown.reserve(std::min(limit, std::max(needed, body.capacity() * 2)));
    grown.append(body);
    body.swap(grown);
  }
  body.append(piece);
  return true;
}

Text replyText(const Bytes& body) { return codepage::utf8ToGbk(std::string_view(body).substr(0, body.find('\0'))); }

void RequestRegistry::add(std::string_view key, std::uint64_t request) { entries_.emplace_back(Text(key), request); }

std::optional<std::uint64_t> RequestRegistry::take(std::string_view key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      const std::uint64_t request = it->second;
      entries_.erase(it);
      return request;
    }
  }
  return std::nullopt;
}

void RequestRegistry::remove(std::string_view key, std::uint64_t request) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key && it->second == request) {
      entries_.erase(it);
      return;
    }
  }
}

}  // namespace nimbo::weibo
