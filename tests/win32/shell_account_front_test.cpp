// The account corner through the real Win32 front, the real settings files and the Weibo client
// against devserver's stand-in: a stored (protected) token signs in at the login button, the
// profile card and the avatar show, the counters poll and announce, and the menu's exit ends the
// bar without writing anything.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/user_secret.h"
#include "shell/gbk.h"
#include "shell/shell.h"
#include "shell/win32/win32_services.h"
#include "shell/win32/win32_ui.h"
#include "tests/unit/shell_fake_ui.h"
#include "tests/win32/devserver_client.h"
#include "tests/win32/message_pump.h"
#include "tests/win32/shell_front_fixture.h"

namespace nimbo::shell::win32 {
namespace {

using nimbo::test::pumpUntil;
using nimbo::test::pump;

class AccountFront : public ShellFrontFixture {
 protected:
  void press(const Control& c) {
    HWND button = ui_->controlHwnd(c);
    ASSERT_NE(button, nullptr);
    SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  }
};

TEST_F(AccountFront, StoredTokenSignsInPollsAndExitsWritingNothing) {
  // user.ini as an earlier sign-in left it: the secrets protected for this user.
  ini_->write(kUserIni, "config", "uid", "1904178193");
  ini_->write(kUserIni, "config", "sina_token", secrets::toStored("acctok"));
  ini_->write(kUserIni, "config", "sina_secret", secrets::toStored("accsecret"));
  control("counts", "{\"followers\": 0, \"comments\": 0}");

  press({Window::MainBar, Role::LoginButton, 0});
  EXPECT_EQ(shell_->state().userId, "1904178193");
  EXPECT_EQ(labelText({Window::ProfileCard, Role::ProfileName, 0}), gbk("云端听歌的猫"));
  EXPECT_EQ(labelText({Window::ProfileCard, Role::ProfileFollowers, 0}), "128");
  EXPECT_TRUE(IsWindowVisible(ui_->hwnd(Window::ProfileCard)));
  RECT avatar{};
  GetWindowRect(ui_->controlHwnd({Window::MainBar, Role::Avatar, 0}), &avatar);
  EXPECT_EQ(avatar.right - avatar.left, 50);
  const Text stored = ini_->read(kUserIni, "config", "sina_token");
  EXPECT_EQ(stored.rfind(secrets::kProtectedPrefix, 0), 0u) << stored;
  EXPECT_EQ(secrets::fromStored(stored), "acctok");

  // The service reports new comments: the next poll announces them.
  control("counts", "{\"comments\": 5}");
  const Text notice = Text(17, ' ') + gbk("有5条新评论") + Text(11, ' ');
  EXPECT_TRUE(pumpUntil(15000, [&] { return labelText({Window::ToastWindow, Role::ToastText, 0}) == notice; }));
  EXPECT_EQ(labelText({Window::CountBadge, Role::CountLabel, 2}), "5");

  const auto before = std::filesystem::last_write_time(folder_ / L"user.ini");
  shell_->onMenuItem(MenuItem::Exit);
  pump(100);
  EXPECT_FALSE(IsWindow(ui_->hwnd(Window::MainBar)));
  EXPECT_EQ(std::filesystem::last_write_time(folder_ / L"user.ini"), before);
}

TEST_F(AccountFront, TheLoginPagesHandOffNavigationSignsIn) {
  press({Window::MainBar, Role::LoginButton, 0});  // no user.ini: the login page
  ASSERT_TRUE(IsWindow(ui_->hwnd(Window::WebWindow)));
  // Where the page ends after the user authorised the program (the stand-in's login.php).
  ui_->navigate(Window::WebWindow, server_ + "/sina1/put.php?acctok||accsecret");
  EXPECT_TRUE(pumpUntil(10000, [&] { return !shell_->state().userId.empty(); }));
  EXPECT_EQ(shell_->state().userId, "1904178193");
  EXPECT_FALSE(IsWindow(ui_->hwnd(Window::WebWindow)));
  EXPECT_EQ(secrets::fromStored(ini_->read(kUserIni, "config", "sina_secret")), "accsecret");
  // BeforeNavigate2 cancelled it: the token never went out as a request.
  EXPECT_FALSE(serverSaw("put.php"));
}

// The user's keys while the program menu is open: up from nothing selects its last item, "退出".
void CALLBACK chooseLastMenuItem(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  INPUT keys[4] = {};
  const WORD codes[2] = {VK_UP, VK_RETURN};
  for (int i = 0; i < 4; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = codes[i / 2];
    keys[i].ki.dwFlags = i % 2 ? KEYEVENTF_KEYUP : 0;
  }
  SendInput(4, keys, sizeof(INPUT));
}

TEST_F(AccountFront, TheTrayMenusExitEndsTheBarWritingNothing) {
  ini_->write(kConfigIni, "config", "autorun", "0");
  const auto before = std::filesystem::last_write_time(folder_ / L"config.ini");
  HWND bar = ui_->hwnd(Window::MainBar);
  SetTimer(nullptr, 0, 500, chooseLastMenuItem);
  // The tray icon's right button (the icon's callback message, WM_APP + 1).
  SendMessageW(bar, WM_APP + 1, 1, WM_RBUTTONUP);
  pumpUntil(3000, [&] { return !IsWindow(bar); });
  EXPECT_FALSE(IsWindow(bar)) << "the menu's exit did not end the bar";
  EXPECT_EQ(std::filesystem::last_write_time(folder_ / L"config.ini"), before);
}

TEST_F(AccountFront, RevokedTokenEndsLoggedOutWithItsMessage) {
  ini_->write(kUserIni, "config", "uid", "1904178193");
  ini_->write(kUserIni, "config", "sina_token", secrets::toStored("revoked"));
  ini_->write(kUserIni, "config", "sina_secret", secrets::toStored("revoked"));
  press({Window::MainBar, Role::LoginButton, 0});
  EXPECT_EQ(labelText({Window::ToastWindow, Role::ToastText, 0}),
            Text(10, ' ') + gbk("获取微博信息失败，请重新登陆") + Text(13, ' '));
  EXPECT_FALSE(std::filesystem::exists(folder_ / L"user.ini"));
  EXPECT_TRUE(shell_->state().userId.empty());
}

}  // namespace
}  // namespace nimbo::shell::win32
