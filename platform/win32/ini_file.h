// Writing one value of an INI settings file whole or not at all: the file is read, the value
// changed in memory (platform/ini_text.h) and the new text written beside the file, flushed and
// moved over it (platform/files.h). A failure (a read-only file, a folder in its place, a full
// disk) leaves the old file as it was and answers false.
//
// The text stays in the encoding GetPrivateProfileStringW reads and WritePrivateProfileStringW
// writes: the ANSI code page, or UTF-16 with its byte-order mark for a file that starts with one.
// Any thread; one writer per file at a time.
#pragma once

#include <filesystem>
#include <string_view>

namespace nimbo::win32 {

bool writeIniValue(const std::filesystem::path& path, std::wstring_view section, std::wstring_view key,
                   std::wstring_view value);

}  // namespace nimbo::win32
