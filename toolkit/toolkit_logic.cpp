/*
 * Computes the toolkit's rules from plain numbers: image fitting and placement, colour packing,
 * the image button's state transitions, the frame's hit test and sizing edges, frame button atlas
 * positions and layout, GIF frame delays, pop-up centring and SetWindowPos flags. No state is kept
 * between calls. Halved or scaled values are rounded through one half-up helper, so they all round
 * the same way.
 */
#include "toolkit/toolkit_logic.h"

#include <algorithm>
#include <cmath>

namespace nimbo::toolkit {
namespace {

// Rounds halves towards positive infinity, negatives too: -2.5 gives -2.
int roundHalfUp(double value) { return static_cast<int>(std::floor(value + 0.5)); }

}  // namespace

Rect fitImage(int imageWidth, int imageHeight, int width, int height) {
  if (imageWidth <= 0 || imageHeight <= 0) return {};
  int w = imageWidth, h = imageHeight;
  // Example: a 400 x 300 image in 200 x 100 is shrunk by width to 200 x 150, then by height to 133
  // x 100 (200 * 100 / 150 = 133.3), and centred at (34, 0).
  if (width < imageWidth) {
    w = width;
    h = roundHalfUp(static_cast<double>(imageHeight) * width / imageWidth);
  }
  // The h > 0 test keeps the division safe when a very wide image rounds to height 0.
  if (h > 0 && height < h) {
    w = roundHalfUp(static_cast<double>(w) * height / h);
    h = height;
  }
  return {roundHalfUp((width - w) / 2.0), roundHalfUp((height - h) / 2.0), w, h};
}

Placement placeImage(int backType, int imageWidth, int imageHeight, int width, int height, bool cropNatural) {
  const Rect whole{0, 0, imageWidth, imageHeight};
  switch (backType) {
    case kBackStretch:
      return {{0, 0, width, height}, whole};
    case kBackFit:
      return {fitImage(imageWidth, imageHeight, width, height), whole};
    default:
      // The top-left part is kept with the same size for source and destination, so nothing is
      // scaled.
      if (cropNatural) {
        const int w = std::min(imageWidth, width), h = std::min(imageHeight, height);
        return {{0, 0, w, h}, {0, 0, w, h}};
      }
      return {whole, whole};
  }
}

std::uint32_t argbFromColorRef(std::uint32_t colorRef, int opacity) {
  const std::uint32_t r = colorRef & 0xFF, g = (colorRef >> 8) & 0xFF, b = (colorRef >> 16) & 0xFF;
  // Only the low 8 bits of opacity are kept, e.g. 300 becomes 44, so an out-of-range value must be
  // clamped first.
  return (static_cast<std::uint32_t>(opacity & 0xFF) << 24) | (r << 16) | (g << 8) | b;
}

int clampOpacity(int opacity) { return std::clamp(opacity, 0, 255); }

ButtonStep buttonStep(ButtonInput input, int state, bool focused) {
  switch (input) {
    case ButtonInput::MouseMove:
      // A move while hovered or pressed changes nothing, so leave tracking is asked for only on
      // entering.
      if (state == kStateHover || state == kStatePressed) return {};
      return {kStateHover, true};
    case ButtonInput::MouseLeave:
      return {kStateNormal};
    case ButtonInput::LeftDown:
      return {kStatePressed};
    case ButtonInput::LeftUp:
      // Release ends in hover only after a press, e.g. a press begun elsewhere ends in normal.
      return {state == kStatePressed ? kStateHover : kStateNormal};
    case ButtonInput::Disabled:
      return {kStateDisabled};
    case ButtonInput::Enabled:
      return {kStateNormal};
    case ButtonInput::SetFocus:
      return state == kStatePressed ? ButtonStep{kStateHover} : ButtonStep{};
    case ButtonInput::KillFocus:
      return state == kStateHover ? ButtonStep{kStateNormal} : ButtonStep{};
    case ButtonInput::SetStatePressed:
      return {kStatePressed};
    case ButtonInput::SetStateReleased:
      return {focused ? kStateHover : kStateNormal};
  }
  return {};
}

// Only states 1-3 can show their own image; has[0] is never read, and a state outside 1-3 shows
// the normal image.
int imageStateFor(int state, const bool has[4]) {
  if (state < 1 || state > 3) return kStateNormal;
  return has[state] ? state : kStateNormal;
}

// Corners are tested first, so (left + 5, top + 2) is top-left, not top.
int frameHitTest(int left, int top, int right, int bottom, int x, int y) {
  if (x <= left + 10 && y <= top + 10) return kHitTopLeft;
  if (x >= right - 10 && y <= top + 10) return kHitTopRight;
  if (x <= left + 10 && y >= bottom - 10) return kHitBottomLeft;
  if (x >= right - 10 && y >= bottom - 10) return kHitBottomRight;
  if (x <= left + 3) return kHitLeft;
  if (x >= right - 3) return kHitRight;
  if (y <= top + 3) return kHitTop;
  if (y >= bottom - 3) return kHitBottom;
  return 0;
}

int sizingEdge(int hitCode) {
  // WMSZ_LEFT .. WMSZ_BOTTOMRIGHT in the order of the hit codes 10-17.
  static constexpr int kEdges[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Hit codes 10-17 map in order to 1-8; any other code gives 0.
  return hitCode >= kHitLeft && hitCode <= kHitBottomRight ? kEdges[hitCode - kHitLeft] : 0;
}

int frameButtonWidth(int id) { return id == kFrameClose ? 40 : 27; }

int frameButtonAtlasX(int id) {
  switch (id) {
    case kFrameHelp: return 0;
    case 6: return 27;
    case kFrameMainMenu: return 54;
    case kFrameMinimize: return 81;
    case kFrameMaximize: return 108;
    case kFrameRestore: return 135;
    case kFrameClose: return 162;
    default: return -1;
  }
}

int frameButtonAtlasY(bool hover, bool pressed) { return pressed ? 185 : hover ? 165 : 145; }

// The first button's left edge is width - 45, each later one 27 further left, but the one after
// maximize shares its place; e.g. close, maximize, restore at width 500 give 455, 428, 428.
std::vector<int> frameButtonLefts(const std::vector<int>& ids, int width) {
  std::vector<int> lefts;
  int x = width - 45;
  for (int id : ids) {
    lefts.push_back(x);
    if (id != kFrameMaximize) x -= 27;
  }
  return lefts;
}

std::vector<int> frameDelaysMs(const unsigned char* value, std::size_t length, int frameCount) {
  std::vector<int> delays;
  for (int i = 0; i < frameCount; ++i) {
    std::uint32_t hundredths = 0;
    const std::size_t at = static_cast<std::size_t>(i) * 4;
    // A frame's 4 bytes are read only when they lie wholly within length; a short or null value
    // leaves 0, which then counts as 7.
    if (value && at + 4 <= length)
      hundredths = value[at] | (value[at + 1] << 8) | (value[at + 2] << 16) | (static_cast<std::uint32_t>(value[at + 3]) << 24);
    if (hundredths == 0) hundredths = 7;
    // Hundredths are capped before multiplying by 10 so the result fits in an int; a stored 5
    // gives 50 ms.
    delays.push_back(static_cast<int>(std::min<std::uint32_t>(hundredths, 0x7FFFFFFF / 10)) * 10);
  }
  return delays;
}

std::optional<Point> centredPosition(int placement, int width, int height, int screenWidth, int screenHeight,
                                     const Area& workArea, const std::optional<Area>& owner) {
  // Centres in an area; a 300-wide pop-up in an area from 0 to 1000 gets x 350, and an area
  // smaller than the pop-up gives a position before the area's left or top edge.
  auto within = [&](const Area& a) {
    return Point{a.left + roundHalfUp((a.right - a.left - width) / 2.0),
                 a.top + roundHalfUp((a.bottom - a.top - height) / 2.0)};
  };
  switch (placement) {
    case 0: return Point{roundHalfUp((screenWidth - width) / 2.0), roundHalfUp((screenHeight - height) / 2.0)};
    case 1: return within(workArea);
    case 2: return owner ? std::optional<Point>(within(*owner)) : std::nullopt;
    default: return std::nullopt;
  }
}

unsigned moveFlags(bool hasLeft, bool hasTop, bool hasWidth, bool hasHeight, bool noRedraw) {
  unsigned flags = 0x4;  // SWP_NOZORDER
  // The values are the standard SWP flags: 0x8 no redraw, 0x2 no move when neither left nor top is
  // given, 0x1 no size when neither width nor height is given; one value of a pair is enough to
  // move or size.
  if (noRedraw) flags |= 0x8;
  if (!hasLeft && !hasTop) flags |= 0x2;
  if (!hasWidth && !hasHeight) flags |= 0x1;
  return flags;
}

}  // namespace nimbo::toolkit
