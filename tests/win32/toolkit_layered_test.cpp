// A layered window composed from its background picture and its image-drawn children, checked
// on the screen; the controls' layered procedures and the caret blink.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>

#include "tests/win32/toolkit_support.h"
#include "toolkit/png_control.h"

namespace nimbo::toolkit {
namespace {

using test::Rgb;

// The host sits at screen point 600,300 and is 160 x 60. Every check reads the real screen through
// at(), which adds kLeft and kTop, so test coordinates are relative to the host's top-left corner
// and any other window covering that area would change the results.
constexpr int kLeft = 600, kTop = 300, kWidth = 160, kHeight = 60;

// Each test gets a host holding a 20 x 20 image button at 10,10 and a 100 x 30 EDIT at 40,10. The
// host is bound as a layered window with an opaque blue background picture.
class LayeredWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGdiplus();
    // Colours are ARGB. The red picture is the button's normal image and the green one its hover
    // image, as ButtonStatesComposeTheWindowAgain checks.
    background_ = test::solidImage(kWidth, kHeight, 0xFF0000FF);  // opaque blue
    red_ = test::solidImage(20, 20, 0xFFFF0000);
    green_ = test::solidImage(20, 20, 0xFF00FF00);
    // The host's own brush is black, so a blue pixel can only come from the layered background
    // picture.
    host_ = std::make_unique<test::HostWindow>(kLeft, kTop, kWidth, kHeight, RGB(0, 0, 0));
    button_ = button.create(host_->hwnd(), 10, 10, 20, 20, L"");
    button.setImages(red_.get(), green_.get());
    edit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 40, 10, 100, 30, host_->hwnd(), nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    box.attach(edit_);
    box.setFillColour(RGB(255, 255, 255), 255);
    box.setBorderColour(RGB(0, 0, 0), 255);
    // An ASSERT in SetUp ends the test before its body runs.
    ASSERT_EQ(window.bind(host_->hwnd()), 1);
    ASSERT_TRUE(window.setBackgroundImage(background_.get()));
    ASSERT_TRUE(window.applyToChildren());
    // Gives the composed picture time to reach the screen before any pixel is read.
    test::pump(50);
  }
  // Destroys the host and its children before the fixture's members are destroyed in reverse
  // declaration order, so the pictures outlive the window that uses them.
  void TearDown() override { host_.reset(); }

  Rgb at(int x, int y) { return test::screenPixel(kLeft + x, kTop + y); }
  // The distinct colours of the text box's inner area on the screen.
  int blackPixelsInTextBox() {
    // Counts exactly black pixels in x 42..137, y 12..37, which is the EDIT (x 40..139, y 10..39)
    // inset by 2 on each side. The black border is left out, so only black text or a caret makes
    // the count non-zero.
    int black = 0;
    HDC screen = GetDC(nullptr);
    for (int y = 12; y < 38; ++y)
      for (int x = 42; x < 138; ++x)
        if (test::rgbOf(GetPixel(screen, kLeft + x, kTop + y)) == 0) ++black;
    ReleaseDC(nullptr, screen);
    return black;
  }

  UniqueImage background_, red_, green_;
  std::unique_ptr<test::HostWindow> host_;
  PngButton button;
  PngTextBox box;
  PngWindow window;
  HWND button_ = nullptr, edit_ = nullptr;
};

