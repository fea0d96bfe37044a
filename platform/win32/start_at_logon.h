// Start at log-on: a string value under the Run key, whose data is the program's full path.
//
// The value goes under the machine's Run key when the user may write there, else under the current
// user's own Run key (an ordinary user has no right to the machine's), so that switching it on
// really takes effect. Removing clears both, and a Startup-folder shortcut of the same name.
// Window thread or any other; nothing throws. The roots and the Startup folder are parameters so
// that tests can point them at keys and folders of their own.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace nimbo::win32 {

inline constexpr wchar_t kRunSubkey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

enum class RunEntryPlace { None, Machine, User };

// Writes `name` = `program` (quoted when it holds a blank). None when the file does not exist or
// neither key could be written.
RunEntryPlace addRunEntry(const std::wstring& name, const std::filesystem::path& program,
                          HKEY machineRoot = HKEY_LOCAL_MACHINE, HKEY userRoot = HKEY_CURRENT_USER);

// Deletes `name` under both Run keys and `name`.lnk in the Startup folder (the user's own when
// `startupFolder` is empty). True when none of them is left.
bool removeRunEntry(const std::wstring& name, HKEY machineRoot = HKEY_LOCAL_MACHINE,
                    HKEY userRoot = HKEY_CURRENT_USER, std::filesystem::path startupFolder = {});

// Where the entry stands now, the machine's key first.
RunEntryPlace findRunEntry(const std::wstring& name, HKEY machineRoot = HKEY_LOCAL_MACHINE,
                           HKEY userRoot = HKEY_CURRENT_USER);

}  // namespace nimbo::win32
