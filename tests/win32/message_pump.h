// Window messages for the Win32 tests: the test thread owns the windows under test, so it must
// dispatch their messages while it waits for something to happen.
#pragma once

#include <windows.h>

namespace nimbo::test {

// Runs the message loop for `ms` (a WM_QUIT left by an ended bar is dropped).
inline void pump(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  MSG msg;
  for (;;) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    const LONG left = static_cast<LONG>(end - GetTickCount());
    if (left <= 0) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left < 10 ? left : 10), QS_ALLINPUT);
  }
}

// Pumps until `done()` or `ms` passed; whether it is done.
template <typename Done>
bool pumpUntil(DWORD ms, Done done) {
  const DWORD end = GetTickCount() + ms;
  while (!done()) {
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
    pump(20);
  }
  return true;
}

}  // namespace nimbo::test
