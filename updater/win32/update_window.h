// The updater's window: hidden while it checks and downloads, shown for the swap. It owns the
// worker thread that runs the whole update and ends the program when the worker is done.
// UI thread only.
#pragma once

#include <windows.h>

#include <atomic>
#include <thread>

#include "platform/win32/window_base.h"

namespace nimbo::updater::win32 {

inline constexpr wchar_t kUpdateWindowClass[] = L"NimboUpdate";

class UpdateWindow : public nimbo::win32::WindowBase {
 public:
  UpdateWindow();
  ~UpdateWindow() override;

  // Creates the window (hidden) and starts the worker; false when the window cannot be made.
  bool create(HINSTANCE instance);
  // The outcome of the run once the message loop has ended (the updater's exit code).
  int exitCode() const { return exitCode_.load(); }

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept override;

 private:
  void startWorker();
  void stopWorker();
  // Places the window (at `at` when given, else where it is) and its texts at the DPI, with the
  // font and background picture for it.
  void layOut(unsigned dpi, const RECT* at);

  HWND messageBox_ = nullptr;
  HWND percentLabel_ = nullptr;
  HFONT font_ = nullptr;
  unsigned dpi_ = 0;  // what the window is laid out at
  HBRUSH background_ = nullptr;
  HANDLE stopEvent_ = nullptr;  // manual reset; set when the window goes
  std::thread worker_;
  std::atomic<int> exitCode_;
};

}  // namespace nimbo::updater::win32
