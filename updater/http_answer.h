// Readers of the two download headers the updater trusts nothing without: Content-Length and
// Content-Range, as a hostile server may send them. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nimbo::updater {

// "Content-Length": decimal digits only (blanks around them allowed); nothing for anything else,
// a value above 2^63 included.
std::optional<std::uint64_t> parseContentLength(std::string_view value);

// "Content-Range: bytes FIRST-LAST/TOTAL" of a 206 answer. "bytes */TOTAL" (an unsatisfiable
// range) and "TOTAL" given as "*" are not ranges of a file of known length, so they read as
// nothing, as does anything malformed, LAST before FIRST, or LAST at or past TOTAL.
struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;   // inclusive
  std::uint64_t total = 0;  // the whole file's length
};
std::optional<ContentRange> parseContentRange(std::string_view value);

}  // namespace nimbo::updater
