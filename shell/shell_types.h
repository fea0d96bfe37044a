// The names the shell core and its fronts share: windows by role, controls by role (each with
// its designer name in shell/layout.h), timers and the picture sets a control can be given.
// Plain values; no platform types.
#pragma once

#include <cstdint>

namespace nimbo::shell {

// Windows of the shell. The three browser windows come and go per channel;
// every other window is created once at start-up.
enum class Window : std::uint8_t {
  MainBar,
  CountBadge,
  MusicPanel,
  ShoppingPanel,
  VideoPanel,
  LifePanel,
  ProfileFrame,
  ProfileCard,
  ExitConfirm,
  ToastWindow,
  SettingsWindow,
  MediaWindow,
  LifeWindow,
  WebWindow,
};
inline constexpr int kWindowCount = 14;

// Controls by role. Panel channel buttons and row labels, count labels and captions carry an
// index beside the role (see Control).
enum class Role : std::uint8_t {
  // MainBar
  HideButton,      // 按钮13
  PinButton,       // 按钮6
  CloseButton,     // 按钮11
  LoginButton,     // 按钮5
  Avatar,          // 头像
  AvatarFrame,     // 图片框1
  PingBrowser,     // the hidden 40 x 16 browser of the usage ping
  MusicButton,     // 按钮1
  VideoButton,     // 按钮3
  ShoppingButton,  // 按钮2
  LifeButton,      // 按钮4
  PlayerPicture,   // 按钮7
  ChannelLabel,    // 编辑框2, "当前频道"
  PreviousButton,  // 按钮9
  PlayStopButton,  // 按钮8
  NextButton,      // 按钮10
  SettingsButton,  // 按钮12
  BottomLabel,     // 编辑框1
  // The four category panels
  PanelTitle,
  ChannelButton,  // index 0..9: row * 4 + column
  RowLabel,       // index 0..2
  // CountBadge
  CountCaption,  // index 0..4: "新微博" .. "提到我"
  CountLabel,    // index 0..4: 数量1 .. 数量5
  // ToastWindow
  ToastText,
  // ProfileFrame and ProfileCard
  LogoutButton,    // ProfileFrame's small logout button
  ProfileName,     // 微博名字
  ProfileLocation, // 地区
  ProfileFriends,  // 关注 (count)
  ProfileFollowers,  // 粉丝 (count)
  ProfileStatuses,   // 微博 (count)
  ProfileCaption,    // index 0..2: the fixed captions "关注", "粉丝", "微博"
  // SettingsWindow
  AutorunSwitch,
  NoticeSwitch,
  FollowButton,
  QuietSwitch,    // do not disturb
  OutsideSwitch,  // channels open in the default browser
  // ExitConfirm
  ConfirmButton,
  CancelButton,
  // The three browser windows
  Browser,
  LoadingPicture,
  BackButton,  // the invisible 40 x 24 button
  OpenOutsideButton,  // the banner's button that hands the page to the default browser
};

struct Control {
  Window window = Window::MainBar;
  Role role = Role::HideButton;
  int index = 0;
  friend constexpr bool operator==(const Control&, const Control&) = default;
};

// Timers of the shell. An interval of 0 stops a timer.
enum class Timer : std::uint8_t {
  DockTimer,           // 时钟1, MainBar
  UnreadTimer,         // 时钟2, MainBar
  StatusTimer,         // 时钟4, MainBar
  TimelineResetTimer,  // 时钟5, MainBar
  ToastTimer,          // 消息总控, ToastWindow
};
inline constexpr int kTimerCount = 5;

// The picture sets a button can be given; the front draws each from the program's artwork.
enum class Pictures : std::uint8_t {
  Normal,   // the set a button received at start-up
  Play,     // play/stop button: shows "play" (nothing is playing)
  Playing,  // play/stop button: shows "stop"
  Pinned,   // pin button while Pinned is set
  On,       // a switch of SettingsWindow that is on
  Off,      // ... that is off
};

struct Point {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// The program menu's items: "关注Nimbo新浪微博", "关注Nimbo腾迅微博", "Nimbo官网", "退出", and
// "勿扰模式" (a check item, shown above "退出").
enum class MenuItem : std::uint8_t { FollowSina, FollowTencent, WebSite, Exit, DoNotDisturb };

using Colour = std::uint32_t;  // 0x00BBGGRR
inline constexpr Colour kWhite = 0xFFFFFF;
inline constexpr Colour kRed = 255;

}  // namespace nimbo::shell
