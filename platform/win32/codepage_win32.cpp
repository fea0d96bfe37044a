// Code-page seam over the Windows conversion functions. No flag asks for failure on invalid
// input: Windows then writes the code page's default character ("?" for 936) or U+FFFD, which is
// what the seam promises; codepage_posix.cpp reproduces exactly these bytes.
#include "platform/codepage.h"

#include <windows.h>

#include <climits>

namespace nimbo::codepage {
namespace {

constexpr UINT kGbk = 936;
// Without it WideCharToMultiByte writes look-alikes for characters GBK lacks (U+00C0 becomes the
// GBK code of U+00E0, a superscript two becomes "2"); the seam promises "?" for those instead.
constexpr DWORD kGbkFlags = WC_NO_BEST_FIT_CHARS;

std::u16string toWide(UINT codePage, std::string_view in) {
  if (in.empty() || in.size() > static_cast<size_t>(INT_MAX)) return {};
  const int inLen = static_cast<int>(in.size());
  const int n = MultiByteToWideChar(codePage, 0, in.data(), inLen, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  const int written =
      MultiByteToWideChar(codePage, 0, in.data(), inLen, reinterpret_cast<wchar_t*>(out.data()), n);
  out.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return out;
}

std::string fromWide(UINT codePage, DWORD flags, std::u16string_view in) {
  if (in.empty() || in.size() > static_cast<size_t>(INT_MAX)) return {};
  const auto* src = reinterpret_cast<const wchar_t*>(in.data());
  const int inLen = static_cast<int>(in.size());
  const int n = WideCharToMultiByte(codePage, flags, src, inLen, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  const int written = WideCharToMultiByte(codePage, flags, src, inLen, out.data(), n, nullptr, nullptr);
  out.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return out;
}

}  // namespace

std::u16string gbkToUtf16(std::string_view gbk) { return toWide(kGbk, gbk); }
std::string utf16ToGbk(std::u16string_view utf16) { return fromWide(kGbk, kGbkFlags, utf16); }
std::u16string utf8ToUtf16(std::string_view utf8) { return toWide(CP_UTF8, utf8); }
std::string utf16ToUtf8(std::u16string_view utf16) { return fromWide(CP_UTF8, 0, utf16); }

}  // namespace nimbo::codepage
