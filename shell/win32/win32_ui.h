// The shell's Win32 front: the real windows of the shell with the controls of
// shell/layout.h, drawn by the image toolkit with the program's artwork (MainBar, the panels
// and the pop-ups are layered windows composed from their background and image controls;
// CountBadge and ProfileCard are colour-keyed; the browser windows wear the skinned frame);
// timers; the tray icon; the WebBrowser control in the three browser windows and in MainBar's
// hidden ping browser. It turns window messages, timer ticks and browser events into the
// Shell's events. The buttons keep their short captions and tool tips as their names.
//
// UI thread only. One object per program; it must outlive every window it made (its destructor
// destroys those still alive). The kept first picture (keepFirstFrame, showFirstFrame) needs
// nothing else; the rest comes after the toolkit's modules (startToolkit). OLE starts when the
// first browser control is made. setShell() before createMainBar(). The pictures come from the
// RCDATA resources of the running program (shell/win32/tarn_artwork.h), in the set for each
// window's DPI; a missing picture draws nothing.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/layout.h"
#include "shell/win32/browser_host.h"
#include "shell/win32/first_frame.h"
#include "shell/shell.h"
#include "shell/ui.h"
#include "toolkit/dpi_scale.h"

namespace nimbo::shell::win32 {

inline constexpr wchar_t kMainBarClass[] = L"NimboMainBar";
// The tray icon's id on MainBar.
inline constexpr UINT kTrayIconId = 1;
// The class of every other shell window is L"Nimbo" + its role name (L"NimboMusicPanel", ...).
std::wstring windowClassName(Window window);

// GBK texts of the core <-> the UTF-16 of the W functions (explicit code page 936, whatever the
// system's ANSI code page is).
std::wstring wide(const Text& gbkText);
Text narrow(const std::wstring& text);

class Win32Ui final : public Ui {
 public:
  explicit Win32Ui(HINSTANCE instance);
  ~Win32Ui() override;
  Win32Ui(const Win32Ui&) = delete;
  Win32Ui& operator=(const Win32Ui&) = delete;

  // The toolkit's modules: the animated picture's and the skinned frame's (with the frame atlas
  // of the program's artwork). Once, before any window is made.
  static void startToolkit();
  // Also the shell that the browser frames' share buttons reach (one per program).
  void setShell(Shell* shell);
  // MainBar's icon, which is also the tray icon; before createMainBar. Without one
  // the system's application icon stands in. The caller keeps the icons alive.
  void setIcons(HICON big, HICON small) {
    bigIcon_ = big;
    smallIcon_ = small;
  }
  // MainBar's first live picture is kept in `file` for the next start (when it differs from the
  // one kept there), stamped with the program that drew it. Without this call nothing is kept.
  void keepFirstFrame(std::filesystem::path file, std::uint64_t stamp);
  // Makes MainBar at its start place and shows the picture kept by an earlier start, before any
  // control, font or picture exists; createMainBar then fills in that window, and the bar's first
  // live composition replaces the picture. False (nothing made) without a kept picture that fits.
  bool showFirstFrame();
  // Starts decoding what MainBar shows first on a worker (once); createMainBar does it otherwise.
  void prefetchBarArt();
  // Creates MainBar hidden at its designer place (the start-up sequence moves and shows it), or
  // completes the one showFirstFrame made.
  bool createMainBar();
  HWND hwnd(Window window) const;
  HWND controlHwnd(const Control& control) const;
  // For the message loop, before TranslateMessage: a keyboard message for a browser control
  // goes to that control first; true when it was handled there (do not dispatch it then).
  bool preTranslateMessage(MSG* msg);
  // True when the ping could not go through a browser control and went by WinINet instead.
  bool pingFellBack() const { return pingFellBack_; }

  // Ui
  bool createWindow(Window window, const Rect& place, std::optional<Window> owner, bool visible) override;
  void destroyWindow(Window window) override;
  bool windowExists(Window window) const override;
  void showWindow(Window window, bool show) override;
  bool isWindowVisible(Window window) const override;
  Rect windowRect(Window window) const override;
  void moveWindow(Window window, Point topLeft) override;
  void sizeWindow(Window window, int width, int height) override;
  void setWindowTitle(Window window, const Text& title) override;
  Text windowTitle(Window window) const override;
  void maximiseWindow(Window window) override;
  void setWindowAlpha(Window window, int alpha) override;
  void requestClose(Window window) override;
  void placeControl(const Control& control, const Rect& place) override;
  Rect controlRect(const Control& control) const override;
  void showControl(const Control& control, bool show) override;
  void setText(const Control& control, const Text& text) override;
  Text text(const Control& control) const override;
  void setTextColour(const Control& control, Colour colour) override;
  void setPictures(const Control& control, Pictures pictures) override;
  void refreshSkin(Window window) override;
  void setTimer(Timer timer, int intervalMs) override;
  void navigate(Window window, const Text& url) override;
  void goBack(Window window) override;
  Text browserAddress(Window window) const override;
  void postLoginHandOff() override;
  // The browser control of a browser window (or MainBar's ping browser), when there is one; for
  // tests that play a page's events.
  BrowserHost* browserHost(Window window) const;
  void showTrayIcon(const Text& toolTip) override;
  // The badge is drawn on MainBar's small icon (tray_badge.cpp).
  void setTrayStatus(const Text& badge, const Text& toolTip) override;
  // What the tray icon was last given as its tool tip.
  const std::wstring& trayToolTip() const { return trayTip_; }
  Point cursorPos() const override;
  // The monitors through MonitorFromPoint and GetMonitorInfo (win32_monitors.cpp).
  std::optional<Monitor> monitorAt(Point point) const override;
  Monitor primaryMonitor() const override;
  // The account corner's pictures and the program menu (win32_account.cpp).
  void showSpinner(const Rect& screenPlace) override;
  void stopSpinner() override;
  void showAvatar(const std::optional<Bytes>& picture) override;
  // Pops the program menu up at the cursor and hands the chosen item to the shell.
  void showProgramMenu();
  // The keyboard (win32_keys.cpp): the focus with the toolkit's mark, the hot key on MainBar.
  void focusControl(const Control& control) override;
  bool setHotKey(const std::optional<HotKey>& key) override;

