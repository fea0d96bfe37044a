#include "shell/win32/win32_ui.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "shell/win32/tarn_artwork.h"
#include "platform/codepage.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_base.h"
#include "shell/win32/browser_host.h"
#include "shell/win32/control_names.h"
#include "shell/win32/hot_key.h"
#include "shell/win32/ping.h"
#include "shell/win32/single_instance.h"
#include "shell/win32/win32_monitors.h"
#include "toolkit/artwork_set.h"
#include "toolkit/image_loader.h"
#include "toolkit/picture.h"
#include "toolkit/png_control.h"
#include "toolkit/skin_frame.h"
#include "toolkit/window_dpi.h"

namespace nimbo::shell::win32 {
namespace {

constexpr COLORREF kBarColour = RGB(0x1E, 0x2A, 0x3A);
constexpr COLORREF kToastColour = RGB(0x10, 0x18, 0x24);
// CountBadge and ProfileCard: this colour is cut out, so only their texts show over what lies
// under them.
constexpr COLORREF kKeyColour = RGB(0xFF, 0x00, 0xFF);
constexpr BYTE kKeyAlpha = 200;  // passed along; the colour key alone decides
// The browser windows' client area as the skinned frame leaves it: under the 26-pixel banner,
// inside the outline (the designer's 380 x 250 form holds a 370 x 215 browser).
constexpr POINT kFramedClientOrigin{5, 30};
constexpr int kFrameBanner = 10;  // the toolkit raises it to its least banner, 26
constexpr UINT kTrayMessage = WM_APP + 1;
// Posted to MainBar by postLoginHandOff: the hand-off's sign-in runs after the browser's event.
constexpr UINT kLoginHandOffMessage = WM_APP + 2;
// Posted to MainBar whenever it may have come forward: CountBadge goes back over it once the
// system has finished raising the bar (the raise on a click comes after the bar's own messages).
constexpr UINT kBadgeOverBarMessage = WM_APP + 3;
constexpr UINT kTrayId = kTrayIconId;
constexpr int kFirstControlId = 1000;
constexpr UINT_PTR kPingTimerId = 100;  // apart from the shell's timers (1..5)

// The first installed face of these that holds Chinese: the texts are Chinese, and a face
// without the glyphs shows boxes (Wine has no font linking to fill them in).
std::wstring chineseFace() {
  HDC dc = GetDC(nullptr);
  std::wstring chosen = L"SimSun";
  for (const wchar_t* face : {L"Microsoft YaHei", L"SimSun", L"NSimSun", L"WenQuanYi Micro Hei",
                              L"Noto Sans CJK SC"}) {
    LOGFONTW lf{};
    lf.lfCharSet = GB2312_CHARSET;
    lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    EnumFontFamiliesExW(
        dc, &lf, [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM p) -> int {
          *reinterpret_cast<bool*>(p) = true;
          return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    if (found) {
      chosen = face;
      break;
    }
  }
  ReleaseDC(nullptr, dc);
  return chosen;
}

std::string_view art(int id) { return toolkit::ImageLoader::resource(id); }

// A button's normal and hover pictures for a picture set; 0 where the artwork has none (the
// button then draws nothing but still takes its clicks, like the browser windows' back button).
struct PictureIds {
  int normal = 0;
  int hover = 0;
};

int channelPictures(Window panel) {
  switch (panel) {
    case Window::MusicPanel: return IDR_CHANNEL_MUSIC_1;
    case Window::VideoPanel: return IDR_CHANNEL_VIDEO_1;
    case Window::ShoppingPanel: return IDR_CHANNEL_SHOPPING_1;
    case Window::LifePanel: return IDR_CHANNEL_LIFE_1;
    default: return 0;
  }
}

PictureIds pictureIds(const Control& control, Pictures pictures) {
  const bool on = pictures == Pictures::On;
  switch (control.role) {
    case Role::HideButton: return {IDR_BAR_HIDE, IDR_BAR_HIDE_HOVER};
    case Role::PinButton:
      return pictures == Pictures::Pinned ? PictureIds{IDR_BAR_PINNED, IDR_BAR_PINNED_HOVER}
                                          : PictureIds{IDR_BAR_PIN, IDR_BAR_PIN_HOVER};
    case Role::CloseButton: return {IDR_BAR_CLOSE, IDR_BAR_CLOSE_HOVER};
    case Role::LoginButton: return {IDR_BAR_LOGIN, IDR_BAR_LOGIN_HOVER};
    case Role::MusicButton: return {IDR_BAR_MUSIC, IDR_BAR_MUSIC_HOVER};
    case Role::VideoButton: return {IDR_BAR_VIDEO, IDR_BAR_VIDEO_HOVER};
    case Role::ShoppingButton: return {IDR_BAR_SHOPPING, IDR_BAR_SHOPPING_HOVER};
    case Role::LifeButton: return {IDR_BAR_LIFE, IDR_BAR_LIFE_HOVER};
    case Role::PlayerPicture: return {IDR_BAR_PLAYER, IDR_BAR_PLAYER_HOVER};
    case Role::PreviousButton: return {IDR_BAR_PREVIOUS, IDR_BAR_PREVIOUS_HOVER};
    case Role::PlayStopButton:
      return pictures == Pictures::Playing ? PictureIds{IDR_BAR_PLAYING, IDR_BAR_PLAYING_HOVER}
                                           : PictureIds{IDR_BAR_PLAY, IDR_BAR_PLAY_HOVER};
    case Role::NextButton: return {IDR_BAR_NEXT, IDR_BAR_NEXT_HOVER};
    case Role::SettingsButton: return {IDR_BAR_SETTINGS, IDR_BAR_SETTINGS_HOVER};
    case Role::ChannelButton: {
      const int first = channelPictures(control.window);
      if (!first) return {};
      return {first + 2 * control.index, first + 2 * control.index + 1};
    }
    // A switch shows "off" until the shell tells it the flag.
    case Role::AutorunSwitch:
      return on ? PictureIds{IDR_SETTINGS_AUTORUN_ON, IDR_SETTINGS_AUTORUN_ON_HOVER}
                : PictureIds{IDR_SETTINGS_AUTORUN_OFF, IDR_SETTINGS_AUTORUN_OFF_HOVER};
    case Role::NoticeSwitch:
      return on ? PictureIds{IDR_SETTINGS_NOTICE_ON, IDR_SETTINGS_NOTICE_ON_HOVER}
                : PictureIds{IDR_SETTINGS_NOTICE_OFF, IDR_SETTINGS_NOTICE_OFF_HOVER};
    case Role::QuietSwitch:
      return on ? PictureIds{IDR_SETTINGS_QUIET_ON, IDR_SETTINGS_QUIET_ON_HOVER}
                : PictureIds{IDR_SETTINGS_QUIET_OFF, IDR_SETTINGS_QUIET_OFF_HOVER};
    case Role::OutsideSwitch:
      return on ? PictureIds{IDR_SETTINGS_OUTSIDE_ON, IDR_SETTINGS_OUTSIDE_ON_HOVER}
                : PictureIds{IDR_SETTINGS_OUTSIDE_OFF, IDR_SETTINGS_OUTSIDE_OFF_HOVER};
    case Role::FollowButton: return {IDR_SETTINGS_FOLLOW, IDR_SETTINGS_FOLLOW_HOVER};
    case Role::ConfirmButton: return {IDR_EXIT_OK, IDR_EXIT_OK_HOVER};
    case Role::CancelButton: return {IDR_EXIT_CANCEL, IDR_EXIT_CANCEL_HOVER};
    case Role::LogoutButton: return {IDR_PROFILE_LOGOUT, IDR_PROFILE_LOGOUT_HOVER};
    default: return {};
  }
}

// The background picture of a window drawn as a layered image window; 0 for the others.
int backgroundPicture(Window window) {
  switch (window) {
    case Window::MainBar: return IDR_BAR_BACKGROUND;
    case Window::MusicPanel:
    case Window::VideoPanel:
    case Window::ShoppingPanel:
    case Window::LifePanel: return IDR_PANEL_BACKGROUND;
    case Window::ProfileFrame: return IDR_PROFILE_FRAME;
    case Window::ExitConfirm: return IDR_EXIT_CONFIRM;
    case Window::SettingsWindow: return IDR_SETTINGS_WINDOW;
    case Window::ToastWindow: return IDR_TOAST_WINDOW;
    default: return 0;
  }
}

// The windows that open beside the bar, on its monitor, and so share its DPI.
bool followsBar(Window window) { return window != Window::MainBar && !isBrowserWindow(window); }

bool isColourKeyed(Window window) { return window == Window::CountBadge || window == Window::ProfileCard; }

// The pop-ups that hide themselves when the mouse leaves past one of their edges. The edge they
// test may lie where their picture is fully transparent, and such pixels do not take the mouse:
// the mouse leaving them is told to the shell as one last move at the cursor's place.
bool hidesOnLeave(Window window) {
  return isCategoryPanel(window) || window == Window::ProfileFrame || window == Window::ProfileCard ||
         window == Window::SettingsWindow;
}

// The skinned frame's share buttons reach the shell through this: a frame routine is a plain
// function. Set by the one Win32Ui of the program.
Shell* gFrameShell = nullptr;
void shareFromFrame() {
  if (gFrameShell) gFrameShell->share();
}

// Which window each timer belongs to and its id there.
Window timerWindow(Timer timer) { return timer == Timer::ToastTimer ? Window::ToastWindow : Window::MainBar; }
UINT_PTR timerId(Timer timer) { return static_cast<UINT_PTR>(timer) + 1; }

}  // namespace

std::wstring windowClassName(Window window) {
  if (window == Window::MainBar) return kMainBarClass;
  return L"Nimbo" + fromUtf8(windowName(window));
}

std::wstring wide(const Text& gbkText) { return nimbo::win32::wideFromGbk(gbkText); }

Text narrow(const std::wstring& text) { return nimbo::win32::gbkFromWide(text); }

// ---- window classes ----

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
  void prefetch(std::vector<int> ids, unsigned dpi) {
    if (std::exchange(prefetchStarted, true) || !toolkit::ensureGdiplus()) return;
    prefetchIds = std::move(ids);
    prefetchDpi = dpi;
    try {
      worker = std::thread([this] {
        for (int id : prefetchIds) prefetched.push_back(toolkit::loadArtwork(id, prefetchDpi));
      });
    } catch (const std::system_error&) {
      prefetchIds.clear();  // no worker: every picture is decoded when it is asked for
    }
  }
  // Null for 0 and for a picture that does not decode.
  toolkit::GpImage* get(int id, unsigned dpi) {
    if (!id) return nullptr;
    if (worker.joinable() && dpi == prefetchDpi &&
        std::find(prefetchIds.begin(), prefetchIds.end(), id) != prefetchIds.end()) {
      worker.join();
      for (std::size_t i = 0; i < prefetchIds.size(); ++i)
        decoded.emplace(key(prefetchIds[i], prefetchDpi), std::move(prefetched[i]));
      prefetchIds.clear();
      prefetched.clear();
    }
    auto found = decoded.find(key(id, dpi));
    if (found == decoded.end()) found = decoded.emplace(key(id, dpi), toolkit::loadArtwork(id, dpi)).first;
    return found->second.get();
  }
  // The caller has taken the picture out of every control that showed it.
  void forget(int id, unsigned dpi) {
    if (worker.joinable() && dpi == prefetchDpi &&
        std::find(prefetchIds.begin(), prefetchIds.end(), id) != prefetchIds.end())
      return;
    decoded.erase(key(id, dpi));
  }
  ~ArtCache() {
    if (worker.joinable()) worker.join();
  }
};

namespace {

// What MainBar shows first: its background and its buttons' normal pictures.
std::vector<int> barPictureIds() {
  std::vector<int> ids{IDR_BAR_BACKGROUND};
  for (const ControlDesign& design : controlDesigns(Window::MainBar))
    if (const int normal = pictureIds(design.control, Pictures::Normal).normal) ids.push_back(normal);
  return ids;
}

}  // namespace

// ---- Win32Ui ----

Win32Ui::Win32Ui(HINSTANCE instance) : instance_(instance), art_(std::make_unique<ArtCache>()) {
  barBrush_ = CreateSolidBrush(kBarColour);
  toastBrush_ = CreateSolidBrush(kToastColour);
  keyBrush_ = CreateSolidBrush(kKeyColour);
  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
  for (auto& w : windows_) w = std::make_unique<WindowState>();
}

// The Chinese face is looked for with the first controls: it is the first font work of the
// process, which under Wine loads the system's fonts, and the kept first picture needs none.
const std::wstring& Win32Ui::face() {
  if (face_.empty()) face_ = chineseFace();
  return face_;
}

// The bar is made at the system's DPI (its monitor's, when that differs, comes with it).
void Win32Ui::prefetchBarArt() { art_->prefetch(barPictureIds(), toolkit::systemDpi()); }

Win32Ui::~Win32Ui() {
  // Browser windows first, MainBar last (its end ends the message loop, which is over by now).
  for (int i = kWindowCount - 1; i >= 0; --i) releaseWindow(static_cast<Window>(i));
  if (barBrush_) DeleteObject(barBrush_);
  if (toastBrush_) DeleteObject(toastBrush_);
  if (keyBrush_) DeleteObject(keyBrush_);
  if (trayBadgeIcon_) DestroyIcon(trayBadgeIcon_);
  if (gFrameShell == shell_) gFrameShell = nullptr;
}

void Win32Ui::startToolkit() {
  toolkit::AnimatedPicture::startModule();
  toolkit::SkinFrame::startModule(art(IDR_FRAME_ATLAS));
  // Every browser window's frame is black; the colour is shared by all frames, and setting it
  // repaints every frame there is, so it is set once.
  toolkit::SkinFrame().setSkinColour(0);
}

void Win32Ui::setShell(Shell* shell) {
  shell_ = shell;
  gFrameShell = shell;
}

void Win32Ui::releaseWindow(Window window) {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  if (ws.window && ws.window->hwnd()) DestroyWindow(ws.window->hwnd());
  ws.controls.clear();
  ws.window.reset();
  ws.ready = false;
  ws.alive = false;
}

bool Win32Ui::createMainBar() {
  prefetchBarArt();
  const WindowDesign& design = windowDesign(Window::MainBar);
  return createWindow(Window::MainBar, {kMainBarStartLeft, kMainBarDesignerTop, design.width, design.height},
                      std::nullopt, false);
}

void Win32Ui::keepFirstFrame(std::filesystem::path file, std::uint64_t stamp) {
  firstFrameFile_ = std::move(file);
  firstFrameStamp_ = stamp;
}

bool Win32Ui::showFirstFrame() {
  // The kept picture is the bar at 96 DPI: at another scale the bar starts as it did before.
  if (firstFrameFile_.empty() || hwnd(Window::MainBar) || toolkit::systemDpi() != toolkit::kBaseDpi) return false;
  const WindowDesign& design = windowDesign(Window::MainBar);
  std::optional<FirstFrame> frame = readFirstFrame(firstFrameFile_, firstFrameStamp_, design.width, design.height);
  if (!frame) return false;
  // Made straight at the place the start-up sequence moves the bar to (on the monitor of its
  // designer place), so the picture never jumps.
  const Rect designed{kMainBarStartLeft, kMainBarDesignerTop, design.width, design.height};
  const Monitor monitor = monitorAt(barAnchor(designed)).value_or(primaryMonitor());
  const Rect place = barStartPlace(monitor.work, design.width, design.height);
  if (!makeWindow(Window::MainBar, place, std::nullopt)) return false;
  barMadeEarly_ = true;  // createMainBar completes this window, with or without the picture
  HWND h = hwnd(Window::MainBar);
  if (!pushFirstFrame(h, *frame, {place.left, place.top})) return false;
  standIn_ = pictureChecksum(frame->pixels);
  frame.reset();
  ShowWindow(h, SW_SHOWNOACTIVATE);
  // Wine sends its X requests when the thread waits: a zero wait puts the picture on the display
  // now, without dispatching any message.
  GdiFlush();
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
  return true;
}

void Win32Ui::composeFirstTime() {
  const WindowState& ws = *windows_[static_cast<std::size_t>(Window::MainBar)];
  if (!ws.layered || !ws.alive || !ws.window) return;
  HWND h = ws.window->hwnd();
  // Only the bar as the start-up sequence leaves it is the picture of a start, not the bar shown
  // again from the tray with what the session changed.
  if (firstFrameFile_.empty() || std::exchange(barComposed_, true) || ws.dpi != toolkit::kBaseDpi) {
    toolkit::composeLayeredWindow(h);
    return;
  }
  FirstFrame live;
  RECT rc{};
  GetWindowRect(h, &rc);
  live.width = rc.right - rc.left;
  live.height = rc.bottom - rc.top;
  if (!toolkit::composeLayeredWindow(h, &live.pixels)) return;
  // The kept picture was read at the bar's size: the same checksum is the same picture.
  const bool kept = standIn_ && *standIn_ == pictureChecksum(live.pixels);
  standIn_.reset();
  // A failed write costs only the next start's head start.
  if (!kept) writeFirstFrame(firstFrameFile_, firstFrameStamp_, live);
}

HWND Win32Ui::hwnd(Window window) const {
  const WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  return ws.alive && ws.window ? ws.window->hwnd() : nullptr;
}

HWND Win32Ui::controlHwnd(const Control& control) const {
  ControlState* c = find(control);
  return c ? c->hwnd : nullptr;
}

Win32Ui::ControlState* Win32Ui::find(const Control& control) const {
  const WindowState& ws = *windows_[static_cast<std::size_t>(control.window)];
  if (!ws.alive) return nullptr;
  for (const auto& c : ws.controls)
    if (c->design.control == control) return c.get();
  return nullptr;
}

Win32Ui::ControlState* Win32Ui::findById(Window window, int id) const {
  const WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  for (const auto& c : ws.controls)
    if (c->id == id) return c.get();
  return nullptr;
}

Win32Ui::ControlState* Win32Ui::findByHwnd(Window window, HWND h) const {
  const WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  for (const auto& c : ws.controls)
    if (c->hwnd == h) return c.get();
  return nullptr;
}

std::optional<Control> Win32Ui::controlOf(HWND h) const {
  if (!h) return std::nullopt;
  for (int i = 0; i < kWindowCount; ++i) {
    const WindowState& ws = *windows_[static_cast<std::size_t>(i)];
    if (!ws.alive || !ws.ready) continue;
    if (ControlState* c = findByHwnd(static_cast<Window>(i), h)) return c->design.control;
  }
  return std::nullopt;
}

bool Win32Ui::makeWindow(Window window, const Rect& place, std::optional<Window> owner) {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  ws.controls.clear();
  ws.window = std::make_unique<ShellWindow>(*this, window);
  HBRUSH background = isBrowserWindow(window)        ? reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)
                      : window == Window::ToastWindow ? toastBrush_
                      : isColourKeyed(window)         ? keyBrush_
                                                      : barBrush_;
  ws.alive = true;
  // The bar's pop-ups open beside it, on its monitor: they take its DPI. The bar and the browser
  // windows are made at the system's and then take their monitor's.
  HWND bar = hwnd(Window::MainBar);
  ws.dpi = followsBar(window) && bar ? scaleOf(Window::MainBar).dpi : toolkit::systemDpi();
  if (!ws.window->create(instance_, toPixels({ws.dpi}, place), owner ? hwnd(*owner) : nullptr, background, bigIcon_,
                         smallIcon_)) {
    ws.alive = false;
    ws.window.reset();
    return false;
  }
  if (const unsigned dpi = toolkit::windowDpi(ws.window->hwnd()); !(followsBar(window) && bar) && dpi != ws.dpi) {
    ws.dpi = dpi;
    SetWindowPos(ws.window->hwnd(), nullptr, 0, 0, toolkit::scaleToDpi(place.width, dpi),
                 toolkit::scaleToDpi(place.height, dpi), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return true;
}

bool Win32Ui::createWindow(Window window, const Rect& place, std::optional<Window> owner, bool visible) {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  // MainBar may be on the screen already with the kept picture: that window gets its controls.
  const bool madeEarly = window == Window::MainBar && std::exchange(barMadeEarly_, false) && ws.alive;
  if (ws.alive && !madeEarly) return false;
  if (!madeEarly && !makeWindow(window, place, owner)) return false;
  createControls(window);
  // An image pop-up made hidden gets its pictures when it is first shown: until then it costs
  // neither the decoding nor a layered surface, and most sessions never open most of them.
  if (visible || window == Window::MainBar || !backgroundPicture(window)) skinWindow(window);
  const Rect created = windowRect(window);
  ws.reported = {created.left, created.top};
  ws.ready = true;
  if (visible) showWindow(window, true);
  return true;
}

// Controls are subclassed so that their own mouse moves reach the shell (hover).
static LRESULT CALLBACK controlSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR data) {
  if (message == WM_MOUSEMOVE) {
    auto* state = reinterpret_cast<Win32Ui::ControlState*>(data);
    if (state && state->ui) state->ui->forwardControlMouseMove(*state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  } else if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, &controlSubclass, 0);
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

void Win32Ui::forwardControlMouseMove(const ControlState& state, int x, int y) {
  const WindowState& ws = *windows_[static_cast<std::size_t>(state.design.control.window)];
  if (shell_ && ws.ready)
    shell_->onMouseMove(state.design.control, toolkit::unscaleFromDpi(x, ws.dpi), toolkit::unscaleFromDpi(y, ws.dpi));
}

toolkit::DpiScale Win32Ui::scaleOf(Window window) const {
  const WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  return {ws.alive ? ws.dpi : toolkit::kBaseDpi};
}

unsigned Win32Ui::windowDpi(Window window) const { return scaleOf(window).dpi; }

// A window's pictures for its DPI: the ones its controls hold go back to the cache's set for it.
void Win32Ui::pictureWindow(Window window) {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  if (!ws.layered || !ws.window) return;
  for (auto& c : ws.controls) {
    if (c->skin != ControlState::Skin::Button) continue;
    const PictureIds ids = c->shownPictures;
    if (toolkit::GpImage* normal = art_->get(ids.normal, ws.dpi)) {
      if (c->hoverLater) c->button.setImages(normal);
      else c->button.setImages(normal, art_->get(ids.hover, ws.dpi));
    }
  }
  toolkit::PngWindow png;
  png.bind(ws.window->hwnd());
  png.setBackgroundImage(art_->get(backgroundPicture(window), ws.dpi));
}

void Win32Ui::applyDpi(Window window, unsigned dpi, const RECT* suggested) {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  HWND h = hwnd(window);
  if (!h || dpi == 0 || dpi == ws.dpi) return;
  // The window keeps its size in layout units (the shell may have sized it); at the new DPI
  // that is a new pixel size. The system's suggested place keeps it under the pointer that
  // dragged it across.
  const Rect layout = windowRect(window);
  ws.dpi = dpi;
  const Rect pixels = toPixels({dpi}, layout);
  const POINT at = suggested ? POINT{suggested->left, suggested->top} : POINT{pixels.left, pixels.top};
  ws.reported = at;  // re-laid, not moved by the user: no move event
  SetWindowPos(h, nullptr, at.x, at.y, pixels.width, pixels.height, SWP_NOZORDER | SWP_NOACTIVATE);
  for (auto& c : ws.controls) {
    if (!c->hwnd) continue;
    const Rect p = toPixels({dpi}, c->design.place);
    SetWindowPos(c->hwnd, nullptr, p.left, p.top, p.width, p.height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (c->design.kind != ControlKind::Browser)
      SendMessageW(c->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(window, c->design.control.role, dpi)), FALSE);
  }
  if (ws.tooltip) SendMessageW(ws.tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(fontsAt(dpi).normal), FALSE);
  pictureWindow(window);
  if (ws.layered) compose(window);
  else RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Win32Ui::createControls(Window window) {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  HWND parent = ws.window->hwnd();
  int id = kFirstControlId;
  for (const ControlDesign& design : controlDesigns(window)) {
    auto state = std::make_unique<ControlState>();
    state->ui = this;
    state->design = design;
    state->id = id++;
    if (isBrowserWindow(window) && (design.control.role == Role::Browser || design.control.role == Role::LoadingPicture)) {
      state->design.place.left = kFramedClientOrigin.x;
      state->design.place.top = kFramedClientOrigin.y;
    }
    const Rect p = toPixels({ws.dpi}, state->design.place);
    const DWORD visible = design.visible ? WS_VISIBLE : 0;
    const std::wstring caption = fromUtf8(design.caption);
    // The buttons and labels of an image window are made with the styles the toolkit gives them
    // (owner-drawn, transparent): changing a control's style later costs a repaint and, under
    // Wine, a few milliseconds per control before the bar can be shown.
    const bool drawn = backgroundPicture(window) != 0;
    const DWORD drawnStyle = drawn ? WS_EX_TRANSPARENT : 0;
    switch (design.kind) {
      case ControlKind::Button:
        state->hwnd = CreateWindowExW(drawnStyle, L"BUTTON", caption.c_str(),
                                      WS_CHILD | (drawn ? BS_OWNERDRAW : BS_PUSHBUTTON | BS_MULTILINE) | visible,
                                      p.left, p.top, p.width, p.height, parent,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(state->id)), instance_, nullptr);
        break;
      case ControlKind::Label:
      case ControlKind::AnimatedPicture: {
        const DWORD align = design.control.role == Role::ToastText || design.control.role == Role::RowLabel ||
                                    design.control.role == Role::PanelTitle
                                ? SS_LEFT
                                : SS_CENTER;
        // CountBadge's rows take the left button (a plain static lets it through to the badge).
        const DWORD notify = window == Window::CountBadge ? SS_NOTIFY : 0;
        state->hwnd = CreateWindowExW(design.kind == ControlKind::Label ? drawnStyle : 0, L"STATIC", caption.c_str(),
                                      WS_CHILD | SS_NOPREFIX | align | notify | visible, p.left,
                                      p.top, p.width, p.height, parent,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(state->id)), instance_, nullptr);
        break;
      }
      case ControlKind::PictureBox:
        state->hwnd = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_NOTIFY | visible, p.left, p.top, p.width,
                                      p.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(state->id)),
                                      instance_, nullptr);
        break;
      case ControlKind::Browser: {
        state->box = std::make_unique<BrowserBox>();
        if (state->box->create(instance_, parent, p, design.visible, state->id)) {
          state->hwnd = state->box->hwnd();
          BrowserEvents events;
          events.statusText = [this, window](const std::wstring& t) {
            if (shell_) shell_->onBrowserStatusText(window, narrow(t));
          };
          // Without a shell nothing decides for the page: its new windows are refused.
          events.newWindow = [this, window](const std::wstring& url) {
            return shell_ ? shell_->onBrowserNewWindow(window, narrow(url)) : true;
          };
          events.navigation = [this, window](const std::wstring& url, bool before, bool topLevel) {
            if (!before && topLevel) windows_[static_cast<std::size_t>(window)]->address = url;
            return shell_ && shell_->onBrowserNavigate(window, narrow(url), topLevel);
          };
          events.documentComplete = [this, window](const std::wstring&) {
            if (shell_) shell_->onBrowserDocumentComplete(window);
          };
          // The ping browser is made when the ping is sent, after the bar's first paint
          // (pingNow): loading the control is the slowest step of the start.
          if (window == Window::MainBar) pingEvents_ = std::move(events);
          else state->box->host.create(state->hwnd, std::move(events));
        }
        break;
      }
    }
    if (state->hwnd) {
      // Texts over a colour key are not smoothed: smoothed edges would mix in the key colour.
      SendMessageW(state->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(window, design.control.role, ws.dpi)),
                   FALSE);
      if (design.kind != ControlKind::Browser)
        SetWindowSubclass(state->hwnd, &controlSubclass, 0, reinterpret_cast<DWORD_PTR>(state.get()));
      describeControl(state->hwnd, state->design, state->pictures);
    }
    ws.controls.push_back(std::move(state));
  }
  // Tool tips for the buttons.
  bool anyTip = false;
  for (const auto& c : ws.controls) anyTip = anyTip || (c->hwnd && !c->design.toolTip.empty());
  if (anyTip) {
    ws.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr,
                                 instance_, nullptr);
    SendMessageW(ws.tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(fontsAt(ws.dpi).normal), FALSE);
    for (const auto& c : ws.controls) {
      if (!c->hwnd || c->design.toolTip.empty()) continue;
      std::wstring tip = toolTipFor(c->design, c->pictures);
      TTTOOLINFOW ti{};
      ti.cbSize = sizeof ti;
      ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      ti.hwnd = parent;
      ti.uId = reinterpret_cast<UINT_PTR>(c->hwnd);
      ti.lpszText = tip.data();
      SendMessageW(ws.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
  }
}

