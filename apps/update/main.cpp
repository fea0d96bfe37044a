// update.exe: the Nimbo updater. It accepts "-r", "-m" and "-a" (and ignores every other
// argument) without any change in what it does.
#include <windows.h>

#include "platform/win32/library_search.h"
#include "updater/win32/update_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  nimbo::win32::restrictLibrarySearch();
  nimbo::updater::win32::UpdateWindow window;
  if (!window.create(instance)) return 1;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return window.exitCode();
}
