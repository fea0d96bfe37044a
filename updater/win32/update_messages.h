// Messages the updater's worker posts to its window: one-way notifications, so a worker never
// waits on the window (the window joins the worker when it is destroyed).
#pragma once

#include <windows.h>

namespace nimbo::updater::win32 {

// wParam: percent 0..100, or -1 for no figure.
inline constexpr UINT kMsgProgress = WM_APP + 1;
// wParam: the nimbo::updater::Message value.
inline constexpr UINT kMsgMessage = WM_APP + 2;
inline constexpr UINT kMsgShow = WM_APP + 3;
// wParam: the nimbo::updater::Outcome value; the window then ends the program with it.
inline constexpr UINT kMsgDone = WM_APP + 4;

}  // namespace nimbo::updater::win32
