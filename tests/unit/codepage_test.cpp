// The code-page seam must give the same bytes in the native build (iconv) and in the Windows
// build (MultiByteToWideChar/WideCharToMultiByte). Every expected value below was measured under
// Wine; the checksums pin whole tables, so a single differing code in either build fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"

namespace {

using namespace std::string_view_literals;
namespace cp = nimbo::codepage;

std::string hexBytes(std::string_view s) {
  std::string out;
  char buf[4];
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

std::string hexUnits(std::u16string_view s) {
  std::string out;
  char buf[6];
  for (char16_t u : s) {
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(u));
    out += buf;
  }
  return out;
}

// One text in the three encodings. Each table says which column is converted to the others.
struct Row {
  const char* what;
  std::string_view gbk;
  std::u16string_view utf16;
  std::string_view utf8;
};

enum class From { Gbk, Utf16, Utf8 };

// Converts the `from` column of every row to the other two encodings.
template <size_t N>
void expectConversions(const Row (&rows)[N], From from) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    switch (from) {
      case From::Gbk:
        EXPECT_EQ(hexUnits(cp::gbkToUtf16(row.gbk)), hexUnits(row.utf16));
        EXPECT_EQ(hexBytes(cp::gbkToUtf8(row.gbk)), hexBytes(row.utf8));
        break;
      case From::Utf16:
        EXPECT_EQ(hexBytes(cp::utf16ToGbk(row.utf16)), hexBytes(row.gbk));
        EXPECT_EQ(hexBytes(cp::utf16ToUtf8(row.utf16)), hexBytes(row.utf8));
        break;
      case From::Utf8:
        EXPECT_EQ(hexUnits(cp::utf8ToUtf16(row.utf8)), hexUnits(row.utf16));
        EXPECT_EQ(hexBytes(cp::utf8ToGbk(row.utf8)), hexBytes(row.gbk));
        break;
    }
  }
}

// Text GBK holds: every conversion is exact, in both directions.
const Row kTextRows[] = {
    {"empty", ""sv, u""sv, ""sv},
    {"ASCII with controls and DEL", "Hello, world! 0123 ~\t\r\n\x7F"sv, u"Hello, world! 0123 ~\t\r\n\x7F"sv,
     "Hello, world! 0123 ~\t\r\n\x7F"sv},
    {"common Chinese", "\xD6\xD0\xCE\xC4 \xCE\xA2\xB2\xA9 \xD0\xC2\xC0\xCB"sv, u"中文 微博 新浪"sv, "中文 微博 新浪"sv},
    {"Chinese between ASCII", "Sina \xD0\xC2\xC0\xCB\xCE\xA2\xB2\xA9" "2011"sv, u"Sina 新浪微博2011"sv,
     "Sina 新浪微博2011"sv},
    {"euro sign is the single byte 0x80", "\x80"sv, u"\u20AC"sv, "\xE2\x82\xAC"sv},
    {"byte 0xFF is U+F8F5", "A\xFF" "B"sv, u"A\uF8F5B"sv, "A\xEF\xA3\xB5" "B"sv},
    // Trail bytes 0x40..0x7E look like ASCII and must not be read as such.
    {"GBK-only characters outside GB2312", "\x81\x40\xD5\x66\xD4\x92\xA9\x96\xFE\x4F"sv, u"丂說話〇\uFA29"sv,
     "丂說話〇\xEF\xA8\xA9"sv},
    {"full-width space and letters", "\xA1\xA1\xA3\xC1\xA3\xC2"sv, u"\u3000ＡＢ"sv, "\xE3\x80\x80ＡＢ"sv},
    {"pinyin letter with accent", "\xA8\xA6"sv, u"é"sv, "\xC3\xA9"sv},
    {"user-defined and unassigned codes are private use", "\xAA\xA1\xA1\x40\xFE\xA0\xFE\xFE"sv,
     u"\uE000\uE4C6\uE864\uE4C5"sv, "\xEE\x80\x80\xEE\x93\x86\xEE\xA1\xA4\xEE\x93\x85"sv},
    {"embedded NUL bytes", "A\0\xD6\xD0\0B"sv, u"A\0中\0B"sv, "A\0\xE4\xB8\xAD\0B"sv},
};

TEST(CodepageTable, TextGbkHoldsConvertsExactlyBothWays) {
  expectConversions(kTextRows, From::Gbk);
  expectConversions(kTextRows, From::Utf16);
  expectConversions(kTextRows, From::Utf8);
}

