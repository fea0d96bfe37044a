/*
 * Binds each window to its C++ object: createWindow passes the object as the creation parameter,
 * staticProc stores it in the window's user data at WM_NCCREATE and forwards later messages to the
 * virtual handleMessage, and both WM_NCDESTROY and the destructor unbind it again.
 */
#include "platform/win32/window_base.h"

namespace nimbo::win32 {

WindowBase::~WindowBase() {
  // The user data is cleared first, so messages sent while the window is being destroyed reach
  // DefWindowProcW instead of a handleMessage whose derived part is already gone.
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

bool WindowBase::registerClass(HINSTANCE instance, const wchar_t* className, HBRUSH background, HICON icon,
                               HICON smallIcon, UINT classStyle) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  // A class already registered for this instance is kept as it is: a later call's brush, icons and
  // style are ignored.
  if (GetClassInfoExW(instance, className, &existing)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = classStyle;
  wc.lpfnWndProc = &WindowBase::staticProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.hIconSm = smallIcon;
  wc.lpszClassName = className;
  return RegisterClassExW(&wc) != 0;
}

HWND WindowBase::createWindow(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x,
                              int y, int width, int height, HWND parent, HINSTANCE instance) {
  return CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, nullptr, instance, this);
}

LRESULT WindowBase::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK WindowBase::staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowBase* self = nullptr;
  if (message == WM_NCCREATE) {
    self = static_cast<WindowBase*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<WindowBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  // Messages that arrive before WM_NCCREATE, or after WM_NCDESTROY has unbound the object, find no
  // object here.
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  const LRESULT result = self->handleMessage(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
  }
  return result;
}

}  // namespace nimbo::win32
