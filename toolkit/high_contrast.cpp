/*
 * Draws a layered window in system colours when high contrast is on or forced by the override.
 * drawHighContrast fills the whole picture with the window colour, then draws each visible child
 * that has a type property: buttons become face-coloured boxes with an outline and a centred
 * caption, and text boxes become text alone. It returns false when high contrast is off, so the
 * caller draws the usual pictures. The override, when set, decides instead of the system setting.
 */
#include "toolkit/high_contrast.h"

#include <string>

#include "toolkit/image_loader.h"
#include "toolkit/properties.h"
#include "toolkit/toolkit_logic.h"

namespace nimbo::toolkit {
namespace {

// Empty means the system setting decides.
std::optional<bool>& override_() {
  static std::optional<bool> on;
  return on;
}

Gdiplus::ARGB system(int index) { return argbFromColorRef(GetSysColor(index), 255); }

std::wstring textOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // Zero length, or a failure reported as a non-positive length, gives an empty string without
  // calling GetWindowTextW.
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(std::max(0, GetWindowTextW(window, text.data(), length + 1))));
  return text;
}

void drawText(Gdiplus::GpGraphics* g, HWND control, const std::wstring& text, Gdiplus::ARGB colour, int x, int y,
              int w, int h, bool centred) {
  if (text.empty()) return;
  UniqueFont font = ImageFont::fromWindow(control);
  TextFormat format(Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsNoFitBlackBox,
                    centred ? Gdiplus::StringAlignmentCenter : Gdiplus::StringAlignmentNear,
                    Gdiplus::StringAlignmentCenter);
  auto brush = solidBrush(colour);
  if (!font || !format.get() || !brush) return;
  // A two-pixel inset on every side: an 80x24 control at (10,5) lays its text out in (12,7) sized
  // 76x20. Nothing is drawn if the font, format or brush could not be made.
  const Gdiplus::RectF layout(static_cast<float>(x + 2), static_cast<float>(y + 2), static_cast<float>(w - 4),
                              static_cast<float>(h - 4));
  GdipDrawString(g, text.c_str(), static_cast<INT>(text.size()), font.get(), &layout, format.get(), brush.get());
}

}  // namespace

bool highContrastOn() {
  if (override_()) return *override_();
  HIGHCONTRASTW hc{};
  hc.cbSize = sizeof hc;
  // A failing query counts as off.
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

void setHighContrastOverride(std::optional<bool> on) { override_() = on; }

bool drawHighContrast(Gdiplus::GpGraphics* g, HWND window, int width, int height) {
  if (!g || !highContrastOn()) return false;
  if (auto fill = solidBrush(system(COLOR_WINDOW))) GdipFillRectangleI(g, fill.get(), 0, 0, width, height);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const auto type = static_cast<int>(getProp(child, kPropType));
    // Children without a type property are skipped, and so are children whose own WS_VISIBLE bit
    // is clear; visibility of their ancestors is not checked.
    if (!type || (GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) == 0) continue;
    RECT cr{};
    GetWindowRect(child, &cr);
    const int x = cr.left - origin.x, y = cr.top - origin.y, w = cr.right - cr.left, h = cr.bottom - cr.top;
    if (w <= 0 || h <= 0) continue;
    if (type == kTypeButton) {
      // The pictures' place keeps its size; what the picture said is the caption now.
      if (auto face = solidBrush(system(COLOR_BTNFACE))) GdipFillRectangleI(g, face.get(), x, y, w, h);
      // Width and height minus one keep the one-pixel outline inside the control's rectangle.
      if (auto pen = solidPen(system(COLOR_BTNTEXT), 1.0f)) GdipDrawRectangleI(g, pen.get(), x, y, w - 1, h - 1);
      drawText(g, child, textOf(child), system(COLOR_BTNTEXT), x, y, w, h, true);
    } else if (type == kTypeTextBox) {
      drawText(g, child, textOf(child), system(COLOR_WINDOWTEXT), x, y, w, h, false);
    }
  }
  return true;
}

}  // namespace nimbo::toolkit
