// The shell's Win32 front in this process: the real windows and controls, hover and clicks sent
// as window messages, real timers, the browser control under Wine (created, navigates, never
// hangs), the INI files in GBK, the browser emulation value and the WinINet ping fallback.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "shell/win32/tarn_artwork.h"
#include "platform/win32/window_base.h"
#include "shell/gbk.h"
#include "shell/shell.h"
#include "shell/win32/browser_host.h"
#include "shell/win32/ping.h"
#include "shell/win32/win32_services.h"
#include "shell/win32/win32_ui.h"
#include "tests/unit/shell_fake_ui.h"
#include "tests/win32/devserver_client.h"
#include "tests/win32/message_pump.h"
#include "toolkit/image_loader.h"
#include "toolkit/picture.h"
#include "toolkit/png_control.h"
#include "toolkit/properties.h"
#include "toolkit/skin_frame.h"
#include "toolkit/toolkit_logic.h"

namespace nimbo::shell::win32 {
namespace {

using nimbo::shell::test::FakeDesktop;
using nimbo::shell::test::FakeSettings;

using nimbo::test::pump;
using nimbo::test::pumpUntil;

// Returns the window's outer rectangle in screen coordinates; the rectangle starts zeroed before
// GetWindowRect fills it.
RECT screenRect(HWND h) {
  RECT rc{};
  GetWindowRect(h, &rc);
  return rc;
}

// A control's place in its window's client coordinates.
RECT clientRect(HWND control) {
  RECT rc = screenRect(control);
  // A RECT is laid out as two POINTs, (left, top) and (right, bottom), so mapping two points from
  // the screen (nullptr) into the parent's client space converts the whole rectangle at once.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// Reads the window's class name into a 128-character buffer; longer names come back cut short.
// Used both to check class names and to filter windows in threadWindowsOfClass.
std::wstring className(HWND h) {
  wchar_t name[128] = {};
  GetClassNameW(h, name, 128);
  return name;
}

// Reads the window text into a 256-character buffer, so at most 255 characters come back.
std::wstring title(HWND h) {
  wchar_t t[256] = {};
  GetWindowTextW(h, t, 256);
  return t;
}

// ---- pixels ----

// 0x00RRGGBB.
using Rgb = std::uint32_t;

// GetPixel gives a COLORREF laid out as 0x00BBGGRR, so the channels are moved into 0x00RRGGBB to
// compare with artPixel. For example, pure red 0x000000FF becomes 0x00FF0000.
Rgb screenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// A pixel of one of the program's pictures drawn over `under` (0x00RRGGBB): the desktop under a
// layered window shows as black on this X server, which has no compositor.
Rgb artPixel(int id, int x, int y, Rgb under = 0) {
  // Loads the resource picture again on every call; nothing is cached, so differingPoint reloads
  // it for each pixel it compares.
  toolkit::UniqueImage image = toolkit::ImageLoader::load(toolkit::ImageLoader::resource(id));
  Gdiplus::ARGB argb = 0;
  // 0xFFFFFFFF comes back when the picture cannot be loaded or the pixel cannot be read.
  if (!image || Gdiplus::DllExports::GdipBitmapGetPixel(reinterpret_cast<Gdiplus::GpBitmap*>(image.get()), x, y,
                                                        &argb) != Gdiplus::Ok)
    return 0xFFFFFFFF;
  // Treats the ARGB value as straight alpha: each channel is picture * a + under * (255 - a),
  // divided by 255. For example, a channel of 200 at a = 128 over black gives 25600 / 255 = 100.
  const unsigned a = argb >> 24;
  auto channel = [&](int shift) {
    return ((((argb >> shift) & 0xFF) * a + ((under >> shift) & 0xFF) * (255 - a)) / 255) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

// Within a small rounding difference (premultiplied alpha, GDI+ resampling).
bool looksLike(Rgb a, Rgb b) {
  // Checks red, green and blue separately; a gap of more than 3 in any one of them fails. For
  // example, 0x102030 against 0x102E30 fails on green (0x20 against 0x2E is a gap of 14).
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > 3 || d < -3) return false;
  }
  return true;
}

// A picture placed at `origin` of a window whose background picture is `background`.
struct Placed {
  // Resource id of the picture drawn on top.
  int picture;
  // Resource id of the window's background picture, which shows through the picture's transparent
  // parts.
  int background;
  // Top-left corner of the picture in the window's client coordinates.
  POINT origin;
  // Takes the background pixel under picture point (x, y), found by adding origin, and blends the
  // picture pixel over it. The background itself is blended over black. For example, the music
  // button at (4, 92) samples the background at (32, 132) for its own point (28, 40).
  Rgb at(int x, int y) const {
    return artPixel(picture, x, y, artPixel(background, origin.x + x, origin.y + y));
  }
};

// The first point where two pictures in one place look clearly different (by more than 24 in a
// colour).
POINT differingPoint(const Placed& first, const Placed& second) {
  // Only the first picture's size bounds the scan. Rows are walked top to bottom and, within a
  // row, left to right, so the point found is the topmost one and then the leftmost.
  const SIZE size = toolkit::ImageLoader::size(toolkit::ImageLoader::load(toolkit::ImageLoader::resource(first.picture)).get());
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) {
      const Rgb p = first.at(x, y), q = second.at(x, y);
      for (int shift : {0, 8, 16}) {
        // The threshold of 24 is far above looksLike's tolerance of 3, so the point chosen still
        // tells the two pictures apart on screen after rounding.
        const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
        if (d > 24 || d < -24) return {x, y};
      }
    }
  // {-1, -1} means no channel anywhere differs by more than 24; callers assert x >= 0.
  return {-1, -1};
}

// Collects the top-level windows of the calling thread whose class name equals cls. Child windows
// are not enumerated.
std::vector<HWND> threadWindowsOfClass(const wchar_t* cls) {
  struct Search {
    const wchar_t* cls;
    std::vector<HWND> found;
  } search{cls, {}};
  // The lambda captures nothing, so it converts to the plain callback EnumThreadWindows needs. The
  // search state travels through the LPARAM instead.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (className(h) == s->cls) s->found.push_back(h);
        // Returning TRUE keeps the enumeration going, so every matching window is collected, not
        // just the first.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Each test gets a fresh Win32Ui and Shell on the real front, with fake settings and a fake
// desktop that records what it is asked to open. OLE and the toolkit are started once for the
// whole suite.
class ShellFront : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OleInitialize(nullptr);
    Win32Ui::startToolkit();
  }
  static void TearDownTestSuite() { OleUninitialize(); }

