#include "shell/win32/single_instance.h"

#include "shell/win32/win32_ui.h"

namespace nimbo::shell::win32 {

UINT showBarMessage() {
  static const UINT message = RegisterWindowMessageW(L"NimboShowBar");
  return message;
}

bool claimSingleInstance() {
  // Held (never closed) for the life of the process: the system releases it when the bar ends.
  // "Local\" keeps it per session, so another user's bar on a shared machine is not in the way.
  HANDLE claim = CreateMutexW(nullptr, TRUE, L"Local\\NimboTarnBar");
  if (!claim) return true;  // no way to tell: better a bar than none
  if (GetLastError() != ERROR_ALREADY_EXISTS) return true;
  CloseHandle(claim);
  // The first one may still be making its bar: give it a moment to appear.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (HWND bar = FindWindowW(kMainBarClass, nullptr)) {
      PostMessageW(bar, showBarMessage(), 0, 0);
      break;
    }
    Sleep(100);
  }
  return false;
}

}  // namespace nimbo::shell::win32
