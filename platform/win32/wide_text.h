// The system's GBK texts as the wide strings the W functions take, and back. Windows' wchar_t is
// UTF-16, so this is the code-page seam with the character type Win32 wants.
#pragma once

#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace nimbo::win32 {

inline std::wstring wideFromGbk(std::string_view gbk) {
  const std::u16string text = codepage::gbkToUtf16(gbk);
  return std::wstring(text.begin(), text.end());
}

inline std::string gbkFromWide(std::wstring_view wide) {
  return codepage::utf16ToGbk(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

// A UTF-8 source literal as a wide string (through GBK, as every shown text goes).
inline std::wstring wideFromUtf8(std::string_view utf8) { return wideFromGbk(codepage::utf8ToGbk(utf8)); }

}  // namespace nimbo::win32
