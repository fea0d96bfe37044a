/*
 * Checks the login page's final address against the product server's root, then splits its query
 * into token and secret. The other functions classify a service answer or a picture, pick count
 * colours and build notice texts, with announcements deciding which polled counters get a notice.
 */
#include "shell/account_rules.h"

#include "platform/gbk_text.h"
#include "platform/product_server.h"
#include "platform/web_address.h"
#include "shell/gbk.h"
#include "weibo/response_documents.h"
#include "xml/xml_document.h"

namespace nimbo::shell {
namespace {

// Empty text passes, which is how an empty token or secret is accepted; any byte outside the set
// fails, including every byte of 0x80 or above and '|' or '?'.
bool tokenText(std::string_view text) {
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~';
    if (!ok) return false;
  }
  return true;
}

// The address, parsed, when it names the product server's hand-off page.
std::optional<web::WebAddress> handOffPage(std::string_view address, std::string_view serverRoot) {
  const std::optional<web::WebAddress> root = web::parseWebAddress(serverRoot);
  std::optional<web::WebAddress> page = web::parseWebAddress(address);
  if (!root || !page || root->hasUserInfo || page->hasUserInfo) return std::nullopt;
  if (page->scheme != "http" && page->scheme != "https") return std::nullopt;
  // Trailing slashes of the root's path are dropped, so roots ending in "/app" or "/app/" both
  // expect "/app" followed by kLoginHandOffPath.
  std::string_view rootPath = root->path;
  while (!rootPath.empty() && rootPath.back() == '/') rootPath.remove_suffix(1);
  if (page->scheme != root->scheme || !equalsIgnoringAsciiCase(page->host, root->host) ||
      web::effectivePort(*page) != web::effectivePort(*root) ||
      page->path != std::string(rootPath) + std::string(product::kLoginHandOffPath))
    return std::nullopt;
  return page;
}

}  // namespace

std::optional<LoginHandOff> parseLoginHandOff(std::string_view address, std::string_view serverRoot) {
  const std::optional<web::WebAddress> page = handOffPage(address, serverRoot);
  if (!page || !page->hasQuery || page->hasFragment) return std::nullopt;
  const std::string_view query = page->query;
  // The split is at the first "||": "abc||def" gives "abc" and "def", and "abc||" gives "abc" and
  // an empty secret.
  const std::size_t bar = gbk::find(query, "||");
  if (bar == std::string_view::npos) return std::nullopt;
  const std::string_view token = query.substr(0, bar);
  const std::string_view secret = query.substr(bar + 2);
  if (!tokenText(token) || !tokenText(secret)) return std::nullopt;  // also a second "?" or "||"
  return LoginHandOff{Text(token), Text(secret)};
}

bool isLoginHandOffPage(std::string_view address, std::string_view serverRoot) {
  return handOffPage(address, serverRoot).has_value();
}

bool credentialsRejected(std::string_view answer) {
  XmlDocument document;
  // An answer that cannot be read is no rejection, so a stored sign-in survives network or parse
  // failures.
  if (!weibo::checkXmlAnswer(answer, document)) return false;
  Text code;
  document.GetText("hash/error_code/", code);
  if (code == "401" || code == "403") return true;
  // The token's own error codes, as the error text starts with them ("40105:token unknown").
  Text error;
  document.GetText("hash/error/", error);
  for (std::string_view tokenCode : {"40105", "40106", "40107", "40109", "40110", "40111", "40113", "40072"})
    if (error.rfind(tokenCode, 0) == 0) return true;
  return false;
}

bool isPlaceholderAvatar(std::string_view picture) {
  // Without a zero byte, find gives npos and the whole picture is compared.
  return picture.substr(0, picture.find('\0')) == "GIF89a2";
}

std::optional<Colour> countColour(std::string_view caption) {
  if (caption.empty()) return std::nullopt;
  return caption == "0" ? kWhite : kRed;
}

Text noticeText(Counter counter, std::string_view count) {
  const Text number(count);
  switch (counter) {
    case Counter::Followers:
      return spaces(16) + gbk("增加") + number + gbk("位新粉丝") + spaces(11);
    case Counter::Comments:
      return spaces(17) + gbk("有") + number + gbk("条新评论") + spaces(11);
    case Counter::DirectMessages:
      return spaces(17) + gbk("有") + number + gbk("条新私信") + spaces(11);
    case Counter::Mentions:
      break;
  }
  // Mentions, and any value outside the four counters, fall through to this layout, with the
  // number first.
  return spaces(17) + number + spaces(2) + gbk("条微博提到我") + spaces(11);
}

Text settingsNotSavedNotice() { return padded(16, "设置保存失败！", 19); }

std::vector<Text> announcements(std::array<Text, 4>& lastSeen, const std::array<Text, 4>& polled) {
  std::vector<Text> notices;
  for (size_t i = 0; i < kPersonalCounters.size(); ++i) {
    const Text& value = polled[i];
    // lastSeen changes only when a notice is made, so polls of "3", then "0", then "3" again
    // announce only the first "3".
    if (value.empty() || value == "0" || value == lastSeen[i]) continue;
    lastSeen[i] = value;
    notices.push_back(noticeText(kPersonalCounters[i], value));
  }
  return notices;
}

}  // namespace nimbo::shell
