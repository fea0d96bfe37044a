// Win32Ui's icon in the notification area.
#include "shell/win32/win32_ui_state.h"

#include <shellapi.h>

#include <iterator>

namespace nimbo::shell::win32 {

void Win32Ui::addTrayIcon() {
  HWND bar = hwnd(Window::MainBar);
  // Without MainBar there is nothing for the icon's messages to reach, so no icon is added.
  if (!bar) return;
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = bar;
  nid.uID = kTrayId;
  nid.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  nid.uCallbackMessage = kTrayMessage;
  // Picks the badge icon, then the small icon, then MainBar's class icon, then the system default.
  nid.hIcon = trayBadgeIcon_ ? trayBadgeIcon_ : smallIcon_ ? smallIcon_ : reinterpret_cast<HICON>(GetClassLongPtrW(bar, GCLP_HICON));
  if (!nid.hIcon) nid.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  // A longer tip is cut to fit szTip and stays NUL-terminated.
  lstrcpynW(nid.szTip, trayTip_.c_str(), static_cast<int>(std::size(nid.szTip)));
  trayShown_ = Shell_NotifyIconW(NIM_ADD, &nid) != FALSE;
}

void Win32Ui::showTrayIcon(const Text& toolTip) {
  // Stored before adding, since addTrayIcon reads trayTip_.
  trayTip_ = wide(toolTip);
  addTrayIcon();
}

}  // namespace nimbo::shell::win32
