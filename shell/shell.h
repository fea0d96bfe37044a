// The shell core: start-up and settings, channels and browsing, sharing, the main window and
// its docking, the notice strip, the Weibo account corner with its unread counters, the tray,
// settings and exit; driven by events from a front and acting only through the seams of
// shell/ui.h and the Weibo client.
//
// One object per program, created before MainBar and alive until the program ends. Every
// member is called on the user-interface thread only. The seams must outlive the Shell.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/user_secret.h"
#include "shell/channel_catalogue.h"
#include "shell/keyboard.h"
#include "shell/shell_types.h"
#include "shell/tray_status.h"
#include "shell/ui.h"
#include "shell/unread_counters.h"
#include "weibo/response_documents.h"
#include "weibo/weibo_client.h"

namespace nimbo::shell {

// One music/radio channel (the channel record). The pictures are the toolkit's business
// and are named, not held, until the toolkit draws the panel buttons.
struct ChannelRecord {
  Text caption;  // GBK
  Text url;
  int width = 0;
  int height = 0;
  Window panel = Window::MusicPanel;
  Control panelButton;
  int index = 0;  // 1-based
};

// The shell-wide state.
struct ShellState {
  Text autorun;  // "0"/"1" (any other text stays as read)
  Text message;
  int pinned = 0;
  int currentChannel = 0;
  std::vector<ChannelRecord> channelTable;
  Text shareText;
  Text sharePicture;
  int toastTicks = 0;
  Text userId, accessToken, accessSecret;  // the account corner
  bool signedIn = false;                   // the counters' timers may run
  // Counts sign-ins and logouts: a request that comes back to another session than the one that
  // sent it (a logout ran while it waited) has nothing left to change.
  unsigned session = 0;
  Bytes avatar;                            // the account corner
  Text lastMediaUrl;
  Rect dockWork;  // the work area the bar was last docked against
  Text lastLifeLink;  // the last status text LifeWindow's browser reported
  Text lastWebLink;   // ... and WebWindow's
  bool loginPageShown = false;  // WebWindow was opened for the login page and still shows it
  bool signInRunning = false;   // from an accepted hand-off (or the login button) to the end of its sign-in
  std::optional<Text> pendingToken, pendingSecret;  // a hand-off waiting for its posted message
  Text hotKey;                // config.ini's "hotkey" as read ("Ctrl+Alt+N" when missing or empty)
  bool keyboardHold = false;  // the keyboard works the bar: it does not slide out under the pointer
  bool doNotDisturb = false;   // the unread notices wait; the counters still count
  bool openInBrowser = false;  // channels open in the default browser, not in a browser window
  TrayStatus tray;             // what the tray icon shows now
};

// Configuration the shell is given: the addresses it opens and shares.
struct ShellConfig {
  Text usagePingUrl;      // product server + "/tongji.html"
  Text webSite;           // the product's web site
  Text serverRoot;        // the product server's root, prefix of the share pictures
  Text weiboShareRoot;    // the Weibo share service, without "/share/share.php"
  Text loginPageUrl;      // the product's web login page ("sina1/")
  Text weiboWebSite;      // the Weibo web site (user pages, counters' pages), no trailing "/"
  Text followSinaUrl;     // the product's own pages on the two microblog services
  Text followTencentUrl;
};

// The configuration of the running program: product_server.h's addresses and the Weibo share
// service ("https://service.weibo.com"; the environment variable NIMBO_WEIBO_SHARE_ROOT
// replaces it for development and tests).
ShellConfig defaultShellConfig();

class Shell {
 public:
  // The Weibo client sends through `exchanger` (the platform's by default).
  Shell(Ui& ui, SettingsFiles& settings, Desktop& desktop, ShellConfig config,
        std::shared_ptr<weibo::HttpExchanger> exchanger = weibo::defaultExchanger());

