// Hostile pages against the real browser windows of the shell: the events a page can raise
// (hovered links, new-window requests, navigations, the login hand-off) are played through the
// browser host's own entry points, the ones its DWebBrowserEvents2 sink calls, into the real
// Win32 front, the real Shell and the real default-browser gate. Nothing but a web address may
// reach the default browser, no process may start, and only the product's own login page, in the
// login window's own page, once, signs an account in. Also: a settings file that cannot be
// written stays as it was.
#include <windows.h>
#include <ole2.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/user_secret.h"
#include "platform/win32/ini_file.h"
#include "shell/account_rules.h"
#include "shell/shell.h"
#include "shell/win32/browser_host.h"
#include "shell/win32/win32_services.h"
#include "shell/win32/win32_ui.h"
#include "tests/unit/shell_fake_ui.h"
#include "tests/win32/devserver_client.h"
#include "tests/win32/message_pump.h"
#include "tests/win32/shell_front_fixture.h"

namespace nimbo::shell::win32 {
namespace {

using nimbo::test::pump;
using nimbo::test::pumpUntil;

// The processes this test process started (none may ever appear).
std::set<DWORD> children() {
  std::set<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (entry.th32ParentProcessID == GetCurrentProcessId()) ids.insert(entry.th32ProcessID);
  CloseHandle(snapshot);
  return ids;
}

std::wstring wideAscii(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class HostilePages : public ShellFrontFixture {
 protected:
  void SetUp() override {
    ShellFrontFixture::SetUp();
    childrenBefore_ = children();
  }
  void TearDown() override {
    if (!server_.empty()) EXPECT_EQ(children(), childrenBefore_) << "a process was started";
    ShellFrontFixture::TearDown();
  }
  BrowserHost& host(Window window) {
    BrowserHost* h = ui_->browserHost(window);
    EXPECT_NE(h, nullptr) << "no browser control in the window";
    static BrowserHost none;
    return h ? *h : none;
  }
  std::wstring handOff(const std::string& pair) { return wideAscii(server_ + "/sina1/put.php?" + pair); }

  std::set<DWORD> childrenBefore_;
};

// A page hovers a link and asks for a new window (NewWindow3 with its target, or none): only a
// plain web address goes to the default browser.
TEST_F(HostilePages, NewWindowsReachTheDefaultBrowserOnlyAsWebAddresses) {
  struct Row {
    Window window;
    const wchar_t* hovered;
    const wchar_t* target;
    bool opened;
  };
  const Row rows[] = {
      {Window::LifeWindow, L"file:///C:/Windows/System32/cmd.exe", L"", false},
      {Window::LifeWindow, L"http://good.test/", L"file:///C:/Windows/System32/cmd.exe", false},
      {Window::LifeWindow, L"\\\\evil.test\\share\\x.exe", L"", false},
      {Window::LifeWindow, L"", L"\\\\127.0.0.1\\c$\\windows\\system32\\cmd.exe", false},
      {Window::LifeWindow, L"C:\\Windows\\System32\\cmd.exe", L"", false},
      {Window::LifeWindow, L"ms-its:C:\\x.chm::/a.htm", L"", false},
      {Window::LifeWindow, L"", L"search-ms:query=x&crumb=location:\\\\evil.test\\share", false},
      {Window::LifeWindow, L"mailto:x@evil.test", L"", false},
      {Window::LifeWindow, L"http://user:password@evil.test/", L"", false},
      {Window::LifeWindow, L"http://evil.test/\r\nfile:///C:/x.exe", L"", false},
      {Window::LifeWindow, L"http:\\\\evil.test\\x", L"", false},
      {Window::WebWindow, L"file:///C:/Windows/System32/cmd.exe", L"", false},
      {Window::WebWindow, L"", L"shell:startup", false},
      // What a page may do: a web page in the default browser.
      {Window::LifeWindow, L"http://good.test/a", L"", true},
      {Window::LifeWindow, L"http://hovered.test/", L"https://target.test/b", true},
      {Window::WebWindow, L"https://good.test/c", L"", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(narrow(std::wstring(row.hovered) + L" -> " + row.target));
    opened_.clear();
    if (row.window == Window::LifeWindow) shell_->onClick({Window::LifePanel, Role::ChannelButton, 5});
    else shell_->onClick({Window::ShoppingPanel, Role::ChannelButton, 8});
    BrowserHost& browser = host(row.window);
    browser.onStatusText(row.hovered);
    const bool cancelled = browser.onNewWindow(row.target);
    pump(20);
    if (row.opened) {
      ASSERT_EQ(opened_.size(), 1u);
      EXPECT_EQ(opened_.front(), *row.target ? row.target : row.hovered);
      EXPECT_TRUE(cancelled) << "opened outside instead";
    } else {
      EXPECT_TRUE(opened_.empty());
      EXPECT_TRUE(cancelled) << "the browser must not open it either";
    }
  }
}

// A browser window's own navigation away from the web is cancelled in BeforeNavigate2, in any of
// the three windows and in the hidden ping browser.
TEST_F(HostilePages, NavigationsOffTheWebAreCancelled) {
  shell_->onClick({Window::LifePanel, Role::ChannelButton, 5});
  shell_->onClick({Window::ShoppingPanel, Role::ChannelButton, 8});
  shell_->startMusicChannel(1);
  const wchar_t* refused[] = {L"file:///C:/Windows/System32/cmd.exe", L"FILE:C:/x.exe",
                              L"\\\\evil.test\\share\\x.exe", L"C:\\Windows\\System32\\cmd.exe",
                              L"res://ieframe.dll/navcancl.htm", L"mk:@MSITStore:C:\\x.chm::/a.htm",
                              L"ms-its:C:\\x.chm::/a.htm", L"shell:startup", L"search-ms:query=x",
                              L"vbscript:msgbox(1)", L""};
  const wchar_t* allowed[] = {L"http://good.test/", L"HTTPS://good.test/", L"about:blank", L"javascript:void(0)"};
  for (Window w : {Window::MediaWindow, Window::LifeWindow, Window::WebWindow}) {
    for (const wchar_t* url : refused) EXPECT_TRUE(host(w).onBeforeNavigate(url, true)) << narrow(url);
    for (const wchar_t* url : allowed) EXPECT_FALSE(host(w).onBeforeNavigate(url, true)) << narrow(url);
  }
  EXPECT_TRUE(opened_.empty());
}

// A hand-off from another host, from a frame of the login page, or a second one while the first
// signs in: no sign-in of anyone else's account, and exactly one of the real one.
TEST_F(HostilePages, OnlyTheLoginPagesOwnHandOffSignsInOnce) {
  shell_->onClick({Window::MainBar, Role::LoginButton, 0});  // no user.ini: the login page
  ASSERT_TRUE(IsWindow(ui_->hwnd(Window::WebWindow)));
  BrowserHost& login = host(Window::WebWindow);

  EXPECT_FALSE(login.onBeforeNavigate(L"http://evil.test/sina1/put.php?evil||evil", true));
  EXPECT_FALSE(login.onBeforeNavigate(wideAscii(server_) + L".evil.test/sina1/put.php?evil||evil", true));
  EXPECT_FALSE(login.onBeforeNavigate(wideAscii(server_) + L"/x/sina1/put.php?evil||evil", true));
  // From a frame (an ad inside the page): cancelled, so its token goes nowhere, and not taken.
  EXPECT_TRUE(login.onBeforeNavigate(handOff("evil||evil"), false));
  pump(200);
  EXPECT_TRUE(shell_->state().userId.empty());
  EXPECT_FALSE(std::filesystem::exists(folder_ / L"user.ini"));
  ASSERT_TRUE(IsWindow(ui_->hwnd(Window::WebWindow)));

  // The real one, and a forged one right behind it: one sign-in, with the first pair.
  EXPECT_TRUE(login.onBeforeNavigate(handOff("acctok||accsecret"), true));
  EXPECT_TRUE(login.onBeforeNavigate(handOff("evil||evil"), true));
  EXPECT_TRUE(IsWindow(ui_->hwnd(Window::WebWindow))) << "nothing happens inside the browser's event";
  EXPECT_TRUE(pumpUntil(10000, [&] { return !shell_->state().userId.empty(); }));
  EXPECT_EQ(shell_->state().userId, "1904178193");
  EXPECT_EQ(shell_->state().accessToken, "acctok");
  EXPECT_FALSE(IsWindow(ui_->hwnd(Window::WebWindow)));
  EXPECT_EQ(secrets::fromStored(ini_->read(kUserIni, "config", "sina_token")), "acctok");
  EXPECT_EQ(secrets::fromStored(ini_->read(kUserIni, "config", "sina_secret")), "accsecret");
  // The hand-off never went to the network.
  EXPECT_FALSE(serverSaw("put.php"));
}

// The settings files are written whole or not at all: a read-only file or a folder in the file's
// place refuses the change and keeps what it had.
TEST_F(HostilePages, ASettingsFileThatCannotBeWrittenStaysAsItWas) {
  ASSERT_TRUE(ini_->write(kUserIni, "config", "uid", "1904178193"));
  const std::filesystem::path user = folder_ / L"user.ini";
  SetFileAttributesW(user.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(ini_->write(kUserIni, "config", "uid", "666"));
  EXPECT_EQ(ini_->read(kUserIni, "config", "uid"), "1904178193");
  SetFileAttributesW(user.c_str(), FILE_ATTRIBUTE_NORMAL);

  std::filesystem::create_directories(folder_ / L"config.ini");
  EXPECT_FALSE(ini_->write(kConfigIni, "config", "autorun", "1"));
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / L"config.ini"));
  // The notice switch pressed: the user hears the change was not kept, and it was not.
  shell_->onClick({Window::SettingsWindow, Role::NoticeSwitch, 0});
  EXPECT_EQ(labelText({Window::ToastWindow, Role::ToastText, 0}), settingsNotSavedNotice());
  EXPECT_EQ(shell_->state().message, "1");
  // Nothing left beside them either.
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    EXPECT_EQ(entry.path().extension(), L".ini") << entry.path().string();
}

}  // namespace
}  // namespace nimbo::shell::win32
