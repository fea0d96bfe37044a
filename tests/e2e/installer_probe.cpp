// installer_probe: what the installer test asks Windows about an installed Nimbo.
//
//   installer_probe bar PROGRAM       0 once a shown bar window of a process running PROGRAM
//                                     (full path) appears, 1 when none does within 20 s
//   installer_probe running PROGRAM   0 when a process runs PROGRAM, 1 when none does
//
// Any other command line gives 2.
#include <windows.h>
#include <tlhelp32.h>

#include <string>

namespace {

std::wstring imageOf(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return L"";
  wchar_t path[MAX_PATH * 2];
  DWORD size = MAX_PATH * 2;
  const bool ok = QueryFullProcessImageNameW(process, 0, path, &size);
  CloseHandle(process);
  return ok ? std::wstring(path, size) : L"";
}

bool runs(const wchar_t* program) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  bool found = false;
  for (BOOL ok = Process32FirstW(snap, &e); ok && !found; ok = Process32NextW(snap, &e))
    found = _wcsicmp(imageOf(e.th32ProcessID).c_str(), program) == 0;
  CloseHandle(snap);
  return found;
}

struct Search {
  const wchar_t* program;
  bool found;
};

bool barShown(const wchar_t* program) {
  Search search{program, false};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t cls[64] = {};
        GetClassNameW(window, cls, 64);
        if (std::wstring(cls) != L"NimboMainBar" || !IsWindowVisible(window)) return TRUE;
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        s->found = _wcsicmp(imageOf(pid).c_str(), s->program) == 0;
        return !s->found;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring command = argv[1];
  if (command == L"running") return runs(argv[2]) ? 0 : 1;
  if (command == L"bar") {
    for (int i = 0; i < 200; ++i) {
      if (barShown(argv[2])) return 0;
      Sleep(100);
    }
    return 1;
  }
  return 2;
}