// From UTF-16 that GBK cannot hold (each unit becomes "?", never a look-alike) or that is not
// valid UTF-16 at all (a lone surrogate becomes U+FFFD in UTF-8).
const Row kUtf16Rows[] = {
    // With best fit Windows would write the GBK code of à, and "2" for the superscript.
    {"capital A grave has only a look-alike", "?"sv, u"\u00C0"sv, "\xC3\x80"sv},
    {"superscript two", "x?"sv, u"x\u00B2"sv, "x\xC2\xB2"sv},
    {"bullet", "? item"sv, u"\u2022 item"sv, "\xE2\x80\xA2 item"sv},
    {"byte order mark", "?\xD6\xD0"sv, u"\uFEFF\u4E2D"sv, "\xEF\xBB\xBF\xE4\xB8\xAD"sv},
    {"Hangul", "?"sv, u"\uD55C"sv, "\xED\x95\x9C"sv},
    {"C1 control", "?"sv, u"\u0080"sv, "\xC2\x80"sv},
    {"replacement character", "?"sv, u"\uFFFD"sv, "\xEF\xBF\xBD"sv},
    {"just past the private-use codes GBK holds", "?"sv, u"\uE865"sv, "\xEE\xA1\xA5"sv},
    {"U+1F600 as a surrogate pair", "??"sv, u"\xD83D\xDE00"sv, "\xF0\x9F\x98\x80"sv},
    {"highest code point", "??"sv, u"\xDBFF\xDFFF"sv, "\xF4\x8F\xBF\xBF"sv},
    {"lone high surrogate", "A?B"sv, u"A\xD83D" u"B"sv, "A\xEF\xBF\xBD" "B"sv},
    {"lone low surrogate", "?"sv, u"\xDE00"sv, "\xEF\xBF\xBD"sv},
    {"high surrogate at the end", "\xD6\xD0?"sv, u"\u4E2D\xD83D"sv, "\xE4\xB8\xAD\xEF\xBF\xBD"sv},
    {"pair in the wrong order", "??"sv, u"\xDE00\xD83D"sv, "\xEF\xBF\xBD\xEF\xBF\xBD"sv},
    {"lone high surrogate before a pair", "???"sv, u"\xD83D\xD83D\xDE00"sv, "\xEF\xBF\xBD\xF0\x9F\x98\x80"sv},
    {"NUL kept around a replaced unit", "\0?\0"sv, u"\0\xDE00\0"sv, "\0\xEF\xBF\xBD\0"sv},
};

TEST(CodepageTable, Utf16GbkCannotHoldBecomesQuestionMarks) {
  expectConversions(kUtf16Rows, From::Utf16);
}

// From invalid GBK, which reads "?" (U+003F, not U+FFFD). A lead byte always takes the next byte
// with it, even one that cannot be a trail byte, unless that byte is NUL or missing.
const Row kGbkRows[] = {
    {"lead byte alone", "\xD6"sv, u"?"sv, "?"sv},
    {"lead byte at the end", "A\xD6"sv, u"A?"sv, "A?"sv},
    {"lead byte before NUL keeps the NUL", "\xD6\0A"sv, u"?\0A"sv, "?\0A"sv},
    {"lead byte takes an ASCII byte with it", "\x81\x30" "A"sv, u"?A"sv, "?A"sv},
    {"lead byte before DEL", "\x81\x7F" "A"sv, u"?A"sv, "?A"sv},
    {"lead byte before 0xFF", "\x81\xFF"sv, u"?"sv, "?"sv},
    {"valid character after an invalid pair", "\x81\x7F\xD6\xD0"sv, u"?中"sv, "?中"sv},
    {"lead byte before a lead byte forms a pair", "\xD6\xD6\xD0"sv, u"种?"sv, "种?"sv},
};

TEST(CodepageTable, InvalidGbkBecomesQuestionMarks) {
  expectConversions(kGbkRows, From::Gbk);
}

