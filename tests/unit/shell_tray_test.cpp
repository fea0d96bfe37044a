// The tray's unread badge and tool tip, do not disturb, channels in the default browser and the
// browser frame's "open in my browser" button, against the shell's recording fakes.
#include <gtest/gtest.h>

#include "shell/channel_catalogue.h"
#include "shell/gbk.h"
#include "shell/tray_status.h"
#include "tests/unit/shell_fake_ui.h"
#include "weibo/weibo_hosts.h"

namespace nimbo::shell::test {
namespace {

std::string apiPath(const std::string& path) { return weibo::splitUrl(weibo::apiUrl(path)).path; }
Text counts(const char* status, const char* followers, const char* comments, const char* dm, const char* mentions) {
  return Text("<count><status>") + status + "</status><followers>" + followers + "</followers><comments>" +
         comments + "</comments><dm>" + dm + "</dm><mentions>" + mentions + "</mentions><new_status>1</new_status></count>";
}
Text tip(const char* a, const char* b, const char* c, const char* d, const char* e) {
  return "Nimbo\n" + gbk("新微博") + " " + a + "\n" + gbk("新粉丝") + " " + b + "\n" + gbk("新评论") + " " + c + "\n" +
         gbk("新私信") + " " + d + "\n" + gbk("提到我") + " " + e;
}

struct StatusRow {
  const char* what;
  bool signedIn;
  std::array<Text, 5> counts;
  Text badge;
  Text toolTip;  // empty: the plain icon's
};

TEST(TrayStatusRules, BadgeAndToolTipFollowTheTotal) {
  const StatusRow rows[] = {
      {"signed out, counts left over", false, {"3", "1", "0", "0", "0"}, "", ""},
      {"signed in, nothing unread", true, {"0", "0", "0", "0", "0"}, "", ""},
      {"signed in, labels still empty", true, {"", "", "", "", ""}, "", ""},
      {"one of each", true, {"1", "1", "1", "1", "1"}, "5", tip("1", "1", "1", "1", "1")},
      {"exactly 99", true, {"90", "9", "0", "0", "0"}, "99", tip("90", "9", "0", "0", "0")},
      {"100 and over", true, {"100", "0", "0", "0", "0"}, "99+", tip("100", "0", "0", "0", "0")},
      // What is not a plain count adds nothing; the tip still says what the labels show.
      {"odd labels", true, {"abc", "", "-3", "5", "+2"}, "5", tip("abc", "0", "-3", "5", "+2")},
      {"only odd labels", true, {"abc", "", "-3", "x", "1e3"}, "", ""},
      {"counts too long to be real", true, {"99999999999999999999", "1", "0", "0", "0"}, "1",
       tip("99+", "1", "0", "0", "0")},
      {"huge but plain", true, {"9999999", "9999999", "9999999", "9999999", "9999999"}, "99+",
       tip("9999999", "9999999", "9999999", "9999999", "9999999")},
  };
  for (const StatusRow& row : rows) {
    const TrayStatus s = trayStatus(row.signedIn, row.counts);
    EXPECT_EQ(s.badge, row.badge) << row.what;
    EXPECT_EQ(s.toolTip, row.toolTip.empty() ? plainTrayToolTip() : row.toolTip) << row.what;
    EXPECT_LE(codepage::gbkToUtf8(s.toolTip).size(), 127u * 3) << row.what;
  }
  EXPECT_EQ(unreadTotal({"9999999", "9999999", "9999999", "9999999", "9999999"}), 1000000);
  EXPECT_EQ(trayBadge(0), "");
  EXPECT_EQ(trayBadge(-1), "");
}

struct Tray : ::testing::Test {
  ShellRig rig;
  void SetUp() override {
    rig.weibo->answers[apiPath("account/verify_credentials.xml")] =
        Bytes("<user><id>1904178193</id><screen_name>cat</screen_name></user>");
    rig.weibo->answers[apiPath("statuses/unread.xml")] = counts("2", "1", "0", "0", "0");
  }
  void signIn() {
    rig.settings.values["user.ini/config/uid"] = "1904178193";
    rig.settings.values["user.ini/config/sina_token"] = "tok";
    rig.settings.values["user.ini/config/sina_secret"] = "sec";
    rig.shell.setSecretProtection([](std::string_view s) { return std::optional<Bytes>(Bytes(s)); },
                                  [](std::string_view s) { return std::optional<Bytes>(Bytes(s)); });
    rig.shell.onClick(barControl(Role::LoginButton));
    ASSERT_TRUE(rig.shell.state().signedIn);
  }
  void answer(const Text& body) { rig.weibo->answers[apiPath("statuses/unread.xml")] = body; }
  void poll() { rig.ui.advance(rig.ui.interval(Timer::UnreadTimer)); }
  std::vector<Text> badges() {
    std::vector<Text> out;
    for (const auto& s : rig.ui.trayStatuses) out.push_back(s.badge);
    return out;
  }
  Text toast() { return rig.ui.text({Window::ToastWindow, Role::ToastText, 0}); }
};

TEST_F(Tray, TheBadgeFollowsSignInPollsClicksAndLogout) {
  EXPECT_EQ(rig.ui.trayToolTip, plainTrayToolTip());
  EXPECT_TRUE(rig.ui.trayStatuses.empty()) << "signed out the icon stays plain";
  signIn();
  ASSERT_EQ(badges(), (std::vector<Text>{"3"}));
  EXPECT_EQ(rig.ui.trayToolTip, tip("2", "1", "0", "0", "0"));
  poll();  // the same counts: the icon is left alone
  EXPECT_EQ(badges().size(), 1u);
  answer(counts("2", "1", "4", "0", "0"));
  poll();
  EXPECT_EQ(badges().back(), "7");
  answer(counts("2", "120", "0", "0", "0"));
  poll();
  EXPECT_EQ(badges().back(), "99+");
  rig.shell.onClick({Window::CountBadge, Role::CountLabel, 1});  // the followers row, read
  EXPECT_EQ(badges().back(), "2");
  rig.shell.onClick({Window::CountBadge, Role::CountCaption, 0});
  EXPECT_EQ(badges().back(), "") << "all read: the plain icon";
  EXPECT_EQ(rig.ui.trayToolTip, plainTrayToolTip());
  answer(counts("2", "1", "0", "0", "0"));
  poll();
  EXPECT_EQ(badges().back(), "1");
  rig.shell.onClick({Window::ProfileFrame, Role::LogoutButton, 0});
  EXPECT_EQ(badges().back(), "");
  EXPECT_EQ(rig.ui.trayToolTip, plainTrayToolTip());
}

TEST_F(Tray, DoNotDisturbHoldsTheNoticesButTheCountersKeepCounting) {
  signIn();
  rig.ui.advance(10000);  // the sign-in's own strip is gone
  rig.shell.onMenuItem(MenuItem::DoNotDisturb);
  EXPECT_TRUE(rig.shell.state().doNotDisturb);
  EXPECT_EQ(rig.settings.values["config.ini/config/do_not_disturb"], "1");
  EXPECT_EQ(rig.ui.control(Window::SettingsWindow, Role::QuietSwitch).pictures, Pictures::On);
  const Text before = toast();
  answer(counts("2", "5", "3", "0", "0"));
  const std::size_t m = rig.mark();
  poll();
  EXPECT_EQ(rig.ui.text({Window::CountBadge, Role::CountLabel, 1}), "5");
  EXPECT_EQ(rig.ui.text({Window::CountBadge, Role::CountLabel, 2}), "3");
  EXPECT_EQ(badges().back(), "10");
  rig.ui.advance(6000);
  for (const std::string& line : rig.since(m)) EXPECT_NE(line, "show ToastWindow") << "no strip while quiet";
  EXPECT_EQ(toast(), before);
  // The settings window's switch ends it; what waited is told at the next poll.
  rig.shell.onClick({Window::SettingsWindow, Role::QuietSwitch, 0});
  EXPECT_FALSE(rig.shell.state().doNotDisturb);
  EXPECT_EQ(rig.settings.values["config.ini/config/do_not_disturb"], "0");
  EXPECT_EQ(rig.ui.control(Window::SettingsWindow, Role::QuietSwitch).pictures, Pictures::Off);
  poll();
  EXPECT_NE(toast().find(gbk("条新评论")), Text::npos);
}

TEST(TrayChoices, ReadAtStartUpOnlyAsExactlyOne) {
  const std::pair<const char*, bool> rows[] = {{"1", true}, {"0", false}, {"", false}, {"yes", false}, {" 1", false}};
  for (const auto& [flag, on] : rows) {
    ShellRig rig(false);
    rig.settings.values["config.ini/config/do_not_disturb"] = flag;
    rig.settings.values["config.ini/config/open_in_browser"] = flag;
    rig.shell.onCreated();
    EXPECT_EQ(rig.shell.state().doNotDisturb, on) << flag;
    EXPECT_EQ(rig.shell.state().openInBrowser, on) << flag;
    const Pictures want = on ? Pictures::On : Pictures::Off;
    EXPECT_EQ(rig.ui.control(Window::SettingsWindow, Role::QuietSwitch).pictures, want) << flag;
    EXPECT_EQ(rig.ui.control(Window::SettingsWindow, Role::OutsideSwitch).pictures, want) << flag;
  }
}

TEST(TrayChoices, AChoiceConfigIniRefusesStaysAsItWasAndTheUserIsTold) {
  ShellRig rig;
  rig.settings.failing = {"config.ini"};
  rig.shell.onMenuItem(MenuItem::DoNotDisturb);
  rig.shell.onClick({Window::SettingsWindow, Role::OutsideSwitch, 0});
  EXPECT_FALSE(rig.shell.state().doNotDisturb);
  EXPECT_FALSE(rig.shell.state().openInBrowser);
  EXPECT_EQ(rig.ui.control(Window::SettingsWindow, Role::QuietSwitch).pictures, Pictures::Off);
  EXPECT_EQ(rig.ui.control(Window::SettingsWindow, Role::OutsideSwitch).pictures, Pictures::Off);
  EXPECT_EQ(rig.ui.text({Window::ToastWindow, Role::ToastText, 0}), settingsNotSavedNotice());
}

Control channelButton(Window panel, int position) { return {panel, Role::ChannelButton, position}; }

TEST(ChannelsInMyBrowser, EveryKindOfChannelGoesToTheDefaultBrowserAndNoWindowOpens) {
  struct Row {
    Window panel;
    int position;
  };
  const Row rows[] = {{Window::MusicPanel, 4}, {Window::VideoPanel, 1}, {Window::LifePanel, 0},
                      {Window::LifePanel, 5}, {Window::ShoppingPanel, 0}, {Window::ShoppingPanel, 8}};
  for (const Row& row : rows) {
    ShellRig rig;
    rig.shell.onClick({Window::SettingsWindow, Role::OutsideSwitch, 0});
    ASSERT_TRUE(rig.shell.state().openInBrowser);
    EXPECT_EQ(rig.settings.values["config.ini/config/open_in_browser"], "1");
    rig.ui.windows[row.panel].visible = true;
    rig.shell.onClick(channelButton(row.panel, row.position));
    const ChannelEntry* channel = channelAt(row.panel, row.position);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(rig.desktop.opened, (std::vector<Text>{channelUrl(*channel)})) << channel->caption;
    EXPECT_FALSE(rig.ui.visible(row.panel)) << channel->caption;
    for (Window w : {Window::MediaWindow, Window::LifeWindow, Window::WebWindow})
      EXPECT_EQ(rig.ui.windows[w].created, 0) << channel->caption;
    EXPECT_TRUE(rig.ui.navigations.size() <= 1) << "only the usage ping navigates";
    if (channel->share != ShareKind::None) {
      EXPECT_NE(rig.shell.state().shareText.find(gbk(channel->caption)), Text::npos) << channel->caption;
    }
  }
}

TEST(ChannelsInMyBrowser, MusicKeepsThePlaylistAndTheCaptionAndPlayStopOpensTheChannelAgain) {
  ShellRig rig;
  rig.shell.onMenuItem(MenuItem::FollowSina);  // not the choice: the menu's own items are unchanged
  rig.desktop.opened.clear();
  rig.shell.onClick({Window::SettingsWindow, Role::OutsideSwitch, 0});
  const std::vector<ChannelRecord>& table = rig.shell.state().channelTable;
  rig.shell.onClick(barControl(Role::NextButton));
  EXPECT_EQ(rig.shell.state().currentChannel, 1);
  rig.shell.onClick(barControl(Role::NextButton));
  rig.shell.onClick(barControl(Role::PreviousButton));
  rig.shell.onClick(barControl(Role::PreviousButton));
  EXPECT_EQ(rig.shell.state().currentChannel, 12);
  EXPECT_EQ(rig.desktop.opened, (std::vector<Text>{table[0].url, table[1].url, table[0].url, table[11].url}));
  EXPECT_EQ(rig.ui.text(barControl(Role::ChannelLabel)), table[11].caption);
  rig.shell.onClick(barControl(Role::PlayStopButton));
  EXPECT_EQ(rig.desktop.opened.back(), table[11].url);
  EXPECT_EQ(rig.ui.control(barControl(Role::PlayStopButton)).pictures, Pictures::Play);
  EXPECT_EQ(rig.ui.windows[Window::MediaWindow].created, 0);
  // Switched back, the program's own window plays again.
  rig.shell.onClick({Window::SettingsWindow, Role::OutsideSwitch, 0});
  rig.shell.onClick(barControl(Role::NextButton));
  EXPECT_EQ(rig.ui.windows[Window::MediaWindow].created, 1);
  EXPECT_EQ(rig.ui.control(barControl(Role::PlayStopButton)).pictures, Pictures::Playing);
}

TEST(OpenInMyBrowserButton, HandsTheCurrentAddressThroughTheGate) {
  struct Row {
    const char* what;
    std::optional<Text> page;  // the page's own address, if the control reports one
    bool handed;
  };
  const Row rows[] = {{"the address the window was sent to", std::nullopt, true},
                      {"a page that moved on", Text("https://www.example.test/moved?q=1"), true},
                      {"a local file", Text("file:///C:/Windows/win.ini"), false},
                      {"script", Text("javascript:alert(1)"), false},
                      {"another program's protocol", Text("ms-settings:privacy"), false},
                      {"nothing at all", Text(""), false}};
  for (const Row& row : rows) {
    ShellRig rig;
    rig.ui.windows[Window::LifePanel].visible = true;
    rig.shell.onClick(channelButton(Window::LifePanel, 5));
    const Text sent = rig.ui.navigations.back().second;
    if (row.page) rig.ui.pageAddresses[Window::LifeWindow] = *row.page;
    rig.shell.onClick({Window::LifeWindow, Role::OpenOutsideButton, 0});
    const std::vector<Text> want = !row.handed ? std::vector<Text>{} : std::vector<Text>{row.page ? *row.page : sent};
    EXPECT_EQ(rig.desktop.opened, want) << row.what;
    EXPECT_TRUE(rig.ui.windowExists(Window::LifeWindow)) << "the window stays: " << row.what;
  }
  ShellRig rig;  // a window that is gone hands nothing over
  rig.ui.pageAddresses[Window::MediaWindow] = "https://www.example.test/";
  rig.shell.onClick({Window::MediaWindow, Role::OpenOutsideButton, 0});
  EXPECT_TRUE(rig.desktop.opened.empty());
}

TEST(SettingsLayout, TheSwitchesFitTheWindowWithoutOverlapAndTheOldRowKeepsItsScreenPlace) {
  const auto designs = controlDesigns(Window::SettingsWindow);
  const WindowDesign& w = windowDesign(Window::SettingsWindow);
  for (const ControlDesign& a : designs) {
    EXPECT_GE(a.place.left, 0);
    EXPECT_LE(a.place.left + a.place.width, w.width) << a.designerName;
    EXPECT_LE(a.place.top + a.place.height, w.height - 5) << a.designerName << " must not reach the hiding edge";
    for (const ControlDesign& b : designs) {
      if (&a == &b) continue;
      const bool apart = a.place.left + a.place.width <= b.place.left || b.place.left + b.place.width <= a.place.left ||
                         a.place.top + a.place.height <= b.place.top || b.place.top + b.place.height <= a.place.top;
      EXPECT_TRUE(apart) << a.designerName << " / " << b.designerName;
    }
  }
  // The window's bottom is on the bar's bottom: the first switches stay 45 pixels above it.
  EXPECT_EQ(w.height - controlDesign({Window::SettingsWindow, Role::AutorunSwitch, 0})->place.top, 65 - 20);
}

}  // namespace
}  // namespace nimbo::shell::test
