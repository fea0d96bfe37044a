#include "platform/web_address.h"

#include "platform/gbk_text.h"

namespace nimbo::web {
namespace {

bool isAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

using gbk::charLength;

// Control characters, blanks and backslashes have no place in an address anyone should follow:
// browsers read "\" as "/", drop or keep controls as they please, and cut at blanks.
bool hasForbiddenCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = charLength(text, i);
    if (n == 1) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c <= 0x20 || c == 0x7F || c == '\\') return true;
    }
    i += n;
  }
  return false;
}

// The scheme before the first ":", lower-cased; nothing when the text does not start with one.
std::optional<std::string> schemeOf(std::string_view text) {
  if (text.empty() || !isAlpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  std::string scheme;
  for (char c : text) {
    if (c == ':') return scheme;
    const auto u = static_cast<unsigned char>(c);
    if (!isAlpha(u) && !isDigit(u) && c != '+' && c != '-' && c != '.') return std::nullopt;
    scheme += lower(c);
  }
  return std::nullopt;
}

// A host name: letters, digits, "-", "." and "_", or characters outside ASCII (international
// names, in GBK or already encoded); an IPv6 literal in brackets.
bool validHost(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2))
      if (!isHexDigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    return true;
  }
  for (std::size_t i = 0; i < host.size(); i += charLength(host, i)) {
    const auto u = static_cast<unsigned char>(host[i]);
    if (u < 0x80 && !isAlpha(u) && !isDigit(u) && u != '-' && u != '.' && u != '_') return false;
  }
  return true;
}

bool validPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  int value = 0;
  for (char c : port) {
    if (!isDigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

}  // namespace

std::optional<WebAddress> parseWebAddress(std::string_view text) {
  if (hasForbiddenCharacter(text)) return std::nullopt;
  const std::optional<std::string> scheme = schemeOf(text);
  if (!scheme) return std::nullopt;
  std::string_view rest = text.substr(scheme->size() + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);

  WebAddress address;
  address.scheme = *scheme;
  // The authority ends at the first "/", "?" or "#".
  const std::size_t authorityEnd = gbk::findFirstOf(rest, "/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

  // "@" can be a trail byte: the user part is looked for character by character, up to the last
  // real "@".
  std::size_t hostStart = 0;
  for (std::size_t i = 0; i < authority.size(); i += charLength(authority, i))
    if (authority[i] == '@') {
      address.hasUserInfo = true;
      hostStart = i + 1;
    }
  authority.remove_prefix(hostStart);
  std::string_view host = authority;
  std::string_view port;
  const std::size_t bracket = gbk::rfind(authority, "]");
  const std::size_t colon = gbk::rfind(authority, ":");
  const bool literal = !authority.empty() && authority.front() == '[';
  if (colon != std::string_view::npos && (!literal || (bracket != std::string_view::npos && colon > bracket))) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (!validPort(port)) return std::nullopt;
  }
  if (!validHost(host)) return std::nullopt;
  address.host = std::string(host);
  address.port = std::string(port);

  const std::size_t hash = gbk::find(rest, "#");
  if (hash != std::string_view::npos) {
    address.hasFragment = true;
    address.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  const std::size_t question = gbk::find(rest, "?");
  if (question != std::string_view::npos) {
    address.hasQuery = true;
    address.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  address.path = std::string(rest);
  return address;
}

int effectivePort(const WebAddress& address) {
  if (!address.port.empty()) return std::stoi(address.port);
  if (address.scheme == "http") return 80;
  if (address.scheme == "https") return 443;
  return 0;
}

bool isWebAddress(std::string_view text) {
  const std::optional<WebAddress> address = parseWebAddress(text);
  return address && (address->scheme == "http" || address->scheme == "https") && !address->hasUserInfo;
}

bool mayNavigate(std::string_view url) {
  const std::optional<std::string> scheme = schemeOf(url);
  // A one-letter "scheme" is a drive letter ("C:\..."); a UNC path has none at all.
  if (!scheme) return false;
  return *scheme == "http" || *scheme == "https" || *scheme == "about" || *scheme == "javascript";
}

}  // namespace nimbo::web
