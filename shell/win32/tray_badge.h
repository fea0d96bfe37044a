// The tray icon with the unread badge: a copy of the program's small icon with the count in a red
// lozenge over its lower right corner. UI thread; GDI only.
#pragma once

#include <windows.h>

#include <string>

namespace nimbo::shell::win32 {

// A new icon of `size` x `size` pixels: `base` with `badge` drawn on it ("1" .. "99+"). Null
// when GDI cannot make it; the caller destroys it (DestroyIcon).
HICON makeBadgedIcon(HICON base, const std::wstring& badge, int size);

}  // namespace nimbo::shell::win32
