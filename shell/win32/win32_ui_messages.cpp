// The window procedure of Win32Ui's windows: window messages, timer ticks and tray clicks turned
// into the Shell's events.
#include "shell/win32/win32_ui_state.h"

#include <shellapi.h>
#include <windowsx.h>

#include "shell/win32/hot_key.h"
#include "shell/win32/single_instance.h"
#include "shell/win32/win32_monitors.h"

namespace nimbo::shell::win32 {

LRESULT Win32Ui::handle(Window window, HWND h, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) noexcept {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  Shell* shell = ws.ready ? shell_ : nullptr;
  handled = true;
  if (message == WM_ACTIVATE) activationChanged(window, wParam, lParam);
  // A high-contrast theme may have come or gone.
  if (message == WM_SETTINGCHANGE || message == WM_SYSCOLORCHANGE) compose(window);
  switch (message) {
    case WM_HOTKEY:
      if (shell && window == Window::MainBar && wParam == kHotKeyId) shell->onHotKey();
      return 0;
    case WM_SYSCOLORCHANGE:
      handled = false;
      return 0;
    case WM_MOUSEMOVE:
      if (hidesOnLeave(window)) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, h, 0};
        TrackMouseEvent(&track);
      }
      if (shell) shell->onWindowMouseMove(window, toolkit::unscaleFromDpi(GET_X_LPARAM(lParam), ws.dpi),
                                           toolkit::unscaleFromDpi(GET_Y_LPARAM(lParam), ws.dpi));
      return 0;
    case WM_MOUSELEAVE: {
      POINT at{};
      GetCursorPos(&at);
      // Onto one of its own controls is no leaving.
      const HWND under = WindowFromPoint(at);
      if (shell && hidesOnLeave(window) && under != h && !IsChild(h, under)) {
        ScreenToClient(h, &at);
        shell->onWindowMouseMove(window, toolkit::unscaleFromDpi(at.x, ws.dpi), toolkit::unscaleFromDpi(at.y, ws.dpi));
      }
      return 0;
    }
    case WM_COMMAND: {
      const int code = HIWORD(wParam);
      if ((code == BN_CLICKED || code == STN_CLICKED) && shell) {
        if (ControlState* c = findById(window, LOWORD(wParam))) {
          // The avatar lies over its frame and takes the clicks meant for the frame's page.
          const Control clicked = c->design.control.role == Role::Avatar
                                      ? Control{Window::MainBar, Role::AvatarFrame, 0}
                                      : c->design.control;
          shell->onClick(clicked);
        }
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      // CountBadge is colour-keyed: a press on a row's keyed pixels goes through the badge to the
      // bar beneath it (or, between the rows' controls, to the badge itself).
      if (shell && (window == Window::MainBar || window == Window::CountBadge)) {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(h, &at);
        if (const std::optional<Control> row = badgeRowAt(at)) shell->onClick(*row);
      }
      if (window == Window::MainBar) PostMessageW(h, kBadgeOverBarMessage, 0, 0);
      handled = false;
      return 0;
    case WM_PARENTNOTIFY:  // a press on one of the bar's buttons
      if (window == Window::MainBar && LOWORD(wParam) == WM_LBUTTONDOWN) PostMessageW(h, kBadgeOverBarMessage, 0, 0);
      handled = false;
      return 0;
    case WM_ACTIVATE:
    case WM_WINDOWPOSCHANGED:
      // Whatever brought the bar forward (a click activates it, showing it again maps it on top
      // of the X stack), CountBadge goes back over it.
      if (window == Window::MainBar &&
          (message == WM_ACTIVATE || !(reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_NOZORDER)))
        PostMessageW(h, kBadgeOverBarMessage, 0, 0);
      handled = false;
      return 0;
    case kBadgeOverBarMessage:
      keepBadgeAboveBar();
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      ControlState* c = findByHwnd(window, reinterpret_cast<HWND>(lParam));
      HDC dc = reinterpret_cast<HDC>(wParam);
      if (isBrowserWindow(window)) {
        handled = false;
        return 0;
      }
      if (c && c->design.control.role == Role::BottomLabel) {
        // The empty bottom label lies over the settings button: it must not hide it.
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      }
      SetTextColor(dc, c && c->hasColour ? static_cast<COLORREF>(c->colour) : RGB(0xFF, 0xFF, 0xFF));
      if (isColourKeyed(window)) {
        SetBkColor(dc, kKeyColour);
        return reinterpret_cast<LRESULT>(keyBrush_);
      }
      SetBkColor(dc, window == Window::ToastWindow ? kToastColour : kBarColour);
      return reinterpret_cast<LRESULT>(window == Window::ToastWindow ? toastBrush_ : barBrush_);
    }
    case WM_TIMER:
      if (window == Window::MainBar && wParam == kPingTimerId) {
        KillTimer(h, kPingTimerId);
        pingNow();
        return 0;
      }
      if (shell) {
        for (Timer t : {Timer::DockTimer, Timer::UnreadTimer, Timer::StatusTimer, Timer::TimelineResetTimer,
                        Timer::ToastTimer})
          if (timerWindow(t) == window && timerId(t) == wParam) shell->onTimer(t);
      }
      return 0;
    case WM_MOVE:
      // Only a real change of place is a move: Windows also sends WM_MOVE when a window that
      // was created hidden is first shown.
      if (shell) {
        RECT rc{};
        GetWindowRect(h, &rc);
        if (rc.left != ws.reported.x || rc.top != ws.reported.y) {
          ws.reported = {rc.left, rc.top};
          shell->onWindowMoved(window);
        }
      }
      if (isBrowserWindow(window)) {
        if (ControlState* c = find({window, Role::LoadingPicture, 0})) placeSpinner(*c);
      }
      return 0;
    case WM_SIZE:
      // The frame lays its buttons out from the right edge, in unscaled pixels at every DPI: the
      // "open in my browser" button keeps its place beside them.
      if (ControlState* c = isBrowserWindow(window) ? find({window, Role::OpenOutsideButton, 0}) : nullptr; c && c->hwnd) {
        const Rect place = openOutsidePlace(window, LOWORD(lParam));
        SetWindowPos(c->hwnd, HWND_TOP, place.left, place.top, place.width, place.height, SWP_NOACTIVATE);
      }
      handled = false;
      return 0;
    case WM_DPICHANGED:
      applyDpi(window, LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      // The bar's pop-ups open beside it, on its monitor: they follow it, shown or not (a hidden
      // one would otherwise keep the old monitor's DPI until it is placed beside the bar).
      if (window == Window::MainBar) {
        for (int i = 0; i < kWindowCount; ++i) {
          const auto other = static_cast<Window>(i);
          if (other != window && followsBar(other) && hwnd(other))
            applyDpi(other, LOWORD(wParam), nullptr);
        }
      }
      return 0;
    case WM_CLOSE:
      if (!shell || shell->onCloseRequest(window)) DestroyWindow(h);
      return 0;
    case WM_DESTROY:
      ws.ready = false;
      for (auto& c : ws.controls) {
        if (c->box) c->box->host.close();
        c->spinner.close();
      }
      if (window == Window::MainBar) {
        if (trayShown_) {
          NOTIFYICONDATAW nid{};
          nid.cbSize = sizeof nid;
          nid.hWnd = h;
          nid.uID = kTrayId;
          Shell_NotifyIconW(NIM_DELETE, &nid);
          trayShown_ = false;
        }
        PostQuitMessage(0);  // destroying the bar ends the program
      }
      handled = false;
      return 0;
    case WM_NCDESTROY:
      ws.alive = false;
      ws.tooltip = nullptr;
      handled = false;
      return 0;
    case kTrayMessage:
      if (LOWORD(lParam) == WM_LBUTTONUP && shell) shell->onTrayClick();
      if (LOWORD(lParam) == WM_RBUTTONUP && shell) showProgramMenu();
      return 0;
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE:
      // Monitors, resolution or a taskbar changed: the bar docks again. Every top-level window
      // hears these; the bar answers for all of the shell.
      if (shell && window == Window::MainBar && dockingChanged(message, wParam)) shell->onDisplayChanged();
      handled = false;
      return 0;
    case kLoginHandOffMessage:
      if (shell && window == Window::MainBar) shell->onLoginHandOffPosted();
      return 0;
    default:
      if (message == showBarMessage() && window == Window::MainBar) {  // a second start of tarn.exe
        if (shell_) shell_->onTrayClick();
        return 0;
      }
      if (message == taskbarCreated_ && window == Window::MainBar && trayShown_) {
        trayShown_ = false;
        addTrayIcon();
        return 0;
      }
      handled = false;
      return 0;
  }
}

}  // namespace nimbo::shell::win32
