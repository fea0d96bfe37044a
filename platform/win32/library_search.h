// Where the programs look for the system libraries they load while they run: System32 only.
//
// The program folder is writable by the user (and by anything the user downloaded), so a
// "version.dll" or "wininet.dll" planted beside tarn.exe must never be taken for the system's.
// Both programs call this first thing in wWinMain, before any library loads on first use.
#pragma once

#include <windows.h>

namespace nimbo::win32 {

// LOAD_LIBRARY_SEARCH_SYSTEM32 as the process's default search; where the system lacks
// SetDefaultDllDirectories, at least the current folder leaves the search. Found at run time,
// since the import libraries of older tool chains lack it and a program bound to it would not
// start on a system without it.
inline void restrictLibrarySearch() noexcept {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    const auto set = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (set != nullptr && set(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  }
  SetDllDirectoryW(L"");
}

}  // namespace nimbo::win32
