#include "platform/codepage.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>

namespace nimbo::codepage {
namespace {

// GBK bytes of every UTF-16 unit: up to two bytes, and how many.
struct UnitTable {
  std::array<std::array<char, 2>, 0x10000> bytes;
  std::array<std::uint8_t, 0x10000> length;
};

// One call of the platform conversion over all units; the output splits back into per-unit
// pieces because code page 936 is stateless and its double-byte codes start with 0x81..0xFE.
UnitTable makeTable() {
  UnitTable t{};
  std::u16string all(0x10000, u'\0');
  for (std::uint32_t u = 0; u < 0x10000; ++u) all[u] = static_cast<char16_t>(u);
  const std::string gbk = utf16ToGbk(all);
  size_t at = 0;
  for (std::uint32_t u = 0; u < 0x10000; ++u) {
    if (at >= gbk.size()) {  // cannot happen with a working platform conversion
      t.bytes[u] = {'?', 0};
      t.length[u] = 1;
      continue;
    }
    const unsigned char lead = static_cast<unsigned char>(gbk[at]);
    const bool dbcs = lead >= 0x81 && lead <= 0xFE && at + 1 < gbk.size();
    t.bytes[u] = {gbk[at], dbcs ? gbk[at + 1] : '\0'};
    t.length[u] = dbcs ? 2 : 1;
    at += t.length[u];
  }
  return t;
}

const UnitTable& unitTable() {
  static const UnitTable table = makeTable();
  return table;
}

// Decodes one well-formed UTF-8 sequence at s[i] (not ASCII); 0 when it is not well-formed.
int decode(const unsigned char* s, size_t n, size_t i, std::uint32_t& cp) {
  const unsigned c = s[i];
  auto cont = [&](size_t k) { return i + k < n && (s[i + k] & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) {
    if (!cont(1)) return 0;
    cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    const unsigned c1 = s[i + 1];
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F)) return 0;  // overlong, surrogate
    cp = ((c & 0x0Fu) << 12) | ((c1 & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    const unsigned c1 = s[i + 1];
    if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F)) return 0;  // overlong, too large
    cp = ((c & 0x07u) << 18) | ((c1 & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
    return 4;
  }
  return 0;
}

bool fastUtf8ToGbk(std::string_view utf8, std::string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  const UnitTable& table = unitTable();
  out.resize(n);  // GBK is never longer than UTF-8: 2 bytes for 2 or 3, "??" for 4
  char* o = out.data();
  size_t i = 0;
  while (i < n) {
    // ASCII is the same in both; copy it eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      if (word & 0x8080808080808080ull) break;
      std::memcpy(o, s + i, 8);
      o += 8;
      i += 8;
    }
    if (i >= n) break;
    if (s[i] < 0x80) {
      *o++ = static_cast<char>(s[i++]);
      continue;
    }
    std::uint32_t cp = 0;
    const int len = decode(s, n, i, cp);
    if (len == 0) return false;
    i += static_cast<size_t>(len);
    if (cp >= 0x10000) {  // a surrogate pair: each unit on its own
      const std::uint32_t v = cp - 0x10000;
      for (std::uint32_t unit : {0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF)}) {
        std::memcpy(o, table.bytes[unit].data(), table.length[unit]);
        o += table.length[unit];
      }
    } else {
      std::memcpy(o, table.bytes[cp].data(), table.length[cp]);
      o += table.length[cp];
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return true;
}

}  // namespace

std::string utf8ToGbk(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > static_cast<size_t>(INT_MAX)) return {};
  std::string out;
  if (fastUtf8ToGbk(utf8, out)) return out;
  return utf16ToGbk(utf8ToUtf16(utf8));
}

}  // namespace nimbo::codepage
