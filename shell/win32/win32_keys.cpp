// The Win32 side of the keyboard and of accessibility tools: key messages of the shell's controls
// turned into the shell's keys, the focus given with the toolkit's focus mark, the global hot key,
// the activation leaving the bar, and each control's accessible name and role.
#include <windows.h>

#include "shell/win32/control_names.h"
#include "shell/win32/hot_key.h"
#include "shell/win32/win32_ui.h"
#include "toolkit/accessible.h"
#include "toolkit/focus_mark.h"

namespace nimbo::shell::win32 {
namespace {

std::optional<Key> keyOf(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return std::nullopt;
  switch (msg.wParam) {
    case VK_TAB: return (GetKeyState(VK_SHIFT) & 0x8000) ? Key::BackTab : Key::Tab;
    case VK_LEFT: return Key::Left;
    case VK_RIGHT: return Key::Right;
    case VK_UP: return Key::Up;
    case VK_DOWN: return Key::Down;
    case VK_RETURN: return Key::Enter;
    case VK_SPACE: return Key::Space;
    case VK_ESCAPE: return Key::Escape;
    default: return std::nullopt;
  }
}

// The bar and the windows that pop up beside it: the keyboard's hold on the bar lasts while the
// activation stays among them.
bool belongsToBar(Window window) {
  return !isBrowserWindow(window) && window != Window::ToastWindow;
}

}  // namespace

std::optional<Window> Win32Ui::windowOf(HWND top) const {
  if (!top) return std::nullopt;
  for (int i = 0; i < kWindowCount; ++i)
    if (hwnd(static_cast<Window>(i)) == top) return static_cast<Window>(i);
  return std::nullopt;
}

bool Win32Ui::keyMessage(const MSG& msg) {
  const std::optional<Key> key = keyOf(msg);
  if (!key || !shell_) return false;
  if (const std::optional<Control> control = controlOf(msg.hwnd)) {
    // In a browser window the page has the keys, but for Esc and its back button's own.
    if (isBrowserWindow(control->window) && *key != Key::Escape && control->role != Role::BackButton) return false;
    return shell_->onKey(*control, *key);
  }
  // A browser window (its frame or its page) closes on Esc.
  const std::optional<Window> top = windowOf(GetAncestor(msg.hwnd, GA_ROOT));
  if (top && isBrowserWindow(*top) && *key == Key::Escape) return shell_->onKey({*top, Role::Browser, 0}, *key);
  return false;
}

void Win32Ui::focusControl(const Control& control) {
  HWND top = hwnd(control.window);
  if (!top || !IsWindowVisible(top)) return;
  HWND target = controlHwnd(control);
  if (GetForegroundWindow() != top) SetForegroundWindow(top);
  if (target && IsWindowVisible(target)) toolkit::focusByKeyboard(target);
  else SetFocus(top);  // a browser still loading: its window takes the keys
}

bool Win32Ui::setHotKey(const std::optional<HotKey>& key) { return registerBarHotKey(hwnd(Window::MainBar), key); }

void Win32Ui::activationChanged(Window window, WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) != WA_INACTIVE || !belongsToBar(window) || !shell_) return;
  const std::optional<Window> next = windowOf(reinterpret_cast<HWND>(lParam));
  if (!next || !belongsToBar(*next)) shell_->onKeyboardLeft();
}

void Win32Ui::describeControl(HWND control, const ControlDesign& design, Pictures pictures) {
  if (!control) return;
  const toolkit::AccessibleDescription description = accessibleFor(design, pictures);
  if (description.role) toolkit::makeAccessible(control, description);
  if (takesFocus(design)) toolkit::showFocusMark(control);
}

}  // namespace nimbo::shell::win32
