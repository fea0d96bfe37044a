// Byte helpers shared by the document's loader and its queries and writer (internal to xml/).
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "xml/xml_document.h"

namespace nimbo::xml_bytes {

inline constexpr std::string_view kCdataOpen = "<![CDATA[";
inline constexpr std::string_view kCdataClose = "]]>";
inline constexpr XmlNodeId kMaxId = std::numeric_limits<XmlNodeId>::max();
// Runs of attributes and children are addressed by 32-bit positions.
inline constexpr std::uint64_t kMaxRun = std::numeric_limits<std::uint32_t>::max();

inline bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

inline bool isBlank(std::string_view s) {
  for (char c : s)
    if (!isWhite(c)) return false;
  return true;
}

// Parses a non-empty run of decimal digits; false on anything else or on overflow.
inline bool parseDecimal(std::string_view s, long long limit, long long& out) {
  if (s.empty()) return false;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > limit) return false;
  }
  out = v;
  return true;
}

}  // namespace nimbo::xml_bytes
