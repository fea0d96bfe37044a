/*
 * Walks GBK text character by character with charLength, so every search, replace and cut starts
 * and stops on a character boundary; find underlies rfind and replaceAll.
 */
#include "platform/gbk_text.h"

namespace nimbo::gbk {

std::size_t charLength(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size()) return 1;
  const auto lead = static_cast<unsigned char>(text[at]);
  const auto trail = static_cast<unsigned char>(text[at + 1]);
  return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
}

namespace {

// Whether `n` bytes from the boundary `at` end on a boundary too (no character is cut in two).
bool wholeCharacters(std::string_view text, std::size_t at, std::size_t n) {
  std::size_t end = at;
  while (end < at + n) end += charLength(text, end);
  return end == at + n;
}

}  // namespace

std::size_t find(std::string_view text, std::string_view needle, std::size_t from) {
  if (needle.empty()) return std::string_view::npos;
  for (std::size_t i = from; i < text.size(); i += charLength(text, i))
    if (text.compare(i, needle.size(), needle) == 0 && wholeCharacters(text, i, needle.size())) return i;
  return std::string_view::npos;
}

std::size_t findFirstOf(std::string_view text, std::string_view set, std::size_t from) {
  for (std::size_t i = from; i < text.size(); i += charLength(text, i))
    if (charLength(text, i) == 1 && set.find(text[i]) != std::string_view::npos) return i;
  return std::string_view::npos;
}

std::size_t rfind(std::string_view text, std::string_view needle) {
  std::size_t last = std::string_view::npos;
  for (std::size_t at = find(text, needle); at != std::string_view::npos; at = find(text, needle, at + charLength(text, at)))
    last = at;
  return last;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t done = 0;
  // Searching again from the end of the last match keeps matches apart: "aa" in "aaa" replaced by
  // "x" gives "xa". An empty from is never found, so the text comes back unchanged.
  for (std::size_t at = find(text, from); at != std::string_view::npos; at = find(text, from, done)) {
    out.append(text.substr(done, at - done)).append(to);
    done = at + from.size();
  }
  return out.append(text.substr(done));
}

std::string_view cut(std::string_view text, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < text.size() && end + charLength(text, end) <= maxBytes) end += charLength(text, end);
  return text.substr(0, end);
}

}  // namespace nimbo::gbk