  // MainBar exists (hidden, at its designer place): runs the start-up sequence.
  void onCreated();
  // The mouse moved over a control (client coordinates of the control).
  void onMouseMove(const Control& control, int x, int y);
  // The mouse moved over a window's own area (client coordinates of the window).
  void onWindowMouseMove(Window window, int x, int y);
  void onClick(const Control& control);
  void onTimer(Timer timer);
  // A window was moved (also by the core itself).
  void onWindowMoved(Window window);
  // A browser window may close (the user's close or requestClose): fades it and answers true.
  bool onCloseRequest(Window window);
  // Events of a browser control. onBrowserNewWindow answers true to cancel the new window;
  // `target` is the new window's own address where the control gives it (empty when it does not).
  void onBrowserStatusText(Window window, const Text& text);
  bool onBrowserNewWindow(Window window, const Text& target = {});
  // A browser window is about to go to `url` (`topLevel`: in its own page, not in a frame of it).
  // True: cancel that navigation. The login page's hand-off is cancelled (its token never goes
  // out as a request) and taken over later, through Ui::postLoginHandOff.
  bool onBrowserNavigate(Window window, const Text& url, bool topLevel = true);
  // The hand-off that onBrowserNavigate accepted, now that the browser's event has returned.
  void onLoginHandOffPosted();
  void onBrowserDocumentComplete(Window window);
  // The tray icon was clicked with the left button.
  void onTrayClick();
  // Monitors came or went, the resolution changed, or a taskbar moved: the bar docks again at
  // the left edge of its monitor's work area (the primary monitor's when its own is gone), and
  // its pop-ups follow it.
  void onDisplayChanged();
  // An item of the program menu was chosen.
  void onMenuItem(MenuItem item);
  // The keyboard (shell_keys.cpp). The global hot key: the bar comes out (from the tray too), stays
  // out while the keyboard works it, and its music button takes the focus.
  void onHotKey();
  // A key for the control that has the keyboard focus; true when the shell used it.
  bool onKey(const Control& focused, Key key);
  // The keyboard went to a window that is not the bar's or its pop-ups': the bar docks again.
  void onKeyboardLeft();
  // Ends the program: timers stopped, the client's tagged request cancelled, the windows
  // destroyed in their order (the program ends when MainBar is gone). Nothing is written.
  void exit();
  // How "sina_token" and "sina_secret" are protected in user.ini (the current user's data
  // protection by default); tests give their own.
  void setSecretProtection(secrets::Transform protect, secrets::Transform unprotect) {
    protect_ = std::move(protect);
    unprotect_ = std::move(unprotect);
  }

  // Puts a message into the strip and restarts the toast cycle.
  void showMessage(const Text& text);
  // Opens the Weibo share page with the data of the channel opened last.
  void share();
  // The player's entry points, also used by the panel buttons.
  void startMusicChannel(int k);

  const ShellState& state() const { return state_; }

 private:
  void readConfig();
  void createPopups();
  void placePopup(Window window);
  void skinPanel(Window panel);
  void skinSettings();
  void fillChannelTable();
  void restartToast();
  void toastTick();
  void dockTick();
  void slideOut(int visiblePixels);
  void showOnly(std::initializer_list<Window> show, std::initializer_list<Window> hide);
  void barMoved();
  void setShare(ShareKind kind, const Text& caption);
  void openPanelChannel(Window panel, int position);
  void openInBrowserWindow(Window window, const ChannelEntry& channel);
  void prepareBrowserWindow(Window window, const Text& caption, int width, int height, bool large, bool label);
  void next();
  void previous();
  void playStop();
  void togglePin();
  Rect bar() const;
  // The monitor the bar is on; the primary one when the bar is on none (shell_dock.cpp).
  Monitor barMonitor() const;
  // The bar's place at the left edge of its monitor's work area, at `top`.
  Point dockedAt(int top) const;

  // The account corner (shell_account.cpp).
  void loginPressed();
  bool loginHandOff(const Text& address, bool topLevel);
  void signIn();
  void signInFailed(const Text& message, bool forgetStoredSignIn);
  // Hands `url` to the default browser when it is a web address; anything else is dropped.
  void openOutside(const Text& url);
  // Writes one settings value; a failure is told in the notice strip. False when it failed.
  bool saveSetting(std::string_view file, std::string_view key, const Text& value);
  void stopSpinner();
  // The logout button forgets the stored sign-in; a failed sign-in says whether to.
  void logout(bool forgetStoredSignIn = true);
  bool refreshProfile();  // false when a logout ran while it waited
  void showProfile(const weibo::UserProfile& profile);
  void statusTick();
  // The user's choices and the tray's unread status (shell_choices.cpp).
  void readChoices();
  void skinChoices();
  void toggleDoNotDisturb();
  void toggleOpenInBrowser();
  // Shows the counters' total on the tray icon when it changed.
  void refreshTray();
  // The frame's button: the page a browser window shows goes to the default browser.
  void openPageOutside(Window window);
  // The unread notices' flag as the counters see it: off while do not disturb is on.
  Text noticeFlag() const;
  // Tray, settings and exit.
  void settingsSwitch(Role role);
  void autorunSwitch();
  void hideToTray();
  void askExit();
  // The keyboard.
  bool avatarShown() const;
  bool moveTo(const std::optional<Control>& control);
  void activate(const Control& control);
  bool closeByKey(const Control& focused, bool signedIn);

  Ui& ui_;
  SettingsFiles& settings_;
  Desktop& desktop_;
  ShellConfig config_;
  ShellState state_;
  weibo::WeiboClient client_;
  UnreadCounters counters_;
  secrets::Transform protect_ = secrets::protectForUser;
  secrets::Transform unprotect_ = secrets::unprotectForUser;
};

}  // namespace nimbo::shell
