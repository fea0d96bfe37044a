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

// What the login page hands over: its last address, serverRoot + "/sina1/put.php?" + token + "||"
// + secret. Only an address of the product server itself is taken: the same scheme, host (any
// case) and port as `serverRoot` (80 or 443 where none is written), no user name or password,
// the path exactly the hand-off page's, no fragment, and a query that splits at "||" into exactly
// two parts made of the characters a token holds (letters, digits, "-", ".", "_", "~"). A query
// with a second "?" is refused. The two texts may be empty; the caller signs in only when
// neither is.
struct LoginHandOff {
  Text token;
  Text secret;
};
std::optional<LoginHandOff> parseLoginHandOff(std::string_view address, std::string_view serverRoot);
// Whether `address` is the hand-off page of the product server at all, whatever its query: such a
// navigation carries a token and never goes out to the network.
bool isLoginHandOffPage(std::string_view address, std::string_view serverRoot);

// The service refused the credentials themselves (an error document whose code is 401 or 403, or
// one of the codes for an unknown, expired or revoked token), as opposed to an answer that could
// not be had or read: only then is a stored sign-in worth forgetting.
bool credentialsRejected(std::string_view answer);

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

// The notice of a settings file that would not take a change (config.ini's switches, user.ini
// after a sign-in).
Text settingsNotSavedNotice();

// One poll's announcements. `lastSeen` holds the values last announced (in kPersonalCounters'
// order) and is updated; `polled` the values read now (empty: not in the answer). A counter is
// announced when its value is neither empty nor "0" and differs from the last announced one.
// Several in one poll come out in order: the strip shows each in turn, the last one stays.
std::vector<Text> announcements(std::array<Text, 4>& lastSeen, const std::array<Text, 4>& polled);

}  // namespace nimbo::shell
