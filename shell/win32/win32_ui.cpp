#include "shell/win32/win32_ui.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <utility>

#include "platform/codepage.h"
#include "platform/win32/window_base.h"
#include "shell/win32/browser_host.h"
#include "shell/win32/ping.h"
#include "shell/win32/single_instance.h"

namespace nimbo::shell::win32 {
namespace {

constexpr COLORREF kBarColour = RGB(0x1E, 0x2A, 0x3A);
constexpr COLORREF kToastColour = RGB(0x10, 0x18, 0x24);
constexpr UINT kTrayMessage = WM_APP + 1;
constexpr UINT kTrayId = 1;
constexpr int kFirstControlId = 1000;
constexpr UINT_PTR kPingTimerId = 100;  // apart from the shell's timers (1..5)

std::wstring fromUtf8(std::string_view utf8) {
  const std::u16string w = codepage::utf8ToUtf16(utf8);
  return std::wstring(w.begin(), w.end());
}

// The short caption and tool tip that stand for a picture set in the plain drawing.
std::wstring captionFor(const ControlSpec& spec, Pictures pictures) {
  switch (spec.control.role) {
    case Role::PlayStopButton: return pictures == Pictures::Playing ? L"||" : L">";
    case Role::PinButton: return pictures == Pictures::Pinned ? fromUtf8("[钉]") : fromUtf8(spec.caption);
    case Role::AutorunSwitch:
    case Role::NoticeSwitch:
      return fromUtf8(spec.caption) + (pictures == Pictures::On ? fromUtf8(":开") : pictures == Pictures::Off ? fromUtf8(":关") : L"");
    default: return fromUtf8(spec.caption);
  }
}

std::wstring toolTipFor(const ControlSpec& spec, Pictures pictures) {
  switch (spec.control.role) {
    case Role::PlayStopButton: return fromUtf8(pictures == Pictures::Playing ? "停止" : "播放");
    case Role::PinButton: return fromUtf8(pictures == Pictures::Pinned ? "取消固定" : "固定工具条");
    default: return fromUtf8(spec.toolTip);
  }
}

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

HFONT makeFont(const std::wstring& face, int pixels, bool bold) {
  return CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
}

// Which window each timer belongs to and its id there.
Window timerWindow(Timer timer) { return timer == Timer::ToastTimer ? Window::ToastWindow : Window::MainBar; }
UINT_PTR timerId(Timer timer) { return static_cast<UINT_PTR>(timer) + 1; }

}  // namespace

std::wstring windowClassName(Window window) {
  if (window == Window::MainBar) return kMainBarClass;
  return L"Nimbo" + fromUtf8(windowName(window));
}

std::wstring wide(const Text& gbkText) {
  const std::u16string w = codepage::gbkToUtf16(gbkText);
  return std::wstring(w.begin(), w.end());
}

Text narrow(const std::wstring& text) { return codepage::utf16ToGbk(std::u16string(text.begin(), text.end())); }

// ---- window classes ----

class Win32Ui::ShellWindow final : public nimbo::win32::WindowBase {
 public:
  ShellWindow(Win32Ui& ui, Window role) : ui_(ui), role_(role) {}
  bool create(HINSTANCE instance, const Rect& place, HWND owner, HBRUSH background, HICON big, HICON small) {
    const std::wstring cls = windowClassName(role_);
    if (!registerClass(instance, cls.c_str(), background, big ? big : LoadIconW(nullptr, IDI_APPLICATION), small))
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
  ControlSpec spec{};
  HWND hwnd = nullptr;
  int id = 0;
  Colour colour = 0;
  bool hasColour = false;
  Pictures pictures = Pictures::Normal;
  std::unique_ptr<BrowserBox> box;  // Browser controls only
};

struct Win32Ui::WindowState {
  std::unique_ptr<ShellWindow> window;
  std::vector<std::unique_ptr<ControlState>> controls;
  HWND tooltip = nullptr;
  bool ready = false;                // controls made: events go to the shell
  POINT reported{};     // the place last reported as a move: a first show's WM_MOVE is no move
  bool alive = false;  // between creation and WM_NCDESTROY; the object itself is kept until the
                       // window is made again or the Ui ends, so no window procedure outlives it
};

// ---- Win32Ui ----

Win32Ui::Win32Ui(HINSTANCE instance) : instance_(instance) {
  const std::wstring face = chineseFace();
  font_ = makeFont(face, 12, false);
  toastFont_ = makeFont(face, 14, true);  // the strip's white bold 14-pixel text
  titleFont_ = makeFont(face, 16, true);
  barBrush_ = CreateSolidBrush(kBarColour);
  toastBrush_ = CreateSolidBrush(kToastColour);
  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
  for (auto& w : windows_) w = std::make_unique<WindowState>();
}

Win32Ui::~Win32Ui() {
  // Browser windows first, MainBar last (its end ends the message loop, which is over by now).
  for (int i = kWindowCount - 1; i >= 0; --i) releaseWindow(static_cast<Window>(i));
  if (font_) DeleteObject(font_);
  if (toastFont_) DeleteObject(toastFont_);
  if (titleFont_) DeleteObject(titleFont_);
  if (barBrush_) DeleteObject(barBrush_);
  if (toastBrush_) DeleteObject(toastBrush_);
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
  const WindowSpec& spec = windowSpec(Window::MainBar);
  return createWindow(Window::MainBar, {kMainBarStartLeft, kMainBarDesignerTop, spec.width, spec.height},
                      std::nullopt, false);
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
    if (c->spec.control == control) return c.get();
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

bool Win32Ui::createWindow(Window window, const Rect& place, std::optional<Window> owner, bool visible) {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  if (ws.alive) return false;
  ws.controls.clear();
  ws.window = std::make_unique<ShellWindow>(*this, window);
  HBRUSH background = isBrowserWindow(window)        ? reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)
                      : window == Window::ToastWindow ? toastBrush_
                                                      : barBrush_;
  ws.alive = true;
  if (!ws.window->create(instance_, place, owner ? hwnd(*owner) : nullptr, background, bigIcon_, smallIcon_)) {
    ws.alive = false;
    ws.window.reset();
    return false;
  }
  createControls(window);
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
  if (shell_ && windows_[static_cast<std::size_t>(state.spec.control.window)]->ready)
    shell_->onMouseMove(state.spec.control, x, y);
}

void Win32Ui::createControls(Window window) {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  HWND parent = ws.window->hwnd();
  int id = kFirstControlId;
  for (const ControlSpec& spec : controlSpecs(window)) {
    auto state = std::make_unique<ControlState>();
    state->ui = this;
    state->spec = spec;
    state->id = id++;
    const Rect& p = spec.place;
    const DWORD visible = spec.visible ? WS_VISIBLE : 0;
    const std::wstring caption = fromUtf8(spec.caption);
    switch (spec.kind) {
      case ControlKind::Button:
        state->hwnd = CreateWindowExW(0, L"BUTTON", caption.c_str(), WS_CHILD | BS_PUSHBUTTON | BS_MULTILINE | visible,
                                      p.left, p.top, p.width, p.height, parent,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(state->id)), instance_, nullptr);
        break;
      case ControlKind::Label:
      case ControlKind::AnimatedPicture: {
        const DWORD align = spec.control.role == Role::ToastText || spec.control.role == Role::RowLabel ||
                                    spec.control.role == Role::PanelTitle
                                ? SS_LEFT
                                : SS_CENTER;
        state->hwnd = CreateWindowExW(0, L"STATIC", caption.c_str(), WS_CHILD | SS_NOPREFIX | align | visible, p.left,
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
        if (state->box->create(instance_, parent, p, spec.visible, state->id)) {
          state->hwnd = state->box->hwnd();
          BrowserEvents events;
          events.statusText = [this, window](const std::wstring& t) {
            if (shell_) shell_->onBrowserStatusText(window, narrow(t));
          };
          events.newWindow = [this, window]() { return shell_ ? shell_->onBrowserNewWindow(window) : false; };
          events.navigation = [this, window](const std::wstring& url, bool) {
            if (shell_) shell_->onBrowserNavigate(window, narrow(url));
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
      SendMessageW(state->hwnd, WM_SETFONT,
                   reinterpret_cast<WPARAM>(spec.control.role == Role::ToastText    ? toastFont_
                                            : spec.control.role == Role::PanelTitle ? titleFont_
                                                                                    : font_),
                   FALSE);
      if (spec.kind != ControlKind::Browser)
        SetWindowSubclass(state->hwnd, &controlSubclass, 0, reinterpret_cast<DWORD_PTR>(state.get()));
    }
    ws.controls.push_back(std::move(state));
  }
  // Tool tips for the buttons.
  bool anyTip = false;
  for (const auto& c : ws.controls) anyTip = anyTip || (c->hwnd && !c->spec.toolTip.empty());
  if (anyTip) {
    ws.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr,
                                 instance_, nullptr);
    SendMessageW(ws.tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    for (const auto& c : ws.controls) {
      if (!c->hwnd || c->spec.toolTip.empty()) continue;
      std::wstring tip = toolTipFor(c->spec, c->pictures);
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

void Win32Ui::destroyWindow(Window window) {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  if (!ws.alive || !ws.window) return;
  DestroyWindow(ws.window->hwnd());
}

bool Win32Ui::windowExists(Window window) const { return hwnd(window) != nullptr; }

void Win32Ui::showWindow(Window window, bool show) {
  HWND h = hwnd(window);
  if (!h) return;
  if (!show) {
    ShowWindow(h, SW_HIDE);
    return;
  }
  // Browser windows come forward like any program window; the bar's pop-ups never take the focus.
  const bool first = !IsWindowVisible(h) && window == Window::MainBar;
  ShowWindow(h, isBrowserWindow(window) ? SW_SHOW : SW_SHOWNOACTIVATE);
  // The bar paints with its controls at once, not after the rest of the start-up sequence.
  if (first) {
    RedrawWindow(h, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // ... and reaches the screen now: a zero wait hands what was drawn to the display (Wine
    // sends its X requests only when the thread waits), without dispatching any message.
    GdiFlush();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
  }
}

bool Win32Ui::isWindowVisible(Window window) const {
  HWND h = hwnd(window);
  return h && IsWindowVisible(h);
}

Rect Win32Ui::windowRect(Window window) const {
  HWND h = hwnd(window);
  RECT rc{};
  if (!h || !GetWindowRect(h, &rc)) return {};
  return {rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
}

void Win32Ui::moveWindow(Window window, Point topLeft) {
  if (HWND h = hwnd(window))
    SetWindowPos(h, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Ui::sizeWindow(Window window, int width, int height) {
  if (HWND h = hwnd(window)) SetWindowPos(h, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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
  c->spec.place = place;  // what controlRect answers, also for a 0 x 0 (hidden) picture box
  SetWindowPos(c->hwnd, nullptr, place.left, place.top, place.width, place.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

Rect Win32Ui::controlRect(const Control& control) const {
  ControlState* c = find(control);
  return c ? c->spec.place : Rect{};
}

void Win32Ui::showControl(const Control& control, bool show) {
  if (ControlState* c = find(control); c && c->hwnd) ShowWindow(c->hwnd, show ? SW_SHOWNOACTIVATE : SW_HIDE);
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
  if (c->hwnd) InvalidateRect(c->hwnd, nullptr, TRUE);
}

void Win32Ui::setPictures(const Control& control, Pictures pictures) {
  ControlState* c = find(control);
  if (!c || !c->hwnd) return;
  c->pictures = pictures;
  if (c->spec.kind == ControlKind::Button) SetWindowTextW(c->hwnd, captionFor(c->spec, pictures).c_str());
  const WindowState& ws = *windows_[static_cast<std::size_t>(control.window)];
  if (ws.tooltip && !c->spec.toolTip.empty()) {
    std::wstring tip = toolTipFor(c->spec, pictures);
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
  if (HWND h = hwnd(window)) RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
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
  for (Window w : {Window::MediaWindow, Window::LifeWindow, Window::WebWindow}) {
    ControlState* c = find({w, Role::Browser, 0});
    if (c && c->box && c->hwnd && c->box->host.created() && IsChild(c->hwnd, msg->hwnd))
      return c->box->host.translateAccelerator(msg);
  }
  return false;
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
  nid.hIcon = smallIcon_ ? smallIcon_ : reinterpret_cast<HICON>(GetClassLongPtrW(bar, GCLP_HICON));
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
  return {p.x, p.y};
}

Point Win32Ui::screenSize() const { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// ---- messages ----

LRESULT Win32Ui::handle(Window window, HWND h, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) noexcept {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  Shell* shell = ws.ready ? shell_ : nullptr;
  handled = true;
  switch (message) {
    case WM_MOUSEMOVE:
      if (shell) shell->onWindowMouseMove(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_COMMAND: {
      const int code = HIWORD(wParam);
      if ((code == BN_CLICKED || code == STN_CLICKED) && shell) {
        if (ControlState* c = findById(window, LOWORD(wParam))) shell->onClick(c->spec.control);
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      ControlState* c = findByHwnd(window, reinterpret_cast<HWND>(lParam));
      HDC dc = reinterpret_cast<HDC>(wParam);
      if (isBrowserWindow(window)) {
        handled = false;
        return 0;
      }
      if (c && c->spec.control.role == Role::BottomLabel) {
        // The empty bottom label lies over the settings button: it must not hide it.
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      }
      SetBkColor(dc, window == Window::ToastWindow ? kToastColour : kBarColour);
      SetTextColor(dc, c && c->hasColour ? static_cast<COLORREF>(c->colour) : RGB(0xFF, 0xFF, 0xFF));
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
      return 0;
    case WM_SIZE:
      handled = false;
      return 0;
    case WM_CLOSE:
      if (!shell || shell->onCloseRequest(window)) DestroyWindow(h);
      return 0;
    case WM_DESTROY:
      ws.ready = false;
      for (auto& c : ws.controls)
        if (c->box) c->box->host.close();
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
