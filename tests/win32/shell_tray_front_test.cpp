// The tray icon through the real Win32 front and the system's notification area: the unread
// badge read back from the tray's own pixels on the screen, its tool tip, and do not disturb
// chosen in the tray menu with the keyboard, which keeps the notice strip away while the
// counters go on counting.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/user_secret.h"
#include "shell/gbk.h"
#include "shell/tray_status.h"
#include "tests/win32/shell_front_fixture.h"

namespace nimbo::shell::win32 {
namespace {

using nimbo::test::pump;
using nimbo::test::pumpUntil;

// The notification area's window: the desktop's taskbar, or Wine's own tray window where the X
// screen has none.
HWND trayWindow() {
  if (HWND h = FindWindowW(nullptr, L"Wine System Tray")) return h;
  return FindWindowW(L"Shell_TrayWnd", nullptr);
}

// The tray's pixels as they are on the screen (0x00RRGGBB, rows top-down).
struct Shot {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  bool operator==(const Shot&) const = default;
  int reddish() const {
    int n = 0;
    for (COLORREF c : pixels) {
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      n += r > 180 && g < 90 && b < 90;
    }
    return n;
  }
};

// The icons' area: the client area of the tray window, drawn afresh (Wine's tray paints a new
// picture over the old one without erasing what the new one leaves transparent).
std::optional<Shot> shootTray() {
  HWND tray = trayWindow();
  RECT rc{};
  if (!tray || !IsWindowVisible(tray) || !GetClientRect(tray, &rc)) return std::nullopt;
  MapWindowPoints(tray, nullptr, reinterpret_cast<POINT*>(&rc), 2);
  RedrawWindow(tray, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
  pump(250);
  Shot shot;
  shot.width = rc.right - rc.left;
  shot.height = rc.bottom - rc.top;
  if (shot.width <= 0 || shot.height <= 0) return std::nullopt;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = shot.width;
  info.bmiHeader.biHeight = -shot.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, shot.width, shot.height, screen, rc.left, rc.top, SRCCOPY);
  GdiFlush();
  const auto* p = static_cast<const DWORD*>(bits);
  shot.pixels.assign(p, p + shot.width * shot.height);
  for (COLORREF& c : shot.pixels) c &= 0x00FFFFFF;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return shot;
}

class TrayFront : public ShellFrontFixture {
 protected:
  void signIn() {
    ini_->write(kUserIni, "config", "uid", "1904178193");
    ini_->write(kUserIni, "config", "sina_token", secrets::toStored("acctok"));
    ini_->write(kUserIni, "config", "sina_secret", secrets::toStored("accsecret"));
    shell_->onClick({Window::MainBar, Role::LoginButton, 0});
    ASSERT_TRUE(shell_->state().signedIn);
  }
  // The tray repaints in its own process: the shot is taken once it has settled on a picture
  // other than `other`.
  std::optional<Shot> shotUnlike(const std::optional<Shot>& other) {
    std::optional<Shot> shot;
    pumpUntil(5000, [&] {
      shot = shootTray();
      return shot && (!other || !(*shot == *other));
    });
    pump(300);
    return shootTray();
  }
};

TEST_F(TrayFront, TheIconCarriesTheUnreadTotalAndItsToolTipListsTheCounts) {
  pump(500);
  const std::optional<Shot> plain = shootTray();
  ASSERT_TRUE(plain.has_value()) << "no notification area on the screen";
  EXPECT_EQ(plain->reddish(), 0) << "the plain icon has no badge";
  EXPECT_EQ(ui_->trayToolTip(), wide(plainTrayToolTip()));

  control("counts", "{\"status\": 2, \"comments\": 3}");
  signIn();
  const std::optional<Shot> five = shotUnlike(plain);
  ASSERT_TRUE(five.has_value());
  EXPECT_GT(five->reddish(), 8) << "the badge is drawn on the icon";
  EXPECT_EQ(ui_->trayToolTip(),
            wide(gbk("Nimbo\n新微博 2\n新粉丝 0\n新评论 3\n新私信 0\n提到我 0")));

  control("counts", "{\"comments\": 130}");
  ASSERT_TRUE(pumpUntil(15000, [&] { return labelText({Window::CountBadge, Role::CountLabel, 2}) == "130"; }));
  const std::optional<Shot> many = shotUnlike(five);
  ASSERT_TRUE(many.has_value());
  EXPECT_FALSE(*many == *five) << "99+ is not 5";
  EXPECT_GT(many->reddish(), five->reddish()) << "the wider badge of 99+";

  shell_->onClick({Window::ProfileFrame, Role::LogoutButton, 0});
  const std::optional<Shot> after = shotUnlike(many);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->reddish(), 0) << "signed out: the plain icon again";
  EXPECT_EQ(ui_->trayToolTip(), wide(plainTrayToolTip()));
}

// The user's keys while the program menu is open: from nothing, up twice selects "勿扰模式",
// the item above the last one.
void CALLBACK chooseDoNotDisturb(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  INPUT keys[6] = {};
  const WORD codes[3] = {VK_UP, VK_UP, VK_RETURN};
  for (int i = 0; i < 6; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = codes[i / 2];
    keys[i].ki.dwFlags = i % 2 ? KEYEVENTF_KEYUP : 0;
  }
  SendInput(6, keys, sizeof(INPUT));
}

TEST_F(TrayFront, DoNotDisturbFromTheTrayMenuKeepsTheStripAwayAndIsRemembered) {
  HWND bar = ui_->hwnd(Window::MainBar);
  SetTimer(nullptr, 0, 300, &chooseDoNotDisturb);
  SendMessageW(bar, WM_APP + 1, kTrayIconId, WM_RBUTTONUP);  // the tray icon's right button
  ASSERT_TRUE(pumpUntil(3000, [&] { return shell_->state().doNotDisturb; }));
  EXPECT_EQ(ini_->read(kConfigIni, "config", "do_not_disturb"), "1");
  HWND strip = ui_->hwnd(Window::ToastWindow);
  // The start-up greeting comes and goes first.
  pumpUntil(3000, [&] { return IsWindowVisible(strip) != FALSE; });
  ASSERT_TRUE(pumpUntil(5000, [&] { return !IsWindowVisible(strip); }));

  control("counts", "{\"followers\": 0, \"comments\": 0}");
  signIn();
  control("counts", "{\"comments\": 5}");
  bool shown = false;
  ASSERT_TRUE(pumpUntil(15000, [&] {
    if (!shown && IsWindowVisible(strip)) ADD_FAILURE() << "strip: " << labelText({Window::ToastWindow, Role::ToastText, 0});
    shown = shown || IsWindowVisible(strip);
    return labelText({Window::CountBadge, Role::CountLabel, 2}) == "5";
  })) << "the counters keep counting";
  pumpUntil(2500, [&] {
    shown = shown || IsWindowVisible(strip);
    return false;
  });
  EXPECT_FALSE(shown) << "no notice strip while do not disturb is on";
  EXPECT_NE(ui_->trayToolTip().find(wide(gbk("新评论 5"))), std::wstring::npos);

  // The settings window's switch says so too.
  wchar_t caption[64] = {};
  GetWindowTextW(ui_->controlHwnd({Window::SettingsWindow, Role::QuietSwitch, 0}), caption, 64);
  EXPECT_EQ(std::wstring(caption), wide(gbk("勿扰模式:开")));
}

}  // namespace
}  // namespace nimbo::shell::win32
