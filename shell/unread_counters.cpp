#include "shell/unread_counters.h"

#include "platform/gbk_text.h"
#include "shell/account_rules.h"
#include "shell/gbk.h"
#include "weibo/response_documents.h"

namespace nimbo::shell {
namespace {

constexpr int kUnreadIntervalMs = 10000;
constexpr int kTimelineResetMs = 40000;

// The four personal counters of an answer, in kPersonalCounters' order.
std::array<Text, 4> personal(const weibo::UnreadCounts& counts) {
  return {counts.followers, counts.comments, counts.dm, counts.mentions};
}

bool allPresent(const std::array<Text, 4>& values) {
  for (const Text& v : values)
    if (v.empty()) return false;
  return true;
}

}  // namespace

void UnreadCounters::recolour(const std::array<Text, 5>& texts) {
  for (int row = 0; row < 5; ++row)
    if (const std::optional<Colour> colour = countColour(texts[static_cast<size_t>(row)]))
      d_.ui.setTextColour(label(static_cast<CountRow>(row)), *colour);
}

void UnreadCounters::firstFetch() {
  const weibo::UnreadCounts counts = weibo::readUnreadCounts(d_.client.unreadCounts(1, {}).body);
  d_.ui.setText(label(CountRow::Statuses), counts.status);
  const std::array<Text, 4> mine = personal(counts);
  if (allPresent(mine)) {
    for (int i = 0; i < 4; ++i) d_.ui.setText(label(static_cast<CountRow>(i + 1)), mine[static_cast<size_t>(i)]);
  }
  recolour({counts.status, mine[0], mine[1], mine[2], mine[3]});
}

void UnreadCounters::poll(const Text& messageFlag) {
  d_.ui.setTimer(Timer::UnreadTimer, 0);
  const unsigned session = d_.session();
  const weibo::UnreadCounts counts = weibo::readUnreadCounts(d_.client.unreadCounts(0, {}).body);
  if (session != d_.session() || !d_.signedIn()) return;
  const std::array<Text, 4> mine = personal(counts);
  if (allPresent(mine)) {
    for (int i = 0; i < 4; ++i) d_.ui.setText(label(static_cast<CountRow>(i + 1)), mine[static_cast<size_t>(i)]);
  }
  recolour({Text(), mine[0], mine[1], mine[2], mine[3]});
  if (messageFlag == "1") {
    for (const Text& notice : announcements(lastSeen_, mine)) d_.showMessage(notice);
  }
  d_.ui.setTimer(Timer::UnreadTimer, kUnreadIntervalMs);
}

bool UnreadCounters::newStatusCheck() {
  const unsigned session = d_.session();
  const weibo::UnreadCounts counts = weibo::readUnreadCounts(d_.client.unreadCounts(1, {}).body);
  if (session != d_.session() || !d_.signedIn()) return false;
  Text statuses = counts.status;
  if (counts.new_status == "1") {
    d_.ui.setText(label(CountRow::Statuses), statuses);
  } else if (counts.new_status == "0" || counts.new_status.empty()) {
    statuses = "0";
    d_.ui.setText(label(CountRow::Statuses), statuses);
  }
  recolour({statuses, {}, {}, {}, {}});
  return true;
}

void UnreadCounters::click(CountRow row) {
  struct Page {
    const char* path;  // after the site; "%u" is the user id
    Timer timer;
  };
  static constexpr Page pages[] = {{"/%u", Timer::StatusTimer},
                                   {"/%u/fans", Timer::UnreadTimer},
                                   {"/comments", Timer::UnreadTimer},
                                   {"/messages", Timer::UnreadTimer},
                                   {"/atme", Timer::UnreadTimer}};
  const Page& page = pages[static_cast<size_t>(row)];
  d_.ui.setTimer(page.timer, 0);
  const Text count = d_.ui.text(label(row));
  if (count != "0" && !count.empty()) {
    Text path = page.path;
    path = gbk::replaceAll(path, "%u", d_.userId());
    d_.desktop.openUrl(d_.webSite + path);
    d_.ui.setText(label(row), "0");
    if (row != CountRow::Statuses) lastSeen_[static_cast<size_t>(row) - 1] = "0";
    std::array<Text, 5> texts;
    texts[static_cast<size_t>(row)] = "0";
    recolour(texts);
  }
  // Signed out, a click starts nothing: the polls would go on with the old account's token.
  if (!d_.signedIn()) return;
  if (row == CountRow::Statuses) {
    d_.ui.setTimer(Timer::TimelineResetTimer, kTimelineResetMs);
    d_.ui.setTimer(Timer::StatusTimer, kStatusIntervalMs);
  } else {
    d_.ui.setTimer(Timer::UnreadTimer, kUnreadIntervalMs);
  }
}

void UnreadCounters::timelineReset() {
  d_.ui.setTimer(Timer::TimelineResetTimer, 0);
  d_.client.friendsTimeline({}, {}, 1, 0, 0, 0);
}

// The flag and the switch's picture change only when config.ini kept the new value.
void UnreadCounters::pressNoticeSwitch(Text& messageFlag) {
  const Control button{Window::SettingsWindow, Role::NoticeSwitch, 0};
  if (messageFlag != "1" && messageFlag != "0") return;
  const bool on = messageFlag == "0";
  const Text flag(1, on ? '1' : '0');
  if (!d_.settings.write(kConfigIni, "config", "message", flag)) {
    d_.showMessage(settingsNotSavedNotice());
    return;
  }
  messageFlag = flag;
  d_.ui.setPictures(button, on ? Pictures::On : Pictures::Off);
  d_.showMessage(on ? padded(14, "成功设置微博消息提醒！", 7) : padded(14, "成功关闭微博消息提醒！", 7));
}

void UnreadCounters::showZeros() {
  for (int row = 0; row < 5; ++row) d_.ui.setText(label(static_cast<CountRow>(row)), "0");
  recolour({"0", "0", "0", "0", "0"});
}

}  // namespace nimbo::shell
