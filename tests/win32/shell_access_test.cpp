// What accessibility tools and the keyboard meet on the shell's real windows: every control of the
// bar and its pop-ups read through AccessibleObjectFromWindow (oleacc), names that follow the
// pictures and the counts, the focus mark in the composed bar, the hot key's registration, and
// the toolkit's high-contrast drawing.
#include <windows.h>
#include <oleacc.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell/gbk.h"
#include "shell/layout.h"
#include "shell/shell.h"
#include "shell/win32/hot_key.h"
#include "shell/win32/win32_ui.h"
#include "tests/unit/shell_fake_ui.h"
#include "tests/win32/message_pump.h"
#include "toolkit/focus_mark.h"
#include "toolkit/high_contrast.h"

namespace nimbo::shell::win32 {
namespace {

using nimbo::shell::test::FakeDesktop;
using nimbo::shell::test::FakeSettings;
using nimbo::test::pump;

// Converts UTF-8 to UTF-16 in two passes: the first call only measures the length in wide
// characters, and the second fills the sized string. An empty view gives an empty string. This
// lets the Chinese literals in this file be compared with the UTF-16 names oleacc returns.
std::wstring w(std::string_view utf8) {
  std::wstring out;
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  out.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// What a screen reader reads of a window: its client object's name, role and state.
struct Read {
  // False when oleacc gave no object for the window; the other fields then stay empty or zero.
  bool found = false;
  std::wstring name;
  long role = 0;
  long state = 0;
};

// Asks for the window's client object and reads it as CHILDID_SELF. A name counts only on S_OK
// with a non-null BSTR. Role and state are kept only when the VARIANT holds VT_I4 and otherwise
// stay 0. The VARIANT is cleared before it is reused, and the object is released before returning.
Read readAccessible(HWND window) {
  Read read;
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&object))) ||
      !object)
    return read;
  read.found = true;
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  if (object->get_accName(self, &name) == S_OK && name) read.name.assign(name, SysStringLen(name));
  SysFreeString(name);
  VARIANT v;
  VariantInit(&v);
  if (SUCCEEDED(object->get_accRole(self, &v)) && v.vt == VT_I4) read.role = v.lVal;
  VariantClear(&v);
  if (SUCCEEDED(object->get_accState(self, &v)) && v.vt == VT_I4) read.state = v.lVal;
  VariantClear(&v);
  object->Release();
  return read;
}

class ShellAccess : public ::testing::Test {
 protected:
  // OLE and the toolkit start once for the whole suite, before any window is made.
  static void SetUpTestSuite() {
    OleInitialize(nullptr);
    Win32Ui::startToolkit();
  }
  static void TearDownTestSuite() { OleUninitialize(); }

  // Each test gets a fresh Ui and Shell. The Shell is built on the Ui and is handed to the Ui
  // before createMainBar. onCreated follows only once the bar exists.
  void SetUp() override {
    SetCursorPos(30, 75 + 450);  // over an empty part of the bar: it stays docked, no pop-up shows
    ui = std::make_unique<Win32Ui>(GetModuleHandleW(nullptr));
    ShellConfig config = test::testConfig();
    // Keeps the usage ping on the local machine.
    config.usagePingUrl = "http://127.0.0.1:9/tongji.html";
    shell = std::make_unique<Shell>(*ui, settings, desktop, config);
    ui->setShell(shell.get());
    ASSERT_TRUE(ui->createMainBar());
    shell->onCreated();
  }
  // Clears any high-contrast override so it cannot reach the next test. It then detaches the Shell
  // from the Ui before either is destroyed, and pumps so the destroyed windows' messages are
  // handled before the next SetUp.
  void TearDown() override {
    toolkit::setHighContrastOverride(std::nullopt);
    ui->setShell(nullptr);
    ui.reset();
    shell.reset();
    pump(50);
  }
  Read read(const Control& control) { return readAccessible(ui->controlHwnd(control)); }

  // Declared before ui and shell, so these two fakes are destroyed after the Ui and Shell built
  // from them.
  FakeSettings settings;
  FakeDesktop desktop;
  std::unique_ptr<Win32Ui> ui;
  std::unique_ptr<Shell> shell;
};

