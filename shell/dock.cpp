/*
 * Rectangle arithmetic for docking the bar: keptInside clamps each axis separately through
 * placeInside, and redocked uses it to fit the bar's top into the new work area while keeping any
 * slid-out offset.
 */
#include "shell/dock.h"

#include <algorithm>

namespace nimbo::shell {
namespace {

int placeInside(int start, int length, int workStart, int workLength) {
  if (length >= workLength) return workStart;
  return std::clamp(start, workStart, workStart + workLength - length);
}

}  // namespace

Point barAnchor(const Rect& bar) { return {bar.left + bar.width - 1, bar.top + bar.height / 2}; }

bool onHotEdge(Point cursor, const Rect& work) { return cursor.x >= work.left && cursor.x <= work.left + 2; }

Rect keptInside(Rect r, const Rect& work) {
  r.left = placeInside(r.left, r.width, work.left, work.width);
  r.top = placeInside(r.top, r.height, work.top, work.height);
  return r;
}

Point centredIn(const Rect& work, int width, int height) {
  return {work.left + (work.width - width) / 2, work.top + (work.height - height) / 2};
}

Point redocked(const Rect& bar, const Rect& before, const Rect& after) {
  const int offset = bar.left - before.left;
  // For a 64-wide bar, offsets -63 and -62 are the one- and two-column slivers; any other offset,
  // docked or not, snaps to after.left.
  const bool slidOut = offset == -bar.width + 1 || offset == -bar.width + 2;
  const Rect moved{after.left + (slidOut ? offset : 0), after.top + (bar.top - before.top), bar.width, bar.height};
  return {moved.left, keptInside(moved, after).top};
}

}  // namespace nimbo::shell