  struct ControlState;
  struct WindowState;
  struct ArtCache;
  class ShellWindow;
  class BrowserBox;
  // A control's own mouse move (client coordinates of the control), from its subclass.
  void forwardControlMouseMove(const ControlState& state, int x, int y);
  // The DPI a window is laid out at (96 for one that does not exist).
  unsigned windowDpi(Window window) const;

 private:
  friend class ShellWindow;
  LRESULT handle(Window window, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
  bool makeWindow(Window window, const Rect& place, std::optional<Window> owner);
  void createControls(Window window);
  const std::wstring& face();  // the Chinese face, looked for once
  // Composes the bar for the first time and keeps the picture when it is new.
  void composeFirstTime();
  ControlState* find(const Control& control) const;
  ControlState* findById(Window window, int id) const;
  ControlState* findByHwnd(Window window, HWND hwnd) const;
  void releaseWindow(Window window);
  void skinWindow(Window window);
  void compose(Window window);
  // A hidden image pop-up keeps neither its layered surface nor its buttons' pictures (they are
  // decoded again from the resources when it is shown).
  void letGoWhileHidden(Window window);
  void takeBackForShow(Window window);
  void placeSpinner(ControlState& state);
  // CountBadge over MainBar whenever both are shown: the bar's own raising must not hide it.
  void keepBadgeAboveBar();
  // The badge's caption or count label under a point of the screen, when the badge is shown.
  std::optional<Control> badgeRowAt(POINT screen) const;
  void addTrayIcon();
  void pingNow();
  // The keyboard and accessibility tools (win32_keys.cpp). keyMessage: a key for one of the
  // shell's controls or browser windows, true when the shell used it.
  bool keyMessage(const MSG& msg);
  void activationChanged(Window window, WPARAM wParam, LPARAM lParam);
  // Its accessible name and role (again after its pictures changed) and its focus mark.
  void describeControl(HWND control, const ControlDesign& design, Pictures pictures);
  // The control of a window handle, once its window takes events; the window of a top level.
  std::optional<Control> controlOf(HWND control) const;
  std::optional<Window> windowOf(HWND top) const;

  // DPI (win32_ui_dpi.cpp). The shell works in the layouts' 96-DPI units throughout, screen
  // places included; the front scales what it places and unscales what the system reports, each
  // window by its own DPI. Screen-wide answers (cursor, monitors) go by MainBar's, beside which
  // every other window of the bar opens (the monitors' side is in win32_monitors.cpp).
  struct Fonts {
    unsigned dpi = toolkit::kBaseDpi;
    HFONT normal = nullptr;
    HFONT toast = nullptr;
    HFONT title = nullptr;
    HFONT key = nullptr;  // not smoothed: for texts over a colour key
    Fonts() = default;
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
    ~Fonts();
  };
  toolkit::DpiScale scaleOf(Window window) const;
  toolkit::DpiScale barScale() const;
  Rect toPixels(toolkit::DpiScale scale, const Rect& place) const;
  Rect toLayout(toolkit::DpiScale scale, const Rect& pixels) const;
  // The fonts at a DPI, made when first asked for and kept for the Ui's life.
  const Fonts& fontsAt(unsigned dpi);
  HFONT fontFor(Window window, Role role, unsigned dpi);
  // A window's pictures for its current DPI: background, buttons' normal and hover.
  void pictureWindow(Window window);
  // WM_DPICHANGED: the window takes the new DPI, the suggested place (when given) and its design
  // size at that DPI; its controls, fonts and pictures follow.
  void applyDpi(Window window, unsigned dpi, const RECT* suggested);

  HINSTANCE instance_;
  Shell* shell_ = nullptr;
  std::unique_ptr<ArtCache> art_;  // before the windows: their controls hold its pictures
  std::array<std::unique_ptr<WindowState>, kWindowCount> windows_;
  std::wstring face_;  // the Chinese face every font of the windows uses
  std::vector<std::unique_ptr<Fonts>> fonts_;
  std::filesystem::path firstFrameFile_;
  std::uint64_t firstFrameStamp_ = 0;
  // The kept picture's checksum while it is on the screen, until the live bar replaces it.
  std::optional<std::uint64_t> standIn_;
  bool barMadeEarly_ = false;          // MainBar made by showFirstFrame, still without controls
  bool barComposed_ = false;           // the bar's first live picture is past
  HBRUSH barBrush_ = nullptr;
  HBRUSH toastBrush_ = nullptr;
  HBRUSH keyBrush_ = nullptr;
  std::wstring trayTip_;
  HICON trayBadgeIcon_ = nullptr;  // the tray's badged icon, while it has one
  bool trayShown_ = false;
  UINT taskbarCreated_ = 0;
  bool pingFellBack_ = false;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  std::wstring pendingPing_;
  BrowserEvents pingEvents_;
};

}  // namespace nimbo::shell::win32
