// tarn.exe: the Nimbo bar.
#include <windows.h>
#include <commctrl.h>

#include "shell/win32/main_bar_window.h"
#include "updater/win32/update_check.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);

  nimbo::shell::win32::MainBarWindow bar;
  if (!bar.create(instance)) return 1;
  nimbo::updater::win32::startUpdateCheck();
  bar.show();

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
