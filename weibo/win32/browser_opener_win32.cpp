#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <thread>

#include "platform/win32/web_hand_off.h"
#include "platform/win32/wide_text.h"
#include "weibo/browser_opener.h"

namespace nimbo::weibo {

void openInDefaultBrowser(const Text& url) {
  if (!nimbo::win32::mayHandToBrowser(url)) return;
  std::wstring wide = nimbo::win32::wideFromGbk(url);
  try {
    std::thread([wide = std::move(wide)]() noexcept {
      // The shell may hand the verb to COM-based handlers, which want an apartment.
      const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      const HINSTANCE result = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      if (reinterpret_cast<INT_PTR>(result) <= 32) {
        MessageBoxW(nullptr, nimbo::win32::wideFromUtf8("无法使用API").c_str(), L"", MB_OK);
      }
      if (SUCCEEDED(com)) CoUninitialize();
    }).detach();
  } catch (...) {
    // No thread could be started: the page is not opened, as when the shell fails.
  }
}

}  // namespace nimbo::weibo
