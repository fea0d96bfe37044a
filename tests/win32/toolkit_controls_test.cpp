// Image-drawn controls on an ordinary parent, driven by sent messages and checked by the pixels
// they leave in their windows.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "tests/win32/toolkit_support.h"
#include "toolkit/png_control.h"
#include "toolkit/toolkit_logic.h"

namespace nimbo::toolkit {
namespace {

using test::HostWindow;
using test::Rgb;

// Each picture is filled with one opaque colour, so any pixel inside a button shows which picture
// was drawn.
constexpr Gdiplus::ARGB kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kGrey = 0xFF808080;
// The same colours in the Rgb form that test::rgbOf and test::clientPixel return, which is what
// the pixel checks compare against.
constexpr Rgb kRedRgb = 0xFF0000, kGreenRgb = 0x00FF00, kBlueRgb = 0x0000FF, kGreyRgb = 0x808080,
              kWhiteRgb = 0xFFFFFF;
// In the back-type test, this white shows through wherever the picture leaves part of the button
// uncovered.
constexpr COLORREF kParentColour = RGB(255, 255, 255);

// Reads through the window DC, so coordinates include the non-client edge where the text box
// border is checked. The DC is released before returning, so repeated reads hold no DC.
Rgb windowPixel(HWND window, int x, int y) {
  HDC dc = GetWindowDC(window);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return test::rgbOf(c);
}

class ImageButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GDI+ has to be running before test::solidImage builds its bitmaps. The four pictures are
    // stored as normal, hover, pressed and disabled, the same order that setImages takes them in.
    ensureGdiplus();
    images_[0] = test::solidImage(40, 40, kRed);
    images_[1] = test::solidImage(40, 40, kGreen);
    images_[2] = test::solidImage(40, 40, kBlue);
    images_[3] = test::solidImage(40, 40, kGrey);
  }
  // A button over the white parent, painted once so that it holds its backdrop.
  HWND makeButton(PngButton& button, int x, int y, int w, int h) {
    HWND window = button.create(host_.hwnd(), x, y, w, h, L"");
    // RDW_UPDATENOW paints the parent and every child before returning. The pump then handles
    // anything posted while painting.
    RedrawWindow(host_.hwnd(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    test::pump(30);
    // The cursor rests over the button, so a requested leave notice waits for a real leave.
    POINT centre{x + w / 2, y + h / 2};
    ClientToScreen(host_.hwnd(), &centre);
    SetCursorPos(centre.x, centre.y);
    return window;
  }
  // Samples the middle of the client area, well away from any edge.
  Rgb centre(HWND button) {
    RECT rc;
    GetClientRect(button, &rc);
    return test::clientPixel(button, rc.right / 2, rc.bottom / 2);
  }

  HostWindow host_{40, 40, 300, 220, kParentColour};
  UniqueImage images_[4];
};

// state is the kPropDrawState value expected after the message: 0 normal, 1 hover, 2 pressed, 3
// disabled, as the tables use it. colour is the expected centre pixel.
struct Step {
  const char* what;
  UINT message;
  WPARAM wParam;
  int state;
  Rgb colour;
};

// WM_ENABLE goes through EnableWindow, so the window's enabled flag changes as well. Other
// messages are sent with the mouse at client point 5,5, which lies inside every button these tests
// make.
void drive(HWND button, const Step& step) {
  if (step.message == WM_ENABLE)
    EnableWindow(button, static_cast<BOOL>(step.wParam));
  else
    SendMessageW(button, step.message, step.wParam, MAKELPARAM(5, 5));
}

TEST_F(ImageButtonTest, DrawsTheImageOfEveryState) {
  PngButton button;
  HWND window = makeButton(button, 10, 10, 40, 40);
  ASSERT_NE(window, nullptr);
  button.setImages(images_[0].get(), images_[1].get(), images_[2].get(), images_[3].get());
  button.invalidate();
  UpdateWindow(window);
  EXPECT_EQ(centre(window), kRedRgb);
  // The steps depend on their order. A leave while pressed drops back to normal. A release after a
  // press returns to hover, because the cursor is still over the button.
  const Step steps[] = {
      {"hover", WM_MOUSEMOVE, 0, 1, kGreenRgb},
      {"press", WM_LBUTTONDOWN, MK_LBUTTON, 2, kBlueRgb},
      {"move inside while pressed", WM_MOUSEMOVE, MK_LBUTTON, 2, kBlueRgb},
      {"leave", WM_MOUSELEAVE, 0, 0, kRedRgb},
      {"hover again", WM_MOUSEMOVE, 0, 1, kGreenRgb},
      {"press again", WM_LBUTTONDOWN, MK_LBUTTON, 2, kBlueRgb},
      {"release", WM_LBUTTONUP, 0, 1, kGreenRgb},
      {"disable", WM_ENABLE, FALSE, 3, kGreyRgb},
      {"enable", WM_ENABLE, TRUE, 0, kRedRgb},
  };
  for (const Step& step : steps) {
    drive(window, step);
    // Streaming step.what names the failing step in the test output.
    EXPECT_EQ(button.property(kPropDrawState), step.state) << step.what;
    EXPECT_EQ(centre(window), step.colour) << step.what;
  }
}

TEST_F(ImageButtonTest, WithOnlyANormalImageShowsItInEveryState) {
  PngButton button;
  HWND window = makeButton(button, 60, 10, 40, 40);
  // Only the normal picture is given. The draw state still moves through 1, 2 and 3, but every
  // state draws red.
  button.setImages(images_[0].get());
  button.invalidate();
  UpdateWindow(window);
  const Step steps[] = {
      {"hover", WM_MOUSEMOVE, 0, 1, kRedRgb},
      {"press", WM_LBUTTONDOWN, MK_LBUTTON, 2, kRedRgb},
      {"disable", WM_ENABLE, FALSE, 3, kRedRgb},
  };
  for (const Step& step : steps) {
    drive(window, step);
    EXPECT_EQ(button.property(kPropDrawState), step.state) << step.what;
    EXPECT_EQ(centre(window), step.colour) << step.what;
  }
}

TEST_F(ImageButtonTest, AttachSetsItsPropertiesAndStyles) {
  PngButton button;
  HWND window = makeButton(button, 110, 10, 40, 40);
  EXPECT_EQ(GetPropW(window, L"PngControl_Type"), reinterpret_cast<HANDLE>(3));
  // Button types occupy the low four style bits, so only those bits are compared with
  // BS_OWNERDRAW.
  EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & 0xF, BS_OWNERDRAW);
  // A transparent button, with no clipping of siblings or of the parent's children, lets the
  // parent's painting lie beneath the picture.
  EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  EXPECT_FALSE(GetWindowLongW(window, GWL_STYLE) & WS_CLIPSIBLINGS);
  EXPECT_FALSE(GetWindowLongW(host_.hwnd(), GWL_STYLE) & WS_CLIPCHILDREN);
  EXPECT_NE(GetPropW(window, L"PngControl_WndProc"), nullptr);
  EXPECT_NE(GetPropW(host_.hwnd(), L"PngControl_WndProc"), nullptr) << "the parent is hooked";
  EXPECT_NE(GetPropW(window, L"PngControl_CacheBitmap"), nullptr) << "painting keeps the backdrop";
  // Attaching again hooks nothing twice: the button still answers.
  EXPECT_EQ(button.attach(window), 1);
  EXPECT_EQ(SendMessageW(window, WM_ERASEBKGND, 0, 0), 1);
  // A null handle is refused with 0.
  EXPECT_EQ(button.attach(nullptr), 0);
  PngButton dead;
  // So is a handle that names no window.
  EXPECT_EQ(dead.attach(reinterpret_cast<HWND>(0x12345)), 0);
}

// The 200 x 100 picture, red left half and blue right half, in a 100 x 100 button.
TEST_F(ImageButtonTest, FitAndNaturalBackTypes) {
  UniqueImage wide = test::splitImage(200, 100, kRed, kBlue);
  // Worked numbers for the 200 x 100 picture in a 100 x 100 button. Fit scales it to 100 x 50 and
  // centres it, covering y 25 to 75: y 10 and y 85 stay white, and 20,26 is just inside the red
  // half. Natural draws at full size from the corner, so only the red left 100 pixels show.
  // Stretch fills the button, so 75,95 is blue.
  struct Row {
    int backType;
    int x, y;
    Rgb colour;
  } rows[] = {
      {kBackFit, 25, 50, kRedRgb},    {kBackFit, 75, 50, kBlueRgb},   {kBackFit, 50, 10, kWhiteRgb},
      {kBackFit, 50, 85, kWhiteRgb},  {kBackFit, 20, 26, kRedRgb},    {kBackNatural, 25, 50, kRedRgb},
      {kBackNatural, 75, 50, kRedRgb}, {kBackNatural, 75, 95, kRedRgb}, {kBackStretch, 75, 95, kBlueRgb},
  };
  int left = 0;
  for (const Row& r : rows) {
    PngButton button;
    HWND window = button.create(host_.hwnd(), left, 100, 100, 100, L"");
    button.setBackType(r.backType);
    button.setImages(wide.get());
    RedrawWindow(host_.hwnd(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    test::pump(20);
    EXPECT_EQ(test::clientPixel(window, r.x, r.y), r.colour) << "back type " << r.backType << " at " << r.x << "," << r.y;
    // Every row creates its button at the same place. Destroying it first keeps only one button
    // over the parent at a time.
    DestroyWindow(window);
  }
}

TEST_F(ImageButtonTest, PicturesFromBytesAndUndecodableBytes) {
  PngButton button;
  HWND window = makeButton(button, 160, 10, 40, 40);
  // The red picture encoded as PNG bytes; an empty result means encoding failed.
  const std::string red = test::pngBytes(images_[0].get());
  ASSERT_FALSE(red.empty());
  // The second argument is the hover picture. Bytes that do not decode leave kPropOverImage at 0.
  button.setImagesFromBytes(red, std::string_view("not a picture"));
  EXPECT_NE(button.property(kPropNormalImage), 0);
  EXPECT_EQ(button.property(kPropOverImage), 0) << "a picture that does not decode is no picture";
  button.invalidate();
  UpdateWindow(window);
  SendMessageW(window, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(centre(window), kRedRgb) << "hover falls back to the normal picture";
  // Replacing a decoded picture disposes the old one; destroying the window the current one.
  button.setImagesFromBytes(red);
  DestroyWindow(window);
}

TEST_F(ImageButtonTest, SecondTooltipCallChangesTheTextWithoutASecondTool) {
  PngButton button;
  HWND window = makeButton(button, 210, 10, 40, 40);
  ASSERT_TRUE(button.setTooltip(L"第一", 0));
  ASSERT_TRUE(button.setTooltip(L"第二"));
  // The property still reads 1 after both calls.
  EXPECT_EQ(GetPropW(window, L"Orbit_ToolTips"), reinterpret_cast<HANDLE>(1));
  HWND tooltip = nullptr;
  // Finds the tooltip window on this thread by its class. The callback returns FALSE to stop at
  // the first match.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM out) -> BOOL {
        wchar_t cls[64] = {};
        GetClassNameW(w, cls, 64);
        if (lstrcmpiW(cls, TOOLTIPS_CLASSW) != 0) return TRUE;
        *reinterpret_cast<HWND*>(out) = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&tooltip));
  ASSERT_NE(tooltip, nullptr);
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
  wchar_t text[32] = {};
  TTTOOLINFOW info{};
  // The version 1 size is enough for TTM_GETTEXTW. The 32 passed as wParam is the buffer length in
  // characters.
  info.cbSize = TTTOOLINFOW_V1_SIZE;
  info.hwnd = window;
  info.lpszText = text;
  SendMessageW(tooltip, TTM_GETTEXTW, 32, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(std::wstring(text), L"第二");
  DestroyWindow(window);
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 0) << "a destroyed control leaves the tooltip";
}

TEST_F(ImageButtonTest, MoveKeepsWhatIsOmitted) {
  PngButton button;
  HWND window = makeButton(button, 10, 60, 30, 20);
  // move takes left, top, width and height. Each nullopt keeps the current value.
  button.move(15, std::nullopt);
  RECT rc;
  GetWindowRect(window, &rc);
  // Passing two points converts both corners of the RECT from screen to host client coordinates.
  MapWindowPoints(nullptr, host_.hwnd(), reinterpret_cast<POINT*>(&rc), 2);
  EXPECT_EQ(rc.left, 15);
  EXPECT_EQ(rc.top, 60) << "omitted top keeps the current one";
  EXPECT_EQ(rc.right - rc.left, 30);
  button.move(std::nullopt, std::nullopt, 50, std::nullopt);
  GetWindowRect(window, &rc);
  MapWindowPoints(nullptr, host_.hwnd(), reinterpret_cast<POINT*>(&rc), 2);
  EXPECT_EQ(rc.left, 15);
  EXPECT_EQ(rc.right - rc.left, 50);
  EXPECT_EQ(rc.bottom - rc.top, 20);
}

class TextBoxTest : public ::testing::Test {
 protected:
  // The parent is green, so wherever a text box draws no fill, green shows.
  HostWindow host_{360, 40, 200, 100, RGB(0, 255, 0)};
};

TEST_F(TextBoxTest, FillAndBorderOrNone) {
  // Colours are COLORREF values in 0xBBGGRR form: fill 0xFF0000 reads back blue, border 0x0000FF
  // reads red, and the default border 0x7B8084 reads 0x84807B. A value of -1 means no fill or no
  // border.
  struct Row {
    const char* what;
    std::int32_t fill, border;
    Rgb inside, edge;
  } rows[] = {
      {"defaults", 0xFFFFFF, 0x7B8084, kWhiteRgb, 0x84807B},
      {"no fill", -1, 0x0000FF, kGreenRgb, kRedRgb},
      {"no fill, no border", -1, -1, kGreenRgb, kGreenRgb},
      {"fill, no border", 0xFF0000, -1, kBlueRgb, kBlueRgb},
  };
  for (const Row& r : rows) {
    // Over the freshly painted parent, as the program sets its text boxes up.
    RedrawWindow(host_.hwnd(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, host_.hwnd(), nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    PngTextBox box;
    ASSERT_EQ(box.attach(edit), 1);
    box.setFillColour(r.fill, 255);
    box.setBorderColour(r.border);
    test::pump(20);
    // 40,12 lies inside the box. 0,0 is the window corner, where the border is drawn.
    EXPECT_EQ(windowPixel(edit, 40, 12), r.inside) << r.what;
    EXPECT_EQ(windowPixel(edit, 0, 0), r.edge) << r.what;
    DestroyWindow(edit);
  }
}

TEST_F(TextBoxTest, AttachGivesTheDefaultsAndTextReadsAsGbk) {
  HWND edit = CreateWindowExW(0, L"EDIT", L"当前频道", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, host_.hwnd(), nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  PngTextBox box;
  ASSERT_EQ(box.attach(edit), 1);
  EXPECT_EQ(box.property(kPropType), kTypeTextBox);
  EXPECT_EQ(box.property(kPropBackColor), 0xFFFFFF);
  EXPECT_EQ(box.property(kPropBackAlpha), 255);
  EXPECT_EQ(box.property(kPropOrderColor), 0x7B8084);
  EXPECT_EQ(box.property(kPropOrderAlpha), 255);
  EXPECT_EQ(box.property(kPropTextColor), 0);
  // An opacity of 900 is stored as 255.
  box.setFillColour(1, 900);
  EXPECT_EQ(box.property(kPropBackAlpha), 255) << "opacity is clamped";
  // An opacity of -4 is stored as 0, while the colour -1 is kept as it is.
  box.setBorderColour(-1, -4);
  EXPECT_EQ(box.property(kPropOrderAlpha), 0);
  EXPECT_EQ(static_cast<std::int32_t>(box.property(kPropOrderColor)), -1);
  EXPECT_EQ(box.text(), "\xB5\xB1\xC7\xB0\xC6\xB5\xB5\xC0");  // 当前频道 in GBK
  DestroyWindow(edit);
}

}  // namespace
}  // namespace nimbo::toolkit
