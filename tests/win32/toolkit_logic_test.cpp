// The toolkit's window-free rules: placement by back type, colour conversion, the button state
// machine, the frame's hit test and button layout, frame delays and pop-up centring. Portable:
// part of the unit tests of both builds.
#include <gtest/gtest.h>

#include "toolkit/toolkit_logic.h"

namespace nimbo::toolkit {
namespace {

// Each row gives the picture size (iw x ih), the control size (w x h), the crop flag and the
// expected dest (inside the control) and source (inside the picture) rectangles as x, y, width,
// height. For example, fitting 200 x 100 into 100 x 100 scales by 0.5 to 100 x 50, centred at y
// (100 - 50) / 2 = 25.
TEST(ToolkitPlacement, ByBackType) {
  struct Row {
    int backType, iw, ih, w, h;
    bool crop;
    Rect dest, source;
  } rows[] = {
      // The 200 x 100 picture in a 100 x 100 control.
      {kBackFit, 200, 100, 100, 100, false, {0, 25, 100, 50}, {0, 0, 200, 100}},
      {kBackNatural, 200, 100, 100, 100, true, {0, 0, 100, 100}, {0, 0, 100, 100}},  // left half
      {kBackNatural, 200, 100, 100, 100, false, {0, 0, 200, 100}, {0, 0, 200, 100}},
      {kBackStretch, 200, 100, 100, 100, false, {0, 0, 100, 100}, {0, 0, 200, 100}},
      // Never enlarged: a small picture is centred at its own size.
      {kBackFit, 20, 10, 100, 100, false, {40, 45, 20, 10}, {0, 0, 20, 10}},
      // Shrunk to the width, then to the height.
      {kBackFit, 100, 200, 50, 50, false, {13, 0, 25, 50}, {0, 0, 100, 200}},
      {kBackFit, 300, 100, 90, 20, false, {15, 0, 60, 20}, {0, 0, 300, 100}},
      // A natural picture smaller than the control is not cropped.
      {kBackNatural, 20, 10, 100, 100, true, {0, 0, 20, 10}, {0, 0, 20, 10}},
      // Unknown back types draw at natural size.
      {7, 20, 10, 100, 100, false, {0, 0, 20, 10}, {0, 0, 20, 10}},
  };
  for (const Row& r : rows) {
    // Cropping only shows in the natural rows: the 200 x 100 picture in 100 x 100 uses just its
    // left 100 x 100.
    const Placement p = placeImage(r.backType, r.iw, r.ih, r.w, r.h, r.crop);
    EXPECT_EQ(p.dest, r.dest) << r.backType << " " << r.iw << "x" << r.ih << " in " << r.w << "x" << r.h;
    EXPECT_EQ(p.source, r.source) << r.backType << " " << r.iw << "x" << r.ih;
  }
}

TEST(ToolkitColour, ArgbFromColorRefAndOpacity) {
  // COLORREF holds 0x00BBGGRR, so red and blue swap and the opacity becomes the top byte:
  // 0x00332211 gives R 0x11, G 0x22, B 0x33, i.e. 0xFF112233.
  EXPECT_EQ(argbFromColorRef(0x00332211, 255), 0xFF112233u);
  EXPECT_EQ(argbFromColorRef(0x0000FF, 128), 0x80FF0000u);  // COLORREF red
  EXPECT_EQ(argbFromColorRef(0xFFFFFF, 0), 0x00FFFFFFu);
  EXPECT_EQ(argbFromColorRef(1, 0), 0x00010000u);  // the updater's "value 1, opacity 0"
  // clampOpacity bounds its input to 0..255.
  EXPECT_EQ(clampOpacity(300), 255);
  EXPECT_EQ(clampOpacity(-5), 0);
  EXPECT_EQ(clampOpacity(90), 90);
}

// buttonStep returns the new state, or none when nothing changes, and whether mouse-leave tracking
// must start. In these rows only a move into a normal or disabled button asks for tracking.
TEST(ToolkitButtonStateMachine, Transitions) {
  struct Row {
    ButtonInput input;
    int state;
    bool focused;
    int expected;  // -1: unchanged
    bool track;
  } rows[] = {
      {ButtonInput::MouseMove, kStateNormal, false, kStateHover, true},
      {ButtonInput::MouseMove, kStateDisabled, false, kStateHover, true},
      {ButtonInput::MouseMove, kStateHover, false, -1, false},
      {ButtonInput::MouseMove, kStatePressed, false, -1, false},  // moving inside a pressed button
      {ButtonInput::MouseLeave, kStatePressed, false, kStateNormal, false},
      {ButtonInput::LeftDown, kStateHover, false, kStatePressed, false},
      {ButtonInput::LeftUp, kStatePressed, false, kStateHover, false},
      {ButtonInput::LeftUp, kStateNormal, false, kStateNormal, false},
      {ButtonInput::Disabled, kStateHover, false, kStateDisabled, false},
      {ButtonInput::Enabled, kStateDisabled, false, kStateNormal, false},
      {ButtonInput::SetFocus, kStatePressed, true, kStateHover, false},
      {ButtonInput::SetFocus, kStateNormal, true, -1, false},
      {ButtonInput::KillFocus, kStateHover, false, kStateNormal, false},
      {ButtonInput::KillFocus, kStatePressed, false, -1, false},
      {ButtonInput::SetStatePressed, kStateNormal, false, kStatePressed, false},
      {ButtonInput::SetStateReleased, kStatePressed, true, kStateHover, false},
      {ButtonInput::SetStateReleased, kStatePressed, false, kStateNormal, false},
  };
  for (const Row& r : rows) {
    const ButtonStep step = buttonStep(r.input, r.state, r.focused);
    // value_or(-1) turns "no change" into the -1 used in the table.
    EXPECT_EQ(step.state.value_or(-1), r.expected) << static_cast<int>(r.input) << " from " << r.state;
    EXPECT_EQ(step.trackLeave, r.track) << static_cast<int>(r.input) << " from " << r.state;
  }
}

TEST(ToolkitButtonStateMachine, MissingImagesFallBackToNormal) {
  // Each flag says whether the picture for that state exists, indexed by state 0..3. When only the
  // first flag is set, every state falls back to normal.
  const bool onlyNormal[4] = {true, false, false, false};
  const bool all[4] = {true, true, true, true};
  for (int state = 0; state < 4; ++state) {
    EXPECT_EQ(imageStateFor(state, onlyNormal), kStateNormal);
    EXPECT_EQ(imageStateFor(state, all), state);
  }
}

// Corner zones reach 10 pixels from a corner along both axes, so 110,110 is still top-left while
// 111,101 is top. Edges are 4 pixels thick (103 and 397 hit, 104 and 296 miss), and 0 means no
// sizing area.
TEST(ToolkitFrameHitTest, CornersComeBeforeEdges) {
  // Window rectangle 100,100 - 400,300.
  struct Row {
    int x, y, hit;
  } rows[] = {
      {100, 100, kHitTopLeft}, {110, 110, kHitTopLeft}, {111, 101, kHitTop},  {101, 111, kHitLeft},
      {400, 100, kHitTopRight}, {390, 110, kHitTopRight}, {100, 300, kHitBottomLeft}, {400, 300, kHitBottomRight},
      {103, 200, kHitLeft},     {104, 200, 0},            {397, 200, kHitRight},     {250, 103, kHitTop},
      {250, 297, kHitBottom},   {250, 296, 0},            {250, 200, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(frameHitTest(100, 100, 400, 300, r.x, r.y), r.hit) << r.x << "," << r.y;
}

TEST(ToolkitFrameHitTest, SizingEdgesInHitCodeOrder) {
  const int expected[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The eight hit codes from kHitLeft through kHitBottomRight map to 1..8 in order, and any other
  // code maps to 0.
  for (int hit = kHitLeft; hit <= kHitBottomRight; ++hit) EXPECT_EQ(sizingEdge(hit), expected[hit - kHitLeft]);
  EXPECT_EQ(sizingEdge(2), 0);
  EXPECT_EQ(sizingEdge(18), 0);
}

TEST(ToolkitFrameButtons, LaidOutFromTheRightWithMaximizeSharingRestoresPlace) {
  const std::vector<int> ids = {kFrameClose, kFrameMaximize, kFrameRestore, kFrameMinimize, kFrameMainMenu, kFrameHelp};
  // Laid out from the right: the 40-wide close button at 380 - 45 = 335, leaving 5 pixels. Each
  // following 27-wide button sits directly to its left (308, 281, ...), with maximize and restore
  // sharing 308.
  EXPECT_EQ(frameButtonLefts(ids, 380), (std::vector<int>{335, 308, 308, 281, 254, 227}));
  EXPECT_EQ(frameButtonLefts({kFrameClose, kFrameMinimize}, 200), (std::vector<int>{155, 128}));
  EXPECT_EQ(frameButtonAtlasX(kFrameHelp), 0);
  EXPECT_EQ(frameButtonAtlasX(kFrameClose), 162);
  EXPECT_EQ(frameButtonAtlasX(9), -1);
  // The atlas row moves down by 20 for each of the two flags, from 145 to 165 to 185.
  EXPECT_EQ(frameButtonAtlasY(false, false), 145);
  EXPECT_EQ(frameButtonAtlasY(true, false), 165);
  EXPECT_EQ(frameButtonAtlasY(true, true), 185);
  EXPECT_EQ(frameButtonWidth(kFrameClose), 40);
  EXPECT_EQ(frameButtonWidth(kFrameHelp), 27);
}

TEST(ToolkitFrameDelays, ZeroMeansSeventyMilliseconds) {
  // Little-endian 4-byte delays in hundredths of a second: 10 gives 100 ms, 0 gives the 70 ms
  // default, and 0x012C = 300 gives 3000 ms.
  const unsigned char value[] = {10, 0, 0, 0, 0, 0, 0, 0, 0x2C, 0x01, 0, 0};
  EXPECT_EQ(frameDelaysMs(value, sizeof value, 3), (std::vector<int>{100, 70, 3000}));
  // A value shorter than the frame count: the frames it misses get the default.
  EXPECT_EQ(frameDelaysMs(value, 4, 2), (std::vector<int>{100, 70}));
  EXPECT_EQ(frameDelaysMs(nullptr, 0, 2), (std::vector<int>{70, 70}));
}

TEST(ToolkitCentring, ByPlacement) {
  const Area work{0, 0, 1280, 984};
  const Area owner{100, 100, 301, 201};
  // Placement 0 centres on the screen: (1280 - 40) / 2 = 620 and (1024 - 40) / 2 = 492. Placement
  // 1 uses the work area's height: (984 - 40) / 2 = 472.
  EXPECT_EQ(centredPosition(0, 40, 40, 1280, 1024, work, std::nullopt), (Point{620, 492}));
  EXPECT_EQ(centredPosition(1, 40, 40, 1280, 1024, work, std::nullopt), (Point{620, 472}));
  // The owner spans 100..301 by 100..201, so x = 100 + (201 - 40) / 2 = 180.5 becomes 181, and y =
  // 100 + 30.5 becomes 131.
  EXPECT_EQ(centredPosition(2, 40, 40, 1280, 1024, work, owner), (Point{181, 131}));  // 80.5 rounds up
  EXPECT_EQ(centredPosition(2, 40, 40, 1280, 1024, work, std::nullopt), std::nullopt);
  EXPECT_EQ(centredPosition(3, 40, 40, 1280, 1024, work, owner), std::nullopt);
}

TEST(ToolkitMove, FlagsOfOmittedParts) {
  // The expected values are SetWindowPos flags. SWP_NOZORDER (0x4) is always set, SWP_NOSIZE (0x1)
  // when neither width nor height is given, SWP_NOMOVE (0x2) when neither left nor top is given,
  // and SWP_NOREDRAW (0x8) comes from the last argument.
  EXPECT_EQ(moveFlags(true, true, true, true, false), 0x4u);
  EXPECT_EQ(moveFlags(true, false, false, false, false), 0x4u | 0x1u);  // top omitted: still a move
  EXPECT_EQ(moveFlags(false, false, true, false, true), 0x4u | 0x8u | 0x2u);
}

}  // namespace
}  // namespace nimbo::toolkit
