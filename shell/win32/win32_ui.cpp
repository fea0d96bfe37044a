// Win32Ui's life and its windows: making, showing, placing and ending them, the kept first
// picture of the bar, and the timers.
#include "shell/win32/win32_ui.h"

#include "shell/win32/win32_ui_state.h"

#include <utility>

#include "platform/codepage.h"
#include "platform/win32/wide_text.h"
#include "shell/win32/tarn_artwork.h"
#include "shell/win32/win32_monitors.h"
#include "toolkit/skin_frame.h"

namespace nimbo::shell::win32 {
namespace {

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

Shell* gFrameShell = nullptr;

}  // namespace

void shareFromFrame() {
  if (gFrameShell) gFrameShell->share();
}

std::wstring windowClassName(Window window) {
  if (window == Window::MainBar) return kMainBarClass;
  return L"Nimbo" + fromUtf8(windowName(window));
}

std::wstring wide(const Text& gbkText) { return nimbo::win32::wideFromGbk(gbkText); }

Text narrow(const std::wstring& text) { return nimbo::win32::gbkFromWide(text); }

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

// The picture setters of the toolkit do not repaint a layered window: it is composed again
// after every change of a control. A hidden window is composed once, when it is shown: the
// start-up sequence changes the bar's controls a dozen times before the bar is on the screen,
// and the pop-ups are made hidden.
void Win32Ui::compose(Window window) {
  const WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  if (ws.layered && ws.alive && ws.window && isWindowVisible(window))
    toolkit::composeLayeredWindow(ws.window->hwnd());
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

void Win32Ui::setTimer(Timer timer, int intervalMs) {
  HWND h = hwnd(timerWindow(timer));
  if (!h) return;
  if (intervalMs <= 0) KillTimer(h, timerId(timer));
  else SetTimer(h, timerId(timer), static_cast<UINT>(intervalMs), nullptr);
}

Point Win32Ui::cursorPos() const {
  POINT p{};
  GetCursorPos(&p);
  const toolkit::DpiScale scale = barScale();
  return {scale.logical(p.x), scale.logical(p.y)};
}

}  // namespace nimbo::shell::win32
