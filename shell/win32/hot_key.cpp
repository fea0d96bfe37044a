/*
 * Turns a configured key name and its modifier flags into RegisterHotKey arguments, then registers
 * them on a window under kHotKeyId, always dropping the earlier registration first.
 */
#include "shell/win32/hot_key.h"

#include <string>

namespace nimbo::shell::win32 {
namespace {

#ifndef MOD_NOREPEAT
// With this flag, holding the chord down gives one WM_HOTKEY instead of a repeating stream.
constexpr UINT MOD_NOREPEAT = 0x4000;
#endif

UINT virtualKeyOf(const std::string& name) {
  // Callers pass a non-empty name; a single character is used as its own code, which matches how
  // letter and digit virtual keys are numbered.
  if (name.size() == 1) return static_cast<UINT>(static_cast<unsigned char>(name[0]));  // 'A'-'Z', '0'-'9'
  if (name[0] == 'F' && name.size() <= 3 && name != "F") {
    try {
      // Example: "F12" gives stoi("12") = 12, so VK_F1 + 11 = VK_F12; text that is not a number
      // throws and yields 0.
      return static_cast<UINT>(VK_F1 + std::stoi(name.substr(1)) - 1);
    } catch (...) {
      return 0;
    }
  }
  if (name == "Space") return VK_SPACE;
  if (name == "Home") return VK_HOME;
  if (name == "End") return VK_END;
  if (name == "Insert") return VK_INSERT;
  if (name == "Delete") return VK_DELETE;
  if (name == "PageUp") return VK_PRIOR;
  if (name == "PageDown") return VK_NEXT;
  return 0;
}

}  // namespace

std::optional<HotKeyChord> chordOf(const HotKey& key) {
  if (key.key.empty()) return std::nullopt;
  HotKeyChord chord;
  chord.virtualKey = virtualKeyOf(key.key);
  if (!chord.virtualKey) return std::nullopt;
  chord.modifiers = MOD_NOREPEAT | (key.ctrl ? MOD_CONTROL : 0) | (key.alt ? MOD_ALT : 0) |
                    (key.shift ? MOD_SHIFT : 0) | (key.win ? MOD_WIN : 0);
  return chord;
}

bool registerBarHotKey(HWND window, const std::optional<HotKey>& key) {
  if (!window) return false;
  // Unregistering first means a key that fails to register leaves the bar with no hot key rather
  // than the old one.
  UnregisterHotKey(window, kHotKeyId);  // nothing happens when there was none
  if (!key) return false;
  const std::optional<HotKeyChord> chord = chordOf(*key);
  return chord && RegisterHotKey(window, kHotKeyId, chord->modifiers, chord->virtualKey);
}

}  // namespace nimbo::shell::win32
