// The keyboard's focus on image-drawn controls: a control given a focus mark shows a two-pixel
// frame while it has the keyboard focus. In a layered window the frame is part of the composed
// picture; over an ordinary window it is drawn over the control's own painting. The focus is kept
// in the control's "PngControl_IsFoucs" property, as image buttons keep it. As with the system's
// own focus rectangles, the mark shows once the keyboard is used (focusByKeyboard) and goes when
// a mouse button is pressed on a marked control.
//
// UI thread only. The hook lives with the control (removed when it is destroyed); nothing throws.
#pragma once

#include <windows.h>

#include "toolkit/gdiplus_api.h"

namespace nimbo::toolkit {

// Gives `control` the focus mark (again: nothing changes). False for a dead window.
bool showFocusMark(HWND control);

// Gives `control` the keyboard focus with its mark shown.
void focusByKeyboard(HWND control);
// Whether marks are shown now (the keyboard was used last, not the mouse).
bool focusMarksShown();

// The frame's colour: white over the pictures, the system's highlight colour in high contrast.
COLORREF focusMarkColour();

// Draws the frames of the focused children of the layered `window` onto its composed picture
// (origin: the window's top-left corner).
void drawFocusMarks(Gdiplus::GpGraphics* graphics, HWND window);

}  // namespace nimbo::toolkit