  void SetUp() override {
    // (30, 525) lies inside the bar's rectangle {0, 75, 64, 646}. The cursor is placed there
    // before the bar exists.
    SetCursorPos(30, 75 + 450);  // over an empty part of the bar: it stays docked, no pop-up shows
    ui = std::make_unique<Win32Ui>(GetModuleHandleW(nullptr));
    ShellConfig config = test::testConfig();
    // Points the usage ping at a local address, so start-up in these tests contacts no outside
    // server.
    config.usagePingUrl = "http://127.0.0.1:9/tongji.html";
    shell = std::make_unique<Shell>(*ui, settings, desktop, config);
    // The UI gets its shell before createMainBar makes the windows. onCreated runs only after the
    // windows exist; if creation fails, the ASSERT returns first.
    ui->setShell(shell.get());
    ASSERT_TRUE(ui->createMainBar());
    shell->onCreated();
  }
  void TearDown() override {
    // The UI is unhooked from the shell and destroyed before the shell it pointed to. The short
    // pump then drains messages left by the destroyed windows.
    ui->setShell(nullptr);
    ui.reset();
    shell.reset();
    pump(50);
  }

  void click(const Control& control) {
    // ASSERT_NE in a void helper only leaves the helper; the test goes on with the failure
    // recorded.
    HWND button = ui->controlHwnd(control);
    ASSERT_NE(button, nullptr);
    // Sends the parent the WM_COMMAND/BN_CLICKED a real button would send. SendMessageW runs the
    // handler before returning, so its effects can be checked on the next line.
    SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  }
  void hover(const Control& control, int x = 5, int y = 5) {
    HWND c = ui->controlHwnd(control);
    ASSERT_NE(c, nullptr);
    // The position is in the control's client coordinates, (5, 5) by default, near its top-left
    // corner.
    SendMessageW(c, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  }

  FakeSettings settings;
  FakeDesktop desktop;
  std::unique_ptr<Win32Ui> ui;
  std::unique_ptr<Shell> shell;
};

TEST_F(ShellFront, StartUpMakesEveryWindowOfThePartsTable) {
  struct Row {
    Window window;
    RECT rect;
    bool visible;
  };
  // Rects are {left, top, right, bottom} in screen coordinates. For example, MainBar sits at (0,
  // 75) and is 64 by 571. Every pop-up here starts at x = 64, the bar's right edge. Only the bar
  // and the badge are visible at start-up.
  const Row rows[] = {
      {Window::MainBar, {0, 75, 64, 75 + 571}, true},
      {Window::CountBadge, {2, 492, 62, 492 + 89}, true},
      {Window::MusicPanel, {64, 115, 434, 448}, false},
      {Window::VideoPanel, {64, 170, 434, 503}, false},
      {Window::ShoppingPanel, {64, 225, 434, 558}, false},
      {Window::LifePanel, {64, 280, 434, 613}, false},
      {Window::ProfileFrame, {64, 95, 414, 160}, false},
      {Window::ProfileCard, {64, 95, 379, 160}, false},
      {Window::ExitConfirm, {64, 85, 414, 150}, false},
      {Window::SettingsWindow, {64, 551, 414, 646}, false},  // two rows of switches
      {Window::ToastWindow, {50, 50, 400, 88}, false},
  };
  for (const Row& row : rows) {
    HWND h = ui->hwnd(row.window);
    ASSERT_NE(h, nullptr) << static_cast<int>(row.window);
    const RECT rc = screenRect(h);
    EXPECT_EQ(rc.left, row.rect.left) << static_cast<int>(row.window);
    EXPECT_EQ(rc.top, row.rect.top) << static_cast<int>(row.window);
    EXPECT_EQ(rc.right, row.rect.right) << static_cast<int>(row.window);
    EXPECT_EQ(rc.bottom, row.rect.bottom) << static_cast<int>(row.window);
    EXPECT_EQ(IsWindowVisible(h) != FALSE, row.visible) << static_cast<int>(row.window);
    // Each window's class must match the name windowClassName gives for it.
    EXPECT_EQ(className(h), windowClassName(row.window));
  }
  EXPECT_EQ(className(ui->hwnd(Window::MainBar)), L"NimboMainBar");
  EXPECT_EQ(title(ui->hwnd(Window::MainBar)), L"Nimbo");
  EXPECT_EQ(GetWindow(ui->hwnd(Window::CountBadge), GW_OWNER), ui->hwnd(Window::MainBar));
  EXPECT_EQ(GetWindow(ui->hwnd(Window::ProfileCard), GW_OWNER), ui->hwnd(Window::ProfileFrame));
  // MediaWindow is not created at start-up; it only appears once a channel opens.
  EXPECT_EQ(ui->hwnd(Window::MediaWindow), nullptr);
  // Start-up asks the desktop for an update check exactly once.
  EXPECT_EQ(desktop.updateChecks, 1);
  // The tray icon is there: only an existing icon can be modified.
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = ui->hwnd(Window::MainBar);
  nid.uID = 1;
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &nid));
}

