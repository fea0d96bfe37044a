// The toolkit's rules that need no window: image placement by back type, colour conversion, the
// image button's state machine, the skinned frame's hit test and button layout, the animation's
// frame delays and the pop-up's centring. Plain functions over plain values, so that the Win32
// front stays thin and the rules can be checked without drawing anything. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace nimbo::toolkit {

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Back types: where a control's image goes inside the control.
inline constexpr int kBackNatural = 0;  // natural size at the top-left corner
inline constexpr int kBackStretch = 1;  // stretched to the control's size
inline constexpr int kBackFit = 2;      // shrunk (never enlarged) with its aspect ratio, centred

// Colour "none" of fill, border and text colours.
inline constexpr std::int32_t kNoColour = -1;

// Size of an iw x ih image fitted into w x h: shrunk to the width first, then to the height,
// never enlarged. Fractions are rounded.
Rect fitImage(int imageWidth, int imageHeight, int width, int height);

// Where an image goes in a control of w x h by back type (unknown types draw as natural size).
// `dest` is the target rectangle in the control; `source` the part of the image drawn into it.
// With `cropNatural` a natural-size image larger than the control is cut to the control's size
// from its top-left corner (text boxes and layered composition do that; buttons draw it whole
// and the device clips it, which shows the same pixels).
struct Placement {
  Rect dest;
  Rect source;
};
Placement placeImage(int backType, int imageWidth, int imageHeight, int width, int height, bool cropNatural);

// A COLORREF (0x00BBGGRR) and an opacity as a GDI+ ARGB value (0xAARRGGBB).
std::uint32_t argbFromColorRef(std::uint32_t colorRef, int opacity);
// Opacity values handed to the setters are kept within 0-255.
int clampOpacity(int opacity);

// Image button draw states.
inline constexpr int kStateNormal = 0;
inline constexpr int kStateHover = 1;
inline constexpr int kStatePressed = 2;
inline constexpr int kStateDisabled = 3;

enum class ButtonInput {
  MouseMove,
  MouseLeave,
  LeftDown,
  LeftUp,
  Disabled,  // enable message with wparam 0
  Enabled,   // enable message with wparam != 0
  SetFocus,
  KillFocus,
  SetStatePressed,   // BM_SETSTATE with wparam 1
  SetStateReleased,  // BM_SETSTATE with another wparam
};

struct ButtonStep {
  std::optional<int> state;  // the state to set; none: the state is left as it is
  bool trackLeave = false;   // ask the system for a mouse-leave notice
};
// What one message does to a button in `state` (`focused`: it has the keyboard focus).
ButtonStep buttonStep(ButtonInput input, int state, bool focused);
// The state whose image a button shows: the state's image, the normal image when that is absent.
// `has` tells which of the four image properties are set.
int imageStateFor(int state, const bool has[4]);

// Skinned frame hit test on the window rectangle; 0 when the point is on none of the sizing
// areas (the caller then passes the message on). Corners (10-pixel squares) come before edges
// (3-pixel strips).
inline constexpr int kHitLeft = 10, kHitRight = 11, kHitTop = 12, kHitTopLeft = 13, kHitTopRight = 14,
                     kHitBottom = 15, kHitBottomLeft = 16, kHitBottomRight = 17;
int frameHitTest(int left, int top, int right, int bottom, int x, int y);
// The SC_SIZE edge (1-8) for hit codes 10-17, 0 for any other code.
int sizingEdge(int hitCode);

// Frame buttons: identifiers and their pieces in the frame atlas.
inline constexpr int kFrameClose = 1, kFrameRestore = 2, kFrameMaximize = 3, kFrameMinimize = 4,
                     kFrameMainMenu = 5, kFrameHelp = 7;
int frameButtonWidth(int id);
// Source x of a frame button's picture in the atlas by identifier; -1 for an unknown one.
int frameButtonAtlasX(int id);
// Source y of a frame button's picture by its state.
int frameButtonAtlasY(bool hover, bool pressed);
// Left edges of the frame buttons in their creation order for a window `width` wide: from
// width - 45 leftwards by 27 after every button but maximize (which shares restore's place).
std::vector<int> frameButtonLefts(const std::vector<int>& ids, int width);

// Frame delays in milliseconds from the GIF frame-delay property's value (one little-endian
// 32-bit count of hundredths of a second per frame). A stored 0 counts as 7; frames the value
// does not cover get 7 too.
std::vector<int> frameDelaysMs(const unsigned char* value, std::size_t length, int frameCount);

// Where a w x h pop-up goes by placement: 0 centred on the screen, 1 in the work area, 2 over the
// owner (`owner` none: nowhere); any other placement: nowhere. Halves are rounded.
struct Area {
  int left = 0, top = 0, right = 0, bottom = 0;
};
std::optional<Point> centredPosition(int placement, int width, int height, int screenWidth, int screenHeight,
                                     const Area& workArea, const std::optional<Area>& owner);

// SetWindowPos flags of a move with omitted parts.
unsigned moveFlags(bool hasLeft, bool hasTop, bool hasWidth, bool hasHeight, bool noRedraw);

}  // namespace nimbo::toolkit
