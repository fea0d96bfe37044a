// The desktop's monitors for the shell core: a monitor and its work area from the system, and
// which window messages tell that they changed.
#pragma once

#include <windows.h>

#include <optional>

#include "shell/dock.h"

namespace nimbo::shell::win32 {

// The monitor of `handle` with its work area; nothing when the system knows no such monitor.
std::optional<Monitor> monitorInfo(HMONITOR handle);

// True for a message that may have moved the bar's edge: the display changed (resolution,
// monitors added or removed) or the work area did (a taskbar moved, resized or set to auto-hide).
bool dockingChanged(UINT message, WPARAM wParam);

}  // namespace nimbo::shell::win32
