// The front's side of the layouts' 96-DPI units: places to and from a window's pixels, and the
// windows' fonts at each DPI.
#include "shell/win32/win32_ui.h"

#include "shell/win32/win32_ui_state.h"

#include "toolkit/window_dpi.h"

namespace nimbo::shell::win32 {
namespace {

// Pixel sizes of the texts at 96 DPI.
constexpr int kTextPixels = 12;
constexpr int kToastPixels = 14;  // the strip's white bold text
constexpr int kTitlePixels = 16;

HFONT makeFont(const std::wstring& face, int pixels, bool bold, DWORD quality) {
  return CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH, face.c_str());
}

}  // namespace

Win32Ui::Fonts::~Fonts() {
  for (HFONT font : {normal, toast, title, key})
    if (font) DeleteObject(font);
}

const Win32Ui::Fonts& Win32Ui::fontsAt(unsigned dpi) {
  for (const auto& fonts : fonts_)
    if (fonts->dpi == dpi) return *fonts;
  // Made at the DPI's pixel size rather than scaled afterwards: the system hints the glyphs at
  // that size, so the texts are as sharp as at 96 DPI.
  auto fonts = std::make_unique<Fonts>();
  fonts->dpi = dpi;
  fonts->normal = makeFont(face(), toolkit::scaleToDpi(kTextPixels, dpi), false, DEFAULT_QUALITY);
  fonts->toast = makeFont(face(), toolkit::scaleToDpi(kToastPixels, dpi), true, DEFAULT_QUALITY);
  fonts->title = makeFont(face(), toolkit::scaleToDpi(kTitlePixels, dpi), true, DEFAULT_QUALITY);
  fonts->key = makeFont(face(), toolkit::scaleToDpi(kTextPixels, dpi), false, NONANTIALIASED_QUALITY);
  fonts_.push_back(std::move(fonts));
  return *fonts_.back();
}

HFONT Win32Ui::fontFor(Window window, Role role, unsigned dpi) {
  const Fonts& fonts = fontsAt(dpi);
  // Texts over a colour key are not smoothed: smoothed edges would mix in the key colour.
  return role == Role::ToastText ? fonts.toast : role == Role::PanelTitle ? fonts.title
                                             : isColourKeyed(window) ? fonts.key
                                                                           : fonts.normal;
}

toolkit::DpiScale Win32Ui::barScale() const {
  return hwnd(Window::MainBar) ? scaleOf(Window::MainBar) : toolkit::DpiScale{toolkit::systemDpi()};
}

// Place and size are scaled each on its own, by the rule the pictures are drawn by: a control is
// exactly as large as its picture at every DPI (two controls that touch at 96 DPI may then be a
// pixel apart or over each other elsewhere; their pictures have transparent rims). And a place
// scaled and unscaled is the same place again, so the shell reads back what it set.
Rect Win32Ui::toPixels(toolkit::DpiScale scale, const Rect& place) const {
  if (scale.isBase()) return place;
  return {scale.px(place.left), scale.px(place.top), scale.px(place.width), scale.px(place.height)};
}

Rect Win32Ui::toLayout(toolkit::DpiScale scale, const Rect& pixels) const {
  if (scale.isBase()) return pixels;
  return {scale.logical(pixels.left), scale.logical(pixels.top), scale.logical(pixels.width),
          scale.logical(pixels.height)};
}

toolkit::DpiScale Win32Ui::scaleOf(Window window) const {
  const WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  return {ws.alive ? ws.dpi : toolkit::kBaseDpi};
}

unsigned Win32Ui::windowDpi(Window window) const { return scaleOf(window).dpi; }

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

}  // namespace nimbo::shell::win32