// The toolkit takes over the drawing. For the image windows the order matters: every image
// button and text box is attached first, then the window becomes layered over its background
// and moves its typed children into the layered mode.
void Win32Ui::skinWindow(Window window) {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  HWND h = ws.window->hwnd();
  ws.skinned = true;
  if (isBrowserWindow(window)) {
    // Banner, no status strip, minimise, maximise/restore, help and main menu, no edge sizing,
    // black (set once for all frames, in startToolkit). Help and main menu share the channel; WebWindow's have nothing to share and do
    // nothing.
    toolkit::SkinFrame frame;
    frame.attach(h, kFrameBanner, 0, true, true, true, true, false);
    if (window != Window::WebWindow) {
      frame.setHelpRoutine(h, &shareFromFrame);
      frame.setMainMenuRoutine(h, &shareFromFrame);
    }
    for (auto& c : ws.controls) {
      if (!c->hwnd) continue;
      if (c->design.kind == ControlKind::Button) {
        c->button.attach(c->hwnd);  // the back button: no picture, invisible, still clickable
        c->skin = ControlState::Skin::Button;
        if (c->design.control.role == Role::OpenOutsideButton)
          // Drawn at the frame's own size: the frame is not scaled with the DPI.
          c->button.setImages(art_->get(IDR_FRAME_OUTSIDE, toolkit::kBaseDpi),
                              art_->get(IDR_FRAME_OUTSIDE_HOVER, toolkit::kBaseDpi),
                              art_->get(IDR_FRAME_OUTSIDE_PRESSED, toolkit::kBaseDpi),
                              art_->get(IDR_FRAME_OUTSIDE_DISABLED, toolkit::kBaseDpi));
      } else if (c->design.kind == ControlKind::AnimatedPicture && !art(IDR_SPINNER_LARGE).empty()) {
        SetWindowTextW(c->hwnd, L"");  // the spinner says it; the words stay only without one
      }
    }
    return;
  }
  if (isColourKeyed(window)) {
    SetWindowLongPtrW(h, GWL_EXSTYLE, GetWindowLongPtrW(h, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(h, kKeyColour, kKeyAlpha, LWA_COLORKEY);
    return;
  }
  const int background = backgroundPicture(window);
  if (!background) return;
  for (auto& c : ws.controls) {
    if (!c->hwnd) continue;
    switch (c->design.kind) {
      case ControlKind::Button: {
        c->button.attach(c->hwnd);
        const PictureIds ids = pictureIds(c->design.control, c->pictures);
        c->hoverLater = window == Window::MainBar && !isWindowVisible(window);
        if (toolkit::GpImage* normal = art_->get(ids.normal, ws.dpi)) {
          if (c->hoverLater) c->button.setImages(normal);
          else c->button.setImages(normal, art_->get(ids.hover, ws.dpi));
        }
        c->shownPictures = ids;
        c->skin = ControlState::Skin::Button;
        break;
      }
      case ControlKind::Label:
        c->textBox.attach(c->hwnd);
        c->textBox.setFillColour(-1);
        c->textBox.setBorderColour(-1);
        c->textBox.setTextColour(static_cast<std::int32_t>(c->hasColour ? c->colour : kWhite));
        c->skin = ControlState::Skin::TextBox;
        break;
      default: break;
    }
  }
  toolkit::PngWindow png;
  png.bind(h);
  png.setBackgroundImage(art_->get(background, ws.dpi));
  png.applyToChildren();
  ws.layered = true;
}

// The picture setters of the toolkit do not repaint a layered window: it is composed again
// after every change of a control. A hidden window is composed once, when it is shown: the
// start-up sequence changes the bar's controls a dozen times before the bar is on the screen,
// and the pop-ups are made hidden.
void Win32Ui::compose(Window window) {
  const WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  if (ws.layered && ws.alive && ws.window && isWindowVisible(window))
    toolkit::composeLayeredWindow(ws.window->hwnd());
}

// What a hidden image pop-up lets go of. Its layered surface: the system keeps one of the
// window's size for a layered window, shown or not, and drops it with the style. And its buttons'
// pictures, unless a shown window shows them too. The pop-ups are hidden far more than shown (the
// category panels show only under the pointer), so this is most of what they would hold.
void Win32Ui::letGoWhileHidden(Window window) {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  if (!ws.layered || window == Window::MainBar || !ws.alive || !ws.window) return;
  HWND h = ws.window->hwnd();
  const LONG_PTR exStyle = GetWindowLongPtrW(h, GWL_EXSTYLE);
  if (!(exStyle & WS_EX_LAYERED)) return;  // let go of already: hidden again
  SetWindowLongPtrW(h, GWL_EXSTYLE, exStyle & ~WS_EX_LAYERED);
  toolkit::lendBackgroundImage(h, nullptr);
  std::vector<int> released{backgroundPicture(window)};
  for (auto& c : ws.controls) {
    if (c->skin != ControlState::Skin::Button || !c->shownPictures.normal) continue;
    c->button.setImages(nullptr, nullptr);
    released.push_back(c->shownPictures.normal);
    released.push_back(c->shownPictures.hover);
    c->shownPictures = {};
  }
  for (int id : released) {
    if (!id) continue;
    bool shown = false;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
      const WindowState& other = *windows_[i];
      if (!other.alive || !other.window || other.dpi != ws.dpi || !IsWindowVisible(other.window->hwnd())) continue;
      shown = shown || backgroundPicture(static_cast<Window>(i)) == id;
      for (const auto& c : other.controls)
        shown = shown || c->shownPictures.normal == id || c->shownPictures.hover == id;
    }
    if (!shown) art_->forget(id, ws.dpi);
  }
}

// Before a hidden image pop-up is shown: its layered style back and its buttons' pictures (the
// window is composed once it is visible).
void Win32Ui::takeBackForShow(Window window) {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  if (!ws.layered || window == Window::MainBar || !ws.alive || !ws.window) return;
  HWND h = ws.window->hwnd();
  SetWindowLongPtrW(h, GWL_EXSTYLE, GetWindowLongPtrW(h, GWL_EXSTYLE) | WS_EX_LAYERED);
  toolkit::lendBackgroundImage(h, art_->get(backgroundPicture(window), ws.dpi));
  for (auto& c : ws.controls) {
    if (c->skin != ControlState::Skin::Button || c->shownPictures.normal) continue;
    const PictureIds ids = pictureIds(c->design.control, c->pictures);
    if (toolkit::GpImage* normal = art_->get(ids.normal, ws.dpi)) c->button.setImages(normal, art_->get(ids.hover, ws.dpi));
    c->shownPictures = ids;
  }
}

// The loading picture is an animated pop-up over its browser window, centred on the control's
// place there.
void Win32Ui::placeSpinner(ControlState& state) {
  if (!state.spinner.isWindow() || !state.hwnd) return;
  RECT rc{};
  GetWindowRect(state.hwnd, &rc);
  const SIZE size = state.spinner.size();
  state.spinner.move((rc.left + rc.right - size.cx) / 2, (rc.top + rc.bottom - size.cy) / 2);
}

void Win32Ui::destroyWindow(Window window) {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  if (!ws.alive || !ws.window) return;
  DestroyWindow(ws.window->hwnd());
}

bool Win32Ui::windowExists(Window window) const { return hwnd(window) != nullptr; }

void Win32Ui::showWindow(Window window, bool show) {
  HWND h = hwnd(window);
  if (!h) return;
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  ws.showWithBar = false;
  if (!show) {
    ShowWindow(h, SW_HIDE);
    letGoWhileHidden(window);
    return;
  }
  // A window of the bar's shown before the bar itself (CountBadge, in the start-up sequence)
  // appears together with it, after the bar has reached the screen.
  HWND bar = hwnd(Window::MainBar);
  if (window != Window::MainBar && bar && GetWindow(h, GW_OWNER) == bar && !isWindowVisible(Window::MainBar)) {
    ws.showWithBar = true;
    return;
  }
  // Browser windows come forward like any program window; the bar's pop-ups never take the focus.
  const bool wasVisible = isWindowVisible(window);
  const bool first = !wasVisible && window == Window::MainBar;
  if (!ws.skinned) skinWindow(window);
  if (!wasVisible) takeBackForShow(window);
  ShowWindow(h, isBrowserWindow(window) ? SW_SHOW : SW_SHOWNOACTIVATE);
  // Composed once it is visible: Wine drops what a hidden layered window was given. A window that
  // already was visible is composed by every change itself (the shell shows a hovered panel
  // again on every mouse move).
  if (first) composeFirstTime();
  else if (!wasVisible) compose(window);
  if (window == Window::MainBar) keepBadgeAboveBar();
  // The bar paints with its controls at once, not after the rest of the start-up sequence.
  if (first) {
    RedrawWindow(h, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // ... and reaches the screen now: a zero wait hands what was drawn to the display (Wine
    // sends its X requests only when the thread waits), without dispatching any message.
    GdiFlush();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
    for (int i = 0; i < kWindowCount; ++i)
      if (windows_[static_cast<std::size_t>(i)]->showWithBar) showWindow(static_cast<Window>(i), true);
    for (auto& c : ws.controls) {
      if (!c->hoverLater) continue;
      c->button.setImages(std::nullopt, art_->get(c->shownPictures.hover, ws.dpi));
      c->hoverLater = false;
    }
  }
}

void Win32Ui::keepBadgeAboveBar() {
  HWND badge = hwnd(Window::CountBadge);
  if (!badge || !IsWindowVisible(badge) || !isWindowVisible(Window::MainBar)) return;
  // The X display is restacked only for a window that becomes the very first of the system's
  // list: "to the top" puts an owned window just over its owner (under the shown pop-ups), and
  // where it already is that changes nothing. So the badge goes under the bar, then to the top
  // of the topmost windows: two real changes, the second one raising it on the display too.
  constexpr UINT kFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  SetWindowPos(badge, hwnd(Window::MainBar), 0, 0, 0, 0, kFlags);
  SetWindowPos(badge, HWND_TOPMOST, 0, 0, 0, 0, kFlags);
}

std::optional<Control> Win32Ui::badgeRowAt(POINT screen) const {
  HWND badge = hwnd(Window::CountBadge);
  if (!badge || !IsWindowVisible(badge)) return std::nullopt;
  POINT at = screen;
  ScreenToClient(badge, &at);
  const toolkit::DpiScale scale = scaleOf(Window::CountBadge);
  at = {scale.logical(at.x), scale.logical(at.y)};
  for (const auto& c : windows_[static_cast<std::size_t>(Window::CountBadge)]->controls) {
    const Rect& p = c->design.place;
    if (p.left <= at.x && at.x < p.left + p.width && p.top <= at.y && at.y < p.top + p.height)
      return c->design.control;
  }
  return std::nullopt;
}

// MainBar showing the kept picture is not yet shown to the shell: its start-up sequence shows it.
bool Win32Ui::isWindowVisible(Window window) const {
  HWND h = hwnd(window);
  return h && IsWindowVisible(h) && !(window == Window::MainBar && standIn_);
}

Rect Win32Ui::windowRect(Window window) const {
  HWND h = hwnd(window);
  RECT rc{};
  if (!h || !GetWindowRect(h, &rc)) return {};
  return toLayout(scaleOf(window), {rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top});
}

void Win32Ui::moveWindow(Window window, Point topLeft) {
  const toolkit::DpiScale scale = scaleOf(window);
  if (HWND h = hwnd(window))
    SetWindowPos(h, nullptr, scale.px(topLeft.x), scale.px(topLeft.y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Ui::sizeWindow(Window window, int width, int height) {
  const toolkit::DpiScale scale = scaleOf(window);
  if (HWND h = hwnd(window))
    SetWindowPos(h, nullptr, 0, 0, scale.px(width), scale.px(height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Ui::setWindowTitle(Window window, const Text& title) {
  if (HWND h = hwnd(window)) SetWindowTextW(h, wide(title).c_str());
}

Text Win32Ui::windowTitle(Window window) const {
  HWND h = hwnd(window);
  if (!h) return {};
  std::wstring t(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
  t.resize(static_cast<std::size_t>(GetWindowTextW(h, t.data(), static_cast<int>(t.size()))));
  return narrow(t);
}

void Win32Ui::maximiseWindow(Window window) {
  // The window is hidden at this point: mark it maximised without showing it; the
  // size the shell sets next is the one it shows with.
  if (HWND h = hwnd(window)) SetWindowLongPtrW(h, GWL_STYLE, GetWindowLongPtrW(h, GWL_STYLE) | WS_MAXIMIZE);
}

void Win32Ui::setWindowAlpha(Window window, int alpha) {
  HWND h = hwnd(window);
  if (!h) return;
  const LONG_PTR ex = GetWindowLongPtrW(h, GWL_EXSTYLE);
  if (!(ex & WS_EX_LAYERED)) SetWindowLongPtrW(h, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  SetLayeredWindowAttributes(h, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
}

void Win32Ui::requestClose(Window window) {
  if (HWND h = hwnd(window)) SendMessageW(h, WM_CLOSE, 0, 0);
}

void Win32Ui::placeControl(const Control& control, const Rect& place) {
  ControlState* c = find(control);
  if (!c || !c->hwnd) return;
  c->design.place = place;  // what controlRect answers, also for a 0 x 0 (hidden) picture box
  const Rect p = toPixels(scaleOf(control.window), place);
  SetWindowPos(c->hwnd, nullptr, p.left, p.top, p.width, p.height, SWP_NOZORDER | SWP_NOACTIVATE);
  placeSpinner(*c);
  compose(control.window);
}

Rect Win32Ui::controlRect(const Control& control) const {
  ControlState* c = find(control);
  return c ? c->design.place : Rect{};
}

void Win32Ui::showControl(const Control& control, bool show) {
  ControlState* c = find(control);
  if (!c || !c->hwnd) return;
  ShowWindow(c->hwnd, show ? SW_SHOWNOACTIVATE : SW_HIDE);
  if (c->design.kind == ControlKind::AnimatedPicture && isBrowserWindow(control.window)) {
    if (!show) {
      c->spinner.close();
    } else if (!c->spinner.isWindow() &&
               c->spinner.show(toolkit::artworkBytes(IDR_SPINNER_LARGE, scaleOf(control.window).dpi).bytes,
                               hwnd(control.window), toolkit::kCentreOwner)) {
      placeSpinner(*c);
    }
  }
  compose(control.window);
}

void Win32Ui::setText(const Control& control, const Text& text) {
  if (ControlState* c = find(control); c && c->hwnd) SetWindowTextW(c->hwnd, wide(text).c_str());
}

Text Win32Ui::text(const Control& control) const {
  ControlState* c = find(control);
  if (!c || !c->hwnd) return {};
  std::wstring t(static_cast<std::size_t>(GetWindowTextLengthW(c->hwnd)) + 1, L'\0');
  t.resize(static_cast<std::size_t>(GetWindowTextW(c->hwnd, t.data(), static_cast<int>(t.size()))));
  return narrow(t);
}

void Win32Ui::setTextColour(const Control& control, Colour colour) {
  ControlState* c = find(control);
  if (!c) return;
  c->colour = colour;
  c->hasColour = true;
  if (c->skin == ControlState::Skin::TextBox) {
    c->textBox.setTextColour(static_cast<std::int32_t>(colour));
    compose(control.window);
  } else if (c->hwnd) {
    InvalidateRect(c->hwnd, nullptr, TRUE);
  }
}

void Win32Ui::setPictures(const Control& control, Pictures pictures) {
  ControlState* c = find(control);
  if (!c || !c->hwnd) return;
  c->pictures = pictures;
  if (c->design.kind == ControlKind::Button) SetWindowTextW(c->hwnd, captionFor(c->design, pictures).c_str());
  describeControl(c->hwnd, c->design, pictures);
  if (c->skin == ControlState::Skin::Button) {
    const PictureIds ids = pictureIds(control, pictures);
    if (ids.normal && (ids.normal != c->shownPictures.normal || ids.hover != c->shownPictures.hover)) {
      const unsigned dpi = scaleOf(control.window).dpi;
      if (toolkit::GpImage* normal = art_->get(ids.normal, dpi)) c->button.setImages(normal, art_->get(ids.hover, dpi));
      c->shownPictures = ids;
      c->hoverLater = false;
      compose(control.window);
    }
  }
  const WindowState& ws = *windows_[static_cast<std::size_t>(control.window)];
  if (ws.tooltip && !c->design.toolTip.empty()) {
    std::wstring tip = toolTipFor(c->design, pictures);
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = ws.window->hwnd();
    ti.uId = reinterpret_cast<UINT_PTR>(c->hwnd);
    ti.lpszText = tip.data();
    SendMessageW(ws.tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

void Win32Ui::refreshSkin(Window window) {
  HWND h = hwnd(window);
  if (!h) return;
  if (windows_[static_cast<std::size_t>(window)]->layered) compose(window);
  else RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Win32Ui::setTimer(Timer timer, int intervalMs) {
  HWND h = hwnd(timerWindow(timer));
  if (!h) return;
  if (intervalMs <= 0) KillTimer(h, timerId(timer));
  else SetTimer(h, timerId(timer), static_cast<UINT>(intervalMs), nullptr);
}

void Win32Ui::navigate(Window window, const Text& url) {
  if (window == Window::MainBar) {
    // The usage ping goes out from the message loop once the bar has painted (a timer tick
    // comes after WM_PAINT), not in the middle of the start-up sequence.
    pendingPing_ = wide(url);
    if (HWND bar = hwnd(Window::MainBar)) SetTimer(bar, kPingTimerId, USER_TIMER_MINIMUM, nullptr);
    return;
  }
  if (WindowState* ws = windows_[static_cast<std::size_t>(window)].get()) ws->address = wide(url);
  ControlState* c = find({window, Role::Browser, 0});
  if (c && c->box && c->box->host.created()) c->box->host.navigate(wide(url));
  // Without a control (no HTML engine, no COM) a channel window has nothing to show.
}

void Win32Ui::pingNow() {
  const std::wstring address = std::exchange(pendingPing_, std::wstring());
  if (address.empty()) return;
  ControlState* c = find({Window::MainBar, Role::PingBrowser, 0});
  if (c && c->box && c->hwnd && !c->box->host.created()) c->box->host.create(c->hwnd, pingEvents_);
  if (c && c->box && c->box->host.created() && c->box->host.navigate(address)) return;
  // No browser control (no HTML engine, no COM): the ping still goes out, as a plain GET on a
  // worker thread, as a user would expect of a page load.
  pingFellBack_ = true;
  pingInBackground(address);
}

bool Win32Ui::preTranslateMessage(MSG* msg) {
  if (!msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST || !msg->hwnd) return false;
  // The exit question answers the keys that reach the bar the user has just clicked (or the
  // question itself), Enter as its confirm button, Esc as its cancel; its own buttons, reached
  // by the keyboard, answer for themselves.
  const bool onExitButton = findByHwnd(Window::ExitConfirm, msg->hwnd) != nullptr;
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) && shell_ &&
      !onExitButton && isWindowVisible(Window::ExitConfirm)) {
    const HWND root = GetAncestor(msg->hwnd, GA_ROOT);
    if (root == hwnd(Window::MainBar) || root == hwnd(Window::ExitConfirm)) {
      shell_->onClick({Window::ExitConfirm, msg->wParam == VK_RETURN ? Role::ConfirmButton : Role::CancelButton, 0});
      return true;
    }
  }
  if (keyMessage(*msg)) return true;
  for (Window w : {Window::MediaWindow, Window::LifeWindow, Window::WebWindow}) {
    ControlState* c = find({w, Role::Browser, 0});
    if (c && c->box && c->hwnd && c->box->host.created() && IsChild(c->hwnd, msg->hwnd))
      return c->box->host.translateAccelerator(msg);
  }
  return false;
}

void Win32Ui::postLoginHandOff() {
  if (HWND bar = hwnd(Window::MainBar)) PostMessageW(bar, kLoginHandOffMessage, 0, 0);
}

BrowserHost* Win32Ui::browserHost(Window window) const {
  ControlState* c = find({window, window == Window::MainBar ? Role::PingBrowser : Role::Browser, 0});
  return c && c->box && c->box->host.created() ? &c->box->host : nullptr;
}

Text Win32Ui::browserAddress(Window window) const {
  const WindowState* ws = windows_[static_cast<std::size_t>(window)].get();
  return ws && ws->alive ? narrow(ws->address) : Text();
}

void Win32Ui::goBack(Window window) {
  if (ControlState* c = find({window, Role::Browser, 0}); c && c->box) c->box->host.goBack();
}

void Win32Ui::addTrayIcon() {
  HWND bar = hwnd(Window::MainBar);
  if (!bar) return;
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = bar;
  nid.uID = kTrayId;
  nid.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  nid.uCallbackMessage = kTrayMessage;
  nid.hIcon = trayBadgeIcon_ ? trayBadgeIcon_ : smallIcon_ ? smallIcon_ : reinterpret_cast<HICON>(GetClassLongPtrW(bar, GCLP_HICON));
  if (!nid.hIcon) nid.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  lstrcpynW(nid.szTip, trayTip_.c_str(), static_cast<int>(std::size(nid.szTip)));
  trayShown_ = Shell_NotifyIconW(NIM_ADD, &nid) != FALSE;
}

void Win32Ui::showTrayIcon(const Text& toolTip) {
  trayTip_ = wide(toolTip);
  addTrayIcon();
}

Point Win32Ui::cursorPos() const {
  POINT p{};
  GetCursorPos(&p);
  const toolkit::DpiScale scale = barScale();
  return {scale.logical(p.x), scale.logical(p.y)};
}


// ---- messages ----

LRESULT Win32Ui::handle(Window window, HWND h, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) noexcept {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  Shell* shell = ws.ready ? shell_ : nullptr;
  handled = true;
  if (message == WM_ACTIVATE) activationChanged(window, wParam, lParam);
  // A high-contrast theme may have come or gone.
  if (message == WM_SETTINGCHANGE || message == WM_SYSCOLORCHANGE) compose(window);
  switch (message) {
    case WM_HOTKEY:
      if (shell && window == Window::MainBar && wParam == kHotKeyId) shell->onHotKey();
      return 0;
    case WM_SYSCOLORCHANGE:
      handled = false;
      return 0;
    case WM_MOUSEMOVE:
      if (hidesOnLeave(window)) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, h, 0};
        TrackMouseEvent(&track);
      }
      if (shell) shell->onWindowMouseMove(window, toolkit::unscaleFromDpi(GET_X_LPARAM(lParam), ws.dpi),
                                           toolkit::unscaleFromDpi(GET_Y_LPARAM(lParam), ws.dpi));
      return 0;
    case WM_MOUSELEAVE: {
      POINT at{};
      GetCursorPos(&at);
      // Onto one of its own controls is no leaving.
      const HWND under = WindowFromPoint(at);
      if (shell && hidesOnLeave(window) && under != h && !IsChild(h, under)) {
        ScreenToClient(h, &at);
        shell->onWindowMouseMove(window, toolkit::unscaleFromDpi(at.x, ws.dpi), toolkit::unscaleFromDpi(at.y, ws.dpi));
      }
      return 0;
    }
    case WM_COMMAND: {
      const int code = HIWORD(wParam);
      if ((code == BN_CLICKED || code == STN_CLICKED) && shell) {
        if (ControlState* c = findById(window, LOWORD(wParam))) {
          // The avatar lies over its frame and takes the clicks meant for the frame's page.
          const Control clicked = c->design.control.role == Role::Avatar
                                      ? Control{Window::MainBar, Role::AvatarFrame, 0}
                                      : c->design.control;
          shell->onClick(clicked);
        }
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      // CountBadge is colour-keyed: a press on a row's keyed pixels goes through the badge to the
      // bar beneath it (or, between the rows' controls, to the badge itself).
      if (shell && (window == Window::MainBar || window == Window::CountBadge)) {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(h, &at);
        if (const std::optional<Control> row = badgeRowAt(at)) shell->onClick(*row);
      }
      if (window == Window::MainBar) PostMessageW(h, kBadgeOverBarMessage, 0, 0);
      handled = false;
      return 0;
    case WM_PARENTNOTIFY:  // a press on one of the bar's buttons
      if (window == Window::MainBar && LOWORD(wParam) == WM_LBUTTONDOWN) PostMessageW(h, kBadgeOverBarMessage, 0, 0);
      handled = false;
      return 0;
    case WM_ACTIVATE:
    case WM_WINDOWPOSCHANGED:
      // Whatever brought the bar forward (a click activates it, showing it again maps it on top
      // of the X stack), CountBadge goes back over it.
      if (window == Window::MainBar &&
          (message == WM_ACTIVATE || !(reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_NOZORDER)))
        PostMessageW(h, kBadgeOverBarMessage, 0, 0);
      handled = false;
      return 0;
    case kBadgeOverBarMessage:
      keepBadgeAboveBar();
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      ControlState* c = findByHwnd(window, reinterpret_cast<HWND>(lParam));
      HDC dc = reinterpret_cast<HDC>(wParam);
      if (isBrowserWindow(window)) {
        handled = false;
        return 0;
      }
      if (c && c->design.control.role == Role::BottomLabel) {
        // The empty bottom label lies over the settings button: it must not hide it.
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      }
      SetTextColor(dc, c && c->hasColour ? static_cast<COLORREF>(c->colour) : RGB(0xFF, 0xFF, 0xFF));
      if (isColourKeyed(window)) {
        SetBkColor(dc, kKeyColour);
        return reinterpret_cast<LRESULT>(keyBrush_);
      }
      SetBkColor(dc, window == Window::ToastWindow ? kToastColour : kBarColour);
      return reinterpret_cast<LRESULT>(window == Window::ToastWindow ? toastBrush_ : barBrush_);
    }
    case WM_TIMER:
      if (window == Window::MainBar && wParam == kPingTimerId) {
        KillTimer(h, kPingTimerId);
        pingNow();
        return 0;
      }
      if (shell) {
        for (Timer t : {Timer::DockTimer, Timer::UnreadTimer, Timer::StatusTimer, Timer::TimelineResetTimer,
                        Timer::ToastTimer})
          if (timerWindow(t) == window && timerId(t) == wParam) shell->onTimer(t);
      }
      return 0;
    case WM_MOVE:
      // Only a real change of place is a move: Windows also sends WM_MOVE when a window that
      // was created hidden is first shown.
      if (shell) {
        RECT rc{};
        GetWindowRect(h, &rc);
        if (rc.left != ws.reported.x || rc.top != ws.reported.y) {
          ws.reported = {rc.left, rc.top};
          shell->onWindowMoved(window);
        }
      }
      if (isBrowserWindow(window)) {
        if (ControlState* c = find({window, Role::LoadingPicture, 0})) placeSpinner(*c);
      }
      return 0;
    case WM_SIZE:
      // The frame lays its buttons out from the right edge, in unscaled pixels at every DPI: the
      // "open in my browser" button keeps its place beside them.
      if (ControlState* c = isBrowserWindow(window) ? find({window, Role::OpenOutsideButton, 0}) : nullptr; c && c->hwnd) {
        const Rect place = openOutsidePlace(window, LOWORD(lParam));
        SetWindowPos(c->hwnd, HWND_TOP, place.left, place.top, place.width, place.height, SWP_NOACTIVATE);
      }
      handled = false;
      return 0;
    case WM_DPICHANGED:
      applyDpi(window, LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      // The bar's pop-ups open beside it, on its monitor: they follow it, shown or not (a hidden
      // one would otherwise keep the old monitor's DPI until it is placed beside the bar).
      if (window == Window::MainBar) {
        for (int i = 0; i < kWindowCount; ++i) {
          const auto other = static_cast<Window>(i);
          if (other != window && followsBar(other) && hwnd(other))
            applyDpi(other, LOWORD(wParam), nullptr);
        }
      }
      return 0;
    case WM_CLOSE:
      if (!shell || shell->onCloseRequest(window)) DestroyWindow(h);
      return 0;
    case WM_DESTROY:
      ws.ready = false;
      for (auto& c : ws.controls) {
        if (c->box) c->box->host.close();
        c->spinner.close();
      }
      if (window == Window::MainBar) {
        if (trayShown_) {
          NOTIFYICONDATAW nid{};
          nid.cbSize = sizeof nid;
          nid.hWnd = h;
          nid.uID = kTrayId;
          Shell_NotifyIconW(NIM_DELETE, &nid);
          trayShown_ = false;
        }
        PostQuitMessage(0);  // destroying the bar ends the program
      }
      handled = false;
      return 0;
    case WM_NCDESTROY:
      ws.alive = false;
      ws.tooltip = nullptr;
      handled = false;
      return 0;
    case kTrayMessage:
      if (LOWORD(lParam) == WM_LBUTTONUP && shell) shell->onTrayClick();
      if (LOWORD(lParam) == WM_RBUTTONUP && shell) showProgramMenu();
      return 0;
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE:
      // Monitors, resolution or a taskbar changed: the bar docks again. Every top-level window
      // hears these; the bar answers for all of the shell.
      if (shell && window == Window::MainBar && dockingChanged(message, wParam)) shell->onDisplayChanged();
      handled = false;
      return 0;
    case kLoginHandOffMessage:
      if (shell && window == Window::MainBar) shell->onLoginHandOffPosted();
      return 0;
    default:
      if (message == showBarMessage() && window == Window::MainBar) {  // a second start of tarn.exe
        if (shell_) shell_->onTrayClick();
        return 0;
      }
      if (message == taskbarCreated_ && window == Window::MainBar && trayShown_) {
        trayShown_ = false;
        addTrayIcon();
        return 0;
      }
      handled = false;
      return 0;
  }
}

}  // namespace nimbo::shell::win32
