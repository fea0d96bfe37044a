/*
 * Shows a keyboard-focus frame on controls. A subclass on each marked control records focus
 * changes in the kPropIsFocus property and draws the frame over the control after its own
 * painting. One flag, shared by all controls, decides whether any frame shows: focusByKeyboard
 * sets it, and a mouse press on a marked control clears it. Controls inside a layered window skip
 * the painted frame; drawFocusMarks draws theirs into the window's composed picture instead.
 */
#include "toolkit/focus_mark.h"

#include <commctrl.h>

#include "toolkit/high_contrast.h"
#include "toolkit/image_loader.h"
#include "toolkit/png_control.h"
#include "toolkit/properties.h"
#include "toolkit/toolkit_logic.h"

namespace nimbo::toolkit {
namespace {

constexpr UINT_PTR kSubclassId = 0x464D;
constexpr int kMarkWidth = 2;

// One flag for every control; it starts hidden until the keyboard is used.
bool& keyboardCues() {
  static bool shown = false;
  return shown;
}

bool isLayered(HWND window) { return window && (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }

// A layered parent is composed again; an ordinary control repaints itself.
void redraw(HWND control) {
  HWND parent = GetParent(control);
  // A layered parent without a back image falls back to invalidating the control.
  if (isLayered(parent) && getProp(parent, kPropBackImage)) composeLayeredWindow(parent);
  else InvalidateRect(control, nullptr, TRUE);
}

void frameOver(HWND control) {
  HDC dc = GetDC(control);
  if (!dc) return;
  RECT rc{};
  GetClientRect(control, &rc);
  if (HBRUSH brush = CreateSolidBrush(focusMarkColour())) {
    // Draws kMarkWidth nested one-pixel frames, each moved one pixel inward: on a 40x20 client,
    // (0,0)-(40,20) and then (1,1)-(39,19).
    for (int i = 0; i < kMarkWidth; ++i) {
      FrameRect(dc, &rc, brush);
      InflateRect(&rc, -1, -1);
    }
    DeleteObject(brush);
  }
  ReleaseDC(control, dc);
}

LRESULT CALLBACK focusSubclass(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR) noexcept {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // Default processing runs first, so the control handles focus itself before the property is
      // set and the redraw is made.
      const LRESULT result = DefSubclassProc(control, message, wParam, lParam);
      setProp(control, kPropIsFocus, message == WM_SETFOCUS ? 1 : 0);
      redraw(control);
      return result;
    }
    case WM_PAINT: {
      const LRESULT result = DefSubclassProc(control, message, wParam, lParam);
      // The frame is drawn on top of what the control has just painted, through its own DC.
      if (keyboardCues() && getProp(control, kPropIsFocus) && !isLayered(GetParent(control))) frameOver(control);
      return result;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // Hides the marks of every control, but redraws only this one and only when it is focused;
      // the click itself still reaches default processing.
      if (keyboardCues()) {
        keyboardCues() = false;
        if (getProp(control, kPropIsFocus)) redraw(control);
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(control, &focusSubclass, kSubclassId);
      break;
    default: break;
  }
  return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace

// The focus property is not set here, so a control that already has focus shows no mark until its
// focus changes.
bool showFocusMark(HWND control) {
  return IsWindow(control) && SetWindowSubclass(control, &focusSubclass, kSubclassId, 0);
}

void focusByKeyboard(HWND control) {
  if (!IsWindow(control)) return;
  const bool wasShown = keyboardCues();
  keyboardCues() = true;
  // A control that is already focused gets no WM_SETFOCUS, so it is redrawn only when the marks
  // were hidden before; otherwise SetFocus leads to WM_SETFOCUS, which sets the property and
  // redraws.
  if (GetFocus() == control) {
    if (!wasShown) redraw(control);
  } else {
    SetFocus(control);
  }
}

bool focusMarksShown() { return keyboardCues(); }

COLORREF focusMarkColour() { return highContrastOn() ? GetSysColor(COLOR_HIGHLIGHT) : RGB(0xFF, 0xFF, 0xFF); }

void drawFocusMarks(Gdiplus::GpGraphics* graphics, HWND window) {
  if (!graphics || !keyboardCues()) return;
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // Both the property and the real focus must agree, so a stale property draws nothing.
    if (!getProp(child, kPropIsFocus) || GetFocus() != child || !IsWindowVisible(child)) continue;
    RECT cr{};
    GetWindowRect(child, &cr);
    auto pen = solidPen(argbFromColorRef(focusMarkColour(), 255), static_cast<float>(kMarkWidth));
    if (!pen) return;
    // A pen of width 2 is centred on the line: the frame lies inside the control.
    GdipDrawRectangleI(graphics, pen.get(), cr.left - origin.x + 1, cr.top - origin.y + 1,
                       cr.right - cr.left - kMarkWidth, cr.bottom - cr.top - kMarkWidth);
  }
}

}  // namespace nimbo::toolkit
