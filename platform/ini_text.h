// The text of an INI file with one value changed, as the platform's profile-string functions read
// it: "[section]" lines, "key=value" lines, the first match of a name counting, names compared
// without regard to ASCII case. Everything else in the file (other sections, other keys,
// comments, blank lines, the file's line ends) stays byte for byte.
//
// Pure; any thread. The bytes are the file's own encoding (the ANSI code page, or UTF-8 for a
// UTF-16 file converted by the caller); section and key names are ASCII.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nimbo::ini {

// `content` with `key` in `section` set to `value`: the key's line rewritten where the section has
// it, else added after the section's last line, else the section appended at the end. Nothing when
// the value or a name holds a line end or a zero byte (it could not be read back as written).
std::optional<std::string> withValue(std::string_view content, std::string_view section, std::string_view key,
                                     std::string_view value);

}  // namespace nimbo::ini
