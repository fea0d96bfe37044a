// Base of every window class of the programs: the static window procedure binds the C++ object
// at WM_NCCREATE and forwards each message to a noexcept member handler, so no exception ever
// crosses into the system. UI thread only. The object must outlive its window; destroying the
// object destroys a window that is still alive.
#pragma once

#include <windows.h>

namespace nimbo::win32 {

class WindowBase {
 public:
  WindowBase() = default;
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;
  virtual ~WindowBase();

  HWND hwnd() const { return hwnd_; }

 protected:
  // Registers the class once per process with this base's procedure; true when it is there.
  static bool registerClass(HINSTANCE instance, const wchar_t* className, HBRUSH background, HICON icon = nullptr,
                            HICON smallIcon = nullptr, UINT classStyle = 0);
  // Creates the window bound to this object; null on failure.
  HWND createWindow(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HINSTANCE instance);

  virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

 private:
  static LRESULT CALLBACK staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
};

}  // namespace nimbo::win32
