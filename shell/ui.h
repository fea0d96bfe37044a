// The seams through which the shell core acts: the user interface (windows and controls by
// role, timers, browser controls, tray, cursor, monitors), the two settings files, and the
// desktop services (open a URL in the default browser, start the update check).
//
// All calls come from the user-interface thread. Texts are GBK (code page 936); URLs are texts
// too. Coordinates: windows in screen pixels, controls in their window's client pixels.
// Nothing here throws; what cannot be done is quietly not done (a call on a window that does
// not exist changes nothing, a query on one answers with an empty value).
#pragma once

#include <optional>
#include <string_view>

#include "platform/text.h"
#include "shell/dock.h"
#include "shell/keyboard.h"
#include "shell/shell_types.h"

namespace nimbo::shell {

class Ui {
 public:
  virtual ~Ui() = default;

  // Windows. createWindow makes the window with all of its controls (shell/layout.h) at
  // `place`, owned by `owner` when given, and shown only when `visible`. The three browser
  // windows are the only ones ever destroyed. The front reports a move of MainBar, LifeWindow
  // or WebWindow back through Shell::onWindowMoved (also for moves the core made itself).
  virtual bool createWindow(Window window, const Rect& place, std::optional<Window> owner, bool visible) = 0;
  virtual void destroyWindow(Window window) = 0;
  virtual bool windowExists(Window window) const = 0;
  virtual void showWindow(Window window, bool show) = 0;
  virtual bool isWindowVisible(Window window) const = 0;
  virtual Rect windowRect(Window window) const = 0;
  virtual void moveWindow(Window window, Point topLeft) = 0;
  virtual void sizeWindow(Window window, int width, int height) = 0;
  virtual void setWindowTitle(Window window, const Text& title) = 0;
  virtual Text windowTitle(Window window) const = 0;
  virtual void maximiseWindow(Window window) = 0;
  // Whole-window transparency, 255 = opaque.
  virtual void setWindowAlpha(Window window, int alpha) = 0;
  // Asks the window to close as the user's close would: the front calls Shell::onCloseRequest
  // and destroys the window if that allows it (before this call returns).
  virtual void requestClose(Window window) = 0;

  // Controls.
  virtual void placeControl(const Control& control, const Rect& place) = 0;
  virtual Rect controlRect(const Control& control) const = 0;
  virtual void showControl(const Control& control, bool show) = 0;
  virtual void setText(const Control& control, const Text& text) = 0;
  virtual Text text(const Control& control) const = 0;
  virtual void setTextColour(const Control& control, Colour colour) = 0;
  virtual void setPictures(const Control& control, Pictures pictures) = 0;
  // Gives the keyboard focus to a control (its window comes forward first when it is not the
  // active one); to its window when the control is not shown; nothing when the window is not.
  virtual void focusControl(const Control& control) = 0;
  // Redraws the window after its skin changed (the toolkit's "refresh skin").
  virtual void refreshSkin(Window window) = 0;

  // Timers: the first tick after `intervalMs`, then every `intervalMs` until changed; 0 stops.
  // Ticks arrive as Shell::onTimer.
  virtual void setTimer(Timer timer, int intervalMs) = 0;

  // The browser control of a browser window, or MainBar's hidden ping browser (window
  // MainBar). Events come back as Shell::onBrowser*.
  virtual void navigate(Window window, const Text& url) = 0;
  virtual void goBack(Window window) = 0;
  // The address a browser window shows now: the page's own where the control reports one, else
  // the address it was last sent to; empty when the window has neither.
  virtual Text browserAddress(Window window) const = 0;
  // Calls Shell::onLoginHandOffPosted from the message loop, once the browser event that is
  // running now has returned (a browser window must not be destroyed inside its own event).
  virtual void postLoginHandOff() = 0;

  // The system-wide hot key that reaches Shell::onHotKey (nothing: none). False when the system
  // refused it (another program holds it); the program runs on without one.
  virtual bool setHotKey(const std::optional<HotKey>& key) = 0;

  // The notification-area icon, with MainBar's icon.
  virtual void showTrayIcon(const Text& toolTip) = 0;
  // The tray icon's unread badge (empty: the plain icon) and its tool tip, once the icon is shown.
  virtual void setTrayStatus(const Text& badge, const Text& toolTip) = 0;

  // The account corner: the sign-in spinner, an animated picture over MainBar at a place in
  // screen coordinates (stopping it ends the animation and hides it), and the avatar picture box
  // with its frame: the downloaded picture, or the program's own default avatar when there is
  // none (empty bytes leave the box empty).
  virtual void showSpinner(const Rect& screenPlace) = 0;
  virtual void stopSpinner() = 0;
  virtual void showAvatar(const std::optional<Bytes>& picture) = 0;

  virtual Point cursorPos() const = 0;
  // The monitor that holds `point`, with its work area; nothing when no monitor holds it (the
  // monitor it was on has gone). The primary monitor is the one at 0, 0. The front tells
  // Shell::onDisplayChanged when monitors or work areas change.
  virtual std::optional<Monitor> monitorAt(Point point) const = 0;
  virtual Monitor primaryMonitor() const = 0;
};

// config.ini and user.ini in the program's run directory: section/key/value texts. A missing
// file or key reads as empty text.
class SettingsFiles {
 public:
  virtual ~SettingsFiles() = default;
  virtual Text read(std::string_view file, std::string_view section, std::string_view key) = 0;
  virtual bool write(std::string_view file, std::string_view section, std::string_view key, const Text& value) = 0;
  virtual bool remove(std::string_view file) = 0;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // The system's "open" action on a URL (the default browser); the result is of no use. Only a
  // web address (platform/web_address.h) is handed on; anything else is dropped.
  virtual void openUrl(const Text& url) = 0;
  // Starts the update check on its own thread and returns at once.
  virtual void startUpdateCheck() = 0;
  // A plain HTTP GET of `url` into bytes; empty on any failure. Window messages keep flowing
  // while it waits.
  virtual Bytes download(const Text& url) = 0;
  // Start at log-on for tarn.exe in the run directory: true when the entry was written (on) or
  // no entry is left (off).
  virtual bool setStartAtLogon(bool on) = 0;
};

inline constexpr std::string_view kConfigIni = "config.ini";
inline constexpr std::string_view kUserIni = "user.ini";

}  // namespace nimbo::shell
