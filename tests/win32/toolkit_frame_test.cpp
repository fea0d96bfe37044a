// The skinned frame on real top-level windows: attach settings, frame buttons drawn from the
// atlas and their clicks, double click, hit test, tracking sizes, maximise and the window table.
#include <windows.h>
#include <windowsx.h>

#include <gtest/gtest.h>

#include "tests/win32/toolkit_support.h"
#include "toolkit/skin_frame.h"
#include "toolkit/toolkit_logic.h"

namespace nimbo::toolkit {
namespace {

using test::Rgb;

// Counters that the help and main-menu routines increase. SetUp resets them because they are
// shared by every test.
int helpClicks = 0, menuClicks = 0;
void onHelp() { ++helpClicks; }
void onMainMenu() { ++menuClicks; }

// An atlas whose frame-button rows are red (normal), green (hover) and blue (pressed), with a
// transparent banner overlay and magenta outline pieces.
std::string testAtlas() {
  GpBitmap* atlas = nullptr;
  // A 240 x 205 32-bit ARGB bitmap. A null buffer with stride 0 lets GDI+ allocate it, and owner
  // disposes it after encoding.
  GdipCreateBitmapFromScan0(240, 205, 0, PixelFormat32bppARGB, nullptr, &atlas);
  UniqueImage owner(atlas);
  for (int y = 0; y < 205; ++y)
    for (int x = 0; x < 240; ++x) {
      Gdiplus::ARGB c = 0;
      // The branches are tested top down. Rows 145 to 164 are red, 165 to 184 green and 185 to 204
      // blue. A magenta piece covers x below 40 at y 90 to 94, a yellow overlay covers x 180 to
      // 199 above y 26, and every other pixel stays transparent.
      if (y >= 185) c = 0xFF0000FF;
      else if (y >= 165) c = 0xFF00FF00;
      else if (y >= 145) c = 0xFFFF0000;
      else if (y >= 90 && y < 95 && x < 40) c = 0xFFFF00FF;
      else if (x >= 180 && x < 200 && y < 26) c = 0xFFFFFF00;
      GdipBitmapSetPixel(atlas, x, y, c);
    }
  // The atlas is handed to SkinFrame::startModule as PNG bytes.
  return test::pngBytes(atlas);
}

HWND createFramed(int x, int y, int w, int h, DWORD style = WS_OVERLAPPEDWINDOW) {
  // The static initialiser registers the class once per process, on the first call. CS_DBLCLKS
  // lets real double clicks arrive as WM_LBUTTONDBLCLK.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"NimboToolkitFramed";
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  HWND window = CreateWindowExW(0, L"NimboToolkitFramed", L"频道 Nimbo", style, x, y, w, h, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  // The window is shown so that it paints and its pixels can be read.
  ShowWindow(window, SW_SHOWNORMAL);
  return window;
}

class SkinFrameTest : public ::testing::Test {
 protected:
  // Runs once for the suite. Every frame uses the test atlas, and the skin colour is set to black
  // before any test. Later tests rely on that colour as their starting banner.
  static void SetUpTestSuite() {
    ensureGdiplus();
    ASSERT_TRUE(SkinFrame::startModule(testAtlas()));
    SkinFrame().setSkinColour(0);
  }
  void SetUp() override {
    helpClicks = menuClicks = 0;
    window_ = createFramed(100, 100, 380, 250);
    // As the program frames its browser windows.
    ASSERT_EQ(frame_.attach(window_, 10, 0, true, true, true, true, false), 1);
    frame_.setHelpRoutine(window_, onHelp);
    frame_.setMainMenuRoutine(window_, onMainMenu);
    test::pump(50);
  }
  void TearDown() override {
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  // Returns the frame button (kind 1) with that id, or a default FrameElement when none matches.
  FrameElement button(int id) {
    for (const FrameElement& e : SkinFrame::elements(window_))
      if (e.kind == 1 && e.id == id) return e;
    return {};
  }
  // The element's centre as an lParam in client coordinates.
  static LPARAM centreOf(const FrameElement& e) { return MAKELPARAM(e.left + e.width / 2, e.top + e.height / 2); }

  SkinFrame frame_;
  HWND window_ = nullptr;
};

TEST_F(SkinFrameTest, AttachKeepsItsSettingsInProperties) {
  EXPECT_EQ(GetPropW(window_, L"Orbit_BannerHeight"), reinterpret_cast<HANDLE>(26)) << "10 is raised to 26";
  EXPECT_EQ(GetPropW(window_, L"Orbit_StatusHeight"), nullptr);
  EXPECT_EQ(GetPropW(window_, L"Orbit_MaximizeBox"), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(GetPropW(window_, L"Orbit_bSizeBox"), nullptr);
  EXPECT_EQ(GetPropW(window_, L"Orbit_MinWidth"), reinterpret_cast<HANDLE>(150));
  EXPECT_EQ(GetPropW(window_, L"Orbit_MinHeight"), reinterpret_cast<HANDLE>(100));
  EXPECT_NE(GetPropW(window_, L"SmartSkin_WndProc"), nullptr);
  EXPECT_NE(GetPropW(window_, L"Orbit_DUIIndex"), nullptr);
  const LONG style = GetWindowLongW(window_, GWL_STYLE);
  EXPECT_EQ(style & WS_CAPTION, 0);
  EXPECT_EQ(style & WS_THICKFRAME, 0);
  // Close, maximize, restore, minimize, main menu, help; restore hidden while not maximised.
  std::vector<int> ids, lefts;
  for (const FrameElement& e : SkinFrame::elements(window_)) {
    ids.push_back(e.id);
    lefts.push_back(e.left);
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 3, 2, 4, 5, 7}));
  // Buttons sit 27 pixels apart from the right. Restore shares the maximize slot at 308.
  EXPECT_EQ(lefts, (std::vector<int>{335, 308, 308, 281, 254, 227}));
  EXPECT_TRUE(button(kFrameMaximize).visible);
  EXPECT_FALSE(button(kFrameRestore).visible);

  HWND other = createFramed(150, 150, 300, 200);
  EXPECT_EQ(frame_.attach(other), 1);
  // Attaching with defaults gives an 80 banner and a 26 status strip. The strip adds a plain kind
  // 0 element at the end of the list.
  EXPECT_EQ(GetPropW(other, L"Orbit_BannerHeight"), reinterpret_cast<HANDLE>(80)) << "no banner height: 80";
  EXPECT_EQ(GetPropW(other, L"Orbit_StatusHeight"), reinterpret_cast<HANDLE>(26));
  const auto elements = SkinFrame::elements(other);
  ASSERT_FALSE(elements.empty());
  EXPECT_EQ(elements.back().kind, 0) << "the status strip's plain element";
  DestroyWindow(other);
  EXPECT_EQ(frame_.attach(nullptr), 0);
}

TEST_F(SkinFrameTest, FrameButtonsShowTheirStateFromTheAtlas) {
  const FrameElement close = button(kFrameClose);
  const int x = close.left + close.width / 2, y = close.top + close.height / 2;
  // Each read follows its message directly, so the test expects the frame to repaint the button
  // inside the message handler.
  EXPECT_EQ(test::clientPixel(window_, x, y), 0xFF0000u) << "normal row";
  SendMessageW(window_, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  EXPECT_EQ(test::clientPixel(window_, x, y), 0x00FF00u) << "hover row";
  SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  EXPECT_EQ(test::clientPixel(window_, x, y), 0x0000FFu) << "pressed row";
  SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(5, 200));  // released elsewhere: no close
  // The leave returns the button to its normal row.
  SendMessageW(window_, WM_MOUSELEAVE, 0, 0);
  test::pump(30);
  EXPECT_TRUE(IsWindow(window_));
  EXPECT_EQ(test::clientPixel(window_, x, y), 0xFF0000u);
  // The magenta atlas piece is drawn on the left edge.
  EXPECT_EQ(test::clientPixel(window_, 0, 120), 0xFF00FFu) << "outline piece";
}

TEST_F(SkinFrameTest, HelpAndMainMenuRoutinesRunOnARealClickOnly) {
  const FrameElement help = button(kFrameHelp), menu = button(kFrameMainMenu);
  SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, centreOf(help));
  // The release lands 40 pixels left of the button, outside it.
  SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(help.left - 40, 100));
  EXPECT_EQ(helpClicks, 0) << "released outside the button";
  SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, centreOf(help));
  SendMessageW(window_, WM_LBUTTONUP, 0, centreOf(help));
  EXPECT_EQ(helpClicks, 1);
  SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, centreOf(menu));
  SendMessageW(window_, WM_LBUTTONUP, 0, centreOf(menu));
  EXPECT_EQ(menuClicks, 1);
  EXPECT_EQ(helpClicks, 1);
  // The close button posts the close command.
  const FrameElement close = button(kFrameClose);
  SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, centreOf(close));
  SendMessageW(window_, WM_LBUTTONUP, 0, centreOf(close));
  // The close command is posted, so the pump must run before the window is gone.
  test::pump(100);
  EXPECT_FALSE(IsWindow(window_));
}

