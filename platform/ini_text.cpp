/*
 * Sets one key in INI text. It splits content into lines that keep their ends and scans the first
 * section whose name matches. It then rewrites the key's line, inserts a line after the section's
 * last non-blank line, or appends a new section.
 */
#include "platform/ini_text.h"

#include <vector>

#include "platform/gbk_text.h"
#include "platform/text.h"

namespace nimbo::ini {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The length 3 keeps the zero byte in the set, because a view built from the literal alone would
// stop before it.
bool holdsLineEnd(std::string_view s) { return gbk::findFirstOf(s, std::string_view("\r\n\0", 3)) != std::string_view::npos; }

}  // namespace

std::optional<std::string> withValue(std::string_view content, std::string_view section, std::string_view key,
                                     std::string_view value) {
  if (holdsLineEnd(section) || holdsLineEnd(key) || holdsLineEnd(value) || trim(key).empty()) return std::nullopt;
  // New lines end in CRLF when content has no LF at all (empty content included) or holds any
  // CRLF; otherwise they end in LF.
  const std::string_view eol = gbk::find(content, "\n") == std::string_view::npos || gbk::find(content, "\r\n") != std::string_view::npos
                                   ? std::string_view("\r\n")
                                   : std::string_view("\n");
  const std::string line = std::string(key) + "=" + std::string(value);

  // Lines with their ends.
  std::vector<std::string_view> lines;
  for (std::string_view rest = content; !rest.empty();) {
    const std::size_t end = gbk::find(rest, "\n");
    const std::size_t n = end == std::string_view::npos ? rest.size() : end + 1;
    lines.push_back(rest.substr(0, n));
    rest.remove_prefix(n);
  }

  bool inSection = false;
  std::size_t insertAfter = std::string_view::npos;  // the section's last non-blank line
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view t = trim(lines[i].substr(0, gbk::find(lines[i], "\n")));
    if (!t.empty() && t.front() == '[') {
      // A section name's character may end in the byte "]".
      const std::size_t close = gbk::find(t, "]");
      // A second header after our section ends the scan, so only the first matching section is
      // searched.
      if (inSection) break;  // past our section: the key is not in it
      inSection = equalsIgnoringAsciiCase(trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)),
                           trim(section));
      if (inSection) insertAfter = i;
      continue;
    }
    if (!inSection) continue;
    // Comment lines count as non-blank, so a new key goes after a trailing comment but before
    // blank lines.
    if (!t.empty()) insertAfter = i;
    const std::size_t equals = gbk::find(t, "=");
    if (equals == std::string_view::npos || !equalsIgnoringAsciiCase(trim(t.substr(0, equals)), trim(key))) continue;
    // The key's line, rewritten with the line end it had.
    const std::string_view old = lines[i];
    // The rewritten line drops the old spacing around "=" but keeps the line's CRLF, LF or missing
    // end.
    const std::string_view end = old.size() >= 2 && old.substr(old.size() - 2) == "\r\n" ? "\r\n"
                                 : !old.empty() && old.back() == '\n'                    ? "\n"
                                                                                         : "";
    std::string out;
    for (std::size_t j = 0; j < lines.size(); ++j) out += j == i ? line + std::string(end) : std::string(lines[j]);
    return out;
  }

  std::string out;
  if (insertAfter == std::string_view::npos) {  // no such section: appended
    out = std::string(content);
    // For content "a=1" with no LF, eol is CRLF and the result is "a=1", CRLF, "[s]", CRLF, then
    // the key line and CRLF.
    if (!out.empty() && out.back() != '\n') out += eol;
    return out + "[" + std::string(section) + "]" + std::string(eol) + line + std::string(eol);
  }
  for (std::size_t j = 0; j < lines.size(); ++j) {
    out += lines[j];
    if (j == insertAfter) {
      // A last line without an end gets one before the new line.
      if (out.back() != '\n') out += eol;
      out += line + std::string(eol);
    }
  }
  return out;
}

}  // namespace nimbo::ini
