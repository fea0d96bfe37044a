// One bar per user session: a second start of tarn.exe brings the running bar back (as a click
// on its tray icon does) instead of making a second bar.
#pragma once

#include <windows.h>

namespace nimbo::shell::win32 {

// The message a second start posts to the running bar's window.
UINT showBarMessage();

// True for the first tarn.exe of the session, which keeps the claim until it ends. A later one
// gets false after asking the running bar to come back.
bool claimSingleInstance();

}  // namespace nimbo::shell::win32
