// Which artwork each window and button shows, and the pictures a window takes up and lets go of
// as it is shown, hidden or moved to another DPI.
#include "shell/win32/win32_ui_state.h"

#include <vector>

#include "shell/win32/tarn_artwork.h"
#include "toolkit/image_loader.h"

namespace nimbo::shell::win32 {

namespace {

int channelPictures(Window panel) {
  switch (panel) {
    case Window::MusicPanel: return IDR_CHANNEL_MUSIC_1;
    case Window::VideoPanel: return IDR_CHANNEL_VIDEO_1;
    case Window::ShoppingPanel: return IDR_CHANNEL_SHOPPING_1;
    case Window::LifePanel: return IDR_CHANNEL_LIFE_1;
    default: return 0;
  }
}

// What MainBar shows first: its background and its buttons' normal pictures.
std::vector<int> barPictureIds() {
  std::vector<int> ids{IDR_BAR_BACKGROUND};
  for (const ControlDesign& design : controlDesigns(Window::MainBar))
    if (const int normal = pictureIds(design.control, Pictures::Normal).normal) ids.push_back(normal);
  return ids;
}

}  // namespace

std::string_view art(int id) { return toolkit::ImageLoader::resource(id); }

PictureIds pictureIds(const Control& control, Pictures pictures) {
  const bool on = pictures == Pictures::On;
  switch (control.role) {
    case Role::HideButton: return {IDR_BAR_HIDE, IDR_BAR_HIDE_HOVER};
    case Role::PinButton:
      return pictures == Pictures::Pinned ? PictureIds{IDR_BAR_PINNED, IDR_BAR_PINNED_HOVER}
                                          : PictureIds{IDR_BAR_PIN, IDR_BAR_PIN_HOVER};
    case Role::CloseButton: return {IDR_BAR_CLOSE, IDR_BAR_CLOSE_HOVER};
    case Role::LoginButton: return {IDR_BAR_LOGIN, IDR_BAR_LOGIN_HOVER};
    case Role::MusicButton: return {IDR_BAR_MUSIC, IDR_BAR_MUSIC_HOVER};
    case Role::VideoButton: return {IDR_BAR_VIDEO, IDR_BAR_VIDEO_HOVER};
    case Role::ShoppingButton: return {IDR_BAR_SHOPPING, IDR_BAR_SHOPPING_HOVER};
    case Role::LifeButton: return {IDR_BAR_LIFE, IDR_BAR_LIFE_HOVER};
    case Role::PlayerPicture: return {IDR_BAR_PLAYER, IDR_BAR_PLAYER_HOVER};
    case Role::PreviousButton: return {IDR_BAR_PREVIOUS, IDR_BAR_PREVIOUS_HOVER};
    case Role::PlayStopButton:
      return pictures == Pictures::Playing ? PictureIds{IDR_BAR_PLAYING, IDR_BAR_PLAYING_HOVER}
                                           : PictureIds{IDR_BAR_PLAY, IDR_BAR_PLAY_HOVER};
    case Role::NextButton: return {IDR_BAR_NEXT, IDR_BAR_NEXT_HOVER};
    case Role::SettingsButton: return {IDR_BAR_SETTINGS, IDR_BAR_SETTINGS_HOVER};
    case Role::ChannelButton: {
      const int first = channelPictures(control.window);
      if (!first) return {};
      return {first + 2 * control.index, first + 2 * control.index + 1};
    }
    // A switch shows "off" until the shell tells it the flag.
    case Role::AutorunSwitch:
      return on ? PictureIds{IDR_SETTINGS_AUTORUN_ON, IDR_SETTINGS_AUTORUN_ON_HOVER}
                : PictureIds{IDR_SETTINGS_AUTORUN_OFF, IDR_SETTINGS_AUTORUN_OFF_HOVER};
    case Role::NoticeSwitch:
      return on ? PictureIds{IDR_SETTINGS_NOTICE_ON, IDR_SETTINGS_NOTICE_ON_HOVER}
                : PictureIds{IDR_SETTINGS_NOTICE_OFF, IDR_SETTINGS_NOTICE_OFF_HOVER};
    case Role::QuietSwitch:
      return on ? PictureIds{IDR_SETTINGS_QUIET_ON, IDR_SETTINGS_QUIET_ON_HOVER}
                : PictureIds{IDR_SETTINGS_QUIET_OFF, IDR_SETTINGS_QUIET_OFF_HOVER};
    case Role::OutsideSwitch:
      return on ? PictureIds{IDR_SETTINGS_OUTSIDE_ON, IDR_SETTINGS_OUTSIDE_ON_HOVER}
                : PictureIds{IDR_SETTINGS_OUTSIDE_OFF, IDR_SETTINGS_OUTSIDE_OFF_HOVER};
    case Role::FollowButton: return {IDR_SETTINGS_FOLLOW, IDR_SETTINGS_FOLLOW_HOVER};
    case Role::ConfirmButton: return {IDR_EXIT_OK, IDR_EXIT_OK_HOVER};
    case Role::CancelButton: return {IDR_EXIT_CANCEL, IDR_EXIT_CANCEL_HOVER};
    case Role::LogoutButton: return {IDR_PROFILE_LOGOUT, IDR_PROFILE_LOGOUT_HOVER};
    default: return {};
  }
}

int backgroundPicture(Window window) {
  switch (window) {
    case Window::MainBar: return IDR_BAR_BACKGROUND;
    case Window::MusicPanel:
    case Window::VideoPanel:
    case Window::ShoppingPanel:
    case Window::LifePanel: return IDR_PANEL_BACKGROUND;
    case Window::ProfileFrame: return IDR_PROFILE_FRAME;
    case Window::ExitConfirm: return IDR_EXIT_CONFIRM;
    case Window::SettingsWindow: return IDR_SETTINGS_WINDOW;
    case Window::ToastWindow: return IDR_TOAST_WINDOW;
    default: return 0;
  }
}

// The bar is made at the system's DPI (its monitor's, when that differs, comes with it).
void Win32Ui::prefetchBarArt() { art_->prefetch(barPictureIds(), toolkit::systemDpi()); }

// A window's pictures for its DPI: the ones its controls hold go back to the cache's set for it.
void Win32Ui::pictureWindow(Window window) {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  if (!ws.layered || !ws.window) return;
  for (auto& c : ws.controls) {
    if (c->skin != ControlState::Skin::Button) continue;
    const PictureIds ids = c->shownPictures;
    if (toolkit::GpImage* normal = art_->get(ids.normal, ws.dpi)) {
      if (c->hoverLater) c->button.setImages(normal);
      else c->button.setImages(normal, art_->get(ids.hover, ws.dpi));
    }
  }
  toolkit::PngWindow png;
  png.bind(ws.window->hwnd());
  png.setBackgroundImage(art_->get(backgroundPicture(window), ws.dpi));
}

// What a hidden image pop-up lets go of. Its layered surface: the system keeps one of the
// window's size for a layered window, shown or not, and drops it with the style. And its buttons'
// pictures, unless a shown window shows them too. The pop-ups are hidden far more than shown (the
// category panels show only under the pointer), so this is most of what they would hold.
void Win32Ui::letGoWhileHidden(Window window) {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  if (!ws.layered || window == Window::MainBar || !ws.alive || !ws.window) return;
  HWND h = ws.window->hwnd();
  const LONG_PTR exStyle = GetWindowLongPtrW(h, GWL_EXSTYLE);
  if (!(exStyle & WS_EX_LAYERED)) return;  // let go of already: hidden again
  SetWindowLongPtrW(h, GWL_EXSTYLE, exStyle & ~WS_EX_LAYERED);
  toolkit::lendBackgroundImage(h, nullptr);
  std::vector<int> released{backgroundPicture(window)};
  for (auto& c : ws.controls) {
    if (c->skin != ControlState::Skin::Button || !c->shownPictures.normal) continue;
    c->button.setImages(nullptr, nullptr);
    released.push_back(c->shownPictures.normal);
    released.push_back(c->shownPictures.hover);
    c->shownPictures = {};
  }
  for (int id : released) {
    if (!id) continue;
    bool shown = false;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
      const WindowState& other = *windows_[i];
      if (!other.alive || !other.window || other.dpi != ws.dpi || !IsWindowVisible(other.window->hwnd())) continue;
      shown = shown || backgroundPicture(static_cast<Window>(i)) == id;
      for (const auto& c : other.controls)
        shown = shown || c->shownPictures.normal == id || c->shownPictures.hover == id;
    }
    if (!shown) art_->forget(id, ws.dpi);
  }
}

// Before a hidden image pop-up is shown: its layered style back and its buttons' pictures (the
// window is composed once it is visible).
void Win32Ui::takeBackForShow(Window window) {
  WindowState& ws = *windows_[static_cast<std::size_t>(window)];
  if (!ws.layered || window == Window::MainBar || !ws.alive || !ws.window) return;
  HWND h = ws.window->hwnd();
  SetWindowLongPtrW(h, GWL_EXSTYLE, GetWindowLongPtrW(h, GWL_EXSTYLE) | WS_EX_LAYERED);
  toolkit::lendBackgroundImage(h, art_->get(backgroundPicture(window), ws.dpi));
  for (auto& c : ws.controls) {
    if (c->skin != ControlState::Skin::Button || c->shownPictures.normal) continue;
    const PictureIds ids = pictureIds(c->design.control, c->pictures);
    if (toolkit::GpImage* normal = art_->get(ids.normal, ws.dpi)) c->button.setImages(normal, art_->get(ids.hover, ws.dpi));
    c->shownPictures = ids;
  }
}

}  // namespace nimbo::shell::win32