TEST_F(SkinFrameTest, DoubleClickOnTheBannerMaximisesToTheWorkAreaAndBack) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Point 100,10 lies inside the 26-pixel banner.
  SendMessageW(window_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 10));
  test::pump(100);
  RECT rc{};
  GetWindowRect(window_, &rc);
  EXPECT_TRUE(EqualRect(&rc, &work)) << rc.left << "," << rc.top << " " << rc.right << "x" << rc.bottom;
  // Orbit_Maximize follows the state, and the restore and maximize buttons swap visibility.
  EXPECT_EQ(GetPropW(window_, L"Orbit_Maximize"), reinterpret_cast<HANDLE>(1));
  EXPECT_TRUE(button(kFrameRestore).visible);
  EXPECT_FALSE(button(kFrameMaximize).visible);
  SendMessageW(window_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 10));
  test::pump(100);
  GetWindowRect(window_, &rc);
  // Restoring brings back the 380 width.
  EXPECT_EQ(rc.right - rc.left, 380);
  EXPECT_EQ(GetPropW(window_, L"Orbit_Maximize"), nullptr);
  // Not in the client area.
  SendMessageW(window_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 150));
  test::pump(100);
  EXPECT_FALSE(IsZoomed(window_));
}

TEST_F(SkinFrameTest, DoubleClickWithoutMaximizeDoesNothing) {
  HWND plain = createFramed(200, 200, 300, 200, WS_POPUP | WS_SYSMENU);
  // Maximize is turned off here, so a double click on the banner must leave the size alone.
  ASSERT_EQ(frame_.attach(plain, 26, 0, false, false), 1);
  SendMessageW(plain, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 10));
  test::pump(100);
  EXPECT_FALSE(IsZoomed(plain));
  RECT rc{};
  GetWindowRect(plain, &rc);
  EXPECT_EQ(rc.right - rc.left, 300);
  DestroyWindow(plain);
}

