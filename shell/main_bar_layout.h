// Size and place of the main bar, shared by the shell core and its Win32 front.
#pragma once

namespace nimbo::shell {

constexpr int kMainBarWidth = 64;
constexpr int kMainBarHeight = 571;
// Where the bar was laid out in its design; at start it is moved 15 pixels below that.
constexpr int kMainBarDesignerTop = 60;
constexpr int kMainBarStartLeft = 0;
constexpr int kMainBarStartTop = kMainBarDesignerTop + 15;

}  // namespace nimbo::shell
