// The benchmark's reference: the least a Win32 program does to show one window of MainBar's size
// and place (64 x 571 at 0, 75, a topmost tool window, plainly painted), then wait in its
// message loop. Built by bench/shell/startup_bench.sh with the same compiler and flags as tarn.
#include <windows.h>

static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hbrBackground = CreateSolidBrush(RGB(0x1E, 0x2A, 0x3A));
  wc.lpszClassName = L"MinimalBar";
  RegisterClassW(&wc);
  HWND bar = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"MinimalBar", L"Minimal", WS_POPUP, 0, 75, 64, 571,
                             nullptr, nullptr, instance, nullptr);
  ShowWindow(bar, SW_SHOWNOACTIVATE);
  UpdateWindow(bar);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
