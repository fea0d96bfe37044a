/*
 * Turns the layout into keyboard rules. focusOrder lists a window's focusable controls, and
 * moveFocus steps through that list or jumps by grid rows in category panels. popupOf and openerOf
 * map between bar buttons and their pop-ups through one shared table. parseHotKey and hotKeyText
 * convert config text to a HotKey and back. Everything is recomputed on each call from layout
 * data.
 */
#include "shell/keyboard.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "shell/layout.h"

namespace nimbo::shell {
namespace {

// Channel positions run row by row, four per row (position 6 is row 1, column 2), so one row is a
// step of four.
constexpr int kPanelColumns = 4;

struct PopupLink {
  Role barRole;
  Window popup;
};
// One table serves both directions: popupOf reads it from bar role to pop-up, openerOf from pop-up
// to bar role.
constexpr std::array kPopups{
    PopupLink{Role::MusicButton, Window::MusicPanel},       PopupLink{Role::VideoButton, Window::VideoPanel},
    PopupLink{Role::ShoppingButton, Window::ShoppingPanel}, PopupLink{Role::LifeButton, Window::LifePanel},
    PopupLink{Role::SettingsButton, Window::SettingsWindow}, PopupLink{Role::AvatarFrame, Window::ProfileFrame},
};

bool isForward(Key key) { return key == Key::Tab || key == Key::Down || key == Key::Right; }
bool isBackward(Key key) { return key == Key::BackTab || key == Key::Up || key == Key::Left; }

// Drops every space and tab, not only the outer ones, so "ctrl + shift + F9" becomes
// "CTRL+SHIFT+F9".
std::string upper(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\t') out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return out;
}

// The canonical name of a key, or empty when it is none of the keys a hot key may use.
std::string keyName(const std::string& upperName) {
  if (upperName.size() == 1 && std::isalnum(static_cast<unsigned char>(upperName[0]))) return upperName;
  // F-keys: "F9" and "F24" pass; "F25", "F0" and "F01" fail. A lone "F" was already accepted above
  // as a letter key.
  if (upperName.size() >= 2 && upperName.size() <= 3 && upperName[0] == 'F' &&
      std::all_of(upperName.begin() + 1, upperName.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    const int n = std::stoi(upperName.substr(1));
    if (n >= 1 && n <= 24 && upperName[1] != '0') return upperName;
    return {};
  }
  // Matched by their upper-cased form and returned in this spelling, so "pageup" yields "PageUp".
  static constexpr std::array<std::string_view, 7> kNamed{"Space", "Home", "End", "Insert", "Delete", "PageUp", "PageDown"};
  for (std::string_view name : kNamed)
    if (upper(name) == upperName) return std::string(name);
  return {};
}

}  // namespace

std::vector<Control> focusOrder(Window window, bool signedIn) {
  std::vector<Control> order;
  if (window == Window::MainBar || window == Window::CountBadge) {
    for (Role role : {Role::HideButton, Role::PinButton, Role::CloseButton,
                      signedIn ? Role::AvatarFrame : Role::LoginButton, Role::MusicButton, Role::VideoButton,
                      Role::ShoppingButton, Role::LifeButton, Role::PreviousButton, Role::PlayStopButton,
                      Role::NextButton})
      order.push_back(barControl(role));
    // The five badge counts sit between NextButton and SettingsButton, so MainBar and CountBadge
    // share the same 17-entry order.
    for (int i = 0; i < 5; ++i) order.push_back({Window::CountBadge, Role::CountLabel, i});
    order.push_back(barControl(Role::SettingsButton));
    return order;
  }
  for (const ControlDesign& design : controlDesigns(window)) {
    // MediaWindow's back button does nothing.
    if (window == Window::MediaWindow && design.control.role == Role::BackButton) continue;
    // Only buttons take focus, which in a category panel leaves just the channel buttons.
    if (design.kind == ControlKind::Button) order.push_back(design.control);
  }
  return order;
}

std::optional<Control> moveFocus(const Control& from, Key key, bool signedIn) {
  if (!isForward(key) && !isBackward(key)) return std::nullopt;
  const std::vector<Control> order = focusOrder(from.window, signedIn);
  const auto at = std::find(order.begin(), order.end(), from);
  if (at == order.end()) return std::nullopt;
  // Down from position 2 aims at 6. If no button has position 6 (its channel opens nothing, or it
  // lies past the last row), the focus stays on 2. Left and Right still walk the list order.
  if (isCategoryPanel(from.window) && (key == Key::Up || key == Key::Down)) {
    const int target = from.index + (key == Key::Down ? kPanelColumns : -kPanelColumns);
    const Control to{from.window, Role::ChannelButton, target};
    if (std::find(order.begin(), order.end(), to) != order.end()) return to;
    return from;
  }
  const auto n = static_cast<std::ptrdiff_t>(order.size());
  const std::ptrdiff_t i = at - order.begin();
  // Wraps both ways: on MainBar, BackTab from index 0 gives (0 + 17 - 1) % 17 = 16, which is
  // SettingsButton.
  const std::ptrdiff_t next = isForward(key) ? (i + 1) % n : (i + n - 1) % n;
  return order[static_cast<std::size_t>(next)];
}

std::optional<Window> popupOf(const Control& barControl) {
  if (barControl.window != Window::MainBar) return std::nullopt;
  for (const PopupLink& link : kPopups)
    if (link.barRole == barControl.role) return link.popup;
  return std::nullopt;
}

std::optional<Control> openerOf(Window popup, bool signedIn) {
  if (popup == Window::ProfileCard) popup = Window::ProfileFrame;
  if (popup == Window::ExitConfirm) return barControl(Role::CloseButton);
  for (const PopupLink& link : kPopups)
    if (link.popup == popup)
      return barControl(link.barRole == Role::AvatarFrame && !signedIn ? Role::LoginButton : link.barRole);
  return std::nullopt;
}

std::optional<HotKey> parseHotKey(std::string_view text) {
  HotKey hotKey;
  std::string rest = upper(text);
  if (rest.empty()) return std::nullopt;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = rest.find('+', start);
    const std::string part = rest.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    // Every part before a '+' must be a modifier; only the text after the last '+' is read as the
    // key.
    if (plus == std::string::npos) {
      hotKey.key = keyName(part);
      break;
    }
    bool* modifier = part == "CTRL" || part == "CONTROL" ? &hotKey.ctrl
                     : part == "ALT"                      ? &hotKey.alt
                     : part == "SHIFT"                    ? &hotKey.shift
                     : part == "WIN"                      ? &hotKey.win
                                                          : nullptr;
    if (!modifier || *modifier) return std::nullopt;  // an unknown or repeated modifier
    *modifier = true;
    start = plus + 1;
  }
  // Rejects "Ctrl+", "Ctrl+F25", "Ctrl+Alt" (ALT is no key) and a bare key such as "N" with no
  // modifier.
  if (hotKey.key.empty() || !(hotKey.ctrl || hotKey.alt || hotKey.shift || hotKey.win)) return std::nullopt;
  return hotKey;
}

std::string hotKeyText(const HotKey& key) {
  std::string text;
  if (key.ctrl) text += "Ctrl+";
  if (key.alt) text += "Alt+";
  if (key.shift) text += "Shift+";
  if (key.win) text += "Win+";
  // Modifiers always come out in Ctrl, Alt, Shift, Win order, so "shift+ctrl+n" parsed and printed
  // gives "Ctrl+Shift+N".
  return text + key.key;
}

}  // namespace nimbo::shell