TEST_F(SkinFrameTest, TrackingSizesAndHitTest) {
  MINMAXINFO info{};
  SendMessageW(window_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // The minimum comes from Orbit_MinWidth and Orbit_MinHeight (150 x 100). The largest size is the
  // work area.
  EXPECT_EQ(info.ptMinTrackSize.x, 150);
  EXPECT_EQ(info.ptMinTrackSize.y, 100);
  EXPECT_EQ(info.ptMaxSize.x, work.right - work.left);
  EXPECT_EQ(info.ptMaxSize.y, work.bottom - work.top);

  // Without edge sizing the system answers: all client area.
  EXPECT_EQ(SendMessageW(window_, WM_NCHITTEST, 0, MAKELPARAM(100, 100)), HTCLIENT);
  // Turns edge sizing on with a new minimum of 200 x 120.
  ASSERT_EQ(frame_.setSizeBox(window_, 200, 120), 1);
  SendMessageW(window_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 200);
  EXPECT_EQ(info.ptMinTrackSize.y, 120);
  RECT rc{};
  GetWindowRect(window_, &rc);
  struct Row {
    int x, y;
    LRESULT hit;
  } rows[] = {
      {rc.left + 2, rc.top + 2, HTTOPLEFT},          {rc.left + 2, rc.top + 9, HTTOPLEFT},
      {rc.right - 1, rc.bottom - 1, HTBOTTOMRIGHT},  {rc.left + 1, rc.top + 100, HTLEFT},
      {rc.left + 100, rc.top + 1, HTTOP},            {rc.left + 100, rc.top + 100, HTCLIENT},
  };
  for (const Row& r : rows)
    EXPECT_EQ(SendMessageW(window_, WM_NCHITTEST, 0, MAKELPARAM(r.x, r.y)), r.hit) << r.x - rc.left << "," << r.y - rc.top;
  // A handle that names no window is refused with 0.
  EXPECT_EQ(frame_.setSizeBox(reinterpret_cast<HWND>(0x1234)), 0);
}

TEST_F(SkinFrameTest, DestroyedWindowsLeaveTheTableAndTheRestAreRenumbered) {
  const int before = SkinFrame::skinnedCount();
  HWND second = createFramed(120, 120, 300, 200);
  ASSERT_EQ(frame_.attach(second, 26, 0), 1);
  EXPECT_EQ(SkinFrame::skinnedCount(), before + 1);
  // Attaching a window already in the table returns 1 and leaves the count unchanged.
  EXPECT_EQ(frame_.attach(second, 26, 0), 1) << "attaching again adds no record";
  EXPECT_EQ(SkinFrame::skinnedCount(), before + 1);
  DestroyWindow(window_);
  EXPECT_EQ(SkinFrame::skinnedCount(), before);
  // Removing the first record moves the second window's index down to the old count. So indices
  // count positions from one.
  EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropW(second, L"Orbit_DUIIndex")), before);
  EXPECT_FALSE(SkinFrame::elements(second).empty());
  DestroyWindow(second);
}

