// The unread counters of the signed-in account on CountBadge: the first fetch after sign-in, the
// poll every 10 s with its notices, the new-status check, the clicks that open the matching Weibo
// page and clear a counter, the timeline reset, and the notice switch.
//
// Acts through the shell's seams and the Weibo client; window thread only. Every handler that
// asks the service stops its own timer first and restarts it afterwards, because a request keeps
// window messages (and so timer ticks) flowing while it waits. Failures are silent: an empty or
// unreadable answer leaves the labels as they are, except the first fetch's statuses label, which
// takes whatever the answer held, empty included.
#pragma once

#include <array>
#include <functional>

#include "platform/text.h"
#include "shell/account_rules.h"
#include "shell/ui.h"
#include "weibo/weibo_client.h"

namespace nimbo::shell {

// The five rows of CountBadge, top to bottom.
enum class CountRow { Statuses, Followers, Comments, DirectMessages, Mentions };

class UnreadCounters {
 public:
  struct Deps {
    Ui& ui;
    SettingsFiles& settings;
    Desktop& desktop;
    weibo::WeiboClient& client;
    std::function<void(const Text&)> showMessage;  // the notice strip
    std::function<Text()> userId;                  // of the signed-in account
    std::function<bool()> signedIn;                // between a successful sign-in and logout
    Text webSite;                                  // the Weibo web site, without a trailing "/"
    std::function<unsigned()> session = [] { return 0u; };  // changes at every sign-in and logout
  };
  // StatusTimer's period: the new-status check and the profile refresh share it.
  static constexpr int kStatusIntervalMs = 60000;

  explicit UnreadCounters(Deps deps) : d_(std::move(deps)) {}

  // Once, at the end of a successful sign-in: all five labels, no notice.
  void firstFetch();
  // UnreadTimer's tick. An answer that comes back after a logout (the request keeps messages
  // flowing) changes nothing and leaves the timer stopped.
  void poll(const Text& messageFlag);
  // The first half of StatusTimer's work (the caller stops and restarts that timer around it);
  // false, having changed nothing, when a logout ran while the request waited.
  bool newStatusCheck();
  // The left button pressed on a row's caption or count.
  void click(CountRow row);
  // TimelineResetTimer's tick: tells the service the user has seen the new statuses.
  void timelineReset();
  // SettingsWindow's notice switch; `messageFlag` is the shell's flag, changed here.
  void pressNoticeSwitch(Text& messageFlag);
  // Logout: all five labels "0" in white; what was announced is kept.
  void showZeros();

  const std::array<Text, 4>& lastSeen() const { return lastSeen_; }

 private:
  Control label(CountRow row) const { return {Window::CountBadge, Role::CountLabel, static_cast<int>(row)}; }
  // Applies the colour rule to the labels whose text in `texts` is not empty.
  void recolour(const std::array<Text, 5>& texts);

  Deps d_;
  std::array<Text, 4> lastSeen_;  // followers, comments, direct messages, mentions
};

}  // namespace nimbo::shell
