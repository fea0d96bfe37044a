// The Weibo account corner (sign-in from user.ini or the login page's hand-off, the profile card,
// logout), and the tray, settings and exit rules of the shell.
#include <utility>

#include "platform/user_secret.h"
#include "shell/account_rules.h"
#include "shell/gbk.h"
#include "shell/layout.h"
#include "shell/shell.h"
#include "weibo/app_credentials.h"
#include "weibo/response_documents.h"

namespace nimbo::shell {
namespace {

constexpr int kUnreadFirstTickMs = 1000;
constexpr int kDockAfterAccountMs = 1500;  // DockTimer's first tick after a logout or a tray click

constexpr Rect kHidden{0, 0, 0, 0};

}  // namespace

// ---- the account corner ----

void Shell::loginPressed() {
  if (state_.signInRunning) return;  // a sign-in waits for the service: one at a time
  const Text uid = settings_.read(kUserIni, "config", "uid");
  const Text token = secrets::fromStored(settings_.read(kUserIni, "config", "sina_token"), unprotect_);
  const Text secret = secrets::fromStored(settings_.read(kUserIni, "config", "sina_secret"), unprotect_);
  if (!uid.empty() && !token.empty() && !secret.empty()) {
    state_.accessToken = token;
    state_.accessSecret = secret;
    signIn();
    return;
  }
  // The login page, in WebWindow as any small page is (reused when it is open already).
  if (!ui_.windowExists(Window::WebWindow))
    ui_.createWindow(Window::WebWindow, {0, 0, kBrowserDesignWidth, kBrowserDesignHeight}, std::nullopt, false);
  prepareBrowserWindow(Window::WebWindow, gbk("新浪微博登陆"), 600, 400, false, false);
  ui_.navigate(Window::WebWindow, config_.loginPageUrl);
  state_.loginPageShown = true;
}

// The hand-off is taken from the login window's own page only, once; the sign-in itself runs
// from the posted message, when the browser's event has returned and WebWindow may go.
bool Shell::loginHandOff(const Text& address, bool topLevel) {
  if (!topLevel || !state_.loginPageShown || state_.signInRunning) return false;
  const std::optional<LoginHandOff> handOff = parseLoginHandOff(address, config_.serverRoot);
  if (!handOff || handOff->token.empty() || handOff->secret.empty()) return false;  // the page stays open
  state_.signInRunning = true;
  state_.pendingToken = handOff->token;
  state_.pendingSecret = handOff->secret;
  ui_.postLoginHandOff();
  return true;
}

void Shell::onLoginHandOffPosted() {
  if (!state_.pendingToken || !state_.pendingSecret) return;
  state_.accessToken = *std::exchange(state_.pendingToken, std::nullopt);
  state_.accessSecret = *std::exchange(state_.pendingSecret, std::nullopt);
  ui_.showWindow(Window::WebWindow, false);
  signIn();
  if (ui_.windowExists(Window::WebWindow)) ui_.destroyWindow(Window::WebWindow);
  state_.loginPageShown = false;
  ui_.setTimer(Timer::DockTimer, 5000);
  ui_.moveWindow(Window::MainBar, dockedAt(bar().top));
}

void Shell::stopSpinner() {
  ui_.stopSpinner();
  state_.pinned = 0;
  ui_.setTimer(Timer::DockTimer, 5000);
}

// A sign-in that did not come through. The stored one is forgotten only when the service turned
// the credentials down; an answer that could not be had or read (network down, a broken answer)
// leaves user.ini for the next press of the login button.
void Shell::signInFailed(const Text& message, bool forgetStoredSignIn) {
  stopSpinner();
  showMessage(message);
  if (forgetStoredSignIn) settings_.remove(kUserIni);
  logout(false);
  state_.signInRunning = false;
}

void Shell::signIn() {
  state_.signInRunning = true;
  // 2. The bar stays out while the user waits.
  ui_.moveWindow(Window::MainBar, dockedAt(bar().top));
  state_.pinned = 1;
  ui_.showSpinner({bar().left + 11, bar().top + 32, 40, 40});  // 3. centred on the login button
  const weibo::AppCredentials app = weibo::appCredentials(settings_.read(kConfigIni, weibo::kAppSettingsSection,
                                                                         weibo::kAppKeySetting),
                                                          settings_.read(kConfigIni, weibo::kAppSettingsSection,
                                                                         weibo::kAppSecretSetting));
  if (!client_.create(app.key, app.secret)) {  // 4.
    signInFailed(padded(8, "创建sdk失败，请重新登陆。", 11), false);
    return;
  }
  client_.setRequestKey("sina");  // 5.
  if (!client_.loginWithToken(state_.accessToken, state_.accessSecret)) {  // 6. no answer at all
    signInFailed(padded(12, "授权失败，请重新登陆。", 11), false);
    return;
  }
  // 7. The answer that loginWithToken verified is the session's; it is asked for again as the
  // sequence has it, so that the profile read is the one of this moment.
  const Bytes answer = client_.verifyCredentials().body;
  const weibo::UserProfile profile = weibo::readUserProfile(answer);
  if (!profile.read()) {  // 8.
    signInFailed(padded(10, "获取微博信息失败，请重新登陆", 13), credentialsRejected(answer));
    return;
  }
  ui_.placeControl(barControl(Role::LoginButton), kHidden);  // 9.
  state_.userId = profile.id;                                  // 10.
  // 11. The service's placeholder picture gives way to the program's own default avatar.
  Bytes avatar = desktop_.download(profile.profile_image_url);
  const bool placeholder = isPlaceholderAvatar(avatar);
  state_.avatar = placeholder ? Bytes() : avatar;
  showProfile(profile);  // 12.
  ui_.stopSpinner();     // 13.
  ui_.showAvatar(placeholder ? std::nullopt : std::optional<Bytes>(std::move(avatar)));  // 14.
  ui_.placeControl(barControl(Role::Avatar), kAvatarShown);
  ui_.placeControl(barControl(Role::AvatarFrame), kAvatarFrameShown);
  ui_.refreshSkin(Window::MainBar);
  counters_.firstFetch();                                   // 15.
  state_.signedIn = true;
  ++state_.session;
  refreshTray();
  ui_.setTimer(Timer::UnreadTimer, kUnreadFirstTickMs);     // 16.
  ui_.setTimer(Timer::StatusTimer, UnreadCounters::kStatusIntervalMs);
  // 17. The token and its secret are stored protected for this Windows user only. The three go
  // together, or none is kept (a new uid beside an older token would restore a mixed sign-in) and
  // the user hears that the sign-in will not be remembered.
  if (!(saveSetting(kUserIni, "uid", state_.userId) &&
        saveSetting(kUserIni, "sina_token", secrets::toStored(state_.accessToken, protect_)) &&
        saveSetting(kUserIni, "sina_secret", secrets::toStored(state_.accessSecret, protect_))))
    settings_.remove(kUserIni);
  state_.pinned = 0;  // 18.
  ui_.setTimer(Timer::DockTimer, 3000);
  ui_.showWindow(Window::ProfileFrame, true);  // 19.
  ui_.showWindow(Window::ProfileCard, true);
  state_.signInRunning = false;
}

bool Shell::saveSetting(std::string_view file, std::string_view key, const Text& value) {
  if (settings_.write(file, "config", key, value)) return true;
  showMessage(settingsNotSavedNotice());
  return false;
}

void Shell::showProfile(const weibo::UserProfile& profile) {
  ui_.setText({Window::ProfileCard, Role::ProfileName}, profile.screen_name);
  ui_.setText({Window::ProfileCard, Role::ProfileLocation}, profile.location);
  ui_.setText({Window::ProfileCard, Role::ProfileFriends}, profile.friends_count);
  ui_.setText({Window::ProfileCard, Role::ProfileFollowers}, profile.followers_count);
  ui_.setText({Window::ProfileCard, Role::ProfileStatuses}, profile.statuses_count);
}

void Shell::logout(bool forgetStoredSignIn) {
  state_.pinned = 1;
  state_.signedIn = false;
  ++state_.session;
  ui_.setTimer(Timer::StatusTimer, 0);
  ui_.setTimer(Timer::UnreadTimer, 0);
  if (forgetStoredSignIn) settings_.remove(kUserIni);
  ui_.placeControl(barControl(Role::Avatar), kHidden);
  ui_.placeControl(barControl(Role::AvatarFrame), kHidden);
  ui_.placeControl(barControl(Role::LoginButton), controlDesign(barControl(Role::LoginButton))->place);  // as designed
  ui_.refreshSkin(Window::MainBar);
  ui_.showWindow(Window::ProfileFrame, false);
  ui_.showWindow(Window::ProfileCard, false);
  counters_.showZeros();
  refreshTray();
  state_.pinned = 0;
  ui_.setTimer(Timer::DockTimer, kDockAfterAccountMs);
}

bool Shell::refreshProfile() {
  const unsigned session = state_.session;
  const weibo::UserProfile profile = weibo::readUserProfile(client_.verifyCredentials().body);
  if (session != state_.session) return false;
  if (profile.read()) showProfile(profile);
  return true;
}

// A logout while a request waits stops the timer for good: the tick leaves it stopped.
void Shell::statusTick() {
  ui_.setTimer(Timer::StatusTimer, 0);
  if (!counters_.newStatusCheck() || !refreshProfile()) return;
  ui_.setTimer(Timer::StatusTimer, UnreadCounters::kStatusIntervalMs);
}

// ---- tray, settings and exit ----

void Shell::onTrayClick() {
  if (ui_.isWindowVisible(Window::MainBar)) {
    ui_.moveWindow(Window::MainBar, dockedAt(bar().top));
  } else {
    ui_.showWindow(Window::MainBar, true);
    ui_.showWindow(Window::CountBadge, true);
  }
  ui_.setTimer(Timer::DockTimer, kDockAfterAccountMs);
}

void Shell::onMenuItem(MenuItem item) {
  switch (item) {
    case MenuItem::FollowSina: desktop_.openUrl(config_.followSinaUrl); break;
    case MenuItem::FollowTencent: desktop_.openUrl(config_.followTencentUrl); break;
    case MenuItem::WebSite: desktop_.openUrl(config_.webSite); break;
    case MenuItem::Exit: exit(); break;
    case MenuItem::DoNotDisturb: toggleDoNotDisturb(); break;
  }
}

void Shell::hideToTray() {
  for (Window w : {Window::MainBar, Window::MusicPanel, Window::VideoPanel, Window::ShoppingPanel, Window::LifePanel,
                   Window::ProfileFrame, Window::ProfileCard, Window::CountBadge, Window::ExitConfirm})
    ui_.showWindow(w, false);
  ui_.setTimer(Timer::DockTimer, 0);
  state_.keyboardHold = false;  // nothing of the bar is left to work
}

void Shell::askExit() {
  ui_.showWindow(Window::ExitConfirm, true);
  for (Window w : {Window::MusicPanel, Window::VideoPanel, Window::ShoppingPanel, Window::LifePanel,
                   Window::ProfileFrame, Window::ProfileCard})
    ui_.showWindow(w, false);
}

void Shell::exit() {
  for (Window w : {Window::MusicPanel, Window::VideoPanel, Window::ShoppingPanel, Window::LifePanel,
                   Window::ProfileFrame, Window::ProfileCard})
    ui_.showWindow(w, false);
  for (Timer t : {Timer::DockTimer, Timer::UnreadTimer, Timer::StatusTimer}) ui_.setTimer(t, 0);
  client_.cancelRequests("sina");
  for (Window w : {Window::MainBar, Window::MusicPanel, Window::ShoppingPanel, Window::VideoPanel, Window::LifePanel,
                   Window::MediaWindow, Window::LifeWindow, Window::WebWindow, Window::CountBadge,
                   Window::ProfileFrame, Window::ProfileCard, Window::ExitConfirm, Window::ToastWindow,
                   Window::SettingsWindow})
    if (ui_.windowExists(w)) ui_.destroyWindow(w);
}

void Shell::settingsSwitch(Role role) {
  switch (role) {
    case Role::AutorunSwitch: autorunSwitch(); break;
    case Role::NoticeSwitch: counters_.pressNoticeSwitch(state_.message); break;
    case Role::FollowButton: desktop_.openUrl(config_.followSinaUrl); break;
    case Role::QuietSwitch: toggleDoNotDisturb(); break;
    case Role::OutsideSwitch: toggleOpenInBrowser(); break;
    default: break;
  }
}

// The switch reports only what really happened: when the entry can be neither written nor
// removed, or config.ini cannot keep the new flag (the entry is put back then), the flag and the
// switch's picture stay as they were and the user is told.
void Shell::autorunSwitch() {
  const Control button{Window::SettingsWindow, Role::AutorunSwitch, 0};
  const bool on = state_.autorun == "0";
  if (!on && state_.autorun != "1") return;
  if (!desktop_.setStartAtLogon(on)) {
    showMessage(on ? padded(14, "开机自启动设置失败！", 7) : padded(14, "取消开机自启动失败！", 7));
    return;
  }
  const Text flag(1, on ? '1' : '0');
  if (!saveSetting(kConfigIni, "autorun", flag)) {
    desktop_.setStartAtLogon(!on);
    return;
  }
  state_.autorun = flag;
  ui_.setPictures(button, on ? Pictures::On : Pictures::Off);
  showMessage(on ? padded(14, "开机自启动设置成功！", 7) : padded(14, "取消开机自启动成功！", 7));
}

}  // namespace nimbo::shell
