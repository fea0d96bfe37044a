// The shell core: every rule of Parts 1.1 (start-up and settings), 1.2 (channels and browsing),
// 1.3 (sharing), 1.8 (main window) and 1.9 (notice strip), driven by events from a front and
// acting only through the seams of shell/ui.h. The account corner, the unread counters and the
// tray/settings/exit rules (Parts 1.4 to 1.6) come later; their entry points are here as stubs.
//
// One object per program, created before MainBar and alive until the program ends. Every
// member is called on the user-interface thread only. The seams must outlive the Shell.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/text.h"
#include "shell/channel_catalogue.h"
#include "shell/shell_types.h"
#include "shell/ui.h"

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

// UnreadCounts: statuses, followers, comments, direct messages, mentions, new-status flag.
using UnreadCounts = std::array<Text, 6>;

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
  Bytes avatar;                            // the account corner
  std::array<Text, 4> lastSeenCounts;      // unread counters
  Text lastMediaUrl;
  Text lastLifeLink;  // the last status text LifeWindow's browser reported
  Text lastWebLink;   // ... and WebWindow's
};

// Configuration the shell is given (addresses of Parts 1.3 and 1.10).
struct ShellConfig {
  Text usagePingUrl;      // product server + "/tongji.html"
  Text webSite;           // the product's web site
  Text serverRoot;        // the product server's root, prefix of the share pictures
  Text weiboShareRoot;    // the Weibo share service, without "/share/share.php"
};

// The configuration of the running program: product_server.h's addresses and the Weibo share
// service ("https://service.weibo.com"; the environment variable NIMBO_WEIBO_SHARE_ROOT
// replaces it for development and tests).
ShellConfig defaultShellConfig();

class Shell {
 public:
  Shell(Ui& ui, SettingsFiles& settings, Desktop& desktop, ShellConfig config);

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
  // Events of a browser control. onBrowserNewWindow answers true to cancel the new window.
  void onBrowserStatusText(Window window, const Text& text);
  bool onBrowserNewWindow(Window window);
  void onBrowserNavigate(Window window, const Text& url);
  void onBrowserDocumentComplete(Window window);
  // The tray icon was clicked with the left button.
  void onTrayClick();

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
  void recolourCounts(const UnreadCounts& counts);
  void setShare(ShareKind kind, const Text& caption);
  void openPanelChannel(Window panel, int position);
  void openInBrowserWindow(Window window, const ChannelSpec& channel);
  void prepareBrowserWindow(Window window, const Text& caption, int width, int height, bool large, bool label);
  void next();
  void previous();
  void playStop();
  void togglePin();
  Rect bar() const;

  // Stubs of later Parts, called where those Parts hook in.
  void loginPressed() {}          // the account corner
  void settingsSwitch(Role) {}    // Parts 1.5, 1.6
  void hideToTray() {}            // tray, settings and exit
  void askExit() {}               // tray, settings and exit

  Ui& ui_;
  SettingsFiles& settings_;
  Desktop& desktop_;
  ShellConfig config_;
  ShellState state_;
};

}  // namespace nimbo::shell
