#include "platform/win32/ini_file.h"

#include <windows.h>

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/ini_text.h"

namespace nimbo::win32 {
namespace {

// The whole file; an empty text when there is none; nothing when it is there but cannot be read.
std::optional<std::string> readWhole(const std::filesystem::path& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return std::string();
    return std::nullopt;
  }
  std::string bytes;
  char buffer[16384];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

std::string encode(UINT codePage, std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring decode(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

}  // namespace

bool writeIniValue(const std::filesystem::path& path, std::wstring_view section, std::wstring_view key,
                   std::wstring_view value) {
  // A read-only file says "leave me": replacing it would go round that (Wine would let the move
  // through where Windows refuses it).
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    return false;
  const std::optional<std::string> old = readWhole(path);
  if (!old) return false;
  const bool utf16 = old->size() >= 2 && static_cast<unsigned char>((*old)[0]) == 0xFF &&
                     static_cast<unsigned char>((*old)[1]) == 0xFE;
  // A UTF-16 file is edited as UTF-8 and written back as it was; any other as the ANSI code page.
  const UINT codePage = utf16 ? CP_UTF8 : CP_ACP;
  std::string text = *old;
  if (utf16) {
    const std::string_view units = std::string_view(*old).substr(2);
    text = encode(CP_UTF8, std::wstring_view(reinterpret_cast<const wchar_t*>(units.data()), units.size() / 2));
  }
  const std::optional<std::string> changed =
      ini::withValue(text, encode(codePage, section), encode(codePage, key), encode(codePage, value));
  if (!changed) return false;
  std::string bytes = *changed;
  if (utf16) {
    const std::wstring wide = decode(CP_UTF8, *changed);
    bytes = "\xFF\xFE" + std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
  }
  return files::replaceFileContents(path, bytes);
}

}  // namespace nimbo::win32