// Builds its own shell instead of using the fixture, so it can point the usage ping at devserver.
// OLE is initialised here because this test is not part of the ShellFront suite.
TEST(ShellFrontPing, GoesThroughTheHiddenBrowserControlOnceTheBarHasPainted) {
  const std::string server = nimbo::test::devserverUrl();
  if (server.empty()) NIMBO_SKIP_OR_FAIL_IN_CI("NIMBO_DEVSERVER is not set");
  OleInitialize(nullptr);
  {
    FakeSettings settings;
    FakeDesktop desktop;
    Win32Ui ui(GetModuleHandleW(nullptr));
    ShellConfig config = test::testConfig();
    // The tick count makes the query string unique to this run, so requests left in devserver's
    // log by earlier runs do not count.
    const std::string marker = "front-test-" + std::to_string(GetTickCount());  // this run's own
    config.usagePingUrl = server + "/tongji.html?" + marker;
    Shell shell(ui, settings, desktop, config);
    ui.setShell(&shell);
    ASSERT_TRUE(ui.createMainBar());
    shell.onCreated();
    auto pinged = [&] {
      return nimbo::test::devserverRequest("GET", server + "/_control/requests?prefix=/tongji.html")
                 .body.find(marker) != std::string::npos;
    };
    // The ping must not have been sent during onCreated itself; it only arrives later, while
    // messages are pumped.
    EXPECT_FALSE(pinged()) << "not inside the start-up sequence";
    EXPECT_TRUE(pumpUntil(8000, pinged));
    // pingFellBack() being false means the request went through the hidden browser control, not
    // the WinINet fallback.
    EXPECT_FALSE(ui.pingFellBack()) << "Wine makes the control, and the control loads the page";
    // The UI is unhooked before the block ends. shell is declared after ui, so it is destroyed
    // first; OLE is torn down only after both are gone.
    ui.setShell(nullptr);
  }
  pump(50);
  OleUninitialize();
}

TEST_F(ShellFront, BarControlsSitWhereThePartSays) {
  // controlDesigns gives each control's place in its window's client coordinates, and the check
  // compares left, top, width and height.
  for (const ControlDesign& design : controlDesigns(Window::MainBar)) {
    HWND c = ui->controlHwnd(design.control);
    ASSERT_NE(c, nullptr) << design.designerName;
    const RECT rc = clientRect(c);
    EXPECT_EQ(rc.left, design.place.left) << design.designerName;
    EXPECT_EQ(rc.top, design.place.top) << design.designerName;
    EXPECT_EQ(rc.right - rc.left, design.place.width) << design.designerName;
    EXPECT_EQ(rc.bottom - rc.top, design.place.height) << design.designerName;
  }
  EXPECT_FALSE(IsWindowVisible(ui->controlHwnd({Window::MainBar, Role::PingBrowser})));
  EXPECT_EQ(title(ui->controlHwnd({Window::MainBar, Role::ChannelLabel})), wide(gbk("当前频道")));
  EXPECT_EQ(title(ui->controlHwnd({Window::MainBar, Role::PlayStopButton})), L">");
  EXPECT_EQ(title(ui->controlHwnd({Window::CountBadge, Role::CountLabel, 2})), L"0");
  EXPECT_EQ(title(ui->controlHwnd({Window::ToastWindow, Role::ToastText})),
            std::wstring(17, L' ') + L"Hello,Nimbo!" + std::wstring(20, L' '));
  EXPECT_EQ(title(ui->controlHwnd({Window::MusicPanel, Role::PanelTitle})), wide(gbk("音乐电台")));
}

TEST_F(ShellFront, HoverShowsMusicPanelAndLeavingItHidesItAndSlidesTheBar) {
  // hover sends a mouse move over the music button in the bar's client coordinates; the panel
  // shows synchronously.
  hover({Window::MainBar, Role::MusicButton});
  EXPECT_TRUE(IsWindowVisible(ui->hwnd(Window::MusicPanel)));
  hover({Window::MainBar, Role::VideoButton});
  EXPECT_FALSE(IsWindowVisible(ui->hwnd(Window::MusicPanel)));
  EXPECT_TRUE(IsWindowVisible(ui->hwnd(Window::VideoPanel)));
  // (360, 100) is in VideoPanel's client coordinates; the panel is 370 wide and 333 tall.
  SendMessageW(ui->hwnd(Window::VideoPanel), WM_MOUSEMOVE, 0, MAKELPARAM(360, 100));
  EXPECT_FALSE(IsWindowVisible(ui->hwnd(Window::VideoPanel)));
  // Slid out, the bar keeps 2 of its 64 pixels on screen. The badge keeps its offset of 2 from the
  // bar's left edge (2 - 62 = -60).
  EXPECT_EQ(screenRect(ui->hwnd(Window::MainBar)).left, -62);
  EXPECT_EQ(screenRect(ui->hwnd(Window::CountBadge)).left, -60) << "the badge follows the bar";
}

TEST_F(ShellFront, PinButtonChangesItsCaption) {
  const std::wstring before = title(ui->controlHwnd({Window::MainBar, Role::PinButton}));
  click({Window::MainBar, Role::PinButton});
  EXPECT_EQ(shell->state().pinned, 1);
  EXPECT_NE(title(ui->controlHwnd({Window::MainBar, Role::PinButton})), before);
  click({Window::MainBar, Role::PinButton});
  EXPECT_EQ(title(ui->controlHwnd({Window::MainBar, Role::PinButton})), before);
}

TEST_F(ShellFront, MusicChannelOpensACentredMediaWindowWithABrowserAndClosesWithAFade) {
  // Channel index 3 is the fourth button of the music panel.
  click({Window::MusicPanel, Role::ChannelButton, 3});  // QQ音乐 800 x 580
  HWND media = ui->hwnd(Window::MediaWindow);
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(className(media), L"NimboMediaWindow");
  EXPECT_TRUE(IsWindowVisible(media));
  const RECT rc = screenRect(media);
  const int sw = GetSystemMetrics(SM_CXSCREEN);
  const int sh = GetSystemMetrics(SM_CYSCREEN);
  // Centred on the primary screen: for example, on a 1024 by 768 screen the window starts at (112,
  // 94).
  EXPECT_EQ(rc.left, (sw - 800) / 2);
  EXPECT_EQ(rc.top, (sh - 580) / 2);
  EXPECT_EQ(rc.right - rc.left, 800);
  EXPECT_EQ(rc.bottom - rc.top, 580);
  EXPECT_EQ(title(media), wide(gbk("QQ音乐")));
  EXPECT_EQ(title(ui->controlHwnd({Window::MainBar, Role::ChannelLabel})), wide(gbk("QQ音乐")));
  HWND browser = ui->controlHwnd({Window::MediaWindow, Role::Browser});
  ASSERT_NE(browser, nullptr);
  const RECT b = clientRect(browser);
  // The browser gets 10 pixels less than the 800 width and 35 less than the 580 height.
  EXPECT_EQ(b.right - b.left, 790);
  EXPECT_EQ(b.bottom - b.top, 545);
  EXPECT_FALSE(IsWindowVisible(browser)) << "hidden until the document is complete";
  EXPECT_TRUE(IsWindowVisible(ui->controlHwnd({Window::MediaWindow, Role::LoadingPicture})));
  EXPECT_EQ(title(ui->controlHwnd({Window::MainBar, Role::PlayStopButton})), L"||");
  // Pumping for 300 ms lets the navigation run; a modal dialog or hang here would stall the pump.
  pump(300);  // the navigation runs (and fails under Wine) without a dialog or a hang
  // Next, then play/stop closes it.
  click({Window::MainBar, Role::NextButton});
  // Next moves currentChannel from 3 to 5 and puts a new media window in place.
  EXPECT_EQ(shell->state().currentChannel, 5);
  HWND next = ui->hwnd(Window::MediaWindow);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(title(next), wide(gbk("Ting电台")));
  click({Window::MainBar, Role::PlayStopButton});
  // Play/stop clears the UI's handle, and the window itself is already destroyed when the click
  // returns.
  EXPECT_EQ(ui->hwnd(Window::MediaWindow), nullptr);
  EXPECT_FALSE(IsWindow(next));
  EXPECT_EQ(title(ui->controlHwnd({Window::MainBar, Role::PlayStopButton})), L">");
}

