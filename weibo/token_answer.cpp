/*
 * Reads the token exchanges' answers. tokenAnswerSection URL-decodes an answer and rewrites it as
 * INI text under "[data]"; SettingsText parses that into a flat list of entries, and
 * checkTokenAnswer looks up error_CN, oauth_token and oauth_token_secret in it.
 */
#include "weibo/token_answer.h"

#include "platform/codepage.h"
#include "platform/gbk_text.h"
#include "weibo/script_helpers.h"

namespace nimbo::weibo {
namespace {

// Blanks and the full-width space (GBK A1 A1) at both ends.
std::string_view strip(std::string_view s) {
  // Repeats until neither end changes, so mixed runs such as " \xA1\xA1 " are stripped completely.
  for (bool changed = true; changed;) {
    changed = false;
    if (!s.empty() && s.front() == ' ') s.remove_prefix(1), changed = true;
    if (!s.empty() && s.back() == ' ') s.remove_suffix(1), changed = true;
    if (s.size() >= 2 && s.substr(0, 2) == "\xA1\xA1") s.remove_prefix(2), changed = true;
    // Only a whole last character: "\xA1\xA1" may also be a character's trail and the next lead.
    if (s.size() >= 2 && s.substr(s.size() - 2) == "\xA1\xA1" && gbk::cut(s, s.size() - 2).size() == s.size() - 2)
      s.remove_suffix(2), changed = true;
  }
  return s;
}

}  // namespace

SettingsText::SettingsText(std::string_view text) {
  Text section;
  size_t start = 0;
  // A text ending in CR LF leaves an empty last line, which is visited and skipped; the break
  // below ends the loop.
  while (start <= text.size()) {
    const size_t end = gbk::find(text, "\r\n", start);
    const std::string_view line = strip(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!line.empty()) {
      if (line.front() == '[') {
        // The last character goes (the "]"), whole: it may be a double-byte one.
        const std::string_view inner = line.substr(1);
        // Example: "[data]" gives the inner text "data]", cut to "data"; a lone "[" gives an empty
        // section, under which no entry is stored.
        section = Text(gbk::cut(inner, inner.empty() ? 0 : inner.size() - 1));
      } else if (const size_t eq = gbk::find(line, "="); eq != std::string_view::npos) {
        const std::string_view s = strip(section), n = strip(line.substr(0, eq));
        if (!s.empty() && !n.empty()) {
          bool replaced = false;
          for (Entry& e : entries_) {
            if (e.section == s && e.name == n) {
              // The value is everything after the first "=": "a=b=c" stores name "a" with value
              // "b=c".
              e.value = Text(line.substr(eq + 1));
              replaced = true;
              break;
            }
          }
          if (!replaced) entries_.push_back(Entry{Text(s), Text(n), Text(line.substr(eq + 1))});
        }
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
}

Text SettingsText::value(std::string_view section, std::string_view name) const {
  // Lookup keys are stripped the same way stored ones were, so " data " still finds "data".
  section = strip(section);
  name = strip(name);
  if (section.empty() || name.empty()) return {};
  for (const Entry& e : entries_)
    if (e.section == section && e.name == name) return e.value;
  return {};
}

Text tokenAnswerSection(std::string_view answerText) {
  // Example: "oauth_token=abc&oauth_token_secret=xyz" becomes
  // "[data]\r\noauth_token=abc\r\noauth_token_secret=xyz". If urlDecode refuses the text, only
  // "[data]\r\n" remains and the check below fails for lack of a token.
  return "[data]\r\n" + gbk::replaceAll(urlDecode(answerText), "&", "\r\n");
}

TokenAnswer checkTokenAnswer(std::string_view answerText) {
  const Text section = tokenAnswerSection(answerText);
  const SettingsText data(section);
  TokenAnswer answer;
  // An error_CN value fails the answer before any token is looked at.
  if (!data.value("data", "error_CN").empty()) {
    // "40112" is searched as a substring anywhere in the error value.
    answer.error = gbk::find(data.value("data", "error"), "40112") != Text::npos ? codepage::utf8ToGbk("授权码错误") : section;
    return answer;
  }
  answer.token = data.value("data", "oauth_token");
  answer.tokenSecret = data.value("data", "oauth_token_secret");
  // Both values are needed; a lone one is cleared so no half pair is passed on.
  if (answer.token.empty() || answer.tokenSecret.empty()) {
    answer.error = codepage::utf8ToGbk("无法接收数据");
    answer.token.clear();
    answer.tokenSecret.clear();
    return answer;
  }
  answer.ok = true;
  return answer;
}

}  // namespace nimbo::weibo
