// Shared text types of the portable core.
//
// Text: a byte string in the system's ANSI code page (GBK, code page 936); lengths and positions
// count bytes. Bytes: a raw byte buffer (HTTP bodies, files, pictures). Both are std::string so
// that binary data and searches need no conversions; the alias only says which one is meant.
#pragma once

#include <string>
#include <string_view>

namespace nimbo {

using Text = std::string;
using Bytes = std::string;

// Names of the outside world (schemes, host names, INI sections and keys) compare without
// regard to the case of ASCII letters; other bytes compare as they are.
inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace nimbo
