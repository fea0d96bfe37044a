// Where the bar docks and where its windows go when the desktop is more than one screen without
// a taskbar: the bar sits at the left edge of the work area of its own monitor (the monitor less
// the taskbar and other docked bars), and everything it opens stays on that monitor.
//
// Pure geometry on screen pixels (a monitor left of or above the primary one has negative
// coordinates); no state, nothing to fail.
#pragma once

#include "shell/shell_types.h"

namespace nimbo::shell {

struct Monitor {
  Rect area;  // the whole monitor
  Rect work;  // its work area
  friend constexpr bool operator==(const Monitor&, const Monitor&) = default;
};

// The point that names the bar's monitor: its right-most column, half way down. Docked or slid out
// (one or two columns left in view), that column is on the bar's own monitor, while most of a
// slid-out bar lies over the monitor to its left, if there is one.
Point barAnchor(const Rect& bar);

// The hot edge that calls a slid-out bar back: the first three columns of the work area. A pointer
// left of the work area is on a taskbar or on another monitor, where the bar has no business; an
// auto-hiding taskbar at the same edge leaves the work area equal to the monitor, so the edge is
// the monitor's own and both the taskbar and the bar answer it.
bool onHotEdge(Point cursor, const Rect& work);

// `r` moved the least that puts it inside `work`; a side longer than the work area's starts at
// the work area's left or top edge.
Rect keptInside(Rect r, const Rect& work);

// The top-left of a `width` x `height` window centred in `work`, fractions dropped. A window
// larger than the work area overhangs it equally on both sides.
Point centredIn(const Rect& work, int width, int height);

// Where the bar goes when the work area it docks against changes from `before` to `after` (a
// taskbar moved or resized, the resolution changed, the bar's monitor went away): a bar slid out
// to its one- or two-column sliver stays slid out by as much at the new edge, any other place
// docks it; its distance below the work area's top is kept as far as it still fits.
Point redocked(const Rect& bar, const Rect& before, const Rect& after);

}  // namespace nimbo::shell
