// The answers of the two token exchanges: "a=1&b=2" texts read as a settings section named
// "data", and their check. Pure functions; any thread.
#pragma once

#include <string_view>
#include <vector>

#include "platform/text.h"

namespace nimbo::weibo {

// An in-memory settings store of (section, name, value) entries, read from INI-style text.
class SettingsText {
 public:
  // Lines split at CR LF and stripped of blanks (the full-width space too); "[x]" names the
  // section; other lines need a "=" (name before the first one, value after it, unstripped).
  // Section and name are stripped when stored; a later entry with the same section and name wins;
  // entries with an empty section or name are not stored.
  explicit SettingsText(std::string_view text);
  // Empty text for a missing entry or an empty section or name.
  Text value(std::string_view section, std::string_view name) const;

 private:
  struct Entry {
    Text section, name, value;
  };
  std::vector<Entry> entries_;
};

// The answer text made into a "data" section: URL-decoded, every "&" a line break, "[data]" first.
Text tokenAnswerSection(std::string_view answerText);

struct TokenAnswer {
  bool ok = false;
  Text error;  // the text to record when not ok
  Text token;
  Text tokenSecret;
};
// Checks an exchange's answer: an "error_CN" value fails it ("授权码错误" when "error" holds
// 40112, else the whole section text); a missing token or secret fails it with "无法接收数据".
TokenAnswer checkTokenAnswer(std::string_view answerText);

}  // namespace nimbo::weibo
