#include "platform/win32/start_at_logon.h"

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/win32/unique_handle.h"

namespace nimbo::win32 {
namespace {

UniqueKey openRun(HKEY root, REGSAM access, bool create) {
  HKEY key = nullptr;
  const LONG status = create ? RegCreateKeyExW(root, kRunSubkey, 0, nullptr, 0, access, nullptr, &key, nullptr)
                             : RegOpenKeyExW(root, kRunSubkey, 0, access, &key);
  return UniqueKey(status == ERROR_SUCCESS ? key : nullptr);
}

bool writeValue(HKEY root, const std::wstring& name, const std::wstring& data) {
  const UniqueKey key = openRun(root, KEY_SET_VALUE, true);
  if (!key) return false;
  return RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool hasValue(HKEY root, const std::wstring& name) {
  const UniqueKey key = openRun(root, KEY_QUERY_VALUE, false);
  return key && RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// True when the value is gone afterwards.
bool deleteValue(HKEY root, const std::wstring& name) {
  if (!hasValue(root, name)) return true;
  const UniqueKey key = openRun(root, KEY_SET_VALUE, false);
  return key && RegDeleteValueW(key.get(), name.c_str()) == ERROR_SUCCESS;
}

std::filesystem::path userStartupFolder() {
  PWSTR path = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Startup, 0, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

bool addRunEntry(const std::wstring& name, const std::filesystem::path& program, HKEY userRoot, HKEY machineRoot) {
  deleteValue(machineRoot, name);  // an older version's, where the user may remove it
  std::error_code error;
  if (!std::filesystem::is_regular_file(program, error)) return false;
  std::wstring data = program.wstring();
  // Unquoted, a path with a blank would be read as a program followed by arguments.
  if (data.find(L' ') != std::wstring::npos) data = L"\"" + data + L"\"";
  return writeValue(userRoot, name, data);
}

bool removeRunEntry(const std::wstring& name, HKEY userRoot, HKEY machineRoot, std::filesystem::path startupFolder) {
  deleteValue(machineRoot, name);
  bool gone = deleteValue(userRoot, name);
  if (startupFolder.empty()) startupFolder = userStartupFolder();
  if (!startupFolder.empty()) {
    std::error_code error;
    const std::filesystem::path shortcut = startupFolder / (name + L".lnk");
    std::filesystem::remove(shortcut, error);
    gone = !std::filesystem::exists(shortcut, error) && gone;
  }
  return gone;
}

bool hasRunEntry(const std::wstring& name, HKEY userRoot) { return hasValue(userRoot, name); }

}  // namespace nimbo::win32
