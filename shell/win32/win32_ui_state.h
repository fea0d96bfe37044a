// Win32Ui's own parts, shared by the files that implement it: its window classes, what it keeps
// per window and per control, the artwork cache, and the constants and rules of its windows.
// Private to shell/win32: nothing outside Win32Ui's implementation includes it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/win32/window_base.h"
#include "shell/win32/browser_host.h"
#include "shell/win32/control_names.h"
#include "shell/win32/win32_ui.h"
#include "toolkit/image_loader.h"
#include "toolkit/picture.h"
#include "toolkit/png_control.h"
#include "toolkit/window_dpi.h"

namespace nimbo::shell::win32 {

inline constexpr COLORREF kBarColour = RGB(0x1E, 0x2A, 0x3A);
inline constexpr COLORREF kToastColour = RGB(0x10, 0x18, 0x24);
// CountBadge and ProfileCard: this colour is cut out, so only their texts show over what lies
// under them.
inline constexpr COLORREF kKeyColour = RGB(0xFF, 0x00, 0xFF);
inline constexpr BYTE kKeyAlpha = 200;  // passed along; the colour key alone decides
// The browser windows' client area as the skinned frame leaves it: under the 26-pixel banner,
// inside the outline (the designer's 380 x 250 form holds a 370 x 215 browser).
inline constexpr POINT kFramedClientOrigin{5, 30};
inline constexpr int kFrameBanner = 10;  // the toolkit raises it to its least banner, 26
inline constexpr UINT kTrayMessage = WM_APP + 1;
// Posted to MainBar by postLoginHandOff: the hand-off's sign-in runs after the browser's event.
inline constexpr UINT kLoginHandOffMessage = WM_APP + 2;
// Posted to MainBar whenever it may have come forward: CountBadge goes back over it once the
// system has finished raising the bar (the raise on a click comes after the bar's own messages).
inline constexpr UINT kBadgeOverBarMessage = WM_APP + 3;
inline constexpr UINT kTrayId = kTrayIconId;
inline constexpr int kFirstControlId = 1000;
inline constexpr UINT_PTR kPingTimerId = 100;  // apart from the shell's timers (1..5)

std::string_view art(int id);

// A button's normal and hover pictures for a picture set; 0 where the artwork has none (the
// button then draws nothing but still takes its clicks, like the browser windows' back button).
struct PictureIds {
  int normal = 0;
  int hover = 0;
};

PictureIds pictureIds(const Control& control, Pictures pictures);

// The background picture of a window drawn as a layered image window; 0 for the others.
int backgroundPicture(Window window);

// The windows that open beside the bar, on its monitor, and so share its DPI.
inline bool followsBar(Window window) { return window != Window::MainBar && !isBrowserWindow(window); }

inline bool isColourKeyed(Window window) { return window == Window::CountBadge || window == Window::ProfileCard; }

// The pop-ups that hide themselves when the mouse leaves past one of their edges. The edge they
// test may lie where their picture is fully transparent, and such pixels do not take the mouse:
// the mouse leaving them is told to the shell as one last move at the cursor's place.
inline bool hidesOnLeave(Window window) {
  return isCategoryPanel(window) || window == Window::ProfileFrame || window == Window::ProfileCard ||
         window == Window::SettingsWindow;
}

// The skinned frame's share buttons reach the shell through this: a frame routine is a plain
// function. Set by the one Win32Ui of the program.
void shareFromFrame();

// Which window each timer belongs to and its id there.
inline Window timerWindow(Timer timer) { return timer == Timer::ToastTimer ? Window::ToastWindow : Window::MainBar; }
inline UINT_PTR timerId(Timer timer) { return static_cast<UINT_PTR>(timer) + 1; }

class Win32Ui::ShellWindow final : public nimbo::win32::WindowBase {
 public:
  ShellWindow(Win32Ui& ui, Window role) : ui_(ui), role_(role) {}
  bool create(HINSTANCE instance, const Rect& place, HWND owner, HBRUSH background, HICON big, HICON small) {
    const std::wstring cls = windowClassName(role_);
    // The skinned frame of the browser windows maximises on a double click of its banner.
    if (!registerClass(instance, cls.c_str(), background, big ? big : LoadIconW(nullptr, IDI_APPLICATION), small,
                       isBrowserWindow(role_) ? CS_DBLCLKS : 0))
      return false;
    DWORD ex = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    DWORD style = WS_POPUP | WS_CLIPCHILDREN;
    if (isBrowserWindow(role_)) {
      ex = 0;
      style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    } else if (role_ == Window::ToastWindow) {
      ex |= WS_EX_NOACTIVATE;
    }
    // MainBar keeps the program's name as its title (scripts look for "Nimbo").
    const std::wstring title = role_ == Window::MainBar ? std::wstring(L"Nimbo") : fromUtf8(windowName(role_));
    return createWindow(ex, cls.c_str(), title.c_str(), style, place.left, place.top,
                        place.width, place.height, owner, instance) != nullptr;
  }

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept override {
    bool handled = false;
    const LRESULT r = ui_.handle(role_, hwnd(), message, wParam, lParam, handled);
    return handled ? r : WindowBase::handleMessage(message, wParam, lParam);
  }

