// Code-page seam: conversions between the system's texts (GBK, code page 936), UTF-8 and UTF-16.
//
// Windows implements it with MultiByteToWideChar/WideCharToMultiByte, the POSIX build with
// iconv; both give the same bytes for the same input (tests/unit/codepage_test.cpp checks this).
// Nothing fails on bad input, it is replaced:
//  - a UTF-16 unit GBK cannot hold becomes "?", one per unit (a surrogate pair gives "??");
//    no look-alike is ever substituted;
//  - invalid GBK becomes U+003F "?": a lead byte takes the next byte with it (unless that is NUL
//    or missing) and the pair reads "?" when it is no character;
//  - invalid UTF-8 becomes U+FFFD (and so "?" on the way on to GBK); a lone surrogate becomes
//    U+FFFD in UTF-8.
// GBK here is code page 936: the unassigned GBK codes map to U+E000..U+E864 and byte 0xFF to
// U+F8F5, both ways. Every function is thread-safe and never throws; empty input gives empty
// output, and so does input longer than INT_MAX units (Windows cannot take it in one call).
#pragma once

#include <string>
#include <string_view>

namespace nimbo::codepage {

std::u16string gbkToUtf16(std::string_view gbk);
std::string utf16ToGbk(std::u16string_view utf16);
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// The hot path of every service answer. Well-formed UTF-8 goes through a per-process table made
// from utf16ToGbk (so it gives exactly that function's bytes); anything else takes the platform's
// own two conversions.
std::string utf8ToGbk(std::string_view utf8);
inline std::string gbkToUtf8(std::string_view gbk) { return utf16ToUtf8(gbkToUtf16(gbk)); }

}  // namespace nimbo::codepage
