// The bar without a mouse: which controls the keyboard visits and in what order, which pop-up a
// bar control opens and closes, and the global hot key's text in config.ini. Plain rules on the
// layout; the Shell applies them (shell_keys.cpp) and the front turns key messages into `Key`s.
// Any thread may call; nothing fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell_types.h"

namespace nimbo::shell {

// The keys the bar answers while one of its controls has the keyboard focus.
enum class Key : unsigned char { Tab, BackTab, Left, Right, Up, Down, Enter, Space, Escape };

// The controls of `window` that take the focus, in their order. MainBar's order runs down the bar
// and takes CountBadge's counts where the badge covers it; the login button gives way to the
// avatar frame while a user is signed in. Windows that take no focus answer an empty list.
std::vector<Control> focusOrder(Window window, bool signedIn);

// Where `key` moves the focus from `from` (Tab, the arrows), wrapping at the ends; nothing for a
// key that moves nowhere or a control outside the order. A category panel is a grid of four
// columns: Up and Down move by a row (staying put where that row has no button).
std::optional<Control> moveFocus(const Control& from, Key key, bool signedIn);

// The pop-up a bar control shows (category buttons, settings, avatar frame), and back: the bar
// control that shows a pop-up (for ProfileCard, its frame's).
std::optional<Window> popupOf(const Control& barControl);
std::optional<Control> openerOf(Window popup, bool signedIn);

// The hot key of config.ini's "hotkey": modifiers and one key joined by "+", case and spaces
// ignored ("Ctrl+Alt+N", "ctrl + shift + F9"). Keys: A-Z, 0-9, F1-F24, Space, Home, End, Insert,
// Delete, PageUp, PageDown. At least one of Ctrl, Alt, Shift, Win.
struct HotKey {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool win = false;
  std::string key;  // canonical: "N", "7", "F9", "Space", "PageUp", ...
  friend bool operator==(const HotKey&, const HotKey&) = default;
};
inline constexpr std::string_view kDefaultHotKey = "Ctrl+Alt+N";
// Nothing for a text that names no usable hot key (the bar then has none).
std::optional<HotKey> parseHotKey(std::string_view text);
// The canonical text of a hot key ("Ctrl+Alt+N").
std::string hotKeyText(const HotKey& key);

}  // namespace nimbo::shell