// From UTF-8; invalid UTF-8 becomes U+FFFD, and so "?" in GBK. Windows does not replace "maximal
// subparts": a second byte out of range for its lead (overlong form, encoded surrogate, beyond
// U+10FFFF) is replaced together with the lead, and later continuation bytes one by one.
const Row kUtf8Rows[] = {
    {"truncated at the end", "?"sv, u"\uFFFD"sv, "\xE4\xB8"sv},
    {"truncated after ASCII", "A?"sv, u"A\uFFFD"sv, "A\xE4\xB8"sv},
    {"truncated before ASCII", "?A"sv, u"\uFFFD" "A"sv, "\xE4\xB8" "A"sv},
    {"truncated four-byte sequence before ASCII", "?A"sv, u"\uFFFD" "A"sv, "\xF0\x9F\x98" "A"sv},
    // Measured under Wine, not confirmed on Windows: a sequence whose length runs past the end of
    // the input is replaced whole, including bytes that are not continuation bytes.
    {"sequence cut short by the end takes what follows", "?"sv, u"\uFFFD"sv, "\xF0\x9F" "A"sv},
    {"lead byte before NUL", "?\0A"sv, u"\uFFFD\0A"sv, "\xE4\0" "A"sv},
    {"overlong two-byte form", "??"sv, u"\uFFFD\uFFFD"sv, "\xC0\xAF"sv},
    {"overlong three-byte form", "??"sv, u"\uFFFD\uFFFD"sv, "\xE0\x80\xAF"sv},
    {"overlong four-byte form", "???"sv, u"\uFFFD\uFFFD\uFFFD"sv, "\xF0\x80\x80\xAF"sv},
    {"encoded surrogate", "??"sv, u"\uFFFD\uFFFD"sv, "\xED\xA0\x80"sv},
    {"encoded surrogate pair", "????"sv, u"\uFFFD\uFFFD\uFFFD\uFFFD"sv, "\xED\xA0\xBD\xED\xB8\x80"sv},
    {"beyond U+10FFFF", "???"sv, u"\uFFFD\uFFFD\uFFFD"sv, "\xF4\x90\x80\x80"sv},
    {"bytes F5..FF", "????"sv, u"\uFFFD\uFFFD\uFFFD\uFFFD"sv, "\xF5\xF8\xFE\xFF"sv},
    {"stray continuation bytes", "?A?"sv, u"\uFFFD" "A\uFFFD"sv, "\x80" "A\xBF"sv},
    {"valid character after an invalid byte", "?\xD6\xD0"sv, u"\uFFFD中"sv, "\xFF\xE4\xB8\xAD"sv},
    {"valid character after a lone lead byte", "?\xD6\xD0"sv, u"\uFFFD中"sv, "\xE4\xE4\xB8\xAD"sv},
    {"valid sequence followed by a stray byte", "??"sv, u"\u0800\uFFFD"sv, "\xE0\xA0\x80\x80"sv},
    // Valid, kept as they are.
    {"byte order mark is kept", "?A"sv, u"\uFEFFA"sv, "\xEF\xBB\xBF" "A"sv},
    {"noncharacter U+FFFF is kept", "?"sv, u"\uFFFF"sv, "\xEF\xBF\xBF"sv},
    {"supplementary character", "??"sv, u"\xD83D\xDE00"sv, "\xF0\x9F\x98\x80"sv},
};

TEST(CodepageTable, InvalidUtf8BecomesReplacementCharacters) {
  expectConversions(kUtf8Rows, From::Utf8);
}

TEST(CodepageTable, LongInputIsConvertedWhole) {
  // Longer than any internal buffer, with a replaced unit at the far end.
  std::string gbk;
  std::u16string utf16;
  for (int i = 0; i < 20000; ++i) {
    gbk += "\xD6\xD0" "a";
    utf16 += u"中a";
  }
  gbk += "\x81";
  utf16 += u"?";
  EXPECT_EQ(cp::gbkToUtf16(gbk), utf16);
  const std::string utf8 = cp::utf16ToUtf8(utf16);
  EXPECT_EQ(utf8.size(), 20000u * 4 + 1);
  EXPECT_EQ(cp::utf8ToUtf16(utf8), utf16);
  EXPECT_EQ(cp::utf16ToGbk(utf16), gbk.substr(0, gbk.size() - 1) + "?");
}

// FNV-1a over the length and bytes of every result, in order.
class Checksum {
 public:
  void add(std::string_view bytes) {
    addLength(bytes.size());
    for (unsigned char b : bytes) mix(b);
  }
  void add(std::u16string_view units) {
    addLength(units.size());
    for (char16_t u : units) {
      mix(u & 0xFF);
      mix(u >> 8);
    }
  }
  uint64_t value() const { return hash_; }

