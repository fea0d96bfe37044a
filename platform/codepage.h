// Code-page seam: conversions between the system's texts (GBK, code page 936), UTF-8 and UTF-16.
//
// Windows implements it with MultiByteToWideChar/WideCharToMultiByte, the POSIX build with
// iconv; both give the same bytes for the same input (the shared test table checks this).
// Characters GBK cannot hold become "?", invalid input sequences become U+FFFD on the way to
// UTF-16. Every function is thread-safe, never throws, and returns empty output for empty input.
#pragma once

#include <string>
#include <string_view>

namespace nimbo::codepage {

std::u16string gbkToUtf16(std::string_view gbk);
std::string utf16ToGbk(std::u16string_view utf16);
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

inline std::string utf8ToGbk(std::string_view utf8) { return utf16ToGbk(utf8ToUtf16(utf8)); }
inline std::string gbkToUtf8(std::string_view gbk) { return utf16ToUtf8(gbkToUtf16(gbk)); }

}  // namespace nimbo::codepage
