// Searches, replacements and cuts on GBK texts step over whole double-byte characters: a trail
// byte that equals "\", "]", "@" or "|" is never taken for that character.
#include <gtest/gtest.h>

#include <string>

#include "platform/gbk_text.h"
#include "platform/ini_text.h"

namespace nimbo::gbk {
namespace {

// 乗 is 81 5C: its trail byte is "\". 81 5D ends in "]", 81 7C in "|", 81 40 in "@".
const std::string kBackslashChar = "\x81\x5C";
const std::string kBracketChar = "\x81\x5D";
const std::string kBarChar = "\x81\x7C";

TEST(GbkText, FindStepsOverTrailBytes) {
  struct Row {
    std::string text, needle;
    std::size_t from, want;
  };
  const Row rows[] = {
      {kBackslashChar, "\\", 0, std::string::npos},
      {kBackslashChar + "\\", "\\", 0, 2},
      {"a" + kBracketChar + "]", "]", 0, 3},
      {kBarChar + "|x", "||", 0, std::string::npos},
      {kBarChar + "||", "||", 0, 2},
      {"ab\\ab\\", "\\", 3, 5},
      {"\x81", "\x81", 0, 0},                    // a lead byte at the end stands alone
      {kBackslashChar, "\x81", 0, std::string::npos},  // half a character is no match
      {"abc", "", 0, std::string::npos},
      {"a\x81\x7F\\", "\\", 0, 3},               // 0x7F is no trail byte
  };
  for (const Row& row : rows) EXPECT_EQ(gbk::find(row.text, row.needle, row.from), row.want) << row.text;
  EXPECT_EQ(gbk::findFirstOf(kBracketChar + "?#", "]#?"), 2u);
  EXPECT_EQ(gbk::findFirstOf(kBackslashChar, "\\"), std::string::npos);
  EXPECT_EQ(gbk::rfind("]" + kBracketChar, "]"), 0u);
  EXPECT_EQ(gbk::rfind(kBracketChar, "]"), std::string::npos);
}

TEST(GbkText, ReplaceAndCutKeepCharactersWhole) {
  EXPECT_EQ(gbk::replaceAll("C:\\" + kBackslashChar + "\\x", "\\", "/"), "C:/" + kBackslashChar + "/x");
  EXPECT_EQ(gbk::replaceAll("%u/%u", "%u", "42"), "42/42");
  EXPECT_EQ(gbk::replaceAll("none", "%u", "42"), "none");
  struct Row {
    std::string text;
    std::size_t max;
    std::string want;
  };
  const Row rows[] = {
      {"ab" + kBackslashChar, 3, "ab"},
      {"ab" + kBackslashChar, 4, "ab" + kBackslashChar},
      {"ab" + kBackslashChar, 9, "ab" + kBackslashChar},
      {kBackslashChar, 1, ""},
      {"abc", 0, ""},
  };
  for (const Row& row : rows) EXPECT_EQ(std::string(gbk::cut(row.text, row.max)), row.want) << row.max;
}

// A section whose name ends in a character with the trail byte "]" is found and its key rewritten.
TEST(GbkText, IniSectionNamesEndingInATrailBracketAreFound) {
  const std::string section = "a" + kBracketChar;
  const std::string content = "[" + section + "]\r\nk=1\r\n";
  EXPECT_EQ(ini::withValue(content, section, "k", "2"), "[" + section + "]\r\nk=2\r\n");
}

}  // namespace
}  // namespace nimbo::gbk
