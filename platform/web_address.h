// Addresses that come from outside (web pages, the Weibo service's answers, the browser's own
// navigations) checked before the program acts on them: one parser for "scheme://authority path
// ?query#fragment", and the rules built on it.
//
// Texts are GBK bytes (or any ASCII-compatible encoding for the scheme rules): the parser steps
// over double-byte characters whole, so a trail byte that equals "\", "@" or "|" is never taken
// for that character. Pure functions; any thread; nothing throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nimbo::web {

struct WebAddress {
  std::string scheme;  // lower case
  bool hasUserInfo = false;  // a "user:password@" part before the host
  std::string host;          // as written (IPv6 literals with their brackets)
  std::string port;          // digits, empty when not written
  std::string path;          // from the first "/" after the authority, may be empty
  bool hasQuery = false;
  std::string query;  // after the first "?"
  bool hasFragment = false;
  std::string fragment;
};

// Parses an absolute address with an authority ("scheme://..."). Nothing when there is none, when
// the text holds a control character, a blank or a backslash anywhere, when the host is empty or
// holds a character a host name cannot hold, or when the port is not 1 to 65535.
std::optional<WebAddress> parseWebAddress(std::string_view text);

// The port the address reaches: the written one, else 80 for http and 443 for https (0 for other
// schemes).
int effectivePort(const WebAddress& address);

// An address the program may hand to the default browser: it parses, its scheme is http or https
// (any case) and it carries no user name or password.
bool isWebAddress(std::string_view text);

// A browser window may go to `url` by itself: its scheme is http, https, about or javascript (any
// case). A file: address, a UNC path ("\\host\share"), a drive path ("C:\...") and every other
// scheme (res:, mk:, ms-its:, shell:, search-ms:, ...) are refused.
bool mayNavigate(std::string_view url);

}  // namespace nimbo::web
