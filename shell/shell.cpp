#include "shell/shell.h"

#include <cstdlib>

#include "platform/product_server.h"
#include "platform/web_address.h"
#include "shell/account_rules.h"
#include "shell/dock.h"
#include "shell/gbk.h"
#include "shell/layout.h"
#include "shell/main_bar_layout.h"

namespace nimbo::shell {
namespace {

constexpr int kDockFirstTickMs = 3000;
constexpr int kDockTickMs = 100;
constexpr int kToastTickMs = 1000;
constexpr int kToastLastTick = 5;
constexpr int kGreetingTicks = 2;

constexpr std::initializer_list<Window> kSelfHidingPopups{Window::MusicPanel,   Window::VideoPanel,
                                                         Window::ShoppingPanel, Window::LifePanel,
                                                         Window::ProfileFrame,  Window::ProfileCard,
                                                         Window::SettingsWindow};
constexpr std::initializer_list<Window> kPanels{Window::MusicPanel, Window::VideoPanel, Window::ShoppingPanel,
                                                Window::LifePanel};

// The buttons of MainBar that get a PngButton at start-up.
constexpr Role kBarButtons[] = {Role::MusicButton, Role::VideoButton,    Role::ShoppingButton, Role::LifeButton,
                                Role::PlayerPicture, Role::PinButton,     Role::LoginButton,    Role::PreviousButton,
                                Role::PlayStopButton, Role::NextButton,   Role::CloseButton,    Role::SettingsButton,
                                Role::HideButton};

}  // namespace

ShellConfig defaultShellConfig() {
  ShellConfig config;
  config.usagePingUrl = product::usagePingUrl();
  config.webSite = product::webSiteUrl();
  config.serverRoot = product::serverRoot();
  config.weiboShareRoot = "https://service.weibo.com";
  if (const char* env = std::getenv("NIMBO_WEIBO_SHARE_ROOT"); env && *env) config.weiboShareRoot = env;
  while (!config.weiboShareRoot.empty() && config.weiboShareRoot.back() == '/') config.weiboShareRoot.pop_back();
  config.loginPageUrl = product::loginPageUrl();
  config.weiboWebSite = "https://weibo.com";
  if (const char* env = std::getenv("NIMBO_WEIBO_WEB_ROOT"); env && *env) config.weiboWebSite = env;
  while (!config.weiboWebSite.empty() && config.weiboWebSite.back() == '/') config.weiboWebSite.pop_back();
  config.followSinaUrl = config.weiboWebSite + "/nimbo";
  config.followTencentUrl = "http://t.qq.com/nimbo";
  return config;
}

Shell::Shell(Ui& ui, SettingsFiles& settings, Desktop& desktop, ShellConfig config,
             std::shared_ptr<weibo::HttpExchanger> exchanger)
    : ui_(ui),
      settings_(settings),
      desktop_(desktop),
      config_(std::move(config)),
      client_(std::move(exchanger)),
      counters_({ui_, settings_, desktop_, client_, [this](const Text& text) { showMessage(text); },
                 [this] { return state_.userId; }, [this] { return state_.signedIn; }, config_.weiboWebSite,
                 [this] { return state_.session; }}) {}

Rect Shell::bar() const { return ui_.windowRect(Window::MainBar); }

// ---- start-up ----

void Shell::onCreated() {
  readConfig();  // 2. (1., a fresh record of counts, is the counters' own)
  desktop_.startUpdateCheck();  // 3. not waited for

  // 4. CountBadge, owned by MainBar.
  const Rect b = bar();
  ui_.createWindow(Window::CountBadge, {b.left + 2, b.top + b.height - 154, kBadgeWidth, kBadgeHeight},
                   Window::MainBar, true);
  // 5. The bar's PngWindow: kept as a setting until the toolkit draws it.
  // 6. The five counts read "0", white.
  counters_.showZeros();
  // 7. Button pictures; the play/stop button shows "play"; the two labels are white.
  for (Role role : kBarButtons) ui_.setPictures(barControl(role), Pictures::Normal);
  ui_.setPictures(barControl(Role::PlayStopButton), Pictures::Play);
  ui_.setTextColour(barControl(Role::ChannelLabel), kWhite);
  ui_.setTextColour(barControl(Role::BottomLabel), kWhite);
  ui_.refreshSkin(Window::MainBar);  // 8.
  // 9. On the bar's monitor, below the top of its work area (a taskbar at the top pushes it down).
  const Monitor monitor = barMonitor();
  const Rect start = barStartPlace(monitor.work, b.width, b.height);
  ui_.moveWindow(Window::MainBar, {start.left, start.top});
  state_.dockWork = monitor.work;
  // The bar shows as soon as it is at its place, so it is on the screen while the rest of the
  // sequence makes the pop-ups.
  ui_.showWindow(Window::MainBar, true);
  createPopups();  // 10.
  // 11. The greeting, shortened to about two seconds.
  restartToast();
  state_.toastTicks = kGreetingTicks;
  ui_.setText({Window::ToastWindow, Role::ToastText}, spaces(17) + "Hello,Nimbo!" + spaces(20));
  state_.tray = {{}, plainTrayToolTip()};
  ui_.showTrayIcon(state_.tray.toolTip);  // 12.
  ui_.navigate(Window::MainBar, config_.usagePingUrl);  // 13. the usage ping
  ui_.setTimer(Timer::DockTimer, kDockFirstTickMs);     // 14.
  // The keyboard's way to the bar; a key another program holds leaves the bar without one.
  ui_.setHotKey(parseHotKey(state_.hotKey));
  // 15. The record is discarded.
}

void Shell::readConfig() {
  state_.autorun = settings_.read(kConfigIni, "config", "autorun");
  if (state_.autorun.empty()) state_.autorun = "0";
  state_.message = settings_.read(kConfigIni, "config", "message");
  if (state_.message.empty()) state_.message = "1";
  state_.hotKey = settings_.read(kConfigIni, "config", "hotkey");
  if (state_.hotKey.empty()) state_.hotKey = std::string(kDefaultHotKey);
  readChoices();
}

void Shell::createPopups() {
  for (Window w : {Window::MusicPanel, Window::ShoppingPanel, Window::VideoPanel, Window::LifePanel,
                   Window::ProfileFrame, Window::ProfileCard, Window::ExitConfirm, Window::ToastWindow,
                   Window::SettingsWindow}) {
    const WindowDesign& design = windowDesign(w);
    const std::optional<Window> owner =
        w == Window::ProfileCard ? std::optional<Window>(Window::ProfileFrame) : std::nullopt;
    ui_.createWindow(w, {0, 0, design.width, design.height}, owner, false);
    placePopup(w);  // its "created" event
    if (isCategoryPanel(w)) skinPanel(w);
    if (w == Window::MusicPanel) fillChannelTable();
    if (w == Window::SettingsWindow) skinSettings();
  }
}

void Shell::placePopup(Window window) {
  const Rect b = bar();
  const Rect work = barMonitor().work;
  // Beside the bar as it stands docked, also when it is slid out while the pop-up is placed.
  const int right = work.left + b.width;
  const WindowDesign& design = windowDesign(window);
  Point at;
  switch (window) {
    case Window::MusicPanel: at = {right, b.top + 40}; break;
    case Window::VideoPanel: at = {right, b.top + 95}; break;
    case Window::ShoppingPanel: at = {right, b.top + 150}; break;
    case Window::LifePanel: at = {right, b.top + 205}; break;
    case Window::ProfileFrame:
    case Window::ProfileCard: at = {right, b.top + 20}; break;
    case Window::ExitConfirm: at = {right, b.top + 10}; break;
    case Window::SettingsWindow: at = {right, b.top + b.height - kSettingsHeight}; break;
    // Its designer place, taken from the corner of the bar's work area.
    case Window::ToastWindow: at = {work.left + kToastPlace.x, work.top + kToastPlace.y}; break;
    default: return;
  }
  // A short work area (a low screen, a tall taskbar) must not cut a pop-up off.
  const Rect place = keptInside({at.x, at.y, design.width, design.height}, work);
  ui_.moveWindow(window, {place.left, place.top});
}

void Shell::skinPanel(Window panel) {
  ui_.setText({panel, Role::PanelTitle}, gbk(panelTitle(panel)));
  ui_.setTextColour({panel, Role::PanelTitle}, kWhite);
  std::array<Text, 3> rows;
  for (const ChannelEntry& c : panelChannels(panel)) {
    if (c.opens == Opens::Nothing) continue;
    ui_.setPictures({panel, Role::ChannelButton, c.position}, Pictures::Normal);
    Text& row = rows[static_cast<std::size_t>(c.position / 4)];
    if (!row.empty()) row += spaces(6);
    row += gbk(c.panelText);
  }
  for (int r = 0; r < 3; ++r) {
    ui_.setTextColour({panel, Role::RowLabel, r}, kWhite);
    ui_.setText({panel, Role::RowLabel, r}, rows[static_cast<std::size_t>(r)]);
  }
}

// SettingsWindow's "created" event: the switches show the flags as read; a flag that
// is neither "0" nor "1" leaves its switch as it is.
void Shell::skinSettings() {
  const Control autorun{Window::SettingsWindow, Role::AutorunSwitch, 0};
  const Control notice{Window::SettingsWindow, Role::NoticeSwitch, 0};
  if (state_.autorun == "1") ui_.setPictures(autorun, Pictures::On);
  else if (state_.autorun == "0") ui_.setPictures(autorun, Pictures::Off);
  if (state_.message == "1") ui_.setPictures(notice, Pictures::On);
  else if (state_.message == "0") ui_.setPictures(notice, Pictures::Off);
  ui_.setPictures({Window::SettingsWindow, Role::FollowButton, 0}, Pictures::Normal);
  skinChoices();
}

void Shell::fillChannelTable() {
  state_.channelTable.clear();
  for (const ChannelEntry& c : panelChannels(Window::MusicPanel)) {
    ChannelRecord record;
    record.caption = gbk(c.caption);
    record.url = channelUrl(c);
    record.width = c.width;
    record.height = c.height;
    record.panel = Window::MusicPanel;
    record.panelButton = {Window::MusicPanel, Role::ChannelButton, c.position};
    record.index = static_cast<int>(state_.channelTable.size()) + 1;
    state_.channelTable.push_back(std::move(record));
  }
}

// ---- notice strip ----

void Shell::showMessage(const Text& text) {
  ui_.setText({Window::ToastWindow, Role::ToastText}, text);
  restartToast();
}

void Shell::restartToast() {
  ui_.showWindow(Window::ToastWindow, false);
  ui_.setTimer(Timer::ToastTimer, 0);
  state_.toastTicks = 0;
  ui_.setTimer(Timer::ToastTimer, kToastTickMs);
}

void Shell::toastTick() {
  ++state_.toastTicks;
  ui_.showWindow(Window::ToastWindow, true);
  if (state_.toastTicks >= kToastLastTick) {
    ui_.setTimer(Timer::ToastTimer, 0);
    state_.toastTicks = 0;
    ui_.showWindow(Window::ToastWindow, false);
  }
}

void Shell::onTimer(Timer timer) {
  switch (timer) {
    case Timer::DockTimer: dockTick(); break;
    case Timer::ToastTimer: toastTick(); break;
    case Timer::UnreadTimer:
      counters_.poll(noticeFlag());
      refreshTray();
      break;
    case Timer::StatusTimer:
      statusTick();
      refreshTray();
      break;
    case Timer::TimelineResetTimer: counters_.timelineReset(); break;
  }
}

// ---- main window ----

void Shell::dockTick() {
  const Point c = ui_.cursorPos();
  Rect b = bar();
  // Measured from the left edge of the bar's work area, where the bar docks.
  const Rect work = barMonitor().work;
  state_.dockWork = work;
  const int cx = c.x - work.left;
  bool popupShown = false;
  bool overPopup = false;
  for (Window w : kSelfHidingPopups) {
    if (!ui_.isWindowVisible(w)) continue;
    popupShown = true;
    const Rect r = ui_.windowRect(w);
    overPopup = overPopup || (r.left <= c.x && c.x < r.left + r.width && r.top <= c.y && c.y < r.top + r.height);
  }
  // A pointer that jumps from the bar to a far point crosses no pop-up, which then never sees the
  // move past its edge that hides it: right of the bar's column (where the pop-ups live) and over
  // none of them, they go as after a slow exit, and the bar slides out below. Straight up out of
  // the bar they stay, as they do for a slow pointer.
  if (popupShown && !overPopup && cx > b.width && !state_.keyboardHold) {
    showOnly({}, kSelfHidingPopups);
    popupShown = false;
  }
  // Left of the work area (a taskbar, another monitor) is away from the bar too.
  const bool away = (cx > b.width && !popupShown) || cx < 0 || c.y < b.top || c.y > b.top + b.height;
  if (away && b.left == work.left && state_.pinned == 0 && !state_.keyboardHold) {
    ui_.moveWindow(Window::MainBar, {work.left - b.width + 2, b.top});
    b = bar();
  }
  if (onHotEdge(c, work) && b.top <= c.y && c.y <= b.top + b.height && b.left != work.left) {
    ui_.showWindow(Window::MainBar, false);
    ui_.moveWindow(Window::MainBar, {work.left, b.top});
    ui_.showWindow(Window::MainBar, true);
  }
  ui_.setTimer(Timer::DockTimer, kDockTickMs);
}

void Shell::slideOut(int visiblePixels) {
  const Rect b = bar();
  ui_.moveWindow(Window::MainBar, {barMonitor().work.left - b.width + visiblePixels, b.top});
}

void Shell::showOnly(std::initializer_list<Window> show, std::initializer_list<Window> hide) {
  for (Window w : hide) ui_.showWindow(w, false);
  for (Window w : show) ui_.showWindow(w, true);
}

void Shell::onMouseMove(const Control& control, int, int) {
  if (control.window != Window::MainBar) return;
  using W = Window;
  switch (control.role) {
    case Role::MusicButton:
    case Role::VideoButton:
    case Role::ShoppingButton:
    case Role::LifeButton: {
      const W panel = control.role == Role::MusicButton   ? W::MusicPanel
                      : control.role == Role::VideoButton ? W::VideoPanel
                      : control.role == Role::ShoppingButton ? W::ShoppingPanel
                                                             : W::LifePanel;
      for (W p : kPanels)
        if (p != panel) ui_.showWindow(p, false);
      showOnly({panel}, {W::ProfileFrame, W::ProfileCard, W::ExitConfirm, W::SettingsWindow});
      break;
    }
    case Role::Avatar:
    case Role::AvatarFrame:
      showOnly({W::ProfileFrame, W::ProfileCard},
               {W::MusicPanel, W::VideoPanel, W::ShoppingPanel, W::LifePanel, W::ExitConfirm, W::SettingsWindow});
      break;
    case Role::SettingsButton:
      showOnly({W::SettingsWindow},
               {W::MusicPanel, W::VideoPanel, W::ShoppingPanel, W::LifePanel, W::ProfileFrame, W::ProfileCard,
                W::ExitConfirm});
      break;
    case Role::LoginButton:
      showOnly({}, {W::MusicPanel, W::VideoPanel, W::ShoppingPanel, W::LifePanel, W::ProfileFrame, W::ProfileCard,
                    W::ExitConfirm});
      break;
    default: break;
  }
}

void Shell::onWindowMouseMove(Window window, int x, int y) {
  using W = Window;
  bool selfHidden = false;
  if (window == W::MainBar) {
    if (y < 0 || (300 < y && y < 490))
      showOnly({}, kSelfHidingPopups);
    return;
  }
  if (isCategoryPanel(window)) {
    if (x >= 350 || y <= 10 || y >= 310) {
      ui_.showWindow(window, false);
      selfHidden = true;
    }
  } else if (window == W::ProfileFrame || window == W::ProfileCard) {
    if (x >= 350 || y < -4 || y >= 60) {
      showOnly({}, {W::ProfileFrame, W::ProfileCard});
      selfHidden = true;
    }
  } else if (window == W::SettingsWindow) {
    if (x >= 350 || y >= kSettingsHeight - 5) {
      ui_.showWindow(window, false);
      selfHidden = true;
    }
  }
  if (selfHidden && state_.pinned == 0) slideOut(2);
}

void Shell::onWindowMoved(Window window) {
  if (window == Window::MainBar) {
    barMoved();
  } else if (window == Window::LifeWindow || window == Window::WebWindow) {
    const Rect w = ui_.windowRect(window);
    Rect browser = ui_.controlRect({window, Role::Browser});
    browser.width = w.width - 10;
    browser.height = w.height - 35;
    ui_.placeControl({window, Role::Browser}, browser);
    ui_.placeControl({window, Role::LoadingPicture}, browser);
  }
}

void Shell::barMoved() {
  const Rect b = bar();
  if (ui_.windowExists(Window::CountBadge))
    ui_.moveWindow(Window::CountBadge, {b.left + 2, b.top + b.height - 154});
  for (Window w : {Window::ProfileFrame, Window::ProfileCard})
    if (ui_.windowExists(w)) ui_.moveWindow(w, {b.left + b.width, b.top + 20});
}

void Shell::togglePin() {
  if (state_.pinned == 0) {
    state_.pinned = 1;
    ui_.setPictures(barControl(Role::PinButton), Pictures::Pinned);
  } else {
    state_.pinned = 0;
    ui_.setPictures(barControl(Role::PinButton), Pictures::Normal);
  }
}

void Shell::onClick(const Control& control) {
  if (control.window == Window::MainBar) {
    switch (control.role) {
      case Role::PinButton: togglePin(); break;
      case Role::PreviousButton: previous(); break;
      case Role::NextButton: next(); break;
      case Role::PlayStopButton: playStop(); break;
      case Role::SettingsButton: desktop_.openUrl(config_.webSite); break;
      case Role::LoginButton: loginPressed(); break;
      case Role::HideButton: hideToTray(); break;
      case Role::CloseButton: askExit(); break;
      case Role::AvatarFrame:  // the user id is the service's word: checked as any outside address
        if (!state_.userId.empty()) openOutside(config_.weiboWebSite + "/" + state_.userId);
        break;
      default: break;
    }
    return;
  }
  if (control.window == Window::CountBadge &&
      (control.role == Role::CountCaption || control.role == Role::CountLabel)) {
    if (control.index >= 0 && control.index < 5) counters_.click(static_cast<CountRow>(control.index));
    refreshTray();
    return;
  }
  if (control.window == Window::ProfileFrame && control.role == Role::LogoutButton) {
    logout();
    return;
  }
  if (control.window == Window::ExitConfirm) {
    if (control.role == Role::ConfirmButton) exit();
    else if (control.role == Role::CancelButton) ui_.showWindow(Window::ExitConfirm, false);
    return;
  }
  if (isCategoryPanel(control.window) && control.role == Role::ChannelButton) {
    openPanelChannel(control.window, control.index);
    return;
  }
  if (control.role == Role::BackButton &&
      (control.window == Window::LifeWindow || control.window == Window::WebWindow)) {
    ui_.goBack(control.window);
    return;
  }
  if (control.role == Role::OpenOutsideButton) {
    openPageOutside(control.window);
    return;
  }
  if (control.window == Window::SettingsWindow) settingsSwitch(control.role);
}

}  // namespace nimbo::shell
