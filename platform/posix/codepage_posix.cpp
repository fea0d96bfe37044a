// Code-page seam over iconv (glibc's CP936 table).
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>

namespace nimbo::codepage {
namespace {

// One conversion with a fresh descriptor; unconvertible or invalid input units are replaced
// and skipped so a conversion always finishes.
std::string convert(const char* to, const char* from, std::string_view in, std::string_view replacement,
                    size_t unitSize) {
  if (in.empty()) return {};
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out;
  out.reserve(in.size() * 2);
  char buf[4096];
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: replace one unit and go on.
      out.append(replacement);
      size_t skip = unitSize < srcLeft ? unitSize : srcLeft;
      src += skip;
      srcLeft -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

std::u16string bytesToU16(const std::string& s) {
  std::u16string out(s.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(s[2 * i]) |
                                   (static_cast<unsigned char>(s[2 * i + 1]) << 8));
  return out;
}

std::string u16ToBytes(std::u16string_view s) {
  std::string out(s.size() * 2, '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    out[2 * i] = static_cast<char>(s[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(s[i] >> 8);
  }
  return out;
}

}  // namespace

std::u16string gbkToUtf16(std::string_view gbk) {
  return bytesToU16(convert("UTF-16LE", "CP936", gbk, std::string("\xFD\xFF", 2), 1));
}
std::string utf16ToGbk(std::u16string_view utf16) {
  return convert("CP936", "UTF-16LE", u16ToBytes(utf16), "?", 2);
}
std::u16string utf8ToUtf16(std::string_view utf8) {
  return bytesToU16(convert("UTF-16LE", "UTF-8", utf8, std::string("\xFD\xFF", 2), 1));
}
std::string utf16ToUtf8(std::u16string_view utf16) {
  return convert("UTF-8", "UTF-16LE", u16ToBytes(utf16), "\xEF\xBF\xBD", 2);
}

}  // namespace nimbo::codepage