TEST_F(ShellAccess, EveryControlOfTheBarAndThePopupsHasANameAndARole) {
  const Window windows[] = {Window::MainBar,      Window::CountBadge,   Window::MusicPanel, Window::VideoPanel,
                            Window::ShoppingPanel, Window::LifePanel,   Window::ProfileFrame, Window::ProfileCard,
                            Window::ExitConfirm,  Window::SettingsWindow, Window::ToastWindow};
  // Counts the controls actually read. The final check of more than 70 proves the design lists
  // were not empty.
  int read = 0;
  for (Window window : windows) {
    for (const ControlDesign& design : controlDesigns(window)) {
      if (design.kind == ControlKind::Browser) continue;  // the browser control answers for itself
      // A label of the form window/designer name#index for the failure messages.
      const std::string what = std::string(windowName(window)) + "/" + std::string(design.designerName) + "#" +
                               std::to_string(design.control.index);
      const Read r = this->read(design.control);
      ASSERT_TRUE(r.found) << what;
      ++read;
      switch (design.kind) {
        case ControlKind::Button:
          // A button may read as a push button, a check button or a link; only the player picture
          // may read as a graphic.
          EXPECT_TRUE(r.role == ROLE_SYSTEM_PUSHBUTTON || r.role == ROLE_SYSTEM_CHECKBUTTON ||
                      r.role == ROLE_SYSTEM_LINK || (r.role == ROLE_SYSTEM_GRAPHIC && design.control.role == Role::PlayerPicture))
              << what << " role " << r.role;
          EXPECT_FALSE(r.name.empty()) << what;
          break;
        case ControlKind::Label:
          EXPECT_TRUE(r.role == ROLE_SYSTEM_STATICTEXT || r.role == ROLE_SYSTEM_LINK) << what << " role " << r.role;
          break;
        case ControlKind::PictureBox:
          EXPECT_TRUE(r.role == ROLE_SYSTEM_GRAPHIC || r.role == ROLE_SYSTEM_LINK) << what << " role " << r.role;
          EXPECT_FALSE(r.name.empty()) << what;
          break;
        default: break;
      }
    }
  }
  EXPECT_GT(read, 70);
}

TEST_F(ShellAccess, NamesAndRolesAreWhatTheControlsDoNotTheirStandInCaptions) {
  struct Row {
    Control control;
    const char* name;
    long role;
  };
  // Names are fixed per control and picture, not taken from the designs' captions. A count label's
  // name is its caption, a space and the count, so a label with no count set reads with 0.
  const Row rows[] = {
      {barControl(Role::HideButton), "隐藏到托盘", ROLE_SYSTEM_PUSHBUTTON},
      {barControl(Role::CloseButton), "退出", ROLE_SYSTEM_PUSHBUTTON},
      {barControl(Role::LoginButton), "登录新浪微博", ROLE_SYSTEM_PUSHBUTTON},
      {barControl(Role::MusicButton), "音乐电台", ROLE_SYSTEM_PUSHBUTTON},
      {barControl(Role::PlayStopButton), "播放", ROLE_SYSTEM_PUSHBUTTON},
      {barControl(Role::PinButton), "固定工具条", ROLE_SYSTEM_PUSHBUTTON},
      {barControl(Role::ChannelLabel), "当前频道", ROLE_SYSTEM_STATICTEXT},
      {barControl(Role::AvatarFrame), "我的微博主页", ROLE_SYSTEM_LINK},
      {{Window::CountBadge, Role::CountCaption, 0}, "新微博", ROLE_SYSTEM_STATICTEXT},
      {{Window::CountBadge, Role::CountLabel, 0}, "新微博 0", ROLE_SYSTEM_LINK},
      {{Window::CountBadge, Role::CountLabel, 4}, "提到我 0", ROLE_SYSTEM_LINK},
      {{Window::MusicPanel, Role::ChannelButton, 1}, "一听音乐盒", ROLE_SYSTEM_PUSHBUTTON},
      {{Window::MusicPanel, Role::PanelTitle}, "音乐电台", ROLE_SYSTEM_STATICTEXT},
      {{Window::SettingsWindow, Role::AutorunSwitch}, "开机自启动", ROLE_SYSTEM_CHECKBUTTON},
      {{Window::SettingsWindow, Role::NoticeSwitch}, "微博消息提醒", ROLE_SYSTEM_CHECKBUTTON},
      {{Window::SettingsWindow, Role::FollowButton}, "关注Nimbo新浪微博", ROLE_SYSTEM_LINK},
      {{Window::ExitConfirm, Role::ConfirmButton}, "退出Nimbo", ROLE_SYSTEM_PUSHBUTTON},
      {{Window::ExitConfirm, Role::CancelButton}, "取消", ROLE_SYSTEM_PUSHBUTTON},
      {{Window::ProfileFrame, Role::LogoutButton}, "注销微博帐号", ROLE_SYSTEM_PUSHBUTTON},
  };
  for (const Row& row : rows) {
    const Read r = read(row.control);
    EXPECT_EQ(r.name, w(row.name)) << row.name;
    EXPECT_EQ(r.role, row.role) << row.name;
  }
}

