// The bar without a mouse: the global hot key, moving the focus, activating and closing.
#include "shell/keyboard.h"
#include "shell/layout.h"
#include "shell/shell.h"

namespace nimbo::shell {
namespace {

constexpr int kDockAfterHotKeyMs = 1500;  // as after a tray click

}  // namespace

bool Shell::avatarShown() const { return ui_.controlRect(barControl(Role::AvatarFrame)).width > 0; }

void Shell::onHotKey() {
  if (ui_.isWindowVisible(Window::MainBar)) {
    if (bar().left != dockedAt(bar().top).x) ui_.moveWindow(Window::MainBar, dockedAt(bar().top));
  } else {
    ui_.showWindow(Window::MainBar, true);
    ui_.showWindow(Window::CountBadge, true);
  }
  ui_.setTimer(Timer::DockTimer, kDockAfterHotKeyMs);
  // The pointer is somewhere else: the bar must not slide away under the keyboard.
  state_.keyboardHold = true;
  ui_.focusControl(barControl(Role::MusicButton));
}

void Shell::onKeyboardLeft() { state_.keyboardHold = false; }

bool Shell::onKey(const Control& focused, Key key) {
  const bool signedIn = avatarShown();
  // The bar and the pop-ups of its controls come out with the keyboard as they do under the mouse.
  if (focused.window == Window::MainBar && (key == Key::Right || key == Key::Enter || key == Key::Space)) {
    const std::optional<Window> popup = popupOf(focused);
    const bool opensOnly = isCategoryPanel(popup.value_or(Window::MainBar));  // no click of its own
    if (popup && (key == Key::Right || opensOnly) && (popup != Window::ProfileFrame || signedIn)) {
      onMouseMove(focused, 0, 0);
      const std::vector<Control> inside = focusOrder(*popup, signedIn);
      if (!inside.empty()) ui_.focusControl(inside.front());
      return true;
    }
    if (key == Key::Right) return false;
  }
  if (key == Key::Enter || key == Key::Space) {
    activate(focused);
    return true;
  }
  if (key == Key::Escape) return closeByKey(focused, signedIn);
  const bool onBar = focused.window == Window::MainBar || focused.window == Window::CountBadge;
  if ((key == Key::Left || key == Key::Right) && onBar) return false;  // the bar is one column
  if (key == Key::Left) {
    // Left past the start of a pop-up's row goes back to the bar.
    const std::vector<Control> order = focusOrder(focused.window, signedIn);
    const bool rowStart = isCategoryPanel(focused.window) ? focused.index % 4 == 0
                                                          : !order.empty() && order.front() == focused;
    if (rowStart && !isBrowserWindow(focused.window)) return closeByKey(focused, signedIn);
  }
  return moveTo(moveFocus(focused, key, signedIn));
}

bool Shell::moveTo(const std::optional<Control>& control) {
  if (!control) return false;
  ui_.focusControl(*control);
  return true;
}

void Shell::activate(const Control& control) {
  onClick(control);
  if (control.window == Window::MainBar && control.role == Role::CloseButton &&
      ui_.isWindowVisible(Window::ExitConfirm)) {
    ui_.focusControl({Window::ExitConfirm, Role::ConfirmButton});
    return;
  }
  // A pop-up that went with the press (a channel in the default browser, the exit question's
  // cancel, the logout) gives the focus back to the bar control that opened it. A channel that
  // opened a browser window gives the focus to that window.
  if (isBrowserWindow(control.window) || control.window == Window::MainBar || control.window == Window::CountBadge ||
      ui_.isWindowVisible(control.window))
    return;
  if (isCategoryPanel(control.window)) {
    const ChannelEntry* channel = channelAt(control.window, control.index);
    const std::optional<Window> opened = !channel                                ? std::nullopt
                                         : channel->opens == Opens::MediaWindow ? std::optional(Window::MediaWindow)
                                         : channel->opens == Opens::LifeWindow  ? std::optional(Window::LifeWindow)
                                         : channel->opens == Opens::WebWindow   ? std::optional(Window::WebWindow)
                                                                                : std::nullopt;
    // The keyboard goes with the channel to its window (where Esc closes it).
    if (opened) {
      ui_.focusControl({*opened, Role::Browser});
      return;
    }
  }
  if (!ui_.isWindowVisible(Window::MainBar)) return;
  const std::optional<Control> opener = openerOf(control.window, avatarShown());
  if (!opener) return;
  // The focus goes back to a bar the channel may have slid away.
  if (bar().left != dockedAt(bar().top).x) ui_.moveWindow(Window::MainBar, dockedAt(bar().top));
  ui_.focusControl(*opener);
}

bool Shell::closeByKey(const Control& focused, bool signedIn) {
  const Window w = focused.window;
  if (isBrowserWindow(w)) {
    ui_.requestClose(w);
    return true;
  }
  if (w == Window::MainBar || w == Window::CountBadge) {
    // The keyboard lets the bar go: it docks again as the pointer says.
    state_.keyboardHold = false;
    return true;
  }
  if (w == Window::ExitConfirm) {
    onClick({Window::ExitConfirm, Role::CancelButton});
  } else if (w == Window::ProfileFrame || w == Window::ProfileCard) {
    ui_.showWindow(Window::ProfileFrame, false);
    ui_.showWindow(Window::ProfileCard, false);
  } else {
    ui_.showWindow(w, false);
  }
  if (const std::optional<Control> opener = openerOf(w, signedIn)) ui_.focusControl(*opener);
  return true;
}

}  // namespace nimbo::shell
