#include "shell/tray_status.h"

#include "shell/gbk.h"

namespace nimbo::shell {
namespace {

constexpr long long kTotalCap = 1000000;

// A label's count: digits only (at most seven of them), anything else counts as nothing.
long long countOf(const Text& text) {
  if (text.empty() || text.size() > 7) return 0;
  long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

Text plainTrayToolTip() { return gbk("Nimbo，让生活更精彩"); }

long long unreadTotal(const std::array<Text, 5>& counts) {
  long long total = 0;
  for (const Text& c : counts) total += countOf(c);
  return total < kTotalCap ? total : kTotalCap;
}

Text trayBadge(long long total) {
  if (total <= 0) return {};
  if (total > 99) return "99+";
  return std::to_string(total);
}

TrayStatus trayStatus(bool signedIn, const std::array<Text, 5>& counts) {
  const long long total = unreadTotal(counts);
  if (!signedIn || total == 0) return {{}, plainTrayToolTip()};
  static constexpr const char* kNames[] = {"新微博", "新粉丝", "新评论", "新私信", "提到我"};
  Text tip = "Nimbo";
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // A count too long for the tip (the system keeps 127 characters) is shown as its badge would be.
    const Text& c = counts[i];
    const Text shown = c.empty() ? Text("0") : c.size() > 7 ? Text("99+") : c;
    tip += "\n" + gbk(kNames[i]) + " " + shown;
  }
  return {trayBadge(total), tip};
}

}  // namespace nimbo::shell
