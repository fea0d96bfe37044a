// Names and roles of image-drawn controls for screen readers and other accessibility tools.
//
// A control drawn from pictures has nothing the system can read: an owner-drawn button's window
// text is a short stand-in caption, a picture box has none. A control made accessible here
// answers WM_GETOBJECT (OBJID_CLIENT) with the system's standard accessible object of the window,
// except that its name, role and checked state are the ones given here. Whatever else a tool asks
// (place, parent, focus, default action) is the standard object's answer.
//
// The name is either fixed or a prefix followed by the window's current text, so a label whose
// text changes (a counter) is read with its new value without any further call.
//
// UI thread only (the thread that owns the window). The record lives with the window: it goes
// when the window is destroyed. No exception leaves these functions; a failure leaves the
// control with the system's own answers.
#pragma once

#include <windows.h>

#include <string>

namespace nimbo::toolkit {

struct AccessibleDescription {
  // With `followsText` the name is `name` followed by the window text ("新微博 " + "3"); without,
  // `name` alone (empty: the window text).
  std::wstring name;
  bool followsText = false;
  long role = 0;  // ROLE_SYSTEM_PUSHBUTTON, ROLE_SYSTEM_CHECKBUTTON, ROLE_SYSTEM_LINK, ...
  bool checkable = false;  // a check box: its state says checked or not
  bool checked = false;
};

// Makes `control` answer accessibility tools with `description` (again: replaces it).
bool makeAccessible(HWND control, const AccessibleDescription& description);
// Changes only the checked state of an accessible check box.
void setAccessibleChecked(HWND control, bool checked);
// The description `control` answers with; null when it has none.
const AccessibleDescription* accessibleDescription(HWND control);
// The name a tool reads for `control` (what the accessible object's name answers).
std::wstring accessibleName(HWND control);

}  // namespace nimbo::toolkit