TEST_F(ShellFront, KeyboardMessagesForABrowserGoToItsControlFirst) {
  MSG mouse{ui->hwnd(Window::MainBar), WM_MOUSEMOVE, 0, 0, 0, {}};
  // preTranslateMessage lets non-keyboard messages through untouched.
  EXPECT_FALSE(ui->preTranslateMessage(&mouse)) << "only keyboard messages";
  MSG key{ui->hwnd(Window::MainBar), WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_FALSE(ui->preTranslateMessage(&key)) << "the bar has no browser";
  click({Window::LifePanel, Role::ChannelButton, 7});
  HWND box = ui->controlHwnd({Window::LifeWindow, Role::Browser});
  ASSERT_NE(box, nullptr);
  // The control's own window inside the box, where a key press would go; the control decides
  // (under Wine, without an HTML engine, it handles nothing), and nothing breaks either way.
  if (HWND inner = GetWindow(box, GW_CHILD)) {
    MSG tab{inner, WM_KEYDOWN, VK_TAB, 0, 0, {}};
    ui->preTranslateMessage(&tab);
  }
  pump(100);
  EXPECT_NE(ui->hwnd(Window::LifeWindow), nullptr);
}

TEST_F(ShellFront, TheUsersCloseGoesThroughTheShell) {
  click({Window::LifePanel, Role::ChannelButton, 5});  // 去哪儿订机票 770 x 600
  HWND life = ui->hwnd(Window::LifeWindow);
  ASSERT_NE(life, nullptr);
  // Channel index 5 opens a 770 by 600 window: the back button sits 3 pixels from the top and the
  // browser is 580 tall, 20 less than the window.
  EXPECT_EQ(clientRect(ui->controlHwnd({Window::LifeWindow, Role::BackButton})).top, 3);
  const RECT b = clientRect(ui->controlHwnd({Window::LifeWindow, Role::Browser}));
  EXPECT_EQ(b.bottom - b.top, 580);
  // Moved by the user: the browser takes height - 35.
  SetWindowPos(life, nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  const RECT moved = clientRect(ui->controlHwnd({Window::LifeWindow, Role::Browser}));
  EXPECT_EQ(moved.bottom - moved.top, 565);
  // A plain WM_CLOSE, as from the system menu, destroys the window and also clears the UI's handle
  // for it.
  SendMessageW(life, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(life));
  EXPECT_EQ(ui->hwnd(Window::LifeWindow), nullptr);
}

TEST_F(ShellFront, TimersDriveTheToastAndTheDocking) {
  // The greeting: shown at the first tick (1 s), gone at the third (3 s).
  EXPECT_FALSE(IsWindowVisible(ui->hwnd(Window::ToastWindow)));
  // pumpUntil pumps messages while it waits, so the real timers fire within the limits given.
  EXPECT_TRUE(pumpUntil(2500, [&] { return IsWindowVisible(ui->hwnd(Window::ToastWindow)) != FALSE; }));
  EXPECT_TRUE(pumpUntil(4000, [&] { return !IsWindowVisible(ui->hwnd(Window::ToastWindow)); }));
  // Mouse away: the bar slides out once DockTimer ticks (its first tick 3 s after start).
  SetCursorPos(600, 400);
  // On failure, the message adds the cursor position and one character per window, '1' for visible
  // and '0' for hidden, to show which pop-up kept the bar docked.
  EXPECT_TRUE(pumpUntil(4000, [&] { return screenRect(ui->hwnd(Window::MainBar)).left == -62; }))
      << "left " << screenRect(ui->hwnd(Window::MainBar)).left << " cursor " << ui->cursorPos().x << ","
      << ui->cursorPos().y << " popups " << [&] {
           std::string v;
           // Walks every Window value by index from 0 to kWindowCount - 1.
           for (int i = 0; i < kWindowCount; ++i) v += ui->isWindowVisible(static_cast<Window>(i)) ? '1' : '0';
           return v;
         }();
  // A cursor at the screen's left edge, at x = 1, brings the bar back to x = 0.
  SetCursorPos(1, 300);
  EXPECT_TRUE(pumpUntil(2000, [&] { return screenRect(ui->hwnd(Window::MainBar)).left == 0; }));
  EXPECT_TRUE(IsWindowVisible(ui->hwnd(Window::MainBar)));
}

TEST_F(ShellFront, DefaultBrowserChannelsGoToTheDesktop) {
  // Shopping channel index 7 opens in the desktop's browser, not in a window of the program.
  click({Window::ShoppingPanel, Role::ChannelButton, 7});
  ASSERT_EQ(desktop.opened.size(), 1u);
  EXPECT_NE(desktop.opened[0].find("pid="), std::string::npos);
}

// ---- drawn by the image toolkit ----

// The screen shows `expected` at a point within a second (Wine hands a layered window's picture
// to X when the thread waits).
::testing::AssertionResult showsSoon(int x, int y, Rgb expected) {
  // Polls the screen for up to a second while pumping, with looksLike's tolerance of 3 per
  // channel.
  if (pumpUntil(1000, [&] { return looksLike(screenPixel(x, y), expected); })) return ::testing::AssertionSuccess();
  // The stream switches between hex for the colours and decimal for the coordinates.
  return ::testing::AssertionFailure() << std::hex << "at " << std::dec << x << "," << y << std::hex << " the screen shows "
                                       << screenPixel(x, y) << ", not " << expected;
}

TEST_F(ShellFront, TheBarIsComposedFromItsBackgroundAndItsButtonsPictures) {
  const RECT bar = screenRect(ui->hwnd(Window::MainBar));
  // The expected points are offsets into the bar, so the bar must be docked at x = 0; otherwise
  // the rest is skipped.
  ASSERT_EQ(bar.left, 0);
  struct Row {
    const char* what;
    POINT inBar;  // a point of the bar, away from the greeting strip
    int picture;
    POINT origin;  // where the picture sits in the bar
  };
  const Row rows[] = {
      {"background between the login and music buttons", {32, 89}, IDR_BAR_BACKGROUND, {0, 0}},
      {"background right of the player picture", {62, 340}, IDR_BAR_BACKGROUND, {0, 0}},
      {"music button", {4 + 28, 92 + 40}, IDR_BAR_MUSIC, {4, 92}},
      {"life button", {4 + 28, 257 + 40}, IDR_BAR_LIFE, {4, 257}},
      {"player picture", {1 + 30, 321 + 30}, IDR_BAR_PLAYER, {1, 321}},
      {"settings button", {28, 512 + 20}, IDR_BAR_SETTINGS, {0, 512}},
  };
  for (const Row& row : rows) {
    const Placed placed{row.picture, IDR_BAR_BACKGROUND, row.origin};
    // A background row expects the background pixel alone, blended over black. A button row
    // expects its picture blended over the background. For example, music point (32, 132) is
    // picture point (28, 40) at origin (4, 92).
    EXPECT_TRUE(showsSoon(bar.left + row.inBar.x, bar.top + row.inBar.y,
                          row.picture == IDR_BAR_BACKGROUND
                              ? artPixel(IDR_BAR_BACKGROUND, row.inBar.x, row.inBar.y)
                              : placed.at(row.inBar.x - row.origin.x, row.inBar.y - row.origin.y)))
        << row.what;
  }
}

TEST_F(ShellFront, ButtonsShowTheirHoverAndStatePictures) {
  const RECT bar = screenRect(ui->hwnd(Window::MainBar));
  const Control music{Window::MainBar, Role::MusicButton}, pin{Window::MainBar, Role::PinButton};
  struct Row {
    const char* what;
    POINT origin;  // the button's place in the bar
    int before, after;
    std::function<void()> change, back;  // back: nothing when the picture stays
  };
  const Row rows[] = {
      {"the music button under the mouse, and back", {4, 92}, IDR_BAR_MUSIC, IDR_BAR_MUSIC_HOVER,
       [&] { hover(music); },
       [&] { SendMessageW(ui->controlHwnd(music), WM_MOUSELEAVE, 0, 0); }},
      {"the pin button's pinned set while Pinned is set, its normal set after", {21, 2}, IDR_BAR_PIN, IDR_BAR_PINNED,
       [&] { click(pin); }, [&] { click(pin); }},
      {"the play/stop button shows stop while a channel plays", {23, 402}, IDR_BAR_PLAY, IDR_BAR_PLAYING,
       [&] { click({Window::MusicPanel, Role::ChannelButton, 3}); }, nullptr},
  };
  for (const Row& row : rows) {
    const Placed before{row.before, IDR_BAR_BACKGROUND, row.origin}, after{row.after, IDR_BAR_BACKGROUND, row.origin};
    // A point where the two pictures differ by more than 24 in a channel, so the screen check
    // cannot pass with the wrong picture.
    const POINT d = differingPoint(before, after);
    ASSERT_GE(d.x, 0) << row.what << ": the two pictures differ";
    // Converts the picture point to screen coordinates through the bar's place and the button's
    // origin.
    const POINT at{bar.left + row.origin.x + d.x, bar.top + row.origin.y + d.y};
    EXPECT_TRUE(showsSoon(at.x, at.y, before.at(d.x, d.y))) << row.what;
    row.change();
    EXPECT_TRUE(showsSoon(at.x, at.y, after.at(d.x, d.y))) << row.what;
    // The rows run in order and their states carry over: the last row leaves a channel playing,
    // which the check after the loop relies on.
    if (!row.back) continue;
    row.back();
    EXPECT_TRUE(showsSoon(at.x, at.y, before.at(d.x, d.y))) << row.what;
  }
  EXPECT_TRUE(IsWindowVisible(ui->hwnd(Window::MediaWindow))) << "the shell still hears the clicks";
}

TEST_F(ShellFront, PanelsAndPopUpsAreLayeredImageWindowsAndTheBadgeIsColourKeyed) {
  // An image pop-up becomes one when it is first shown; until then it is a plain hidden window.
  for (Window w : {Window::MainBar, Window::MusicPanel, Window::VideoPanel, Window::ShoppingPanel, Window::LifePanel,
                   Window::ProfileFrame, Window::ExitConfirm, Window::SettingsWindow, Window::ToastWindow}) {
    // A window already showing, such as the bar, skips the not-yet-layered check.
    const bool shown = IsWindowVisible(ui->hwnd(w)) != FALSE;
    if (!shown) {
      EXPECT_FALSE(GetWindowLongPtrW(ui->hwnd(w), GWL_EXSTYLE) & WS_EX_LAYERED) << windowName(w);
    }
    ui->showWindow(w, true);
    const LONG_PTR ex = GetWindowLongPtrW(ui->hwnd(w), GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_LAYERED) << windowName(w);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW) << windowName(w) << ": no task-bar button";
    // Windows that were hidden before the check are hidden again, so later steps see the start-up
    // state.
    if (!shown) ui->showWindow(w, false);
  }
  // The badge and the profile card are colour-keyed: magenta is their transparent colour, and
  // LWA_COLORKEY is their only flag.
  for (Window w : {Window::CountBadge, Window::ProfileCard}) {
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(ui->hwnd(w), &key, &alpha, &flags)) << windowName(w);
    EXPECT_EQ(key, RGB(0xFF, 0x00, 0xFF)) << windowName(w);
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY)) << windowName(w);
  }
  // (That the bar shows through the badge is checked on the X screen by the end-to-end test:
  // Wine's own screen context does not cut the key colour out.)
  // A panel shows its background and its channel pictures.
  hover({Window::MainBar, Role::MusicButton});
  const RECT panel = screenRect(ui->hwnd(Window::MusicPanel));
  EXPECT_TRUE(showsSoon(panel.left + 200, panel.top + 20, artPixel(IDR_PANEL_BACKGROUND, 200, 20)));
  // QQ音乐, the fourth channel: row 1, column 4 (277, 52).
  const Placed qq{IDR_CHANNEL_MUSIC_1 + 2 * 3, IDR_PANEL_BACKGROUND, {277, 52}};
  EXPECT_TRUE(showsSoon(panel.left + 277 + 28, panel.top + 52 + 40, qq.at(28, 40)));
  // ProfileFrame with its logout button (300, 22), as a signed-in user sees it.
  ui->showWindow(Window::ProfileFrame, true);
  const RECT frame = screenRect(ui->hwnd(Window::ProfileFrame));
  EXPECT_TRUE(showsSoon(frame.left + 100, frame.top + 5, artPixel(IDR_PROFILE_FRAME, 100, 5)));
  // The logout button sits at (300, 22) in the frame, so frame point (320, 32) is its picture
  // point (20, 10).
  const Placed logout{IDR_PROFILE_LOGOUT, IDR_PROFILE_FRAME, {300, 22}};
  EXPECT_TRUE(showsSoon(frame.left + 300 + 20, frame.top + 22 + 10, logout.at(20, 10)));
}

