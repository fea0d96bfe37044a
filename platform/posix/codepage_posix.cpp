// Code-page seam over glibc's iconv, shaped to give the bytes the Windows build gives.
//
// iconv converts everything it accepts exactly as Windows does; where it refuses an input unit,
// the handlers below decide what Windows would have written and how much input that covers.
// The rules and the private-use table were measured with MultiByteToWideChar and
// WideCharToMultiByte (code pages 936 and 65001) under Wine; the exhaustive tests in
// tests/unit/codepage_test.cpp hold both builds to the same bytes.
#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>

namespace nimbo::codepage {
namespace {

// Code page 936 gives the GBK codes glibc leaves unassigned (the user-defined areas and the
// holes between assigned rows) to the private-use area, one consecutive run per row piece,
// together covering U+E000..U+E864 without gaps; and it gives the single byte 0xFF to U+F8F5.
// glibc's CP936 refuses all of them. Sorted by privateUse.
struct PrivateUseRun {
  char16_t privateUse;  // code point of gbkFirst
  uint16_t gbkFirst;
  uint16_t gbkLast;  // same lead byte as gbkFirst, trail bytes consecutive
};

constexpr PrivateUseRun kPrivateUseRuns[] = {
    {0xE000, 0xAAA1, 0xAAFE}, {0xE05E, 0xABA1, 0xABFE}, {0xE0BC, 0xACA1, 0xACFE}, {0xE11A, 0xADA1, 0xADFE},
    {0xE178, 0xAEA1, 0xAEFE}, {0xE1D6, 0xAFA1, 0xAFFE}, {0xE234, 0xF8A1, 0xF8FE}, {0xE292, 0xF9A1, 0xF9FE},
    {0xE2F0, 0xFAA1, 0xFAFE}, {0xE34E, 0xFBA1, 0xFBFE}, {0xE3AC, 0xFCA1, 0xFCFE}, {0xE40A, 0xFDA1, 0xFDFE},
    {0xE468, 0xFEA1, 0xFEFE}, {0xE4C6, 0xA140, 0xA17E}, {0xE505, 0xA180, 0xA1A0}, {0xE526, 0xA240, 0xA27E},
    {0xE565, 0xA280, 0xA2A0}, {0xE586, 0xA340, 0xA37E}, {0xE5C5, 0xA380, 0xA3A0}, {0xE5E6, 0xA440, 0xA47E},
    {0xE625, 0xA480, 0xA4A0}, {0xE646, 0xA540, 0xA57E}, {0xE685, 0xA580, 0xA5A0}, {0xE6A6, 0xA640, 0xA67E},
    {0xE6E5, 0xA680, 0xA6A0}, {0xE706, 0xA740, 0xA77E}, {0xE745, 0xA780, 0xA7A0}, {0xE766, 0xA2AB, 0xA2B0},
    {0xE76C, 0xA2E3, 0xA2E4}, {0xE76E, 0xA2EF, 0xA2F0}, {0xE770, 0xA2FD, 0xA2FE}, {0xE772, 0xA4F4, 0xA4FE},
    {0xE77D, 0xA5F7, 0xA5FE}, {0xE785, 0xA6B9, 0xA6C0}, {0xE78D, 0xA6D9, 0xA6DF}, {0xE794, 0xA6EC, 0xA6ED},
    {0xE796, 0xA6F3, 0xA6F3}, {0xE797, 0xA6F6, 0xA6FE}, {0xE7A0, 0xA7C2, 0xA7D0}, {0xE7AF, 0xA7F2, 0xA7FE},
    {0xE7BC, 0xA896, 0xA8A0}, {0xE7C7, 0xA8BC, 0xA8BC}, {0xE7C8, 0xA8BF, 0xA8BF}, {0xE7C9, 0xA8C1, 0xA8C4},
    {0xE7CD, 0xA8EA, 0xA8FE}, {0xE7E2, 0xA958, 0xA958}, {0xE7E3, 0xA95B, 0xA95B}, {0xE7E4, 0xA95D, 0xA95F},
    {0xE7E7, 0xA989, 0xA995}, {0xE7F4, 0xA997, 0xA9A3}, {0xE801, 0xA9F0, 0xA9FE}, {0xE810, 0xD7FA, 0xD7FE},
    {0xE815, 0xFE50, 0xFE7E}, {0xE844, 0xFE80, 0xFEA0},
};
constexpr unsigned char kByteFF = 0xFF;
constexpr char16_t kByteFFPrivateUse = 0xF8F5;

std::optional<char16_t> privateUseForGbk(uint16_t code) {
  for (const PrivateUseRun& run : kPrivateUseRuns)
    if (code >= run.gbkFirst && code <= run.gbkLast)
      return static_cast<char16_t>(run.privateUse + (code - run.gbkFirst));
  return std::nullopt;
}

std::optional<uint16_t> gbkForPrivateUse(char16_t unit) {
  const auto next = std::upper_bound(std::begin(kPrivateUseRuns), std::end(kPrivateUseRuns), unit,
                                     [](char16_t u, const PrivateUseRun& run) { return u < run.privateUse; });
  if (next == std::begin(kPrivateUseRuns)) return std::nullopt;
  const PrivateUseRun& run = *std::prev(next);
  const unsigned offset = unit - run.privateUse;
  if (offset > static_cast<unsigned>(run.gbkLast - run.gbkFirst)) return std::nullopt;
  return static_cast<uint16_t>(run.gbkFirst + offset);
}

unsigned char byteAt(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

// UTF-16 travels through iconv as little-endian bytes whatever the host's order.
char16_t unitAt(std::string_view le, size_t index) {
  return static_cast<char16_t>(byteAt(le, 2 * index) | (byteAt(le, 2 * index + 1) << 8));
}

void appendUnit(std::string& le, char16_t unit) {
  le += static_cast<char>(unit & 0xFF);
  le += static_cast<char>(unit >> 8);
}

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// GBK bytes iconv refused, written as Windows reads them: a lead byte takes the next byte with it
// whatever that byte is, unless it is NUL or there is none; a pair without a character reads "?".
size_t replaceRefusedGbk(std::string_view rest, std::string& outLe) {
  const unsigned char lead = byteAt(rest, 0);
  if (lead == kByteFF) {
    appendUnit(outLe, kByteFFPrivateUse);
    return 1;
  }
  const bool isLead = lead >= 0x81 && lead <= 0xFE;
  if (isLead && rest.size() > 1 && rest[1] != '\0') {
    appendUnit(outLe, privateUseForGbk(static_cast<uint16_t>((lead << 8) | byteAt(rest, 1))).value_or(u'?'));
    return 2;
  }
  appendUnit(outLe, u'?');
  return 1;
}

// Private-use units that code page 936 maps back to GBK codes; anything else GBK cannot hold.
size_t replaceRefusedUtf16ForGbk(std::string_view restLe, std::string& out) {
  const char16_t unit = unitAt(restLe, 0);
  if (unit == kByteFFPrivateUse) {
    out += static_cast<char>(kByteFF);
  } else if (const auto code = gbkForPrivateUse(unit)) {
    out += static_cast<char>(*code >> 8);
    out += static_cast<char>(*code & 0xFF);
  } else {
    out += '?';
  }
  return 2;
}

// How many bytes of invalid UTF-8 Windows turns into one U+FFFD. This is not the "maximal
// subpart" rule: a continuation byte that is out of range for its lead (overlong forms, encoded
// surrogates, beyond U+10FFFF) goes with the lead instead of standing alone, and a sequence
// whose length runs past the end of the input takes everything up to the end, valid or not.
size_t invalidUtf8Length(std::string_view rest) {
  const unsigned char lead = byteAt(rest, 0);
  size_t trailing = 0;
  if (lead >= 0xC2 && lead <= 0xDF) trailing = 1;
  else if (lead >= 0xE0 && lead <= 0xEF) trailing = 2;
  else if (lead >= 0xF0 && lead <= 0xF4) trailing = 3;
  if (trailing == 0) return 1;
  if (trailing >= rest.size()) return rest.size();
  size_t length = 1;
  for (; length <= trailing; ++length) {
    const unsigned char b = byteAt(rest, length);
    if (b < 0x80 || b > 0xBF) break;
    if (length == 1 && ((lead == 0xE0 && b < 0xA0) || (lead == 0xED && b > 0x9F) ||
                        (lead == 0xF0 && b < 0x90) || (lead == 0xF4 && b > 0x8F)))
      return 2;
  }
  return length;
}

size_t replaceRefusedUtf8(std::string_view rest, std::string& outLe) {
  appendUnit(outLe, u'\uFFFD');
  return invalidUtf8Length(rest);
}

// Only lone surrogates are refused on the way to UTF-8.
size_t replaceRefusedUtf16ForUtf8(std::string_view, std::string& out) {
  out += "\xEF\xBF\xBD";
  return 2;
}

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using UniqueIconv = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

// One conversion with a descriptor of its own (so any thread may call). `replaceRefused` appends
// what stands for the input iconv refused at the start of its argument and returns how many input
// bytes that covers (at least one), so every conversion finishes.
template <typename ReplaceRefused>
std::string convert(const char* to, const char* from, std::string_view in, ReplaceRefused replaceRefused) {
  if (in.empty()) return {};
  const iconv_t opened = iconv_open(to, from);
  if (opened == reinterpret_cast<iconv_t>(-1)) return {};
  const UniqueIconv cd(opened);
  std::string out;
  out.reserve(in.size() * 2);
  char buf[4096];
  char* src = const_cast<char*>(in.data());  // iconv's signature; it never writes the input
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    const size_t r = iconv(cd.get(), &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (errno != EILSEQ && errno != EINVAL) return {};
    const size_t used = std::min(replaceRefused(std::string_view(src, srcLeft), out), srcLeft);
    src += used;
    srcLeft -= used;
  }
  return out;
}

std::u16string fromLe(const std::string& le) {
  std::u16string out(le.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i) out[i] = unitAt(le, i);
  return out;
}

std::string toLe(std::u16string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char16_t u : s) appendUnit(out, u);
  return out;
}

// Windows takes at most INT_MAX units in one call; the seam gives up beyond that in both builds.
bool tooLong(size_t units) { return units > static_cast<size_t>(INT_MAX); }

}  // namespace

std::u16string gbkToUtf16(std::string_view gbk) {
  if (tooLong(gbk.size())) return {};
  return fromLe(convert("UTF-16LE", "CP936", gbk, replaceRefusedGbk));
}
std::string utf16ToGbk(std::u16string_view utf16) {
  if (tooLong(utf16.size())) return {};
  // GBK holds no character beyond the BMP and Windows writes "?" for every surrogate unit; glibc
  // would drop some of them silently (the tag characters U+E0000..U+E007F), so they never reach it.
  std::string le;
  le.reserve(utf16.size() * 2);
  for (char16_t u : utf16) appendUnit(le, isHighSurrogate(u) || isLowSurrogate(u) ? u'?' : u);
  return convert("CP936", "UTF-16LE", le, replaceRefusedUtf16ForGbk);
}
std::u16string utf8ToUtf16(std::string_view utf8) {
  if (tooLong(utf8.size())) return {};
  return fromLe(convert("UTF-16LE", "UTF-8", utf8, replaceRefusedUtf8));
}
std::string utf16ToUtf8(std::u16string_view utf16) {
  if (tooLong(utf16.size())) return {};
  return convert("UTF-8", "UTF-16LE", toLe(utf16), replaceRefusedUtf16ForUtf8);
}

}  // namespace nimbo::codepage
