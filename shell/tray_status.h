// What the tray icon says about the account: the unread badge drawn on the icon and the tool
// tip that lists the five counters, and the settings keys of the tray's and the settings
// window's choices. Pure functions; any thread; texts are GBK.
#pragma once

#include <array>
#include <string_view>

#include "platform/text.h"

namespace nimbo::shell {

// config.ini's keys (section "config") of the two choices; "0" / "1", off when missing or
// anything else.
inline constexpr std::string_view kDoNotDisturbKey = "do_not_disturb";
inline constexpr std::string_view kOpenInBrowserKey = "open_in_browser";

// The tool tip of the plain icon (signed out, or nothing unread).
Text plainTrayToolTip();

// The sum of the five counters as the labels show them. A label that is not a plain decimal
// count (empty, a sign, letters, a server's odd answer) adds nothing; the sum stops at a
// million rather than overflow.
long long unreadTotal(const std::array<Text, 5>& counts);

// The badge for a total: nothing for 0, the number up to 99, "99+" above.
Text trayBadge(long long total);

struct TrayStatus {
  Text badge;    // empty: the plain icon
  Text toolTip;
  friend bool operator==(const TrayStatus&, const TrayStatus&) = default;
};

// Signed out, or all zero: the plain icon with its own tool tip. Otherwise the badge of the total,
// and a tool tip naming the five counters with their counts as the labels show them (an empty
// one as "0"), one a line, in the badge's order.
TrayStatus trayStatus(bool signedIn, const std::array<Text, 5>& counts);

}  // namespace nimbo::shell
