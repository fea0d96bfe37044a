// The account corner's rules that need no window: the login page's hand-off address, the
// service's placeholder avatar, the count labels' colour, and which unread counters are announced
// with which notice. Pure functions; any thread; texts are GBK.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "shell/shell_types.h"

namespace nimbo::shell {

// What the login page hands over: "...sina1/put.php?" + token + "||" + secret. Nothing when the
// address holds no "sina1/put.php?" (case-sensitive), when it does not split into exactly two
// parts at "?" and then at "||". The two texts may be empty; the caller signs in only when
// neither is.
struct LoginHandOff {
  Text token;
  Text secret;
};
std::optional<LoginHandOff> parseLoginHandOff(std::string_view address);

// The service's placeholder picture for users without an avatar: read as text up to its first
// zero byte it is "GIF89a2" (a GIF89a exactly 50 pixels wide). It is shown as the program's own
// default avatar instead.
bool isPlaceholderAvatar(std::string_view picture);

// A count label's colour for its caption: "0" white, any other caption red, an empty caption
// leaves the label as it is.
std::optional<Colour> countColour(std::string_view caption);

// The four personal counters, in the order they are checked and announced.
enum class Counter { Followers, Comments, DirectMessages, Mentions };
inline constexpr std::array<Counter, 4> kPersonalCounters = {Counter::Followers, Counter::Comments,
                                                             Counter::DirectMessages, Counter::Mentions};

// The notice of a counter, spaces included: they centre it in the notice strip.
Text noticeText(Counter counter, std::string_view count);

// One poll's announcements. `lastSeen` holds the values last announced (in kPersonalCounters'
// order) and is updated; `polled` the values read now (empty: not in the answer). A counter is
// announced when its value is neither empty nor "0" and differs from the last announced one.
// Several in one poll come out in order: the strip shows each in turn, the last one stays.
std::vector<Text> announcements(std::array<Text, 4>& lastSeen, const std::array<Text, 4>& polled);

}  // namespace nimbo::shell