 private:
  void addLength(size_t n) {
    for (int i = 0; i < 4; ++i) mix((n >> (8 * i)) & 0xFF);
  }
  void mix(unsigned byte) { hash_ = (hash_ ^ byte) * 0x100000001B3ull; }
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

bool isGbkLead(unsigned b) { return b >= 0x81 && b <= 0xFE; }
bool isGbkTrail(unsigned b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

TEST(CodepageExhaustive, EveryGbkCodeToUtf16AndBack) {
  std::vector<std::string> codes;
  for (unsigned b = 0; b <= 0xFF; ++b) codes.emplace_back(1, static_cast<char>(b));
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
      if (isGbkTrail(trail)) codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
  ASSERT_EQ(codes.size(), 256u + 126u * 190u);

  Checksum sum;
  int notRoundTripped = 0;
  for (const std::string& code : codes) {
    const std::u16string utf16 = cp::gbkToUtf16(code);
    const std::string back = cp::utf16ToGbk(utf16);
    sum.add(utf16);
    sum.add(back);
    const bool loneLead = code.size() == 1 && isGbkLead(static_cast<unsigned char>(code[0]));
    // Every code but a lone lead byte is one character, and a different one from every other code.
    const bool ok = loneLead ? utf16 == u"?" && back == "?"
                             : utf16.size() == 1 && (utf16 != u"?" || code == "?") && back == code;
    if (!ok && ++notRoundTripped <= 5)
      ADD_FAILURE() << "GBK " << hexBytes(code) << "-> " << hexUnits(utf16) << "-> " << hexBytes(back);
  }
  EXPECT_EQ(notRoundTripped, 0);
  EXPECT_EQ(sum.value(), 0xE814426C3B431F3Full);
}

TEST(CodepageExhaustive, EveryBmpUnitToGbkAndBack) {
  Checksum sum;
  int held = 0;
  int notRoundTripped = 0;
  for (unsigned c = 0; c <= 0xFFFF; ++c) {
    const std::u16string unit(1, static_cast<char16_t>(c));
    const std::string gbk = cp::utf16ToGbk(unit);
    const std::u16string back = cp::gbkToUtf16(gbk);
    sum.add(gbk);
    sum.add(back);
    if (gbk != "?" || c == u'?') {
      ++held;
      if (back != unit && ++notRoundTripped <= 5)
        ADD_FAILURE() << "U+" << hexUnits(unit) << "-> " << hexBytes(gbk) << "-> " << hexUnits(back);
    }
  }
  // 23940 double-byte codes, 0x00..0x80 and 0xFF: the same set as above, one to one.
  EXPECT_EQ(held, 23940 + 129 + 1);
  EXPECT_EQ(notRoundTripped, 0);
  EXPECT_EQ(sum.value(), 0x89789C2F1C0E9A8Dull);
}

TEST(CodepageExhaustive, EveryBmpUnitToUtf8AndBack) {
  Checksum sum;
  int wrong = 0;
  for (unsigned c = 0; c <= 0xFFFF; ++c) {
    const std::u16string unit(1, static_cast<char16_t>(c));
    const std::string utf8 = cp::utf16ToUtf8(unit);
    const std::u16string back = cp::utf8ToUtf16(utf8);
    sum.add(utf8);
    sum.add(back);
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    const size_t length = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    const bool ok = surrogate ? utf8 == "\xEF\xBF\xBD" && back == u"\uFFFD" : utf8.size() == length && back == unit;
    if (!ok && ++wrong <= 5) ADD_FAILURE() << "U+" << hexUnits(unit) << "-> " << hexBytes(utf8);
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(sum.value(), 0x8FA111008B2CAAE5ull);
}

// Every string of minLength..maxLength symbols from `alphabet`, shortest first.
template <typename Char>
void forEachString(std::basic_string_view<Char> alphabet, size_t minLength, size_t maxLength,
                   const std::function<void(const std::basic_string<Char>&)>& visit) {
  std::vector<size_t> digits;
  std::basic_string<Char> s;
  for (size_t length = minLength; length <= maxLength; ++length) {
    digits.assign(length, 0);
    for (;;) {
      s.clear();
      for (size_t d : digits) s += alphabet[d];
      visit(s);
      size_t i = length;
      while (i > 0 && ++digits[i - 1] == alphabet.size()) digits[--i] = 0;
      if (i == 0) break;
    }
  }
}

// Short strings of bytes that sit on the edges of the decoders' rules, in every order: the
// replacement rules depend on what follows a byte, which the single-code tables above cannot show.
TEST(CodepageExhaustive, ShortGbkByteStrings) {
  constexpr auto kBytes = "\x00\x30\x40\x41\x7E\x7F\x80\x81\xA0\xA1\xA2\xAA\xD0\xD6\xD7\xFE\xFF"sv;
  Checksum sum;
  forEachString<char>(kBytes, 1, 3, [&](const std::string& s) { sum.add(cp::gbkToUtf16(s)); });
  EXPECT_EQ(sum.value(), 0xFEFDAABBC57F7731ull);
}

TEST(CodepageExhaustive, ShortUtf8ByteStrings) {
  constexpr auto kBytes =
      "\x00\x41\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xDF\xE0"
      "\xE1\xEC\xED\xEE\xEF\xF0\xF1\xF3\xF4\xF5\xF7\xF8\xFE\xFF"sv;
  // Four-byte sequences need strings of four bytes; a smaller set keeps that quick.
  constexpr auto kFourByteEdges = "\x00\x41\x80\x8F\x90\xA0\xBF\xC2\xE0\xED\xF0\xF1\xF4\xF5"sv;
  Checksum sum;
  forEachString<char>(kBytes, 1, 3, [&](const std::string& s) { sum.add(cp::utf8ToUtf16(s)); });
  forEachString<char>(kFourByteEdges, 4, 4, [&](const std::string& s) { sum.add(cp::utf8ToUtf16(s)); });
  EXPECT_EQ(sum.value(), 0x9147737C2EBA3120ull);
}

TEST(CodepageExhaustive, ShortUtf16UnitStrings) {
  constexpr auto kUnits =
      u"\x0000\x0041\x003F\x0080\x00C0\x00E9\x20AC\x4E2D\xD83D\xDE00"
      u"\xDBFF\xDC00\xE000\xE864\xE865\xF8F5\xFEFF\xFFFD\xFFFF"sv;
  Checksum sum;
  forEachString<char16_t>(kUnits, 1, 3, [&](const std::u16string& s) {
    sum.add(cp::utf16ToGbk(s));
    sum.add(cp::utf16ToUtf8(s));
  });
  EXPECT_EQ(sum.value(), 0x7F46F7F5BFBBA869ull);
}

// utf8ToGbk takes a table path for well-formed input; it must give exactly the bytes of the two
// platform conversions, for every character and for the malformed strings that leave that path.
TEST(CodepageUtf8ToGbk, AgreesWithTheTwoStepConversion) {
  for (uint32_t cp32 = 1; cp32 < 0x110000; cp32 += (cp32 < 0x10000 ? 1 : 97)) {
    if (cp32 >= 0xD800 && cp32 < 0xE000) continue;
    std::u16string unit;
    if (cp32 < 0x10000) {
      unit = std::u16string(1, static_cast<char16_t>(cp32));
    } else {
      const uint32_t v = cp32 - 0x10000;
      unit = {static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
    }
    const std::string utf8 = "a" + cp::utf16ToUtf8(unit) + "bcdefghij";
    ASSERT_EQ(cp::utf8ToGbk(utf8), cp::utf16ToGbk(cp::utf8ToUtf16(utf8))) << std::hex << cp32;
  }
  constexpr auto kBytes = "\x00\x41\x80\xBF\xC0\xC2\xDF\xE0\xE4\xED\xEF\xF0\xF4\xF5\xFF\xA0\x9F\x90\x8F"sv;
  forEachString<char>(kBytes, 1, 3, [&](const std::string& s) {
    ASSERT_EQ(cp::utf8ToGbk(s), cp::utf16ToGbk(cp::utf8ToUtf16(s)));
  });
  EXPECT_EQ(cp::utf8ToGbk("\xE4\xB8\xAD\xE6\x96\x87 ok"), "\xD6\xD0\xCE\xC4 ok");
  // A tag character (U+E0050): both surrogate units, each "?", in every direction.
  EXPECT_EQ(cp::utf8ToUtf16("\xF3\xA0\x81\x90"), u"\xDB40\xDC50");
  EXPECT_EQ(cp::utf16ToGbk(u"a\xDB40\xDC50"), "a??");
  EXPECT_EQ(cp::utf8ToGbk("a\xF3\xA0\x81\x90"), "a??");
}

}  // namespace