TEST_F(LayeredWindowTest, IsComposedFromBackgroundAndChildren) {
  EXPECT_TRUE(GetWindowLongW(host_->hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(GetPropW(host_->hwnd(), L"PngControl_Time"), reinterpret_cast<HANDLE>(64));
  EXPECT_EQ(at(3, 3), 0x0000FFu) << "background";
  // 20,20 lies inside the button, which covers x and y 10..29.
  EXPECT_EQ(at(20, 20), 0xFF0000u) << "button, normal picture";
  EXPECT_EQ(at(90, 25), 0xFFFFFFu) << "text box fill";
  // 40,10 is the text box's top-left corner, on its border.
  EXPECT_EQ(at(40, 10), 0x000000u) << "text box border";
  // x 35 lies between the button's right edge at 30 and the text box's left edge at 40.
  EXPECT_EQ(at(35, 25), 0x0000FFu) << "between the controls";
  // The controls moved into the layered mode.
  EXPECT_EQ(GetPropW(button_, L"PngControl_WndProc"), nullptr);
  EXPECT_NE(GetPropW(button_, L"PngControl_ChildWndProc"), nullptr);
  EXPECT_NE(GetPropW(edit_, L"PngControl_ChildWndProc"), nullptr);
}

TEST_F(LayeredWindowTest, ButtonStatesComposeTheWindowAgain) {
  // The message is sent directly, not produced by moving the cursor, and no pump follows. The
  // check therefore expects the window to be composed again while the message is handled.
  SendMessageW(button_, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(button.property(kPropDrawState), 1);
  EXPECT_EQ(at(20, 20), 0x00FF00u) << "hover picture";
  SendMessageW(button_, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(at(20, 20), 0xFF0000u);
  // A hidden control is not part of the picture.
  ShowWindow(button_, SW_HIDE);
  // Hiding alone is not relied on to recompose, so the test composes explicitly. The blue
  // background then shows where the button was.
  composeLayeredWindow(host_->hwnd());
  EXPECT_EQ(at(20, 20), 0x0000FFu);
}

TEST_F(LayeredWindowTest, TextIsDrawnAndTheWindowFollowsTextChanges) {
  EXPECT_EQ(blackPixelsInTextBox(), 0);
  SetWindowTextW(edit_, L"Nimbo 更新");
  // The threshold of more than 10 pixels allows for differences in glyph rendering.
  EXPECT_GT(blackPixelsInTextBox(), 10) << "black text on the white fill";
  // With white text on the white fill, no black remains once the window is composed again.
  box.setTextColour(RGB(255, 255, 255));
  composeLayeredWindow(host_->hwnd());
  EXPECT_EQ(blackPixelsInTextBox(), 0);
}

// A natural-size picture larger than its text box is cut to the box, and nothing more is drawn
// over it; stretched or fitted, the border and the text are drawn over the picture.
TEST_F(LayeredWindowTest, ANaturalSizePictureIsTheWholeTextBoxStretchedOrFittedItTakesBorderAndText) {
  // 200 x 80 is larger than the 100 x 30 box, so at natural size the picture covers the box
  // completely.
  UniqueImage white = test::solidImage(200, 80, 0xFFFFFFFF);
  box.setBackgroundImage(white.get());
  SetWindowTextW(edit_, L"Nimbo");
  EXPECT_EQ(at(40, 10), 0xFFFFFFu) << "no border over the natural-size picture";
  // 145 is right of the box's last column at 139, so blue there shows the picture was cut to the
  // box.
  EXPECT_EQ(at(145, 25), 0x0000FFu) << "the picture ends with the box";
  EXPECT_EQ(blackPixelsInTextBox(), 0) << "no text over the natural-size picture";
  // Both non-natural back types are tried, each followed by an explicit compose so the new type
  // takes effect.
  for (int backType : {1, 2}) {
    box.setBackType(backType);
    composeLayeredWindow(host_->hwnd());
    EXPECT_EQ(at(40, 10), 0x000000u) << "border, back type " << backType;
    EXPECT_GT(blackPixelsInTextBox(), 10) << "text, back type " << backType;
  }
}

TEST_F(LayeredWindowTest, CaretBlinksInTheFocusedTextBox) {
  SetForegroundWindow(host_->hwnd());
  SetFocus(edit_);
  ASSERT_EQ(GetFocus(), edit_);
  std::set<bool> seen;
  // Polls every 100 ms for up to 40 rounds (about 4 s) until both the visible and the hidden caret
  // have been seen. A set of bool holds at most 2 values.
  for (int i = 0; i < 40 && seen.size() < 2; ++i) {
    test::pump(100);
    seen.insert(blackPixelsInTextBox() > 0);
  }
  EXPECT_EQ(seen.size(), 2u) << "the caret shows and hides";
  SetFocus(host_->hwnd());
  // 600 ms covers several blink periods, and no black may appear during any of them.
  test::pump(600);
  EXPECT_EQ(blackPixelsInTextBox(), 0) << "no caret without focus";
}

TEST_F(LayeredWindowTest, BindingADeadWindowFails) {
  PngWindow other;
  // An unbound object refuses a background picture, and a bound one refuses a null picture.
  EXPECT_EQ(other.bind(nullptr), 0);
  EXPECT_FALSE(other.setBackgroundImage(background_.get()));
  EXPECT_FALSE(window.setBackgroundImage(nullptr));
  EXPECT_EQ(window.bind(host_->hwnd()), 1) << "binding twice is harmless";
  test::HostWindow tool(0, 0, 30, 30, RGB(0, 0, 0), WS_EX_TOOLWINDOW);
  ASSERT_EQ(other.bind(tool.hwnd()), 1);
  EXPECT_TRUE(GetWindowLongW(tool.hwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW) << "a tool window stays one";
  // Binding a second window leaves the first window's property at its earlier value.
  EXPECT_EQ(GetPropW(host_->hwnd(), L"PngControl_Time"), reinterpret_cast<HANDLE>(64));
}

}  // namespace
}  // namespace nimbo::toolkit
