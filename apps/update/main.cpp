// update.exe: the Nimbo updater. It accepts "-r", "-m" and "-a" without any change in what it does.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
