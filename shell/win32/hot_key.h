// The system-wide hot key of the bar: config.ini's text turned into RegisterHotKey's modifiers
// and virtual key, registered on MainBar (WM_HOTKEY comes to it with kHotKeyId).
//
// UI thread only (a hot key belongs to the thread that registers it). Registration fails quietly
// when another program holds the key: the bar then has none.
#pragma once

#include <windows.h>

#include <optional>

#include "shell/keyboard.h"

namespace nimbo::shell::win32 {

inline constexpr int kHotKeyId = 0x4E4E;

struct HotKeyChord {
  UINT modifiers = 0;  // MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_WIN, with MOD_NOREPEAT
  UINT virtualKey = 0;
};
// Nothing for a key name the system has no virtual key for.
std::optional<HotKeyChord> chordOf(const HotKey& key);

// Registers `key` on `window` in place of the one registered before (nothing: none). True when
// the system took it.
bool registerBarHotKey(HWND window, const std::optional<HotKey>& key);

}  // namespace nimbo::shell::win32
