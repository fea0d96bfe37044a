// The front's side of the layouts' 96-DPI units: places to and from a window's pixels, and the
// windows' fonts at each DPI.
#include "shell/win32/win32_ui.h"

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

bool isColourKeyedWindow(Window window) { return window == Window::CountBadge || window == Window::ProfileCard; }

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
  fonts->normal = makeFont(face_, toolkit::scaleToDpi(kTextPixels, dpi), false, DEFAULT_QUALITY);
  fonts->toast = makeFont(face_, toolkit::scaleToDpi(kToastPixels, dpi), true, DEFAULT_QUALITY);
  fonts->title = makeFont(face_, toolkit::scaleToDpi(kTitlePixels, dpi), true, DEFAULT_QUALITY);
  fonts->key = makeFont(face_, toolkit::scaleToDpi(kTextPixels, dpi), false, NONANTIALIASED_QUALITY);
  fonts_.push_back(std::move(fonts));
  return *fonts_.back();
}

HFONT Win32Ui::fontFor(Window window, Role role, unsigned dpi) {
  const Fonts& fonts = fontsAt(dpi);
  // Texts over a colour key are not smoothed: smoothed edges would mix in the key colour.
  return role == Role::ToastText ? fonts.toast : role == Role::PanelTitle ? fonts.title
                                             : isColourKeyedWindow(window) ? fonts.key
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

}  // namespace nimbo::shell::win32
