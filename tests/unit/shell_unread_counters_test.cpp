// The unread counters against the shell's recording fakes and the Weibo client on an answering
// exchanger: labels and colours, notices with their texts, the timers around every request, the
// clicks with their pages, the new-status flag and the notice switch.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/gbk.h"
#include "shell/unread_counters.h"
#include "tests/unit/answering_exchanger.h"
#include "tests/unit/shell_fake_ui.h"
#include "weibo/weibo_hosts.h"

namespace nimbo::shell {
namespace {

using test::FakeDesktop;
using test::FakeSettings;
using test::FakeUi;

std::string countDocument(const std::string& fields) { return "<count>" + fields + "</count>"; }
std::string counts(const char* status, const char* followers, const char* comments, const char* dm,
                   const char* mentions, const char* newStatus = nullptr) {
  std::string d = "<status>" + std::string(status) + "</status><followers>" + followers + "</followers><comments>" +
                  comments + "</comments><dm>" + dm + "</dm><mentions>" + mentions + "</mentions>";
  if (newStatus) d += "<new_status>" + std::string(newStatus) + "</new_status>";
  return countDocument(d);
}

struct Counters : ::testing::Test {
  FakeUi ui;
  FakeSettings settings;
  FakeDesktop desktop;
  std::shared_ptr<nimbo::test::AnsweringExchanger> wire = std::make_shared<nimbo::test::AnsweringExchanger>();
  weibo::WeiboClient client{wire};
  std::vector<Text> messages;
  bool signedIn = true;
  UnreadCounters counters{{ui, settings, desktop, client, [this](const Text& m) { messages.push_back(m); },
                           [] { return Text("1904178193"); }, [this] { return signedIn; }, "http://weibo.test"}};

