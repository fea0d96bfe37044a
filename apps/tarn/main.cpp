// tarn.exe: the Nimbo bar. Program initialisation: the shell's objects, the browser
// emulation mode, the toolkit's modules, MainBar (whose creation runs the start-up sequence),
// then the message loop until MainBar is destroyed.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include "shell/win32/tarn_artwork.h"
#include "shell/shell.h"
#include "shell/win32/browser_host.h"
#include "shell/win32/single_instance.h"
#include "shell/win32/win32_services.h"
#include "shell/win32/win32_ui.h"
#include "platform/win32/library_search.h"
#include "updater/win32/update_check.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Before anything loads a library: none comes from the program folder.
  nimbo::win32::restrictLibrarySearch();
  // A second start brings the running bar back and ends.
  if (!nimbo::shell::win32::claimSingleInstance()) return 0;
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  // The browser controls need a single-threaded apartment with OLE.
  const bool ole = SUCCEEDED(OleInitialize(nullptr));
  // Before any browser control exists: pages render with the newest engine, not in IE7 mode.
  nimbo::shell::win32::setBrowserEmulation();
  // The toolkit's animated picture and skinned frame, before any window is made.
  nimbo::shell::win32::Win32Ui::startToolkit();

  int code = 1;
  {
    nimbo::shell::win32::Win32Ui ui(instance);
    nimbo::shell::win32::IniSettings settings(nimbo::shell::win32::runDirectory());
    nimbo::shell::win32::Win32Desktop desktop(&nimbo::updater::win32::startUpdateCheck);
    nimbo::shell::Shell shell(ui, settings, desktop, nimbo::shell::defaultShellConfig());
    ui.setShell(&shell);
    // The bar's 4-image icon is also the tray icon; shared icons, never destroyed.
    ui.setIcons(LoadIconW(instance, MAKEINTRESOURCEW(IDI_NIMBO)),
                static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_NIMBO), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                              LR_SHARED)));
    if (ui.createMainBar()) {
      shell.onCreated();  // MainBar's "created" event: the start-up sequence
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (ui.preTranslateMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      code = static_cast<int>(msg.wParam);
    }
    ui.setShell(nullptr);  // the windows still alive go without calling back
  }
  if (ole) OleUninitialize();
  return code;
}
