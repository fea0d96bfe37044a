// The user's own choices beyond the two original switches — do not disturb, and channels in the
// default browser — and the unread total on the tray icon.
#include "shell/account_rules.h"
#include "shell/gbk.h"
#include "shell/layout.h"
#include "shell/shell.h"
#include "shell/tray_status.h"

namespace nimbo::shell {
namespace {

constexpr Control kQuietSwitch{Window::SettingsWindow, Role::QuietSwitch, 0};
constexpr Control kOutsideSwitch{Window::SettingsWindow, Role::OutsideSwitch, 0};

bool isOn(const Text& flag) { return flag == "1"; }

}  // namespace

void Shell::readChoices() {
  state_.doNotDisturb = isOn(settings_.read(kConfigIni, "config", kDoNotDisturbKey));
  state_.openInBrowser = isOn(settings_.read(kConfigIni, "config", kOpenInBrowserKey));
}

void Shell::skinChoices() {
  ui_.setPictures(kQuietSwitch, state_.doNotDisturb ? Pictures::On : Pictures::Off);
  ui_.setPictures(kOutsideSwitch, state_.openInBrowser ? Pictures::On : Pictures::Off);
}

// A choice changes only when config.ini kept it: what the switch and the menu show is what the
// next start will find.
void Shell::toggleDoNotDisturb() {
  const bool on = !state_.doNotDisturb;
  if (!saveSetting(kConfigIni, kDoNotDisturbKey, on ? "1" : "0")) return;
  state_.doNotDisturb = on;
  ui_.setPictures(kQuietSwitch, on ? Pictures::On : Pictures::Off);
}

void Shell::toggleOpenInBrowser() {
  const bool on = !state_.openInBrowser;
  if (!saveSetting(kConfigIni, kOpenInBrowserKey, on ? "1" : "0")) return;
  state_.openInBrowser = on;
  ui_.setPictures(kOutsideSwitch, on ? Pictures::On : Pictures::Off);
}

Text Shell::noticeFlag() const { return state_.doNotDisturb ? Text("0") : state_.message; }

void Shell::refreshTray() {
  std::array<Text, 5> counts;
  for (int row = 0; row < 5; ++row)
    counts[static_cast<std::size_t>(row)] = ui_.text({Window::CountBadge, Role::CountLabel, row});
  TrayStatus now = trayStatus(state_.signedIn, counts);
  if (now == state_.tray) return;
  state_.tray = std::move(now);
  ui_.setTrayStatus(state_.tray.badge, state_.tray.toolTip);
}

// Through the one gate of every hand-off: a page that went somewhere other than the web (a file,
// another program's protocol) is not handed on.
void Shell::openPageOutside(Window window) {
  if (!isBrowserWindow(window) || !ui_.windowExists(window)) return;
  openOutside(ui_.browserAddress(window));
}

}  // namespace nimbo::shell
