// The bar's monitor: docking at the left edge of its work area, and docking again when the
// desktop's monitors or work areas change.
#include "shell/dock.h"
#include "shell/shell.h"

namespace nimbo::shell {

Monitor Shell::barMonitor() const {
  if (const std::optional<Monitor> own = ui_.monitorAt(barAnchor(bar()))) return *own;
  return ui_.primaryMonitor();
}

Point Shell::dockedAt(int top) const { return {barMonitor().work.left, top}; }

void Shell::onDisplayChanged() {
  if (!ui_.windowExists(Window::MainBar)) return;
  const Rect b = bar();
  // The work area the bar stood against, unless it has not been docked yet.
  const Rect before = state_.dockWork.width > 0 ? state_.dockWork : b;
  const Monitor now = barMonitor();
  const Point to = redocked(b, before, now.work);
  state_.dockWork = now.work;
  if (to != Point{b.left, b.top}) ui_.moveWindow(Window::MainBar, to);
  // The pop-ups were placed beside the bar once; they go where it went (the badge and the profile
  // windows follow the bar itself, and did with its move). The browser windows stay where the user
  // may have put them: the system brings back one whose monitor went.
  for (Window w : {Window::MusicPanel, Window::ShoppingPanel, Window::VideoPanel, Window::LifePanel, Window::ExitConfirm,
                   Window::ToastWindow, Window::SettingsWindow})
    if (ui_.windowExists(w)) placePopup(w);
  barMoved();
}

}  // namespace nimbo::shell
