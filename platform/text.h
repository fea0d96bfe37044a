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

}  // namespace nimbo
