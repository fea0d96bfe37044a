// The controls of Win32Ui's windows: made from the layouts' designs, skinned by the toolkit, and
// what the shell changes on them (place, visibility, text, colour, pictures).
#include "shell/win32/win32_ui_state.h"

#include <commctrl.h>
#include <windowsx.h>

#include "shell/win32/control_names.h"
#include "shell/win32/tarn_artwork.h"
#include "toolkit/artwork_set.h"
#include "toolkit/skin_frame.h"

namespace nimbo::shell::win32 {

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

// The loading picture is an animated pop-up over its browser window, centred on the control's
// place there.
void Win32Ui::placeSpinner(ControlState& state) {
  if (!state.spinner.isWindow() || !state.hwnd) return;
  RECT rc{};
  GetWindowRect(state.hwnd, &rc);
  const SIZE size = state.spinner.size();
  state.spinner.move((rc.left + rc.right - size.cx) / 2, (rc.top + rc.bottom - size.cy) / 2);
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

}  // namespace nimbo::shell::win32
