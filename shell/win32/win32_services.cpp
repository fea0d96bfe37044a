/*
 * Reads and writes the shell's settings as profile strings of INI files in the program's folder,
 * and opens web addresses with the system. The core's texts are GBK; each section, key and value
 * is converted to and from UTF-16 for the W functions. Each INI call builds the file's full path
 * through pathOf.
 */
#include "shell/win32/win32_services.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/ini_file.h"
#include "platform/win32/web_hand_off.h"
#include "platform/win32/wide_text.h"
#include "shell/win32/win32_ui.h"

namespace nimbo::shell::win32 {

std::filesystem::path runDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  // GetModuleFileNameW fills the whole buffer when the path is cut off, so the buffer doubles
  // until the path fits with room to spare (260, then 520, and so on); a failure gives an empty
  // path.
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return std::filesystem::path(path).parent_path();
}

std::wstring IniSettings::pathOf(std::string_view file) const {
  const std::wstring dir = directory_.wstring();
  return dir + (file == kUserIni ? L"/" : L"\\") + nimbo::win32::wideFromGbk(file);
}

Text IniSettings::read(std::string_view file, std::string_view section, std::string_view key) {
  std::wstring buffer(1024, L'\0');
  for (;;) {
    const DWORD n = GetPrivateProfileStringW(nimbo::win32::wideFromGbk(section).c_str(), nimbo::win32::wideFromGbk(key).c_str(), L"", buffer.data(),
                                             static_cast<DWORD>(buffer.size()), pathOf(file).c_str());
    // A value that fills the buffer may be cut off, so the buffer grows fourfold from 1024; once
    // it is past 1<<20 characters, what was read is returned as it stands.
    if (n + 1 < buffer.size() || buffer.size() > (1u << 20)) {
      buffer.resize(n);
      return narrow(buffer);
    }
    buffer.resize(buffer.size() * 4);
  }
}

bool IniSettings::write(std::string_view file, std::string_view section, std::string_view key, const Text& value) {
  // Whole or not at all: a glitch half-way never leaves a cut file, and a failure is told.
  return nimbo::win32::writeIniValue(pathOf(file), nimbo::win32::wideFromGbk(section), nimbo::win32::wideFromGbk(key),
                                     wide(value));
}

bool IniSettings::remove(std::string_view file) {
  const std::wstring path = pathOf(file);
  // A file that is not there counts as removed.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  return DeleteFileW(path.c_str()) != FALSE;
}

void Win32Desktop::openUrl(const Text& url) {
  // Only an address that passes mayHandToBrowser, and only when there is an open action.
  if (nimbo::win32::mayHandToBrowser(url) && open_) open_(wide(url));
}

void Win32Desktop::shellOpen(const std::wstring& url) {
  // The result is of no use: nothing is reported either way.
  ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace nimbo::shell::win32
