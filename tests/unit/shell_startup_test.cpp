// Start-up and settings, the notice strip and the addresses, against the
// recording fake Ui with its virtual clock.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/product_server.h"
#include "shell/gbk.h"
#include "tests/unit/shell_fake_ui.h"

namespace nimbo::shell::test {
namespace {

// On POSIX a null value unsets the variable; on Windows a null value is passed as an empty string.
void setEnv(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value) ::setenv(name, value, 1);
  else ::unsetenv(name);
#endif
}

// A missing entry returns log.size(), so the ASSERT_LT below fails with a "missing" message.
std::size_t indexOf(const std::vector<std::string>& log, const std::string& entry) {
  auto it = std::find(log.begin(), log.end(), entry);
  return it == log.end() ? log.size() : static_cast<std::size_t>(it - log.begin());
}

// Each step must be found at or after the previous one. Because std::find returns the first match,
// a repeated entry is checked at its first appearance.
TEST(ShellStartUp, RunsItsStepsInOrder) {
  ShellRig rig;
  const auto& log = rig.ui.log;
  const std::vector<std::string> order{
      "update-check",          "create CountBadge",     "refresh MainBar",      "move MainBar 0,75",
      "show MainBar",          "create MusicPanel",     "create ShoppingPanel",  "create VideoPanel",    "create LifePanel",
      "create ProfileFrame",   "create ProfileCard",    "create ExitConfirm",   "create ToastWindow",
      "create SettingsWindow", "hide ToastWindow",      "timer 4 0",            "timer 4 1000",
      "tray",                  "navigate MainBar http://127.0.0.1:9/tongji.html", "timer 0 3000"};
  std::size_t last = 0;
  for (const std::string& step : order) {
    const std::size_t at = indexOf(log, step);
    ASSERT_LT(at, log.size()) << "missing: " << step;
    EXPECT_GE(at, last) << "out of order: " << step;
    last = at;
  }
  // config.ini is read before the update check starts.
  ASSERT_EQ(rig.settings.reads.size(), 5u);
  EXPECT_EQ(rig.settings.reads[0], "config.ini/config/autorun");
  EXPECT_EQ(rig.settings.reads[1], "config.ini/config/message");
  EXPECT_EQ(rig.settings.reads[2], "config.ini/config/hotkey");
  EXPECT_EQ(rig.settings.reads[3], "config.ini/config/do_not_disturb");
  EXPECT_EQ(rig.settings.reads[4], "config.ini/config/open_in_browser");
  EXPECT_EQ(rig.desktop.updateChecks, 1);
  EXPECT_TRUE(rig.settings.writes.empty()) << "nothing is written at start-up";
  // One ping, no login: user.ini is not even read.
  EXPECT_EQ(rig.ui.navigations.size(), 1u);
  EXPECT_TRUE(rig.ui.visible(Window::MainBar));
}

// The panels sit beside the bar at x 64, their tops 55 pixels apart. The settings window's top, 75
// + 571 - 95 = 551, puts its bottom on the bar's bottom row. The badge is owned by the bar and the
// card by the frame.
TEST(ShellStartUp, PlacesEveryWindowOfThePartsTable) {
  ShellRig rig;
  struct Row {
    Window window;
    Rect rect;
    bool visible;
  };
  // Bar at 0, 75, 64 x 571.
  const Row rows[] = {
      {Window::MainBar, {0, 75, 64, 571}, true},
      {Window::CountBadge, {2, 75 + 571 - 154, 60, 89}, true},
      {Window::MusicPanel, {64, 115, 370, 333}, false},
      {Window::VideoPanel, {64, 170, 370, 333}, false},
      {Window::ShoppingPanel, {64, 225, 370, 333}, false},
      {Window::LifePanel, {64, 280, 370, 333}, false},
      {Window::ProfileFrame, {64, 95, 350, 65}, false},
      {Window::ProfileCard, {64, 95, 315, 65}, false},
      {Window::ExitConfirm, {64, 85, 350, 65}, false},
      {Window::SettingsWindow, {64, 75 + 571 - 95, 350, 95}, false},
      {Window::ToastWindow, {50, 50, 350, 38}, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(rig.ui.rect(row.window), row.rect) << name(row.window);
    EXPECT_EQ(rig.ui.visible(row.window), row.visible) << name(row.window);
  }
  EXPECT_EQ(rig.ui.windows[Window::CountBadge].owner, Window::MainBar);
  EXPECT_EQ(rig.ui.windows[Window::ProfileCard].owner, Window::ProfileFrame);
  EXPECT_FALSE(rig.ui.windows[Window::MusicPanel].owner.has_value());
  // The browser windows are not created at start-up; a channel creates them when it opens.
  for (Window w : {Window::MediaWindow, Window::LifeWindow, Window::WebWindow})
    EXPECT_FALSE(rig.ui.windowExists(w)) << name(w);
}

TEST(ShellStartUp, SkinsCountsButtonsLabelsAndPanels) {
  ShellRig rig;
  // All five counts start at "0" in white.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rig.ui.control(Window::CountBadge, Role::CountLabel, i).text, "0");
    EXPECT_EQ(rig.ui.control(Window::CountBadge, Role::CountLabel, i).colour, kWhite);
  }
  EXPECT_EQ(rig.ui.control(Window::MainBar, Role::PlayStopButton).pictures, Pictures::Play);
  EXPECT_EQ(rig.ui.control(Window::MainBar, Role::PinButton).pictures, Pictures::Normal);
  EXPECT_EQ(rig.ui.control(Window::MainBar, Role::ChannelLabel).colour, kWhite);
  EXPECT_EQ(rig.ui.control(Window::MainBar, Role::BottomLabel).colour, kWhite);
  EXPECT_EQ(rig.ui.control(Window::MusicPanel, Role::PanelTitle).text, gbk("音乐电台"));
  EXPECT_EQ(rig.ui.control(Window::VideoPanel, Role::PanelTitle).text, gbk("电影视频"));
  EXPECT_EQ(rig.ui.control(Window::ShoppingPanel, Role::PanelTitle).text, gbk("网购商城"));
  EXPECT_EQ(rig.ui.control(Window::LifePanel, Role::PanelTitle).text, gbk("生活交友"));
  const Text row1 = rig.ui.control(Window::MusicPanel, Role::RowLabel, 0).text;
  EXPECT_NE(row1.find(gbk("一听音乐盒")), Text::npos);
  EXPECT_EQ(rig.ui.control(Window::MusicPanel, Role::RowLabel, 2).colour, kWhite);
  EXPECT_EQ(rig.ui.control(Window::LifePanel, Role::ChannelButton, 9).pictures, Pictures::Normal);
}

// The greeting is padded with 17 spaces before it and 20 after. toastTicks starts at 2, and the
// channel table holds 12 entries.
TEST(ShellStartUp, GreetsTrayPingsAndStartsTheDockTimer) {
  ShellRig rig;
  EXPECT_EQ(rig.ui.control(Window::ToastWindow, Role::ToastText).text,
            std::string(17, ' ') + "Hello,Nimbo!" + std::string(20, ' '));
  EXPECT_EQ(rig.shell.state().toastTicks, 2);
  EXPECT_EQ(rig.ui.trayIcons, 1);
  EXPECT_EQ(rig.ui.trayToolTip, gbk("Nimbo，让生活更精彩"));
  ASSERT_EQ(rig.ui.navigations.size(), 1u);
  EXPECT_EQ(rig.ui.navigations[0].first, Window::MainBar);
  EXPECT_EQ(rig.ui.navigations[0].second, "http://127.0.0.1:9/tongji.html");
  EXPECT_EQ(rig.ui.interval(Timer::DockTimer), 3000);
  EXPECT_EQ(rig.ui.interval(Timer::UnreadTimer), 0);
  EXPECT_EQ(rig.ui.interval(Timer::StatusTimer), 0);
  const ShellState& s = rig.shell.state();
  EXPECT_EQ(s.pinned, 0);
  EXPECT_EQ(s.currentChannel, 0);
  EXPECT_TRUE(s.shareText.empty());
  EXPECT_TRUE(s.userId.empty());
  ASSERT_EQ(s.channelTable.size(), 12u);
}

// The first tick at 3000 ms re-arms the timer at 100. Each later tick re-arms it again, at 3100
// through 4000. Together these give 1 + 10 = 11 log entries.
TEST(ShellStartUp, DockTimerFirstTicksAfterThreeSecondsThenEvery100ms) {
  ShellRig rig;
  rig.ui.cursor = {30, 300};  // over the bar: nothing moves
  const std::size_t m = rig.mark();
  rig.ui.advance(2999);
  EXPECT_EQ(rig.ui.interval(Timer::DockTimer), 3000);
  rig.ui.advance(1);
  EXPECT_EQ(rig.ui.interval(Timer::DockTimer), 100);
  rig.ui.advance(1000);
  int docks = 0;
  for (const std::string& e : rig.since(m)) docks += e == "timer 0 100";
  EXPECT_EQ(docks, 11);
}

struct ConfigRow {
  const char* autorun;  // nullptr: key missing
  const char* message;
  const char* wantAutorun;
  const char* wantMessage;
};

// A missing or empty key takes the default: "0" for autorun and "1" for message. Any other text is
// kept exactly as read, spaces included, and nothing is written back.
TEST(ShellStartUp, ReadsConfigIniWithItsDefaultsAndKeepsOtherTexts) {
  const ConfigRow rows[] = {
      {nullptr, nullptr, "0", "1"}, {"", "", "0", "1"},         {"1", "0", "1", "0"},
      {"0", "1", "0", "1"},         {"yes", "2", "yes", "2"},   {" 1", "1 ", " 1", "1 "},
  };
  for (const ConfigRow& row : rows) {
    ShellRig rig(false);
    if (row.autorun) rig.settings.values["config.ini/config/autorun"] = row.autorun;
    if (row.message) rig.settings.values["config.ini/config/message"] = row.message;
    rig.shell.onCreated();
    EXPECT_EQ(rig.shell.state().autorun, row.wantAutorun);
    EXPECT_EQ(rig.shell.state().message, row.wantMessage);
    EXPECT_TRUE(rig.settings.writes.empty());
    // SettingsWindow's switches show exactly "1" as on and "0" as off; other texts leave them.
    auto pictures = [](const std::string& flag) -> std::optional<Pictures> {
      if (flag == "1") return Pictures::On;
      if (flag == "0") return Pictures::Off;
      return std::nullopt;
    };
    EXPECT_EQ(rig.ui.control(Window::SettingsWindow, Role::AutorunSwitch).pictures, pictures(row.wantAutorun));
    EXPECT_EQ(rig.ui.control(Window::SettingsWindow, Role::NoticeSwitch).pictures, pictures(row.wantMessage));
  }
}

TEST(ShellStartUp, ACompleteUserIniDoesNotLogIn) {
  ShellRig rig(false);
  rig.settings.values["user.ini/config/uid"] = "1";
  rig.settings.values["user.ini/config/sina_token"] = "t";
  rig.settings.values["user.ini/config/sina_secret"] = "s";
  rig.shell.onCreated();
  rig.ui.advance(10000);
  // rfind with position 0 is a prefix test, so no read of any user.ini key may occur.
  for (const std::string& r : rig.settings.reads) EXPECT_EQ(r.rfind("user.ini", 0), std::string::npos) << r;
  EXPECT_TRUE(rig.shell.state().accessToken.empty());
}

// ---- notice strip ----

TEST(NoticeStrip, GreetingShowsFromFirstTickAndGoesAtTheThirdAboutTwoSecondsLater) {
  // The strip is hidden until the first toast tick at 1000 ms. It hides again at 3000 ms, when the
  // toast timer stops and toastTicks is back at 0.
  ShellRig rig;
  rig.ui.cursor = {30, 300};
  EXPECT_FALSE(rig.ui.visible(Window::ToastWindow));
  rig.ui.advance(999);
  EXPECT_FALSE(rig.ui.visible(Window::ToastWindow));
  rig.ui.advance(1);
  EXPECT_TRUE(rig.ui.visible(Window::ToastWindow));
  rig.ui.advance(1999);
  EXPECT_TRUE(rig.ui.visible(Window::ToastWindow));
  rig.ui.advance(1);
  EXPECT_FALSE(rig.ui.visible(Window::ToastWindow));
  EXPECT_EQ(rig.ui.interval(Timer::ToastTimer), 0);
  EXPECT_EQ(rig.shell.state().toastTicks, 0);
}

// showMessage sets the text at once but leaves the strip hidden. The strip appears at the next
// tick, 1000 ms later, stays four seconds, and does not come back.
TEST(NoticeStrip, AMessageShowsFromOneToFiveSeconds) {
  ShellRig rig;
  rig.ui.advance(10000);
  rig.shell.showMessage("  hello  ");
  EXPECT_EQ(rig.ui.control(Window::ToastWindow, Role::ToastText).text, "  hello  ");
  EXPECT_FALSE(rig.ui.visible(Window::ToastWindow));
  rig.ui.advance(1000);
  EXPECT_TRUE(rig.ui.visible(Window::ToastWindow));
  rig.ui.advance(3999);
  EXPECT_TRUE(rig.ui.visible(Window::ToastWindow));
  rig.ui.advance(1);
  EXPECT_FALSE(rig.ui.visible(Window::ToastWindow));
  rig.ui.advance(10000);
  EXPECT_FALSE(rig.ui.visible(Window::ToastWindow));
}

// A second message replaces the first, restarts the count, and gets the full four seconds.
TEST(NoticeStrip, TwoMessagesInOneSecondShowTheSecondForTheFullFourSeconds) {
  ShellRig rig;
  rig.ui.advance(10000);
  rig.shell.showMessage("first");
  rig.ui.advance(500);
  rig.shell.showMessage("second");
  rig.ui.advance(1000);
  EXPECT_TRUE(rig.ui.visible(Window::ToastWindow));
  EXPECT_EQ(rig.ui.control(Window::ToastWindow, Role::ToastText).text, "second");
  rig.ui.advance(3999);
  EXPECT_TRUE(rig.ui.visible(Window::ToastWindow));
  rig.ui.advance(1);
  EXPECT_FALSE(rig.ui.visible(Window::ToastWindow));
}

// A message during the greeting hides the strip straight away and then runs the same
// one-second-in, four-seconds-shown cycle.
TEST(NoticeStrip, AMessageDuringTheGreetingReplacesItAndRestartsTheFourSecondCycle) {
  ShellRig rig;
  rig.ui.advance(1500);  // greeting visible
  ASSERT_TRUE(rig.ui.visible(Window::ToastWindow));
  rig.shell.showMessage("notice");
  EXPECT_FALSE(rig.ui.visible(Window::ToastWindow));  // restart hides it
  rig.ui.advance(1000);
  EXPECT_TRUE(rig.ui.visible(Window::ToastWindow));
  rig.ui.advance(3999);
  EXPECT_TRUE(rig.ui.visible(Window::ToastWindow));
  rig.ui.advance(1);
  EXPECT_FALSE(rig.ui.visible(Window::ToastWindow));
}

// ---- product web server ----

TEST(ProductServer, EveryAddressComesFromTheOneRoot) {
  // The current value is saved first, and a root with a trailing slash is set. serverRoot drops
  // the slash, and every address, including defaultShellConfig's, is built from that root at call
  // time. Once the variable is unset, the built-in root is used.
  const char* before = std::getenv("NIMBO_SERVER_ROOT");
  const std::string saved = before ? before : "";
  setEnv("NIMBO_SERVER_ROOT", "http://127.0.0.1:8123/");
  EXPECT_EQ(product::serverRoot(), "http://127.0.0.1:8123");
  EXPECT_EQ(product::usagePingUrl(), "http://127.0.0.1:8123/tongji.html");
  EXPECT_EQ(product::updateFolderUrl(), "http://127.0.0.1:8123/update/");
  EXPECT_EQ(product::loginPageUrl(), "http://127.0.0.1:8123/sina1/");
  EXPECT_EQ(product::sharePictureUrl("/pic/yinyue.jpg"), "http://127.0.0.1:8123/pic/yinyue.jpg");
  EXPECT_EQ(product::webSiteUrl(), "http://127.0.0.1:8123");
  const ShellConfig config = defaultShellConfig();
  EXPECT_EQ(config.usagePingUrl, "http://127.0.0.1:8123/tongji.html");
  EXPECT_EQ(config.serverRoot, "http://127.0.0.1:8123");
  setEnv("NIMBO_SERVER_ROOT", nullptr);
  EXPECT_EQ(product::serverRoot(), product::kBuiltInRoot);
  EXPECT_EQ(product::usagePingUrl(), std::string(product::kBuiltInRoot) + "/tongji.html");
  // This puts the environment back: the old value is restored, or the variable is unset again if
  // it was missing.
  setEnv("NIMBO_SERVER_ROOT", before ? saved.c_str() : nullptr);
}

}  // namespace
}  // namespace nimbo::shell::test
