// What names each control of the shell for the person at the screen: the short caption that
// stands in for a button's pictures, its tool tip, and what accessibility tools read (name, role,
// checked state). Each depends on the picture set the button shows (play or stop, pinned or not,
// a switch on or off).
#pragma once

#include <string>
#include <string_view>

#include "shell/layout.h"
#include "toolkit/accessible.h"

namespace nimbo::shell::win32 {

std::wstring fromUtf8(std::string_view utf8);
std::wstring captionFor(const ControlDesign& design, Pictures pictures);
std::wstring toolTipFor(const ControlDesign& design, Pictures pictures);
// Nothing to describe (a browser control describes itself): role 0.
toolkit::AccessibleDescription accessibleFor(const ControlDesign& design, Pictures pictures);
// Whether the keyboard can reach the control (it gets a focus mark).
bool takesFocus(const ControlDesign& design);

}  // namespace nimbo::shell::win32
