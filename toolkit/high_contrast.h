// High contrast: while the system's high-contrast theme is on, a layered image window is drawn
// without its pictures: a plain fill of the system's window colour, each image button as its
// caption (the window text) in the system's button colours with a frame, each text box's text in
// the system's window-text colour. The focus mark takes the highlight colour (toolkit/focus_mark.h).
//
// UI thread only; nothing throws.
#pragma once

#include <windows.h>

#include <optional>

#include "toolkit/gdiplus_api.h"

namespace nimbo::toolkit {

// Whether the system's high-contrast theme is on (or what setHighContrastOverride says).
bool highContrastOn();
// Answers highContrastOn() with `on` instead of asking the system (nothing: ask it again). For a
// program that follows a setting of its own, and for tests on a system that has no such theme.
void setHighContrastOverride(std::optional<bool> on);

// Draws the whole of the layered `window` (w x h) in the system's colours when high contrast is
// on and answers true; false, drawing nothing, when it is off.
bool drawHighContrast(Gdiplus::GpGraphics* graphics, HWND window, int width, int height);

}  // namespace nimbo::toolkit
