// A program that is published under the name tarn.exe with a newer version and never shows the
// bar: the updater must end it, put the old program back and start that again.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  Sleep(120000);
  return 0;
}