TEST_F(ShellAccess, NamesAndCheckedStatesFollowThePicturesAndTheCounts) {
  // The notice switch starts on ("message" defaults to "1"), start at log-on off.
  const Control autorun{Window::SettingsWindow, Role::AutorunSwitch};
  const Control notice{Window::SettingsWindow, Role::NoticeSwitch};
  // The checked state must follow the pictures that were set: On gives STATE_SYSTEM_CHECKED and
  // Off clears it.
  EXPECT_FALSE(read(autorun).state & STATE_SYSTEM_CHECKED);
  EXPECT_TRUE(read(notice).state & STATE_SYSTEM_CHECKED);
  ui->setPictures(autorun, Pictures::On);
  ui->setPictures(notice, Pictures::Off);
  EXPECT_TRUE(read(autorun).state & STATE_SYSTEM_CHECKED);
  EXPECT_FALSE(read(notice).state & STATE_SYSTEM_CHECKED);

  // The play button's name follows its picture, so Playing reads as the stop action.
  ui->setPictures(barControl(Role::PlayStopButton), Pictures::Playing);
  EXPECT_EQ(read(barControl(Role::PlayStopButton)).name, w("停止"));
  ui->setPictures(barControl(Role::PinButton), Pictures::Pinned);
  EXPECT_EQ(read(barControl(Role::PinButton)).name, w("取消固定"));

  // Setting a count label's text rebuilds its name. Index 2 given "12" reads as its caption, a
  // space and 12.
  ui->setText({Window::CountBadge, Role::CountLabel, 0}, "3");
  ui->setText({Window::CountBadge, Role::CountLabel, 2}, "12");
  EXPECT_EQ(read({Window::CountBadge, Role::CountLabel, 0}).name, w("新微博 3"));
  EXPECT_EQ(read({Window::CountBadge, Role::CountLabel, 2}).name, w("新评论 12"));
  // The text goes in through gbk() and must come out of the accessible name as the same four
  // characters.
  ui->setText(barControl(Role::ChannelLabel), gbk("豆瓣电台"));
  EXPECT_EQ(read(barControl(Role::ChannelLabel)).name, w("豆瓣电台"));
}

// The composed bar, as the layered window holds it now: the pixel at a client point.
COLORREF barPixel(HWND bar, int x, int y) {
  // Offsets are measured from the window's top-left corner and the pixel is read from the screen.
  // The bar must therefore be shown and uncovered for this to see it.
  RECT rc{};
  GetWindowRect(bar, &rc);
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, rc.left + x, rc.top + y);
  ReleaseDC(nullptr, screen);
  return c;
}

