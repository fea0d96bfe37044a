// The addresses pages and answers make: the web-address check before the default browser, the
// navigation rule of the browser windows, the login hand-off and the settings line they may end
// up in. No input may crash or hang them, and what they let through keeps their promises.
//
// Input: the first line is the product server's root, the rest the address (a root that does not
// parse hands nothing over).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ini_text.h"
#include "platform/web_address.h"
#include "shell/account_rules.h"

namespace {

bool hasControlOrBlank(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return true;
  return false;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && nimbo::equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

void check(std::string_view root, std::string_view address) {
  if (nimbo::web::isWebAddress(address)) {
    // A web address: http or https, nothing a shell could read as a command or a second line.
    if (!startsWithIgnoringCase(address, "http://") && !startsWithIgnoringCase(address, "https://")) std::abort();
    if (hasControlOrBlank(address)) std::abort();
    if (!nimbo::web::mayNavigate(address)) std::abort();
    const std::optional<nimbo::web::WebAddress> parts = nimbo::web::parseWebAddress(address);
    if (!parts || parts->host.empty() || parts->hasUserInfo) std::abort();
  }
  if (nimbo::web::mayNavigate(address) && startsWithIgnoringCase(address, "file:")) std::abort();

  if (const std::optional<nimbo::shell::LoginHandOff> handOff = nimbo::shell::parseLoginHandOff(address, root)) {
    if (!nimbo::shell::isLoginHandOffPage(address, root)) std::abort();
    if (!nimbo::web::isWebAddress(address)) std::abort();
    for (std::string_view part : {std::string_view(handOff->token), std::string_view(handOff->secret)})
      if (part.find_first_of("|?&#=/%") != std::string_view::npos || hasControlOrBlank(part)) std::abort();
  }

  // The settings files: a value either lands on a line of its own or is refused.
  if (const std::optional<std::string> file = nimbo::ini::withValue(root, "config", "uid", address))
    if (file->find("uid=" + std::string(address)) == std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view root = newline == std::string_view::npos ? std::string_view() : input.substr(0, newline);
  const std::string_view address = newline == std::string_view::npos ? input : input.substr(newline + 1);
  check(root, address);
  check("https://www.nimbo.com.cn", address);
  check("http://127.0.0.1:8080/app/", address);
  return 0;
}
