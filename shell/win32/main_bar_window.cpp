#include "shell/win32/main_bar_window.h"

#include "shell/main_bar_layout.h"

namespace nimbo::shell::win32 {
namespace {

constexpr COLORREF kBarColour = RGB(0x1E, 0x2A, 0x3A);
constexpr COLORREF kEdgeColour = RGB(0x3C, 0x5A, 0x7A);

}  // namespace

bool MainBarWindow::create(HINSTANCE instance) {
  if (!registerClass(instance, kMainBarClass, nullptr, LoadIconW(nullptr, IDI_APPLICATION))) return false;
  // A tool window keeps the bar off the task bar (the tray icon stands for it); topmost so that
  // the docked bar stays reachable over other programs.
  return createWindow(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kMainBarClass, L"Nimbo", WS_POPUP | WS_CLIPCHILDREN,
                      kMainBarStartLeft, kMainBarStartTop, kMainBarWidth, kMainBarHeight, nullptr,
                      instance) != nullptr;
}

void MainBarWindow::show() {
  ShowWindow(hwnd(), SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd());
}

LRESULT MainBarWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd(), &ps);
      RECT rc;
      GetClientRect(hwnd(), &rc);
      HBRUSH edge = CreateSolidBrush(kEdgeColour);
      HBRUSH fill = CreateSolidBrush(kBarColour);
      FillRect(dc, &rc, edge);
      InflateRect(&rc, -1, -1);
      FillRect(dc, &rc, fill);
      DeleteObject(fill);
      DeleteObject(edge);
      EndPaint(hwnd(), &ps);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd());
      return 0;
    case WM_DESTROY:
      // Destroying the bar ends the program.
      PostQuitMessage(0);
      return 0;
    default:
      return WindowBase::handleMessage(message, wParam, lParam);
  }
}

}  // namespace nimbo::shell::win32
