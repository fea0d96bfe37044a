// The one gate before the default browser: every address the programs hand to the system's
// "open" passes here. Only a web address (platform/web_address.h) goes on; anything else was
// put together by a page or an answer and is dropped, written to the debugger's output for
// whoever looks, never shown. Any thread.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/web_address.h"
#include "platform/win32/wide_text.h"

namespace nimbo::win32 {

// `url` is GBK text. True when it may be opened.
inline bool mayHandToBrowser(std::string_view url) {
  if (web::isWebAddress(url)) return true;
  OutputDebugStringW((L"tarn: not a web address, not opened: " + wideFromGbk(url) + L"\n").c_str());
  return false;
}

}  // namespace nimbo::win32
