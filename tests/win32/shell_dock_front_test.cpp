// The bar beside a taskbar on the real front: the work area is set as a taskbar sets it
// (SPI_SETWORKAREA, with the system's change notice), the bar docks at its new left edge, slides
// out and comes back there, and returns to the screen's edge when the work area is whole again.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <memory>

#include "shell/layout.h"
#include "shell/shell.h"
#include "shell/win32/win32_ui.h"
#include "tests/unit/shell_fake_ui.h"
#include "tests/win32/message_pump.h"

namespace nimbo::shell::win32 {
namespace {

using nimbo::test::pump;
using nimbo::test::pumpUntil;

constexpr int kTaskbarWidth = 40;

RECT screenRect(HWND h) {
  RECT rc{};
  GetWindowRect(h, &rc);
  return rc;
}

RECT workArea() {
  RECT r{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

// As a taskbar does: the work area, then the change notice to every top-level window (sent
// here by the test itself, as Wine's SPIF_SENDCHANGE sends none). WM_DISPLAYCHANGE instead
// tells of the display as a whole (a monitor gone, a new resolution), the same screen here.
bool setWorkArea(RECT r, UINT notice = WM_SETTINGCHANGE) {
  if (!SystemParametersInfoW(SPI_SETWORKAREA, 0, &r, SPIF_SENDCHANGE)) return false;
  DWORD_PTR answer = 0;
  const WPARAM wParam = notice == WM_SETTINGCHANGE ? SPI_SETWORKAREA : 32;
  const LPARAM lParam = notice == WM_SETTINGCHANGE ? 0 : MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  SendMessageTimeoutW(HWND_BROADCAST, notice, wParam, lParam, SMTO_ABORTIFHUNG, 2000, &answer);
  return true;
}

class ShellDockFront : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OleInitialize(nullptr);
    Win32Ui::startToolkit();
  }
  static void TearDownTestSuite() { OleUninitialize(); }

  void SetUp() override {
    screen_ = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SetCursorPos(30, 75 + 450);  // over an empty part of the bar: it stays docked
    ui = std::make_unique<Win32Ui>(GetModuleHandleW(nullptr));
    ShellConfig config = test::testConfig();
    config.usagePingUrl = "http://127.0.0.1:9/tongji.html";
    shell = std::make_unique<Shell>(*ui, settings, desktop, config);
    ui->setShell(shell.get());
    ASSERT_TRUE(ui->createMainBar());
    shell->onCreated();
  }
  void TearDown() override {
    setWorkArea(screen_);
    ui->setShell(nullptr);
    ui.reset();
    shell.reset();
    pump(50);
  }
  int barLeft() { return screenRect(ui->hwnd(Window::MainBar)).left; }

  RECT screen_{};
  test::FakeSettings settings;
  test::FakeDesktop desktop;
  std::unique_ptr<Win32Ui> ui;
  std::unique_ptr<Shell> shell;
};

TEST_F(ShellDockFront, TheMonitorIsTheScreenAndItsWorkAreaTheSystems) {
  const std::optional<Monitor> monitor = ui->monitorAt({10, 10});
  ASSERT_TRUE(monitor.has_value());
  EXPECT_EQ(monitor->area, (Rect{0, 0, screen_.right, screen_.bottom}));
  EXPECT_EQ(monitor->work, (Rect{0, 0, screen_.right, screen_.bottom}));
  EXPECT_EQ(ui->primaryMonitor(), *monitor);
  EXPECT_FALSE(ui->monitorAt({-5000, -5000}).has_value()) << "no monitor there";
  EXPECT_FALSE(ui->monitorAt({screen_.right, 10}).has_value()) << "right of the screen";
}

TEST_F(ShellDockFront, ATaskbarAtTheLeftMovesTheDockingEdgeAndTheBarFollowsIt) {
  ASSERT_EQ(barLeft(), 0);
  const RECT beside{kTaskbarWidth, 0, screen_.right, screen_.bottom};
  ASSERT_TRUE(setWorkArea(beside));
  const RECT now = workArea();
  if (now.left != kTaskbarWidth) GTEST_SKIP() << "this system keeps no work area of its own";
  EXPECT_EQ(ui->primaryMonitor().work, (Rect{kTaskbarWidth, 0, screen_.right - kTaskbarWidth, screen_.bottom}));
  // The change notice docks the bar at the new edge, its pop-ups beside it.
  EXPECT_TRUE(pumpUntil(2000, [&] { return barLeft() == kTaskbarWidth; })) << "left " << barLeft();
  EXPECT_EQ(screenRect(ui->hwnd(Window::MusicPanel)).left, kTaskbarWidth + kMainBarWidth);
  EXPECT_EQ(screenRect(ui->hwnd(Window::CountBadge)).left, kTaskbarWidth + 2);
  // Away, it slides out to a two-column sliver at the work area's edge (its first tick is 3 s
  // after start).
  SetCursorPos(600, 400);
  EXPECT_TRUE(pumpUntil(5000, [&] { return barLeft() == kTaskbarWidth - kMainBarWidth + 2; })) << "left " << barLeft();
  // The taskbar under the pointer does not call it back; the work area's edge does.
  SetCursorPos(kTaskbarWidth / 2, 300);
  pump(400);
  EXPECT_EQ(barLeft(), kTaskbarWidth - kMainBarWidth + 2);
  SetCursorPos(kTaskbarWidth + 1, 300);
  EXPECT_TRUE(pumpUntil(2000, [&] { return barLeft() == kTaskbarWidth; })) << "left " << barLeft();
  // The taskbar goes, told as a change of the display: the bar is back at the screen's edge.
  ASSERT_TRUE(setWorkArea(screen_, WM_DISPLAYCHANGE));
  EXPECT_TRUE(pumpUntil(2000, [&] { return barLeft() == 0; })) << "left " << barLeft();
  EXPECT_EQ(screenRect(ui->hwnd(Window::MusicPanel)).left, kMainBarWidth);
}

}  // namespace
}  // namespace nimbo::shell::win32
