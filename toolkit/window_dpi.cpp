/*
 * Reports the DPI a window or the whole system draws at. It uses the user32 per-window and
 * per-system calls when the running Windows exports them, and otherwise falls back to the screen's
 * device context and then to kBaseDpi.
 */
#include "toolkit/window_dpi.h"

#include "toolkit/dpi_scale.h"

namespace nimbo::toolkit {
namespace {

// Windows 10 1607 and later; looked up so that the programs still start on older systems.
template <typename Function>
Function user32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

}  // namespace

unsigned systemDpi() {
  using GetDpiForSystemFn = UINT(WINAPI*)();
  // The lookup runs only on the first call. A null pointer means the export is absent, so the
  // device-context route is used.
  static const auto forSystem = user32Function<GetDpiForSystemFn>("GetDpiForSystem");
  if (forSystem) {
    // A zero answer falls through to the screen DC rather than being returned.
    if (const UINT dpi = forSystem()) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : kBaseDpi;
}

unsigned windowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto forWindow = user32Function<GetDpiForWindowFn>("GetDpiForWindow");
  if (window && forWindow) {
    if (const UINT dpi = forWindow(window)) return dpi;
  }
  return systemDpi();
}

}  // namespace nimbo::toolkit
