// Start at log-on: a string value under the current user's Run key, whose data is the program's
// full path.
//
// Only the user's own key: the program is installed per user, in a folder the user may write, and
// a value under the machine's key would run that file for every user of the machine. A machine
// value of the same name, left by an older version, is removed wherever that is allowed (a
// refusal is ignored). Window thread or any other; nothing throws. The roots and the Startup
// folder are parameters so that tests can point them at keys and folders of their own.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace nimbo::win32 {

inline constexpr wchar_t kRunSubkey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Writes `name` = `program` (quoted when it holds a blank) under the user's key. False when the
// file does not exist or the value could not be written.
bool addRunEntry(const std::wstring& name, const std::filesystem::path& program, HKEY userRoot = HKEY_CURRENT_USER,
                 HKEY machineRoot = HKEY_LOCAL_MACHINE);

// Deletes `name` under the user's key and `name`.lnk in the Startup folder (the user's own when
// `startupFolder` is empty). True when neither is left.
bool removeRunEntry(const std::wstring& name, HKEY userRoot = HKEY_CURRENT_USER,
                    HKEY machineRoot = HKEY_LOCAL_MACHINE, std::filesystem::path startupFolder = {});

// Whether the user's key holds the value.
bool hasRunEntry(const std::wstring& name, HKEY userRoot = HKEY_CURRENT_USER);

}  // namespace nimbo::win32
