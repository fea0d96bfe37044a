// Where every window and control of the shell is, as data: designer names, places, sizes, and
// the short captions and tool tips that name the image-drawn controls (tool tips, accessibility
// tools) and stand in for their pictures where a program runs without its artwork. Shared by the core (which places and sizes) and the fronts (which create).
// Texts here are UTF-8 source literals (fronts show them; the core never sends them to the Ui).
#pragma once

#include <span>
#include <string_view>

#include "shell/main_bar_layout.h"
#include "shell/shell_types.h"

namespace nimbo::shell {

enum class ControlKind : unsigned char { Button, Label, PictureBox, Browser, AnimatedPicture };

struct ControlDesign {
  Control control;
  std::string_view designerName;  // the designer's name where the bar has one, else a role name
  Rect place;                     // client coordinates of its window, as designed
  ControlKind kind;
  bool visible;                  // shown when its window is created
  std::string_view caption;      // short caption, the control's name (UTF-8)
  std::string_view toolTip;      // tool tip (UTF-8); empty: none
};

struct WindowDesign {
  Window window;
  std::string_view name;  // role name, English
  int width;
  int height;
};

// All windows with their designer sizes (browser windows: the designer form's 380 x 250).
std::span<const WindowDesign> windowDesigns();
const WindowDesign& windowDesign(Window window);
std::string_view windowName(Window window);

// All controls of one window, in creation order.
std::span<const ControlDesign> controlDesigns(Window window);
// The design of one control; nullptr when the window has no such control.
const ControlDesign* controlDesign(const Control& control);

// MainBar's control of this role (MainBar has one of each).
inline Control barControl(Role role) { return {Window::MainBar, role, 0}; }

inline constexpr int kPanelWidth = 370;
inline constexpr int kPanelHeight = 333;
inline constexpr int kPopupWidth = 350;       // ProfileFrame, ExitConfirm, SettingsWindow
inline constexpr int kPopupHeight = 65;
inline constexpr int kSettingsHeight = 95;    // SettingsWindow, two rows of switches
inline constexpr int kProfileCardWidth = 315;
inline constexpr int kBadgeWidth = 60;
inline constexpr int kBadgeHeight = 89;
inline constexpr int kToastWidth = 350;
inline constexpr int kToastHeight = 38;
inline constexpr Point kToastPlace{50, 50};  // its designer place; the shell never moves it
inline constexpr int kBrowserDesignWidth = 380;
inline constexpr int kBrowserDesignHeight = 250;

// Where the avatar and its frame go once a user is signed in; hidden they are 0 x 0.
inline constexpr Rect kAvatarShown{7, 28, 50, 50};
inline constexpr Rect kAvatarFrameShown{6, 27, 52, 52};

// The "open in my browser" button of a browser window `windowWidth` pixels wide: in the banner,
// in line with the frame's buttons.
Rect openOutsidePlace(Window window, int windowWidth);

// The category panel of a bar button, and the reverse. MainBar buttons other than the four
// category buttons have no panel.
bool isCategoryPanel(Window window);
bool isBrowserWindow(Window window);

}  // namespace nimbo::shell