 private:
  Win32Ui& ui_;
  Window role_;
};

// The child window a browser control lives in; it keeps the control at its own size.
class Win32Ui::BrowserBox final : public nimbo::win32::WindowBase {
 public:
  bool create(HINSTANCE instance, HWND parent, const Rect& place, bool visible, int id) {
    if (!registerClass(instance, L"NimboBrowserBox", reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1))) return false;
    HWND h = createWindow(0, L"NimboBrowserBox", L"", WS_CHILD | WS_CLIPCHILDREN | (visible ? WS_VISIBLE : 0),
                          place.left, place.top, place.width, place.height, parent, instance);
    if (h) SetWindowLongPtrW(h, GWLP_ID, id);
    return h != nullptr;
  }
  BrowserHost host;

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept override {
    if (message == WM_SIZE) host.resize();
    if (message == WM_DESTROY) host.close();
    return WindowBase::handleMessage(message, wParam, lParam);
  }
};

struct Win32Ui::ControlState {
  Win32Ui* ui = nullptr;
  ControlDesign design{};
  HWND hwnd = nullptr;
  int id = 0;
  Colour colour = 0;
  bool hasColour = false;
  Pictures pictures = Pictures::Normal;
  PictureIds shownPictures{};  // what the image button holds: a repeated set decodes nothing
  bool hoverLater = false;     // MainBar's buttons: the hover picture comes after the first show
  std::unique_ptr<BrowserBox> box;  // Browser controls only
  // The toolkit object that draws the control (plain values holding its handle); which one, if
  // any, is `skin`.
  // (The avatar's picture boxes are drawn by the account corner, win32_account.cpp.)
  enum class Skin : unsigned char { Plain, Button, TextBox } skin = Skin::Plain;
  toolkit::PngButton button;
  toolkit::PngTextBox textBox;
  toolkit::AnimatedPicture spinner;  // a browser window's loading picture, while it is shown
};

struct Win32Ui::WindowState {
  std::unique_ptr<ShellWindow> window;
  std::vector<std::unique_ptr<ControlState>> controls;
  HWND tooltip = nullptr;
  bool layered = false;              // a layered image window: composed, never painted
  bool skinned = false;              // the toolkit draws it (an image pop-up: from its first show)
  bool showWithBar = false;          // shown while MainBar was not yet: shown with it
  bool ready = false;                // controls made: events go to the shell
  POINT reported{};     // the place last reported as a move: a first show's WM_MOVE is no move
  std::wstring address;  // a browser window's: the page's own, else the one it was sent to
  unsigned dpi = toolkit::kBaseDpi;  // what the window and its controls are laid out at
  bool alive = false;  // between creation and WM_NCDESTROY; the object itself is kept until the
                       // window is made again or the Ui ends, so no window procedure outlives it
};

// The artwork decoded, by resource id: each picture once, kept for the Ui's life (the image
// controls hold the handles). What MainBar shows first is decoded on a worker while the toolkit
// starts and the bar's window and controls are made: decoding is the longest step before the bar
// can be shown. The hover pictures are decoded when first asked for, after the bar's first show:
// decoding them beside the bar's making slowed it down (Wine serialises the two threads' calls).
// Pictures are kept per DPI: a window moved to another monitor shows another set.
struct Win32Ui::ArtCache {
  std::unordered_map<long long, toolkit::UniqueImage> decoded;  // by key(id, dpi)
  std::vector<int> prefetchIds;                   // what the worker decodes, in order
  unsigned prefetchDpi = toolkit::kBaseDpi;
  std::vector<toolkit::UniqueImage> prefetched;   // the worker's until it is joined
  std::thread worker;

  bool prefetchStarted = false;

  static long long key(int id, unsigned dpi) { return static_cast<long long>(dpi) << 32 | static_cast<unsigned>(id); }
  void prefetch(std::vector<int> ids, unsigned dpi);
  // Null for 0 and for a picture that does not decode.
  toolkit::GpImage* get(int id, unsigned dpi);
  // The caller has taken the picture out of every control that showed it.
  void forget(int id, unsigned dpi);
  ~ArtCache();
};

}  // namespace nimbo::shell::win32
