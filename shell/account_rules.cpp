#include "shell/account_rules.h"

#include "platform/product_server.h"
#include "shell/gbk.h"

namespace nimbo::shell {
namespace {

// Splits at every occurrence of `separator`.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + separator.size());
  }
}

}  // namespace

std::optional<LoginHandOff> parseLoginHandOff(std::string_view address) {
  if (address.find(product::kLoginHandOffMarker) == std::string_view::npos) return std::nullopt;
  const std::vector<std::string_view> atQuestion = split(address, "?");
  if (atQuestion.size() != 2) return std::nullopt;
  const std::vector<std::string_view> pair = split(atQuestion[1], "||");
  if (pair.size() != 2) return std::nullopt;
  return LoginHandOff{Text(pair[0]), Text(pair[1])};
}

bool isPlaceholderAvatar(std::string_view picture) {
  return picture.substr(0, picture.find('\0')) == "GIF89a2";
}

std::optional<Colour> countColour(std::string_view caption) {
  if (caption.empty()) return std::nullopt;
  return caption == "0" ? kWhite : kRed;
}

Text noticeText(Counter counter, std::string_view count) {
  const Text number(count);
  switch (counter) {
    case Counter::Followers:
      return spaces(16) + gbk("增加") + number + gbk("位新粉丝") + spaces(11);
    case Counter::Comments:
      return spaces(17) + gbk("有") + number + gbk("条新评论") + spaces(11);
    case Counter::DirectMessages:
      return spaces(17) + gbk("有") + number + gbk("条新私信") + spaces(11);
    case Counter::Mentions:
      break;
  }
  return spaces(17) + number + spaces(2) + gbk("条微博提到我") + spaces(11);
}

std::vector<Text> announcements(std::array<Text, 4>& lastSeen, const std::array<Text, 4>& polled) {
  std::vector<Text> notices;
  for (size_t i = 0; i < kPersonalCounters.size(); ++i) {
    const Text& value = polled[i];
    if (value.empty() || value == "0" || value == lastSeen[i]) continue;
    lastSeen[i] = value;
    notices.push_back(noticeText(kPersonalCounters[i], value));
  }
  return notices;
}

}  // namespace nimbo::shell