  void SetUp() override {
    ui.addControls(Window::CountBadge);
    ui.addControls(Window::SettingsWindow);
    client.create("5120346987", "appsecret");
    wire->answers[splitPath("account/verify_credentials.xml")] = Bytes("<user><id>1904178193</id></user>");
    ASSERT_TRUE(client.loginWithToken("tok", "sec"));
    for (int row = 0; row < 5; ++row) ui.setText(label(row), "0");
    wire->sent.clear();
  }
  static std::string splitPath(const std::string& path) { return weibo::splitUrl(weibo::apiUrl(path)).path; }
  void answer(std::optional<std::string> body) { wire->answers[splitPath("statuses/unread.xml")] = body; }
  static Control label(int row) { return {Window::CountBadge, Role::CountLabel, row}; }
  std::vector<Text> labels() {
    std::vector<Text> out;
    for (int row = 0; row < 5; ++row) out.push_back(ui.text(label(row)));
    return out;
  }
  std::optional<Colour> colour(int row) { return ui.control(label(row)).colour; }
  // The timer calls of the log, in order.
  std::vector<std::string> timerLog() {
    std::vector<std::string> out;
    for (const std::string& line : ui.log)
      if (line.rfind("timer ", 0) == 0) out.push_back(line);
    return out;
  }
};

Text followersNotice(const char* n) { return Text(16, ' ') + gbk("增加") + n + gbk("位新粉丝") + Text(11, ' '); }
Text messagesNotice(const char* n) { return Text(17, ' ') + gbk("有") + n + gbk("条新私信") + Text(11, ' '); }

TEST_F(Counters, FirstFetchFillsEveryLabelAndAnnouncesNothing) {
  answer(counts("5", "0", "2", "0", "1", "1"));
  counters.firstFetch();
  EXPECT_EQ(labels(), (std::vector<Text>{"5", "0", "2", "0", "1"}));
  EXPECT_EQ(colour(0), kRed);
  EXPECT_EQ(colour(1), kWhite);
  EXPECT_EQ(colour(2), kRed);
  EXPECT_TRUE(messages.empty());
  EXPECT_NE(wire->sent.back().url.path.find("with_new_status=1"), std::string::npos);
}

TEST_F(Counters, PollUpdatesLabelsAnnouncesChangesAndAlwaysRestartsItsTimer) {
  const std::string unread = std::to_string(static_cast<int>(Timer::UnreadTimer));
  struct Poll {
    const char* what;
    std::optional<std::string> answer;
    Text flag;
    std::vector<Text> labels;
    std::vector<Text> notices;
  };
  const Poll polls[] = {
      {"followers 3", counts("9", "3", "0", "0", "0"), "1", {"0", "3", "0", "0", "0"}, {followersNotice("3")}},
      {"followers 3 again", counts("9", "3", "0", "0", "0"), "1", {"0", "3", "0", "0", "0"}, {}},
      {"followers 0", counts("9", "0", "0", "0", "0"), "1", {"0", "0", "0", "0", "0"}, {}},
      {"followers 3 once more: equal to what was announced", counts("9", "3", "0", "0", "0"), "1",
       {"0", "3", "0", "0", "0"}, {}},
      {"notices off: labels still change", counts("9", "3", "0", "4", "0"), "0", {"0", "3", "0", "4", "0"}, {}},
      {"no answer", std::nullopt, "1", {"0", "3", "0", "4", "0"}, {}},
      {"not XML", "<html>502", "1", {"0", "3", "0", "4", "0"}, {}},
      {"without mentions: labels kept, the others announced", countDocument("<followers>3</followers><dm>6</dm>"
                                                                            "<comments>0</comments>"),
       "1", {"0", "3", "0", "4", "0"}, {messagesNotice("6")}},
  };
  for (const Poll& p : polls) {
    SCOPED_TRACE(p.what);
    answer(p.answer);
    messages.clear();
    ui.log.clear();
    counters.poll(p.flag);
    EXPECT_EQ(labels(), p.labels);
    EXPECT_EQ(messages, p.notices);
    EXPECT_EQ(timerLog(), (std::vector<std::string>{"timer " + unread + " 0", "timer " + unread + " 10000"}));
  }
  EXPECT_EQ(colour(3), kRed);
  EXPECT_EQ(wire->sent.back().url.path.find("with_new_status"), std::string::npos);
}

TEST_F(Counters, NewStatusFlagDecidesTheStatusesLabel) {
  struct Row {
    const char* newStatus;
    Text label;
  };
  const Row rows[] = {{"1", "7"}, {"0", "0"}, {nullptr, "0"}, {"2", "keep"}};
  for (const Row& row : rows) {
    ui.setText(label(0), "keep");
    answer(counts("7", "0", "0", "0", "0", row.newStatus));
    counters.newStatusCheck();
    EXPECT_EQ(ui.text(label(0)), row.label) << (row.newStatus ? row.newStatus : "none");
  }
}

TEST_F(Counters, AClickOpensThePageClearsTheRowAndItIsAnnouncedAgain) {
  answer(counts("0", "0", "0", "2", "0"));
  counters.poll("1");
  EXPECT_EQ(messages, std::vector<Text>{messagesNotice("2")});
  ui.log.clear();

  counters.click(CountRow::DirectMessages);
  EXPECT_EQ(desktop.opened, std::vector<Text>{"http://weibo.test/messages"});
  EXPECT_EQ(ui.text(label(3)), "0");
  EXPECT_EQ(colour(3), kWhite);
  EXPECT_EQ(counters.lastSeen()[2], "0");
  const std::string unread = std::to_string(static_cast<int>(Timer::UnreadTimer));
  EXPECT_EQ(timerLog(), (std::vector<std::string>{"timer " + unread + " 0", "timer " + unread + " 10000"}));

  messages.clear();
  counters.poll("1");  // the service still says 2
  EXPECT_EQ(messages, std::vector<Text>{messagesNotice("2")});
}

TEST_F(Counters, ClicksOpenTheirPagesOnlyWhenThereIsSomethingToSee) {
  struct Row {
    CountRow row;
    Text count;
    std::vector<Text> opened;
  };
  const Row rows[] = {
      {CountRow::Statuses, "4", {"http://weibo.test/1904178193"}},
      {CountRow::Followers, "1", {"http://weibo.test/1904178193/fans"}},
      {CountRow::Comments, "3", {"http://weibo.test/comments"}},
      {CountRow::Mentions, "9", {"http://weibo.test/atme"}},
      {CountRow::Comments, "0", {}},
      {CountRow::Followers, "", {}},
  };
  for (const Row& row : rows) {
    desktop.opened.clear();
    ui.setText(label(static_cast<int>(row.row)), row.count);
    counters.click(row.row);
    EXPECT_EQ(desktop.opened, row.opened) << static_cast<int>(row.row) << " " << row.count;
  }
  // The statuses row starts its timers even when there was nothing to see.
  ui.setText(label(0), "0");
  ui.log.clear();
  counters.click(CountRow::Statuses);
  const auto t = [](Timer timer, int ms) { return "timer " + std::to_string(static_cast<int>(timer)) + " " + std::to_string(ms); };
  EXPECT_EQ(timerLog(), (std::vector<std::string>{t(Timer::StatusTimer, 0), t(Timer::TimelineResetTimer, 40000),
                                                  t(Timer::StatusTimer, 60000)}));
}

// After logout the client still holds the old token: a click on the (zeroed) badge must not
// start polls that would fetch and announce that account's counts again.
TEST_F(Counters, SignedOutAClickStopsItsTimersAndStartsNone) {
  signedIn = false;
  const auto t = [](Timer timer, int ms) { return "timer " + std::to_string(static_cast<int>(timer)) + " " + std::to_string(ms); };
  const struct {
    CountRow row;
    Timer stopped;
  } rows[] = {{CountRow::Statuses, Timer::StatusTimer}, {CountRow::Followers, Timer::UnreadTimer},
              {CountRow::Comments, Timer::UnreadTimer}, {CountRow::DirectMessages, Timer::UnreadTimer},
              {CountRow::Mentions, Timer::UnreadTimer}};
  for (const auto& row : rows) {
    ui.log.clear();
    counters.click(row.row);
    EXPECT_EQ(timerLog(), (std::vector<std::string>{t(row.stopped, 0)})) << static_cast<int>(row.row);
  }
  EXPECT_TRUE(desktop.opened.empty());
  EXPECT_TRUE(wire->sent.empty());
}

TEST_F(Counters, TimelineResetAsksForOneStatus) {
  counters.timelineReset();
  ASSERT_EQ(wire->sent.size(), 1u);
  EXPECT_EQ(wire->sent[0].url.path, splitPath("statuses/friends_timeline.xml") + "?count=1");
  EXPECT_EQ(ui.interval(Timer::TimelineResetTimer), 0);
}

TEST_F(Counters, NoticeSwitchFlipsOnlyZeroAndOne) {
  Text flag = "1";
  counters.pressNoticeSwitch(flag);
  counters.pressNoticeSwitch(flag);
  Text odd = "2";
  counters.pressNoticeSwitch(odd);
  EXPECT_EQ(flag, "1");
  EXPECT_EQ(odd, "2");
  EXPECT_EQ(settings.writes, (std::vector<std::string>{"config.ini/config/message=0", "config.ini/config/message=1"}));
  EXPECT_EQ(messages, (std::vector<Text>{Text(14, ' ') + gbk("成功关闭微博消息提醒！") + Text(7, ' '),
                                         Text(14, ' ') + gbk("成功设置微博消息提醒！") + Text(7, ' ')}));
  EXPECT_EQ(ui.control(Window::SettingsWindow, Role::NoticeSwitch).pictures, Pictures::On);
}

TEST_F(Counters, LogoutShowsZerosAndKeepsWhatWasAnnounced) {
  answer(counts("1", "5", "0", "0", "0"));
  counters.poll("1");
  counters.showZeros();
  EXPECT_EQ(labels(), (std::vector<Text>{"0", "0", "0", "0", "0"}));
  EXPECT_EQ(colour(1), kWhite);
  EXPECT_EQ(counters.lastSeen()[0], "5");
}

}  // namespace
}  // namespace nimbo::shell
