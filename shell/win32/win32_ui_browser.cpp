// The browser controls of Win32Ui: the channel windows' pages, the usage ping, and the keys the
// pages take.
#include "shell/win32/win32_ui_state.h"

#include <utility>

#include "shell/win32/ping.h"

namespace nimbo::shell::win32 {

void Win32Ui::navigate(Window window, const Text& url) {
  if (window == Window::MainBar) {
    // The usage ping goes out from the message loop once the bar has painted (a timer tick
    // comes after WM_PAINT), not in the middle of the start-up sequence.
    pendingPing_ = wide(url);
    if (HWND bar = hwnd(Window::MainBar)) SetTimer(bar, kPingTimerId, USER_TIMER_MINIMUM, nullptr);
    return;
  }
  if (WindowState* ws = windows_[static_cast<std::size_t>(window)].get()) ws->address = wide(url);
  ControlState* c = find({window, Role::Browser, 0});
  if (c && c->box && c->box->host.created()) c->box->host.navigate(wide(url));
  // Without a control (no HTML engine, no COM) a channel window has nothing to show.
}

void Win32Ui::pingNow() {
  const std::wstring address = std::exchange(pendingPing_, std::wstring());
  if (address.empty()) return;
  ControlState* c = find({Window::MainBar, Role::PingBrowser, 0});
  if (c && c->box && c->hwnd && !c->box->host.created()) c->box->host.create(c->hwnd, pingEvents_);
  if (c && c->box && c->box->host.created() && c->box->host.navigate(address)) return;
  // No browser control (no HTML engine, no COM): the ping still goes out, as a plain GET on a
  // worker thread, as a user would expect of a page load.
  pingFellBack_ = true;
  pingInBackground(address);
}

bool Win32Ui::preTranslateMessage(MSG* msg) {
  if (!msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST || !msg->hwnd) return false;
  // The exit question answers the keys that reach the bar the user has just clicked (or the
  // question itself), Enter as its confirm button, Esc as its cancel; its own buttons, reached
  // by the keyboard, answer for themselves.
  const bool onExitButton = findByHwnd(Window::ExitConfirm, msg->hwnd) != nullptr;
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) && shell_ &&
      !onExitButton && isWindowVisible(Window::ExitConfirm)) {
    const HWND root = GetAncestor(msg->hwnd, GA_ROOT);
    if (root == hwnd(Window::MainBar) || root == hwnd(Window::ExitConfirm)) {
      shell_->onClick({Window::ExitConfirm, msg->wParam == VK_RETURN ? Role::ConfirmButton : Role::CancelButton, 0});
      return true;
    }
  }
  if (keyMessage(*msg)) return true;
  for (Window w : {Window::MediaWindow, Window::LifeWindow, Window::WebWindow}) {
    ControlState* c = find({w, Role::Browser, 0});
    if (c && c->box && c->hwnd && c->box->host.created() && IsChild(c->hwnd, msg->hwnd))
      return c->box->host.translateAccelerator(msg);
  }
  return false;
}

void Win32Ui::postLoginHandOff() {
  if (HWND bar = hwnd(Window::MainBar)) PostMessageW(bar, kLoginHandOffMessage, 0, 0);
}

BrowserHost* Win32Ui::browserHost(Window window) const {
  ControlState* c = find({window, window == Window::MainBar ? Role::PingBrowser : Role::Browser, 0});
  return c && c->box && c->box->host.created() ? &c->box->host : nullptr;
}

Text Win32Ui::browserAddress(Window window) const {
  const WindowState* ws = windows_[static_cast<std::size_t>(window)].get();
  return ws && ws->alive ? narrow(ws->address) : Text();
}

void Win32Ui::goBack(Window window) {
  if (ControlState* c = find({window, Role::Browser, 0}); c && c->box) c->box->host.goBack();
}

}  // namespace nimbo::shell::win32
