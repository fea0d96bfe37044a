// One value changed in an INI file's text, the rest kept byte for byte: what the settings files
// are written from (whole, then moved over the old file).
#include <gtest/gtest.h>

#include "platform/ini_text.h"

namespace nimbo {
namespace {

// Each row pairs an input text with one section, key and value and the exact text expected back;
// an `after` of std::nullopt means withValue refuses the edit. The comparison is on the optional
// itself, so a refusal has to come back as nullopt rather than as the unchanged text.
TEST(IniText, OneValueChangedTheRestKept) {
  struct Row {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::optional<std::string> after;
  };
  // The expected texts spell out the rules: section and key names match in any case and with
  // blanks around them; a matched line is rewritten as bare key=value in the caller's spelling;
  // only the first of two equal keys changes; a new key goes after the section's last entry,
  // before any blank line; the file's own LF or CRLF ending is reused. A missing section is
  // appended, and an unterminated last line gets a line end first.
  const Row rows[] = {
      {"no file yet", "", "config", "autorun", "1", "[config]\r\nautorun=1\r\n"},
      {"value replaced", "[config]\r\nautorun=0\r\nmessage=1\r\n", "config", "autorun", "1",
       "[config]\r\nautorun=1\r\nmessage=1\r\n"},
      {"names in any case, blanks around", "[ Config ]\r\n AUTORUN = 0\r\n", "config", "autorun", "1",
       "[ Config ]\r\nautorun=1\r\n"},
      {"added at the section's end", "[config]\r\nuid=1\r\n\r\n[other]\r\nx=y\r\n", "config", "sina_token", "t",
       "[config]\r\nuid=1\r\nsina_token=t\r\n\r\n[other]\r\nx=y\r\n"},
      {"same key in another section untouched", "[other]\r\nuid=9\r\n[config]\r\nuid=1\r\n", "config", "uid", "2",
       "[other]\r\nuid=9\r\n[config]\r\nuid=2\r\n"},
      {"section appended", "; comment\r\n[other]\r\nx=y", "config", "uid", "7",
       "; comment\r\n[other]\r\nx=y\r\n[config]\r\nuid=7\r\n"},
      {"the file's own line ends", "[config]\nautorun=0\nmessage=1\n", "config", "message", "0",
       "[config]\nautorun=0\nmessage=0\n"},
      {"first of two counts", "[config]\r\nuid=1\r\nuid=2\r\n", "config", "uid", "3", "[config]\r\nuid=3\r\nuid=2\r\n"},
      {"empty value", "[config]\r\nuid=1\r\n", "config", "uid", "", "[config]\r\nuid=\r\n"},
      {"GBK text kept", "[config]\r\nname=\xd0\xa1\xc3\xa8\r\nuid=1\r\n", "config", "uid", "2",
       "[config]\r\nname=\xd0\xa1\xc3\xa8\r\nuid=2\r\n"},
      {"a value with a line end", "[config]\r\n", "config", "uid", "1\r\n[evil]", std::nullopt},
      {"a key with a line end", "", "config", "u\nid", "1", std::nullopt},
      {"no key", "", "config", "", "1", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(ini::withValue(row.before, row.section, row.key, row.value), row.after) << row.what;
}

}  // namespace
}  // namespace nimbo
