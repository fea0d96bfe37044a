// The account corner, the tray, settings and exit, against the shell's recording fakes with the
// Weibo client on an answering exchanger: sign-in from user.ini and from the login page's
// hand-off, its failures with their messages, the stored secrets, logout, the counters' timers,
// the start-at-log-on switch, the menu, hiding and the exit order.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/base64.h"
#include "shell/gbk.h"
#include "tests/unit/shell_fake_ui.h"
#include "weibo/weibo_hosts.h"

namespace nimbo::shell::test {
namespace {

// Builds the full API address for a relative path and keeps only its path part, which is the key
// the exchanger's answers are stored under, as SetUp shows.
std::string apiPath(const std::string& path) { return weibo::splitUrl(weibo::apiUrl(path)).path; }
// A value as the rig's stand-in protection stores it.
Text sealed(const Text& plain) { return "dpapi1:" + base64::encode("sealed:" + Text(plain.rbegin(), plain.rend())); }

// The verification answer for the stored account: an id, a name and location as UTF-8, an avatar
// address that matches the download SetUp prepares, and counts of 128 followers, 96 friends and
// 1024 statuses that the profile labels must show.
const char kUser[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><user><id>1904178193</id><screen_name>\xe5\xb0\x8f\xe7\x8c\xab</screen_name>"
    "<location>\xe5\x8c\x97\xe4\xba\xac</location><profile_image_url>http://tp.test/1904178193.jpg</profile_image_url>"
    "<followers_count>128</followers_count><friends_count>96</friends_count><statuses_count>1024</statuses_count>"
    "</user>";
// A refusal of the token with error code 401; the failure table expects this answer to remove
// user.ini, unlike the 500 answer, which keeps it.
const char kRejected[] =
    "<hash><request>/account/verify_credentials.xml</request><error_code>401</error_code>"
    "<error>40105:token unknown</error></hash>";
// The unread counts for the fetch made during sign-in: status 2 goes to badge row 0 and followers
// 1 to row 1, and every other count is zero.
const char kCounts[] = "<count><status>2</status><followers>1</followers><comments>0</comments><dm>0</dm>"
                       "<mentions>0</mentions><new_status>1</new_status></count>";

// Each test gets a new rig whose exchanger already answers the verification and the unread poll
// and whose desktop can download the avatar, so one press of the login button with stored secrets
// signs in fully.
struct Account : ::testing::Test {
  ShellRig rig;
  void SetUp() override {
    rig.weibo->answers[apiPath("account/verify_credentials.xml")] = Bytes(kUser);
    rig.weibo->answers[apiPath("statuses/unread.xml")] = Bytes(kCounts);
    // The length is given explicitly: 4 escaped bytes plus 11 letters make 15, and the avatar
    // check later compares exactly these 15 bytes.
    rig.desktop.downloads["http://tp.test/1904178193.jpg"] = Bytes("\xFF\xD8\xFF\xE0jpeg-avatar", 15);
  }
  // Returns a reference into the fake settings under "user.ini/config/<key>", so assigning through
  // it seeds the file and reading it shows what the shell wrote back.
  Text& userIni(const char* key) { return rig.settings.values[std::string("user.ini/config/") + key]; }
  // Seeds the three keys a stored sign-in needs; by default the token and secret are in their
  // sealed form, and passing plain strings models an older file.
  void storeUser(const Text& token = sealed("tok"), const Text& secret = sealed("sec")) {
    userIni("uid") = "1904178193";
    userIni("sina_token") = token;
    userIni("sina_secret") = secret;
  }
  // Sends a click on the control with this window, role and index straight to the shell's click
  // handler.
  void press(Window w, Role r, int i = 0) { rig.shell.onClick({w, r, i}); }
  Text label(Role r) { return rig.ui.text({Window::ProfileCard, r, 0}); }
  // The login button counts as shown only when its rect is 48 wide; any other width is taken as
  // hidden.
  bool loginButtonShown() { return rig.ui.controlRect({Window::MainBar, Role::LoginButton, 0}).width == 48; }
  // Reads the toast label's text, which keeps the last message set, so tests can compare it before
  // and after an action.
  Text lastToast() { return rig.ui.text({Window::ToastWindow, Role::ToastText, 0}); }
};

// The sign-in runs entirely inside the press: nothing posted is delivered, yet every check below
// already holds.
TEST_F(Account, StoredPairSignsInShowsTheProfileAndStoresTheSecretsProtected) {
  storeUser();
  press(Window::MainBar, Role::LoginButton);
  const FakeUi& ui = rig.ui;
  // The token went to the service as it was stored: unprotected.
  EXPECT_NE(rig.weibo->sent.front().url.path.find("oauth_token=tok"), std::string::npos);
  EXPECT_EQ(rig.shell.state().userId, "1904178193");
  // The names are compared in GBK, so the shell must convert the UTF-8 from the answer before
  // setting the labels.
  EXPECT_EQ(label(Role::ProfileName), gbk("小猫"));
  EXPECT_EQ(label(Role::ProfileLocation), gbk("北京"));
  EXPECT_EQ(label(Role::ProfileFriends), "96");
  EXPECT_EQ(label(Role::ProfileFollowers), "128");
  EXPECT_EQ(label(Role::ProfileStatuses), "1024");
  EXPECT_FALSE(loginButtonShown());
  // After sign-in the avatar and its frame take their shown rects, while the login button loses
  // its 48 width.
  EXPECT_EQ(rig.ui.controlRect({Window::MainBar, Role::Avatar, 0}), kAvatarShown);
  EXPECT_EQ(rig.ui.controlRect({Window::MainBar, Role::AvatarFrame, 0}), kAvatarFrameShown);
  // The downloaded bytes reach the avatar box unchanged.
  EXPECT_EQ(rig.ui.avatar, std::optional<Bytes>(Bytes("\xFF\xD8\xFF\xE0jpeg-avatar", 15)));
  EXPECT_FALSE(rig.ui.spinner.has_value());
  EXPECT_TRUE(rig.ui.visible(Window::ProfileFrame) && rig.ui.visible(Window::ProfileCard));
  // Fetched once during sign-in, before any timer has fired: status 2 in row 0 and followers 1 in
  // row 1 come from kCounts.
  EXPECT_EQ(rig.ui.text({Window::CountBadge, Role::CountLabel, 0}), "2");  // the first fetch
  EXPECT_EQ(rig.ui.text({Window::CountBadge, Role::CountLabel, 1}), "1");
  EXPECT_EQ(rig.shell.state().pinned, 0);
  // The unread poll starts at 1000 ms, then moves to 10000 after its first tick; the new-status
  // check runs every 60000 ms and the dock every 3000 ms, whereas a failed sign-in leaves the dock
  // at 1500.
  EXPECT_EQ(rig.ui.timers.at(Timer::UnreadTimer).interval, 1000);
  EXPECT_EQ(rig.ui.timers.at(Timer::StatusTimer).interval, 60000);
  EXPECT_EQ(rig.ui.timers.at(Timer::DockTimer).interval, 3000);
  // Written in order, the secrets protected (never in the clear).
  std::vector<std::string> writes;
  // rfind with position 0 is a prefix test, so only writes to user.ini are kept and those to other
  // files are dropped from the comparison.
  for (const std::string& w : rig.settings.writes)
    if (w.rfind("user.ini", 0) == 0) writes.push_back(w);
  // The order uid, token, secret is part of the expectation, not only the set of values.
  EXPECT_EQ(writes, (std::vector<std::string>{"user.ini/config/uid=1904178193",
                                              "user.ini/config/sina_token=" + sealed("tok"),
                                              "user.ini/config/sina_secret=" + sealed("sec")}));
  // The spinner turned over the login button while the user waited.
  EXPECT_NE(std::find(ui.log.begin(), ui.log.end(), "spinner 11," + std::to_string(rig.ui.rect(Window::MainBar).top + 32)),
            ui.log.end());
}

// A uid and token without a secret are not a stored sign-in: the login page opens and nothing is
// sent to the service.
TEST_F(Account, AnIncompleteUserIniOpensTheLoginPage) {
  userIni("uid") = "1904178193";
  userIni("sina_token") = sealed("tok");
  press(Window::MainBar, Role::LoginButton);
  EXPECT_TRUE(rig.ui.visible(Window::WebWindow));
  EXPECT_EQ(rig.ui.windows[Window::WebWindow].title, gbk("新浪微博登陆"));
  // The login window is 600 by 400.
  EXPECT_EQ(rig.ui.rect(Window::WebWindow).width, 600);
  EXPECT_EQ(rig.ui.rect(Window::WebWindow).height, 400);
  ASSERT_FALSE(rig.ui.navigations.empty());
  // The login page is served from the local host on port 9 under "/sina1/"; the hand-off tests
  // accept only addresses on this same origin and path.
  EXPECT_EQ(rig.ui.navigations.back(), std::make_pair(Window::WebWindow, Text("http://127.0.0.1:9/sina1/")));
  EXPECT_TRUE(rig.weibo->sent.empty());
  // Pressed again: the same window is used.
  press(Window::MainBar, Role::LoginButton);
  // created counts how often the window was made, so a second press reuses the open window instead
  // of making another.
  EXPECT_EQ(rig.ui.windows[Window::WebWindow].created, 1);
}

TEST_F(Account, FailedSignInsTellWhyAndLogOut) {
  struct Row {
    const char* what;
    std::optional<Bytes> verify;  // the service's answer to the verification
    Text message;
    // True when the write log holds "remove user.ini" after the failed press.
    bool userIniRemoved;
  };
  const Row rows[] = {
      // Only the service's refusal of the token forgets the stored sign-in; an answer that could
      // not be had or read leaves it for the next press.
      {"network down", std::nullopt, Text(12, ' ') + gbk("授权失败，请重新登陆。") + Text(11, ' '), false},
      {"token revoked", Bytes(kRejected), Text(10, ' ') + gbk("获取微博信息失败，请重新登陆") + Text(13, ' '), true},
      {"forbidden", Bytes("<hash><error_code>403</error_code><error>40302:no</error></hash>"),
       Text(10, ' ') + gbk("获取微博信息失败，请重新登陆") + Text(13, ' '), true},
      {"not a user", Bytes("<html>maintenance</html>"), Text(10, ' ') + gbk("获取微博信息失败，请重新登陆") + Text(13, ' '),
       false},
      {"broken answer", Bytes("<user><id>19041"), Text(10, ' ') + gbk("获取微博信息失败，请重新登陆") + Text(13, ' '),
       false},
      {"service busy", Bytes("<hash><error_code>500</error_code><error>50001:busy</error></hash>"),
       Text(10, ' ') + gbk("获取微博信息失败，请重新登陆") + Text(13, ' '), false},
  };
  // Every row reuses one rig: the write log is cleared and the user stored again, so a removal
  // from an earlier row cannot satisfy a later one, and each press starts from the signed-out
  // state the previous row left.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    rig.settings.writes.clear();
    storeUser();
    // std::nullopt as the answer models a request that could not be made at all, which gives the
    // other message.
    rig.weibo->answers[apiPath("account/verify_credentials.xml")] = row.verify;
    press(Window::MainBar, Role::LoginButton);
    // The surrounding spaces are part of the expected text: 12 and 11 for the network failure, 10
    // and 13 for all the others.
    EXPECT_EQ(lastToast(), row.message);
    EXPECT_EQ(std::find(rig.settings.writes.begin(), rig.settings.writes.end(), "remove user.ini") !=
                  rig.settings.writes.end(),
              row.userIniRemoved);
    EXPECT_TRUE(loginButtonShown());
    EXPECT_FALSE(rig.ui.spinner.has_value());
    // After any failure the unread poll is stopped (interval 0), and the dock falls back to 1500
    // rather than the signed-in 3000.
    EXPECT_EQ(rig.ui.interval(Timer::UnreadTimer), 0);
    EXPECT_EQ(rig.shell.state().pinned, 0);
    EXPECT_EQ(rig.ui.interval(Timer::DockTimer), 1500);
    EXPECT_FALSE(rig.ui.visible(Window::ProfileFrame));
  }
}

TEST_F(Account, TheServicesPlaceholderGivesWayToTheDefaultAvatar) {
  // The explicit length of 12 is needed because the bytes contain NULs; this download is taken as
  // the service's placeholder, so the avatar box is left without bytes even though one avatar was
  // shown.
  rig.desktop.downloads["http://tp.test/1904178193.jpg"] = Bytes("GIF89a2\0" "2\0\x80\0\0", 12);
  storeUser();
  press(Window::MainBar, Role::LoginButton);
  EXPECT_EQ(rig.ui.avatarsShown, 1);
  EXPECT_EQ(rig.ui.avatar, std::nullopt);
  // A failed download gives the box empty bytes.
  press(Window::ProfileFrame, Role::LogoutButton);
  rig.desktop.downloads.clear();
  storeUser();
  press(Window::MainBar, Role::LoginButton);
  // A download with no answer gives an engaged optional holding empty bytes, unlike the
  // placeholder case, which leaves the optional empty.
  EXPECT_EQ(rig.ui.avatar, std::optional<Bytes>(Bytes()));
}

TEST_F(Account, AnOlderFilesPlainSecretsAreReadAndWrittenBackProtected) {
  // Plain values, as an older file holds them, are accepted for the sign-in and then rewritten in
  // sealed form.
  storeUser("tok", "sec");
  press(Window::MainBar, Role::LoginButton);
  EXPECT_EQ(rig.shell.state().userId, "1904178193");
  EXPECT_EQ(userIni("sina_token"), sealed("tok"));
  EXPECT_EQ(userIni("sina_secret"), sealed("sec"));
}

TEST_F(Account, TheLoginPagesHandOffSignsInAfterItsEventReturned) {
  // With no user.ini, this press opens the login page in WebWindow; each row's address is then fed
  // to it as a top-level navigation.
  press(Window::MainBar, Role::LoginButton);
  struct Row {
    const char* address;
    bool signsIn;
  };
  const Row rows[] = {
      {"http://127.0.0.1:9/sina1/put.php?tok||sec?x=1", false},  // two "?"
      {"http://127.0.0.1:9/sina1/put.php?tok||", false},         // no secret: the page stays
      {"http://127.0.0.1:9/sina1/put.php?||sec", false},
      {"http://127.0.0.1:9/sina1/put.php?tok||sec", true},
  };
  for (const Row& row : rows) {
    // Cancelled either way: the token never goes out as a request.
    EXPECT_TRUE(rig.shell.onBrowserNavigate(Window::WebWindow, row.address, true)) << row.address;
    EXPECT_TRUE(rig.shell.state().userId.empty()) << "nothing happens inside the browser's event";
    EXPECT_TRUE(rig.ui.windowExists(Window::WebWindow)) << row.address;
    // Only delivering the posted messages runs the sign-in; of the four rows, only the one with a
    // single "?" and both token and secret present around "||" signs in and closes the window.
    rig.ui.deliverPosted();
    EXPECT_EQ(rig.shell.state().userId.empty(), !row.signsIn) << row.address;
    EXPECT_EQ(rig.ui.windowExists(Window::WebWindow), !row.signsIn) << row.address;
  }
  // A sign-in through the hand-off leaves the dock timer at 5000 and the bar at left 0, unlike the
  // 3000 of a stored sign-in.
  EXPECT_EQ(rig.ui.interval(Timer::DockTimer), 5000);
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, 0);
  // The token taken from the address is stored sealed.
  EXPECT_EQ(userIni("sina_token"), sealed("tok"));
  // The login page's own pages load as usual.
  EXPECT_FALSE(rig.shell.onBrowserNavigate(Window::WebWindow, "http://127.0.0.1:9/sina1/login.php", true));
}

// A forged hand-off: another host, a frame of the page, a window that does not show the login
// page, or a second one while the first signs in. None signs in another account.
TEST_F(Account, ForgedHandOffsSignNothingIn) {
  // cancelled is the return value onBrowserNavigate must give; only the frame row is cancelled,
  // and it still signs nothing in.
  struct Row {
    const char* what;
    Window window;
    const char* address;
    bool topLevel;
    bool cancelled;
  };
  // Each row differs from the accepted address in one part: host, port, scheme, a user part before
  // "@", a path that only begins like the marker, the marker deeper in the path or in the query, a
  // navigation that is not top-level, or a window other than WebWindow.
  const Row rows[] = {
      {"another host", Window::WebWindow, "http://evil.test/sina1/put.php?evil||evil", true, false},
      {"another port", Window::WebWindow, "http://127.0.0.1:8/sina1/put.php?evil||evil", true, false},
      {"another scheme", Window::WebWindow, "https://127.0.0.1:9/sina1/put.php?evil||evil", true, false},
      {"user part", Window::WebWindow, "http://127.0.0.1:9@evil.test/sina1/put.php?evil||evil", true, false},
      {"path prefix", Window::WebWindow, "http://127.0.0.1:9/sina1/put.php.evil/?evil||evil", true, false},
      {"path inside", Window::WebWindow, "http://127.0.0.1:9/x/sina1/put.php?evil||evil", true, false},
      {"marker in query", Window::WebWindow, "http://evil.test/?sina1/put.php?evil||evil", true, false},
      {"from a frame", Window::WebWindow, "http://127.0.0.1:9/sina1/put.php?evil||evil", false, true},
      {"in LifeWindow", Window::LifeWindow, "http://127.0.0.1:9/sina1/put.php?evil||evil", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new rig for every row, so no row sees the state an earlier one left.
    ShellRig fresh;
    // Life channel 1 first opens LifeWindow, so the LifeWindow row has a real browser window; the
    // login press then opens WebWindow on the login page.
    fresh.shell.onClick({Window::LifePanel, Role::ChannelButton, 1});
    fresh.shell.onClick({Window::MainBar, Role::LoginButton, 0});
    EXPECT_EQ(fresh.shell.onBrowserNavigate(row.window, row.address, row.topLevel), row.cancelled);
    fresh.ui.deliverPosted();
    EXPECT_TRUE(fresh.shell.state().userId.empty());
    EXPECT_TRUE(fresh.weibo->sent.empty());
    // WebWindow stays open, since only a sign-in closes it.
    EXPECT_TRUE(fresh.ui.windowExists(Window::WebWindow));
    // Not even an empty token key may be written.
    EXPECT_EQ(fresh.settings.values.count("user.ini/config/sina_token"), 0u);
  }

  // WebWindow showing another page ("快递查询") is no login window.
  ShellRig rig2;
  // Shopping channel 8 opens WebWindow on another page, so the window exists but is not the login
  // window.
  rig2.shell.onClick({Window::ShoppingPanel, Role::ChannelButton, 8});
  // The navigation is still cancelled (true), yet no request goes out.
  EXPECT_TRUE(rig2.shell.onBrowserNavigate(Window::WebWindow, "http://127.0.0.1:9/sina1/put.php?evil||evil", true));
  rig2.ui.deliverPosted();
  EXPECT_TRUE(rig2.weibo->sent.empty());
}

TEST_F(Account, ASecondHandOffWhileTheFirstSignsInIsIgnored) {
  press(Window::MainBar, Role::LoginButton);
  EXPECT_TRUE(rig.shell.onBrowserNavigate(Window::WebWindow, "http://127.0.0.1:9/sina1/put.php?tok||sec", true));
  EXPECT_TRUE(rig.shell.onBrowserNavigate(Window::WebWindow, "http://127.0.0.1:9/sina1/put.php?evil||evil", true));
  // handOffsPosted counts hand-offs posted for delivery; the second one arrives before the first
  // is delivered and posts nothing.
  EXPECT_EQ(rig.ui.handOffsPosted, 1);
  rig.ui.deliverPosted();
  // The token in use is the one from the first hand-off.
  EXPECT_EQ(rig.shell.state().accessToken, "tok");
  EXPECT_EQ(userIni("sina_token"), sealed("tok"));
  // Once signed in, the window is gone and a late hand-off has nothing to come from.
  EXPECT_TRUE(rig.shell.onBrowserNavigate(Window::WebWindow, "http://127.0.0.1:9/sina1/put.php?evil||evil", true));
  rig.ui.deliverPosted();
  EXPECT_EQ(rig.shell.state().accessToken, "tok");
  long verifies = 0;
  // Adding the comparison adds 1 for each verify_credentials request sent.
  for (const auto& sent : rig.weibo->sent)
    verifies += sent.url.path.find("verify_credentials") != std::string::npos;
  EXPECT_EQ(verifies, 2) << "one sign-in: loginWithToken's verification and the profile's";
}

// The user id is the service's word: an answer that makes it an address of another kind opens
// nothing when the avatar frame is clicked.
TEST_F(Account, TheAvatarFramesPageIsCheckedLikeAnyOutsideAddress) {
  // The numeric id, one holding a space and a file address, and one holding backslashes; only the
  // numeric id may open a page.
  for (const char* id : {"1904178193", "1 file:///C:/x.exe", "1\\..\\x"}) {
    ShellRig fresh;
    fresh.weibo->answers[apiPath("account/verify_credentials.xml")] =
        Bytes("<user><id>") + id + "</id><screen_name>x</screen_name></user>";
    // The stored uid "1" differs from the answer's id, and the assertion below shows that userId
    // takes the answer's id.
    fresh.settings.values["user.ini/config/uid"] = "1";
    fresh.settings.values["user.ini/config/sina_token"] = sealed("tok");
    fresh.settings.values["user.ini/config/sina_secret"] = sealed("sec");
    fresh.shell.onClick({Window::MainBar, Role::LoginButton, 0});
    ASSERT_EQ(fresh.shell.state().userId, id);
    fresh.shell.onClick({Window::MainBar, Role::AvatarFrame, 0});
    EXPECT_EQ(fresh.desktop.opened.size(), std::string(id) == "1904178193" ? 1u : 0u) << id;
  }
}

// A settings file that refuses the change (read-only, a folder in its place) is reported where
// the user acted; nothing claims success.
TEST_F(Account, FailedSettingsWritesAreReported) {
  // The message for a write that did not save, padded with 16 and 19 spaces.
  const Text notSaved = Text(16, ' ') + gbk("设置保存失败！") + Text(19, ' ');
  // Writes to any file named in failing are refused by the fake settings.
  rig.settings.failing = {"config.ini"};
  const Control autorun{Window::SettingsWindow, Role::AutorunSwitch, 0};
  // The pictures before the click are kept to show that the switch does not flip when saving
  // fails.
  const std::optional<Pictures> autorunBefore = rig.ui.control(autorun).pictures;
  rig.shell.onClick(autorun);
  EXPECT_EQ(lastToast(), notSaved);
  EXPECT_EQ(rig.shell.state().autorun, "0");
  EXPECT_EQ(rig.ui.control(autorun).pictures, autorunBefore);
  // Start at log on was first switched on and then switched off again when the config.ini write
  // failed, and the autorun state stays "0".
  EXPECT_EQ(rig.desktop.startAtLogon, (std::vector<bool>{true, false})) << "the entry is taken back";

  const Control notice{Window::SettingsWindow, Role::NoticeSwitch, 0};
  rig.shell.onClick(notice);
  EXPECT_EQ(lastToast(), notSaved);
  // The notice state stays "1" and its pictures stay On, so the switch kept its earlier setting.
  EXPECT_EQ(rig.shell.state().message, "1");
  EXPECT_EQ(rig.ui.control(notice).pictures, Pictures::On);

  // user.ini after a sign-in: signed in, but told it will not be remembered.
  rig.settings.failing = {"user.ini"};
  press(Window::MainBar, Role::LoginButton);
  // The hand-off's return value does not matter here; delivery below runs the sign-in.
  rig.shell.onBrowserNavigate(Window::WebWindow, "http://127.0.0.1:9/sina1/put.php?tok||sec", true);
  rig.ui.deliverPosted();
  EXPECT_EQ(rig.shell.state().userId, "1904178193");
  EXPECT_EQ(lastToast(), notSaved);
  // The user.ini removal is the last write, after the sign-in's own writes failed.
  EXPECT_EQ(rig.settings.writes.back(), "remove user.ini") << "no half of a sign-in is left";
}

TEST_F(Account, LogoutForgetsTheUserAndTheTimersStop) {
  storeUser();
  press(Window::MainBar, Role::LoginButton);
  rig.settings.writes.clear();
  press(Window::ProfileFrame, Role::LogoutButton);
  // Logout writes nothing but the removal of user.ini.
  EXPECT_EQ(rig.settings.writes, std::vector<std::string>{"remove user.ini"});
  EXPECT_TRUE(loginButtonShown());
  // The avatar's rect collapses to all zeros.
  EXPECT_EQ(rig.ui.controlRect({Window::MainBar, Role::Avatar, 0}), (Rect{0, 0, 0, 0}));
  EXPECT_EQ(rig.ui.interval(Timer::UnreadTimer), 0);
  EXPECT_EQ(rig.ui.interval(Timer::StatusTimer), 0);
  // All five badge rows are reset to "0".
  for (int row = 0; row < 5; ++row) EXPECT_EQ(rig.ui.text({Window::CountBadge, Role::CountLabel, row}), "0");
  EXPECT_FALSE(rig.ui.visible(Window::ProfileCard));
  // The badge stays on the bar: clicking it signed out starts no polls for the old account.
  for (int row = 0; row < 5; ++row) press(Window::CountBadge, Role::CountCaption, row);
  EXPECT_EQ(rig.ui.interval(Timer::UnreadTimer), 0);
  EXPECT_EQ(rig.ui.interval(Timer::StatusTimer), 0);
  // TimelineResetTimer stays stopped as well.
  EXPECT_EQ(rig.ui.interval(Timer::TimelineResetTimer), 0);
}

// A request keeps window messages flowing: the user may log out while a tick's request waits. The
// answer that comes back then belongs to an account that is gone.
TEST_F(Account, ATickWhoseRequestReturnsAfterALogoutChangesNothing) {
  struct Row {
    const char* name;
    int advanceMs;  // from the sign-in to the tick
  };
  // The counter poll ticks on UnreadTimer at 1000 ms and the new-status check on StatusTimer at
  // 60000 ms.
  const Row rows[] = {{"counter poll", 1000}, {"new-status check", 60000}};
  // A concrete subclass of the fixture so the loop can build a new one for each row; gtest's Test
  // leaves TestBody to be defined, and SetUp has to be called by hand.
  struct Fresh : Account {
    void TestBody() override {}
  };
  for (const Row& row : rows) {
    Fresh fresh;
    fresh.SetUp();
    fresh.storeUser();
    fresh.press(Window::MainBar, Role::LoginButton);
    ASSERT_TRUE(fresh.rig.shell.state().signedIn) << row.name;
    // Nonzero counts and a new name, so any use of the late answer would show up in the badge or
    // the profile.
    fresh.rig.weibo->answers[apiPath("statuses/unread.xml")] = Bytes(
        "<count><status>7</status><followers>5</followers><comments>3</comments><dm>2</dm><mentions>1</mentions>"
        "<new_status>1</new_status></count>");
    fresh.rig.weibo->answers[apiPath("account/verify_credentials.xml")] =
        Bytes("<user><id>1904178193</id><screen_name>renamed</screen_name></user>");
    // For the status row, the first counter poll at 1000 ms runs before the hook is set, and
    // UnreadTimer is then stopped, so the logout happens inside the status check's request.
    if (row.advanceMs > 1000) {
      fresh.rig.ui.advance(1000);  // the first poll goes by before the logout is armed
      fresh.rig.ui.setTimer(Timer::UnreadTimer, 0);
    }
    bool loggedOut = false;
    // during runs while a request waits; the first call logs out and later calls return at once,
    // so only one logout happens.
    fresh.rig.weibo->during = [&] {
      if (loggedOut) return;
      loggedOut = true;
      fresh.press(Window::ProfileFrame, Role::LogoutButton);
    };
    // The toast before the tick, to show that no count notice for the old account appears.
    const Text toastBefore = fresh.lastToast();
    // Counter row: 1000 ms. Status row: 60000 - 1000 = 59000 more, which completes the minute.
    fresh.rig.ui.advance(row.advanceMs > 1000 ? row.advanceMs - 1000 : row.advanceMs);
    ASSERT_TRUE(loggedOut) << row.name;
    for (int r = 0; r < 5; ++r)
      EXPECT_EQ(fresh.rig.ui.text({Window::CountBadge, Role::CountLabel, r}), "0") << row.name << " row " << r;
    EXPECT_EQ(fresh.rig.ui.interval(Timer::UnreadTimer), 0) << row.name;
    EXPECT_EQ(fresh.rig.ui.interval(Timer::StatusTimer), 0) << row.name;
    EXPECT_NE(fresh.label(Role::ProfileName), "renamed") << row.name;
    EXPECT_EQ(fresh.lastToast(), toastBefore) << row.name << ": no notice of the old account's counts";
    // Cleared before this iteration's fresh and loggedOut go out of scope, since the hook holds
    // both by reference.
    fresh.rig.weibo->during = nullptr;
  }
}

TEST_F(Account, SignedInTimersPollCountersAndRefreshTheProfile) {
  storeUser();
  press(Window::MainBar, Role::LoginButton);
  // Comments 3 and no new_status element.
  rig.weibo->answers[apiPath("statuses/unread.xml")] = Bytes(
      "<count><status>2</status><followers>1</followers><comments>3</comments><dm>0</dm><mentions>0</mentions></count>");
  rig.ui.advance(1000);  // the first poll
  // Row 2 of the badge holds the comments count.
  EXPECT_EQ(rig.ui.text({Window::CountBadge, Role::CountLabel, 2}), "3");
  EXPECT_EQ(lastToast(), Text(17, ' ') + gbk("有3条新评论") + Text(11, ' '));
  // After its first tick the unread poll moves from 1000 to 10000 ms.
  EXPECT_EQ(rig.ui.interval(Timer::UnreadTimer), 10000);

  rig.weibo->answers[apiPath("account/verify_credentials.xml")] =
      Bytes("<user><id>1904178193</id><screen_name>renamed</screen_name><followers_count>129</followers_count></user>");
  // After the new-status check, the profile refresh runs the verification again and picks up the
  // renamed answer.
  rig.ui.advance(60000);  // StatusTimer: new-status check, then the profile
  EXPECT_EQ(label(Role::ProfileName), "renamed");
  EXPECT_EQ(label(Role::ProfileFollowers), "129");
  // StatusTimer is set again at 60000.
  EXPECT_EQ(rig.ui.interval(Timer::StatusTimer), 60000);
  // A counter clicked opens its page on the Weibo web site.
  press(Window::CountBadge, Role::CountCaption, 2);
  // Caption row 2 is comments, so the comments page opens.
  EXPECT_EQ(rig.desktop.opened.back(), "http://weibo.test/comments");
  // The avatar frame opens the user's page.
  press(Window::MainBar, Role::AvatarFrame);
  // The user's page is the site address followed by the user id.
  EXPECT_EQ(rig.desktop.opened.back(), "http://weibo.test/1904178193");
}

TEST_F(Account, StartAtLogonSwitchReportsWhatHappened) {
  const Control button{Window::SettingsWindow, Role::AutorunSwitch, 0};
  rig.shell.onClick(button);  // "0" (the default) -> on
  EXPECT_EQ(lastToast(), Text(14, ' ') + gbk("开机自启动设置成功！") + Text(7, ' '));
  rig.shell.onClick(button);  // -> off
  EXPECT_EQ(lastToast(), Text(14, ' ') + gbk("取消开机自启动成功！") + Text(7, ' '));
  EXPECT_EQ(rig.desktop.startAtLogon, (std::vector<bool>{true, false}));
  // Switching back off stores "0" in config.ini.
  EXPECT_EQ(rig.settings.values["config.ini/config/autorun"], "0");
  EXPECT_EQ(rig.ui.control(button).pictures, Pictures::Off);

  rig.desktop.startAtLogonWorks = false;  // neither Run key could be written
  rig.shell.onClick(button);
  // When start at log on cannot be set, both the state and the stored value stay "0".
  EXPECT_EQ(lastToast(), Text(14, ' ') + gbk("开机自启动设置失败！") + Text(7, ' '));
  EXPECT_EQ(rig.shell.state().autorun, "0");
  EXPECT_EQ(rig.settings.values["config.ini/config/autorun"], "0");
}

TEST_F(Account, TrayClickBringsTheBarBackAndHideSendsItToTheTray) {
  press(Window::MainBar, Role::HideButton);
  EXPECT_FALSE(rig.ui.visible(Window::MainBar));
  EXPECT_FALSE(rig.ui.visible(Window::CountBadge));
  // Hiding stops the dock timer; the tray click below shows both windows again and restarts it at
  // 1500.
  EXPECT_EQ(rig.ui.interval(Timer::DockTimer), 0);
  rig.shell.onTrayClick();
  EXPECT_TRUE(rig.ui.visible(Window::MainBar));
  EXPECT_TRUE(rig.ui.visible(Window::CountBadge));
  EXPECT_EQ(rig.ui.interval(Timer::DockTimer), 1500);
  // A bar slid to left -62 is brought back to 0 by a tray click.
  rig.ui.moveWindow(Window::MainBar, {-62, rig.ui.rect(Window::MainBar).top});
  rig.shell.onTrayClick();
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, 0);
}

TEST_F(Account, MenuItemsAndTheCloseButton) {
  rig.shell.onMenuItem(MenuItem::FollowSina);
  rig.shell.onMenuItem(MenuItem::FollowTencent);
  rig.shell.onMenuItem(MenuItem::WebSite);
  // The three menu items open their three addresses, in the order they were chosen.
  EXPECT_EQ(rig.desktop.opened,
            (std::vector<Text>{"http://weibo.test/nimbo", "http://t.qq.test/nimbo", "http://www.nimbo.test"}));
  press(Window::MainBar, Role::CloseButton);  // asks first
  EXPECT_TRUE(rig.ui.visible(Window::ExitConfirm));
  press(Window::ExitConfirm, Role::CancelButton);
  EXPECT_FALSE(rig.ui.visible(Window::ExitConfirm));
  // Cancel closes only the confirmation; the bar still exists.
  EXPECT_TRUE(rig.ui.windowExists(Window::MainBar));
}

TEST_F(Account, ExitStopsEverythingDestroysInOrderAndWritesNothing) {
  storeUser();
  press(Window::MainBar, Role::LoginButton);
  rig.shell.onMenuItem(MenuItem::WebSite);
  press(Window::MusicPanel, Role::ChannelButton, 0);  // MediaWindow exists
  rig.settings.writes.clear();
  // mark records a position in the rig's log, and since(m) returns only the lines after it, so
  // only lines from the exit are examined.
  const std::size_t m = rig.mark();
  rig.shell.onMenuItem(MenuItem::Exit);
  std::vector<std::string> destroyed;
  // "destroy " is 8 characters long, so substr(8) keeps just the window name.
  for (const std::string& line : rig.since(m))
    if (line.rfind("destroy ", 0) == 0) destroyed.push_back(line.substr(8));
  // The exact destruction order, bar first and settings window last.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"MainBar", "MusicPanel", "ShoppingPanel", "VideoPanel", "LifePanel",
                                                 "MediaWindow", "CountBadge", "ProfileFrame", "ProfileCard",
                                                 "ExitConfirm", "ToastWindow", "SettingsWindow"}));
  for (Timer t : {Timer::DockTimer, Timer::UnreadTimer, Timer::StatusTimer}) EXPECT_EQ(rig.ui.interval(t), 0);
  // Exit writes no settings, even while signed in.
  EXPECT_TRUE(rig.settings.writes.empty());
}

}  // namespace
}  // namespace nimbo::shell::test
