// The DPI a window is drawn at. With per-monitor awareness (the programs' manifests ask for it)
// that is the DPI of the monitor the window is on; on a system without per-monitor DPI it is
// the system DPI, which is all such a system scales by. UI thread.
#pragma once

#include <windows.h>

namespace nimbo::toolkit {

// The system's DPI (the "LogPixels" of the desktop): what a window is made at before it knows
// its monitor. 96 when nothing answers.
unsigned systemDpi();
// The DPI of the window's monitor, or the system DPI where the system cannot tell (older
// Windows, a null window).
unsigned windowDpi(HWND window);

}  // namespace nimbo::toolkit
