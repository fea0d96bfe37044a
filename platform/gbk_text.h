// Byte-level work on GBK texts (code page 936) that never splits a double-byte character: a lead
// byte 0x81-0xFE followed by a trail byte 0x40-0xFE (0x7F excepted) is one character, and its
// trail byte, which may equal "\", "@", "[", "]" or "|", is never found, replaced or cut on its
// own. Every search, replace and cut on a text of the shell and the platform goes through here;
// the XML document keeps its own byte rules. Any thread; nothing fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nimbo::gbk {

// 2 at a lead byte followed by a trail byte, else 1 (a lead byte at the end stands alone).
std::size_t charLength(std::string_view text, std::size_t at);
// The first place at or after `from` (a character boundary) where `needle` starts on a character
// boundary; npos when there is none or `needle` is empty.
std::size_t find(std::string_view text, std::string_view needle, std::size_t from = 0);
// The first single-byte character at or after `from` that is one of `set`; npos when none is.
std::size_t findFirstOf(std::string_view text, std::string_view set, std::size_t from = 0);
// The last place where `needle` starts on a character boundary; npos when there is none.
std::size_t rfind(std::string_view text, std::string_view needle);
// Every `from`, found left to right as find() finds it, replaced by `to`.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
// The longest start of `text` of at most `maxBytes` bytes that ends on a character boundary.
std::string_view cut(std::string_view text, std::size_t maxBytes);

}  // namespace nimbo::gbk