TEST_F(ShellAccess, TheKeyboardsFocusIsMarkedInTheComposedBarAndAMousePressTakesTheMarkAway) {
  HWND bar = ui->hwnd(Window::MainBar);
  // Gives the layered bar time to compose before its pixels are read.
  pump(200);
  // The video button: 4,147, 56 x 56; its mark is two white pixels along its edge.
  const COLORREF before = barPixel(bar, 4 + 28, 147);
  // Without this check, a white result below could be the artwork rather than the mark.
  ASSERT_NE(before, RGB(0xFF, 0xFF, 0xFF)) << "the artwork is not white there";
  ui->focusControl(barControl(Role::VideoButton));
  pump(200);
  EXPECT_EQ(GetFocus(), ui->controlHwnd(barControl(Role::VideoButton)));
  // 32 is the middle of the 56-wide button starting at x 4. The mark covers the top edge's first
  // two rows and also shows at the middle of the left edge, 147 + 28.
  EXPECT_EQ(barPixel(bar, 4 + 28, 147), RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(barPixel(bar, 4 + 28, 147 + 1), RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(barPixel(bar, 4, 147 + 28), RGB(0xFF, 0xFF, 0xFF));
  // Tab moves the mark on (the key as the message loop hands it over).
  MSG tab{ui->controlHwnd(barControl(Role::VideoButton)), WM_KEYDOWN, VK_TAB, 0, 0, {}};
  // A true result says the bar handled Tab itself.
  EXPECT_TRUE(ui->preTranslateMessage(&tab));
  pump(200);
  EXPECT_EQ(GetFocus(), ui->controlHwnd(barControl(Role::ShoppingButton)));
  // The video button's edge returns to its artwork, and the mark moves to the shopping button's
  // top edge at 202.
  EXPECT_EQ(barPixel(bar, 4 + 28, 147), before);
  EXPECT_EQ(barPixel(bar, 4 + 28, 202), RGB(0xFF, 0xFF, 0xFF));
  // A mouse press hides the marks, as the system's own focus rectangles go.
  SendMessageW(ui->controlHwnd(barControl(Role::ShoppingButton)), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  SendMessageW(ui->controlHwnd(barControl(Role::ShoppingButton)), WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  pump(200);
  EXPECT_FALSE(toolkit::focusMarksShown());
  EXPECT_NE(barPixel(bar, 4 + 28, 202), RGB(0xFF, 0xFF, 0xFF));
}

TEST_F(ShellAccess, HighContrastDrawsTheBarInTheSystemsColoursWithTheButtonsCaptions) {
  HWND bar = ui->hwnd(Window::MainBar);
  pump(100);
  // Forces high-contrast drawing, and refreshSkin redraws the bar under it; TearDown clears the
  // override again.
  toolkit::setHighContrastOverride(true);
  ui->refreshSkin(Window::MainBar);
  pump(100);
  // Between the login and the music buttons the picture's background gives way to the window
  // colour; the music button is the button face with a frame of the button text colour.
  EXPECT_EQ(barPixel(bar, 32, 89), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(barPixel(bar, 4 + 28, 92), GetSysColor(COLOR_BTNTEXT));
  EXPECT_EQ(barPixel(bar, 4 + 2, 92 + 2), GetSysColor(COLOR_BTNFACE));
  // Its caption "音乐" is drawn over the face inside it.
  int textPixels = 0;
  // Scans the button with a 4-pixel inset inside the frame. More than 10 pixels off the face
  // colour show that the caption was drawn.
  for (int y = 92 + 4; y < 92 + 52; ++y)
    for (int x = 4 + 4; x < 4 + 52; ++x) textPixels += barPixel(bar, x, y) != GetSysColor(COLOR_BTNFACE);
  EXPECT_GT(textPixels, 10);
  ui->focusControl(barControl(Role::MusicButton));
  pump(100);
  // With the music button focused, the second row of its top edge takes the highlight colour.
  EXPECT_EQ(barPixel(bar, 4 + 28, 92 + 1), GetSysColor(COLOR_HIGHLIGHT)) << "the focus in the highlight colour";
  toolkit::setHighContrastOverride(false);
  ui->refreshSkin(Window::MainBar);
  pump(100);
  // Turning the override off must bring the picture's background back.
  EXPECT_NE(barPixel(bar, 32, 89), GetSysColor(COLOR_WINDOW));
}

TEST(ShellHotKeyChord, TurnsTheTextIntoTheSystemsModifiersAndKey) {
  struct Row {
    const char* text;
    UINT modifiers;
    UINT key;
  };
  // Every chord must carry this flag on top of the modifiers the text names.
  constexpr UINT kNoRepeat = 0x4000;
  // PageDown maps to VK_NEXT, while letters and digits map to their own character codes.
  const Row rows[] = {
      {"Ctrl+Alt+N", MOD_CONTROL | MOD_ALT, 'N'},
      {"Shift+Win+F12", MOD_SHIFT | MOD_WIN, VK_F12},
      {"Alt+7", MOD_ALT, '7'},
      {"Ctrl+PageDown", MOD_CONTROL, VK_NEXT},
      {"Ctrl+Space", MOD_CONTROL, VK_SPACE},
  };
  for (const Row& row : rows) {
    const std::optional<HotKey> key = parseHotKey(row.text);
    ASSERT_TRUE(key) << row.text;
    const std::optional<HotKeyChord> chord = chordOf(*key);
    ASSERT_TRUE(chord) << row.text;
    EXPECT_EQ(chord->modifiers, row.modifiers | kNoRepeat) << row.text;
    EXPECT_EQ(chord->virtualKey, row.key) << row.text;
  }
}

TEST(ShellHotKeyChord, AKeyAlreadyTakenIsRefusedAndTheBarRunsOnWithout) {
  // The bar's own window class is not needed: any window of this thread holds a hot key.
  HWND holder = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  HWND second = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  const HotKey key = *parseHotKey("Ctrl+Alt+Shift+F11");
  // The second call fails while holder keeps the key. Asking with no key returns false and frees
  // the key, which the last call proves by succeeding for the other window.
  EXPECT_TRUE(registerBarHotKey(holder, key));
  EXPECT_FALSE(registerBarHotKey(second, key)) << "another window holds it";
  EXPECT_FALSE(registerBarHotKey(holder, std::nullopt)) << "none asked: none held";
  EXPECT_TRUE(registerBarHotKey(second, key)) << "free again";
  DestroyWindow(holder);
  DestroyWindow(second);
}

}  // namespace
}  // namespace nimbo::shell::win32
