/*
 * Parses Content-Length and Content-Range values by hand, consuming each string_view from the
 * front with small helpers: skipBlanks drops spaces and tabs, takeNumber takes a decimal run and
 * take takes one expected character. Each parser succeeds only when the whole value is used up.
 */
#include "updater/http_answer.h"

namespace nimbo::updater {
namespace {

constexpr std::uint64_t kMaxValue = std::uint64_t{1} << 63;

void skipBlanks(std::string_view& text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
}

// Takes a run of digits from the front of `text`.
std::optional<std::uint64_t> takeNumber(std::string_view& text) {
  std::uint64_t value = 0;
  std::size_t used = 0;
  while (used < text.size() && text[used] >= '0' && text[used] <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(text[used] - '0');
    // A run such as 9223372036854775809 (2^63+1) is refused here, as soon as its last digit pushes
    // the value past kMaxValue.
    if (value > kMaxValue) return std::nullopt;
    ++used;
  }
  // A value with no leading digit, such as "-5" or an empty value, fails instead of reading as 0.
  if (used == 0) return std::nullopt;
  text.remove_prefix(used);
  return value;
}

bool take(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<std::uint64_t> parseContentLength(std::string_view value) {
  skipBlanks(value);
  const std::optional<std::uint64_t> length = takeNumber(value);
  skipBlanks(value);
  // Trailing text such as "12abc" or "12 13" leaves value non-empty and is refused.
  if (!length || !value.empty()) return std::nullopt;
  return length;
}

std::optional<ContentRange> parseContentRange(std::string_view value) {
  skipBlanks(value);
  constexpr std::string_view kUnit = "bytes";
  if (value.size() < kUnit.size()) return std::nullopt;
  for (std::size_t i = 0; i < kUnit.size(); ++i)
    if ((value[i] | 0x20) != kUnit[i]) return std::nullopt;
  value.remove_prefix(kUnit.size());
  // At least one blank must follow the unit, so "bytes5-9/10" is refused.
  if (value.empty() || (value.front() != ' ' && value.front() != '\t')) return std::nullopt;
  skipBlanks(value);
  ContentRange range;
  const auto first = takeNumber(value);
  if (!first || !take(value, '-')) return std::nullopt;
  const auto last = takeNumber(value);
  if (!last || !take(value, '/')) return std::nullopt;
  const auto total = takeNumber(value);
  skipBlanks(value);
  // For example, "bytes 0-99/1000" gives first 0, last 99 and total 1000, while "bytes
  // 5-1000/1000" fails because last equals total.
  if (!total || !value.empty() || *last < *first || *last >= *total) return std::nullopt;
  range.first = *first;
  range.last = *last;
  range.total = *total;
  return range;
}

}  // namespace nimbo::updater