TEST_F(SkinFrameTest, TabsHostTheirWindowsInTheClientArea) {
  HWND tabbed = createFramed(300, 300, 400, 300);
  ASSERT_EQ(frame_.attach(tabbed, 80, 0), 1);
  HWND pages[2];
  for (HWND& page : pages)
    page = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_CAPTION, 0, 0, 50, 50, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  // Arguments are the tab rectangle, its text, a null picture and the page window. A handle that
  // names no window returns -1.
  const int first = frame_.addTab(tabbed, 10, 20, 60, 55, L"音乐", nullptr, pages[0]);
  const int second = frame_.addTab(tabbed, 75, 20, 60, 55, L"视频", nullptr, pages[1]);
  ASSERT_GE(first, 0);
  EXPECT_EQ(frame_.tabWindow(tabbed, second), pages[1]);
  ASSERT_TRUE(frame_.selectTab(tabbed, first));
  EXPECT_EQ(GetParent(pages[0]), tabbed);
  EXPECT_TRUE(GetWindowLongW(pages[0], GWL_STYLE) & WS_CHILD);
  EXPECT_FALSE(GetWindowLongW(pages[0], GWL_STYLE) & WS_CAPTION);
  EXPECT_TRUE(IsWindowVisible(pages[0]));
  RECT rc{};
  GetWindowRect(pages[0], &rc);
  MapWindowPoints(nullptr, tabbed, reinterpret_cast<POINT*>(&rc), 2);
  // The page becomes a caption-less child inside the frame border. It starts at 3 across and at 81
  // down, below the 80 banner. Its width is 400 minus 6, and its height subtracts the banner, the
  // 0 status strip and the 3-pixel bottom edge.
  EXPECT_EQ(rc.left, 3);
  EXPECT_EQ(rc.top, 81);
  EXPECT_EQ(rc.right - rc.left, 394);
  EXPECT_EQ(rc.bottom - rc.top, 300 - 81 - 0 - 3);
  // Clicking the second tab selects it.
  SendMessageW(tabbed, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 40));
  SendMessageW(tabbed, WM_LBUTTONUP, 0, MAKELPARAM(100, 40));
  EXPECT_TRUE(IsWindowVisible(pages[1]));
  EXPECT_FALSE(IsWindowVisible(pages[0]));
  EXPECT_EQ(GetPropW(tabbed, L"Orbit_hWndChild"), pages[1]);
  // Index 0 is the close button, first in the element list, so selectTab refuses it.
  EXPECT_FALSE(frame_.selectTab(tabbed, 0)) << "the close button is no tab";
  EXPECT_EQ(frame_.addTab(reinterpret_cast<HWND>(0x1234), 0, 0, 1, 1, L"", nullptr, nullptr), -1);
  DestroyWindow(tabbed);
}

TEST_F(SkinFrameTest, SkinPictureSetsTheBaseColourOfEveryFrame) {
  UniqueImage teal = test::solidImage(300, 100, 0xFF108070);
  // A single-colour picture averages to its own colour, returned as a COLORREF.
  EXPECT_EQ(SkinFrame::averageColour(teal.get()), RGB(0x10, 0x80, 0x70));
  EXPECT_EQ(frame_.setSkinImageFromBytes("not a picture"), 0);
  test::pump(30);
  // Point 40,22 is in the banner, still black from the suite's skin colour.
  EXPECT_EQ(test::clientPixel(window_, 40, 22), 0x000000u) << "a picture that does not load changes nothing";
  ASSERT_EQ(frame_.setSkinImageFromBytes(test::pngBytes(teal.get())), 1);
  test::pump(30);
  EXPECT_EQ(test::clientPixel(window_, 40, 22), 0x108070u) << "banner in the picture's average colour";
  EXPECT_EQ(test::clientPixel(window_, 300, 22), 0x108070u) << "the picture's right part";
  // Setting a plain colour replaces the picture across the whole banner.
  frame_.setSkinColour(0);
  test::pump(30);
  EXPECT_EQ(test::clientPixel(window_, 300, 22), 0x000000u);
}

}  // namespace
}  // namespace nimbo::toolkit