// A hidden image pop-up holds neither its layered surface nor its pictures; shown again it draws
// as before, and hiding one never takes a picture from a window still showing it.
TEST_F(ShellFront, AHiddenPopUpLetsGoOfItsPicturesAndShowsThemAgain) {
  using nimbo::toolkit::kPropBackImage;
  using nimbo::toolkit::kPropNormalImage;
  // The fourth music channel's button, whose normal picture should be released on hide and
  // restored on show.
  const Control qqButton{Window::MusicPanel, Role::ChannelButton, 3};
  const Placed qq{IDR_CHANNEL_MUSIC_1 + 2 * 3, IDR_PANEL_BACKGROUND, {277, 52}};
  hover({Window::MainBar, Role::MusicButton});
  HWND music = ui->hwnd(Window::MusicPanel);
  RECT panel = screenRect(music);
  // Checks the panel draws correctly before the hide and show rounds, so a failure in a round
  // points at the rounds.
  ASSERT_TRUE(showsSoon(panel.left + 277 + 28, panel.top + 52 + 40, qq.at(28, 40)));
  // Two rounds, so a picture released and loaded again must also survive a second release.
  for (int round = 0; round < 2; ++round) {
    ui->showWindow(Window::MusicPanel, false);
    // The short pump lets the hide finish before the properties are read.
    pump(50);
    EXPECT_FALSE(GetWindowLongPtrW(music, GWL_EXSTYLE) & WS_EX_LAYERED) << "round " << round;
    EXPECT_EQ(GetPropW(music, kPropBackImage), nullptr) << "round " << round;
    EXPECT_EQ(GetPropW(ui->controlHwnd(qqButton), kPropNormalImage), nullptr) << "round " << round;
    ui->showWindow(Window::MusicPanel, true);
    EXPECT_TRUE(GetWindowLongPtrW(music, GWL_EXSTYLE) & WS_EX_LAYERED) << "round " << round;
    EXPECT_NE(GetPropW(ui->controlHwnd(qqButton), kPropNormalImage), nullptr) << "round " << round;
    panel = screenRect(music);
    // The panel's place is read again after each show, because showing may move it.
    EXPECT_TRUE(showsSoon(panel.left + 200, panel.top + 20, artPixel(IDR_PANEL_BACKGROUND, 200, 20))) << "round " << round;
    EXPECT_TRUE(showsSoon(panel.left + 277 + 28, panel.top + 52 + 40, qq.at(28, 40))) << "round " << round;
  }
  // VideoPanel shares the background picture: MusicPanel hidden beside it leaves it in place.
  ui->showWindow(Window::VideoPanel, true);
  HWND video = ui->hwnd(Window::VideoPanel);
  // The background picture pointer VideoPanel holds, compared after MusicPanel hides.
  const void* shared = GetPropW(video, kPropBackImage);
  ASSERT_NE(shared, nullptr);
  ui->showWindow(Window::MusicPanel, false);
  EXPECT_EQ(GetPropW(video, kPropBackImage), shared);
  const RECT videoRect = screenRect(video);
  // Made topmost and composed again, so the pixels read come from VideoPanel's own picture and not
  // from a window over it.
  SetWindowPos(video, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  nimbo::toolkit::composeLayeredWindow(video);  // drawn again from the picture it holds
  EXPECT_TRUE(showsSoon(videoRect.left + 200, videoRect.top + 20, artPixel(IDR_PANEL_BACKGROUND, 200, 20)));
  ui->showWindow(Window::VideoPanel, false);
}

TEST_F(ShellFront, APanelHidesWhenTheMouseLeavesItPastAnEdge) {
  struct Row {
    const char* where;
    POINT cursorInPanel;  // where the mouse is when it has left the panel's pixels
    bool hides;
  };
  const Row rows[] = {
      {"past the right edge", {420, 100}, true},
      {"below the bottom", {100, 400}, true},
      {"back onto the bar (its own hover rules decide)", {-30, 300}, false},
      {"onto one of its own channel buttons", {35 + 28, 52 + 28}, false},
  };
  for (const Row& row : rows) {
    // Every row starts from the same state: cursor over the bar and the bar docked at (0, 75),
    // since an earlier row may have slid the bar out.
    SetCursorPos(30, 75 + 450);
    SetWindowPos(ui->hwnd(Window::MainBar), nullptr, 0, 75, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    hover({Window::MainBar, Role::MusicButton});
    HWND panel = ui->hwnd(Window::MusicPanel);
    ASSERT_TRUE(IsWindowVisible(panel));
    const RECT rc = screenRect(panel);
    // The cursor is placed before WM_MOUSELEAVE is sent, because the panel decides from where the
    // cursor is. For example, (-30, 300) is screen point (34, 415), inside the bar.
    SetCursorPos(rc.left + row.cursorInPanel.x, rc.top + row.cursorInPanel.y);
    SendMessageW(panel, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(IsWindowVisible(panel) == FALSE, row.hides) << row.where;
  }
}

TEST_F(ShellFront, BrowserWindowsWearTheSkinnedFrameWithTheShareButtons) {
  struct Row {
    const char* what;
    Control channel;
    Window window;
    bool shares;
  };
  const Row rows[] = {
      {"a music channel in MediaWindow", {Window::MusicPanel, Role::ChannelButton, 3}, Window::MediaWindow, true},
      {"a life channel in LifeWindow", {Window::LifePanel, Role::ChannelButton, 5}, Window::LifeWindow, true},
      {"快递查询 in WebWindow, which has nothing to share", {Window::ShoppingPanel, Role::ChannelButton, 8},
       Window::WebWindow, false},
  };
  for (const Row& row : rows) {
    click(row.channel);
    HWND h = ui->hwnd(row.window);
    ASSERT_NE(h, nullptr) << row.what;
    // Property values are stored as handles, so each number is compared as a HANDLE: a 26-pixel
    // banner, no status strip and no sizing box.
    EXPECT_EQ(GetPropW(h, toolkit::kPropBannerHeight), reinterpret_cast<HANDLE>(26)) << row.what;
    EXPECT_EQ(GetPropW(h, toolkit::kPropStatusHeight), reinterpret_cast<HANDLE>(0)) << row.what;
    EXPECT_EQ(GetPropW(h, toolkit::kPropSizeBox), reinterpret_cast<HANDLE>(0)) << row.what << ": no edge sizing";
    EXPECT_EQ(GetWindowLongPtrW(h, GWL_STYLE) & WS_CAPTION, 0) << row.what << ": the system caption is gone";
    EXPECT_TRUE(GetClassLongPtrW(h, GCL_STYLE) & CS_DBLCLKS) << row.what;
    const RECT browser = clientRect(ui->controlHwnd({row.window, Role::Browser}));
    EXPECT_EQ(browser.left, 5) << row.what;
    // The browser starts at (5, 30) in the client area.
    EXPECT_EQ(browser.top, 30) << row.what << ": under the banner";
    std::vector<int> ids;
    for (const toolkit::FrameElement& e : toolkit::SkinFrame::elements(h)) ids.push_back(e.id);
    const std::vector<int> expected{toolkit::kFrameClose, toolkit::kFrameMaximize, toolkit::kFrameRestore,
                                    toolkit::kFrameMinimize, toolkit::kFrameMainMenu, toolkit::kFrameHelp};
    // The frame's elements must come in exactly this order.
    EXPECT_EQ(ids, expected) << row.what;
    // Help and main menu both share the channel, where there is one to share.
    for (int id : {toolkit::kFrameHelp, toolkit::kFrameMainMenu}) {
      desktop.opened.clear();
      for (const toolkit::FrameElement& e : toolkit::SkinFrame::elements(h)) {
        if (e.id != id) continue;
        // Presses and releases at the element's centre, in the window's client coordinates; any
        // element with the same id is clicked too.
        const LPARAM centre = MAKELPARAM(e.left + e.width / 2, e.top + e.height / 2);
        SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, centre);
        SendMessageW(h, WM_LBUTTONUP, 0, centre);
      }
      // Each share button must open exactly one page, or none in a window with nothing to share.
      ASSERT_EQ(desktop.opened.size(), row.shares ? 1u : 0u) << row.what << " button " << id;
      if (row.shares) {
        EXPECT_NE(desktop.opened[0].find("share.php"), std::string::npos) << desktop.opened[0];
      }
    }
  }
}

TEST_F(ShellFront, TheLoadingPictureIsAnAnimatedPopUpOverItsBrowserWindow) {
  click({Window::MusicPanel, Role::ChannelButton, 3});
  HWND media = ui->hwnd(Window::MediaWindow);
  ASSERT_NE(media, nullptr);
  // The loading picture is a separate top-level window of this thread, found by its class, not a
  // child control.
  const std::vector<HWND> spinners = threadWindowsOfClass(toolkit::kLoadDialogClass);
  ASSERT_EQ(spinners.size(), 1u);
  HWND spinner = spinners[0];
  EXPECT_TRUE(IsWindowVisible(spinner));
  EXPECT_EQ(GetWindow(spinner, GW_OWNER), media);
  const RECT s = screenRect(spinner), loading = screenRect(ui->controlHwnd({Window::MediaWindow, Role::LoadingPicture}));
  EXPECT_EQ(s.right - s.left, 70);
  // The centres are compared within 1 pixel because each centre is halved with integer division.
  EXPECT_NEAR((s.left + s.right) / 2, (loading.left + loading.right) / 2, 1) << "centred on the loading place";
  EXPECT_NEAR((s.top + s.bottom) / 2, (loading.top + loading.bottom) / 2, 1);
  // The document arrives: the picture goes, the browser shows.
  shell->onBrowserDocumentComplete(Window::MediaWindow);
  pump(50);
  // Passes whether the spinner window was destroyed or only hidden.
  EXPECT_FALSE(IsWindow(spinner) && IsWindowVisible(spinner));
  EXPECT_TRUE(IsWindowVisible(ui->controlHwnd({Window::MediaWindow, Role::Browser})));
  // Closing the window while it loads takes its picture along.
  click({Window::MusicPanel, Role::ChannelButton, 4});
  ASSERT_EQ(threadWindowsOfClass(toolkit::kLoadDialogClass).size(), 1u);
  click({Window::MainBar, Role::PlayStopButton});
  pump(50);
  EXPECT_TRUE(threadWindowsOfClass(toolkit::kLoadDialogClass).empty());
}

// ---- seams ----

TEST(ShellIniSettings, ReadsAndWritesInTheRunDirectory) {
  // A fixed folder under the temp path, removed first so a file left by an earlier run cannot
  // answer the missing-file read.
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path dir = std::filesystem::path(temp) / L"nimbo-ini-test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  IniSettings ini(dir);
  // read returns an empty text for a file that does not exist.
  EXPECT_EQ(ini.read(kConfigIni, "config", "autorun"), "") << "missing file";
  EXPECT_TRUE(ini.write(kConfigIni, "config", "message", "0"));
  EXPECT_EQ(ini.read(kConfigIni, "config", "message"), "0");
  EXPECT_EQ(ini.read(kConfigIni, "config", "autorun"), "") << "missing key";
  // The files' values are ASCII (flags, ids, tokens); other texts pass the system's ANSI code
  // page, which is GBK on the target systems but not under this Wine.
  const Text name = "1234567890";
  EXPECT_TRUE(ini.write(kUserIni, "config", "uid", name));
  EXPECT_EQ(ini.read(kUserIni, "config", "uid"), name);
  EXPECT_TRUE(std::filesystem::exists(dir / L"config.ini"));
  EXPECT_TRUE(std::filesystem::exists(dir / L"user.ini"));
  // The two paths are built with different separators: a forward slash before user.ini and a
  // backslash before config.ini.
  EXPECT_NE(ini.pathOf(kUserIni).find(L"/user.ini"), std::wstring::npos);
  EXPECT_NE(ini.pathOf(kConfigIni).find(L"\\config.ini"), std::wstring::npos);
  EXPECT_TRUE(ini.remove(kUserIni));
  EXPECT_FALSE(std::filesystem::exists(dir / L"user.ini"));
  // remove reports success when the file is already gone.
  EXPECT_TRUE(ini.remove(kUserIni)) << "a missing file is already removed";
  std::filesystem::remove_all(dir);
}

TEST(ShellBrowserEmulation, IsSetPerUserForThisProgram) {
  // The value is written per user, named after this executable's file name, and read back as a
  // DWORD.
  ASSERT_TRUE(setBrowserEmulation());
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring name = std::filesystem::path(path).filename().wstring();
  DWORD value = 0;
  DWORD size = sizeof value;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER,
                         L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION",
                         name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 11001u);
}

class Host : public nimbo::win32::WindowBase {
 public:
  bool create() {
    // COLOR_WINDOW + 1 is how a system colour is given as a class background brush.
    registerClass(GetModuleHandleW(nullptr), L"NimboTestBrowserHost", reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    // A visible 300 by 200 pop-up at (100, 100), just enough parent for a BrowserHost.
    return createWindow(0, L"NimboTestBrowserHost", L"host", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                        GetModuleHandleW(nullptr)) != nullptr;
  }
};

TEST(ShellBrowserHost, NavigatesWithoutHangingAndReportsTheNavigation) {
  const std::string server = nimbo::test::devserverUrl();
  if (server.empty()) NIMBO_SKIP_OR_FAIL_IN_CI("NIMBO_DEVSERVER is not set");
  OleInitialize(nullptr);
  {
    Host window;
    ASSERT_TRUE(window.create());
    BrowserHost host;
    std::vector<std::wstring> before;
    int errors = 0;
    BrowserEvents events;
    std::vector<bool> topLevel;
    // Records only before-navigation reports, the URL and whether it was top level, and returns
    // false for each.
    events.navigation = [&](const std::wstring& url, bool isBefore, bool top) {
      if (isBefore) before.push_back(url);
      if (isBefore) topLevel.push_back(top);
      return false;
    };
    events.navigateError = [&](const std::wstring&, long) { ++errors; };
    // The start time for the no-hang limit checked at the end.
    const DWORD start = GetTickCount();
    // Under Wine the control is made although there is no HTML engine.
    ASSERT_TRUE(host.create(window.hwnd(), events));
    {
      const std::wstring url = std::wstring(server.begin(), server.end()) + L"/channels/host-test.html";
      host.navigate(url);
      // Waits up to 5 seconds for devserver to log the page; the result is not checked here, the
      // assertions that follow decide.
      pumpUntil(5000, [&] {
        const auto hits = nimbo::test::devserverRequest("GET", server + "/_control/hits").body;
        return hits.find("/channels/host-test.html") != std::string::npos;
      });
      ASSERT_FALSE(before.empty()) << "BeforeNavigate2 reported the navigation";
      EXPECT_EQ(before.front(), url);
      EXPECT_TRUE(topLevel.front()) << "the control's own page, told apart from a frame by its pDisp";
      // A page's way to the user's disk is cancelled in the sink, before anyone hears of it.
      before.clear();
      host.navigate(L"file:///C:/windows/win.ini");
      host.navigate(L"\\\\127.0.0.1\\c$\\windows\\win.ini");
      pump(300);
      // The file: URL and the UNC path must never reach the navigation callback.
      EXPECT_TRUE(before.empty());
      // The page request still shows in devserver's hit list, so only the two file paths were
      // stopped.
      EXPECT_NE(nimbo::test::devserverRequest("GET", server + "/_control/hits").body.find("/channels/host-test.html"),
                std::string::npos);
      host.goBack();  // nothing to go back to: fails quietly
      host.close();
      // After close the host refuses to navigate, even to a local address.
      EXPECT_FALSE(host.navigate(L"http://127.0.0.1:9/"));
    }
    // The whole sequence, creation included, must take under 8 seconds.
    EXPECT_LT(GetTickCount() - start, 8000u) << "no hang";
    pump(100);
  }
  OleUninitialize();
}

TEST(ShellPing, FallbackGetReachesTheServer) {
  const std::string server = nimbo::test::devserverUrl();
  if (server.empty()) NIMBO_SKIP_OR_FAIL_IN_CI("NIMBO_DEVSERVER is not set");
  const std::string path = "/tongji.html?fallback-test";
  // Hands the full URL to the background ping, which runs without a message pump.
  pingInBackground(std::wstring(server.begin(), server.end()) + std::wstring(path.begin(), path.end()));
  bool seen = false;
  // Polls devserver's request log every 50 ms, 100 times, so it waits about 5 seconds before
  // giving up.
  for (int i = 0; i < 100 && !seen; ++i) {
    Sleep(50);
    seen = nimbo::test::devserverRequest("GET", server + "/_control/requests?prefix=/tongji.html")
               .body.find("fallback-test") != std::string::npos;
  }
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace nimbo::shell::win32
