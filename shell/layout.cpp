/*
 * Holds the shell's window and control layout as constant data and serves it by window. Window
 * sizes sit in kWindows, which is indexed directly by the Window value. Control lists are built
 * once, on the first call to designsOf: MainBar's comes from a fixed table, the category panels,
 * the badge and the browser windows from generators, and the rest from inline lists.
 * controlDesigns and controlDesign read that cache.
 */
#include "shell/layout.h"

#include <array>
#include <string>
#include <vector>

#include "shell/channel_catalogue.h"

namespace nimbo::shell {
namespace {

// Listed in Window enum order: windowDesign indexes this array by the enum value, and the
// static_assert below checks only the count, not the order.
constexpr std::array kWindows{
    WindowDesign{Window::MainBar, "MainBar", kMainBarWidth, kMainBarHeight},
    WindowDesign{Window::CountBadge, "CountBadge", kBadgeWidth, kBadgeHeight},
    WindowDesign{Window::MusicPanel, "MusicPanel", kPanelWidth, kPanelHeight},
    WindowDesign{Window::ShoppingPanel, "ShoppingPanel", kPanelWidth, kPanelHeight},
    WindowDesign{Window::VideoPanel, "VideoPanel", kPanelWidth, kPanelHeight},
    WindowDesign{Window::LifePanel, "LifePanel", kPanelWidth, kPanelHeight},
    WindowDesign{Window::ProfileFrame, "ProfileFrame", kPopupWidth, kPopupHeight},
    WindowDesign{Window::ProfileCard, "ProfileCard", kProfileCardWidth, kPopupHeight},
    WindowDesign{Window::ExitConfirm, "ExitConfirm", kPopupWidth, kPopupHeight},
    WindowDesign{Window::ToastWindow, "ToastWindow", kToastWidth, kToastHeight},
    WindowDesign{Window::SettingsWindow, "SettingsWindow", kPopupWidth, kSettingsHeight},
    WindowDesign{Window::MediaWindow, "MediaWindow", kBrowserDesignWidth, kBrowserDesignHeight},
    WindowDesign{Window::LifeWindow, "LifeWindow", kBrowserDesignWidth, kBrowserDesignHeight},
    WindowDesign{Window::WebWindow, "WebWindow", kBrowserDesignWidth, kBrowserDesignHeight},
};
static_assert(kWindows.size() == kWindowCount);

using enum ControlKind;
constexpr Window kBar = Window::MainBar;

// MainBar's controls as designed. The avatar and its frame are 0 x 0 until a user signs in.
const std::vector<ControlDesign> kMainBarControls{
    {{kBar, Role::HideButton}, "按钮13", {1, -1, 20, 18}, Button, true, "_", "隐藏到托盘"},
    {{kBar, Role::PinButton}, "按钮6", {21, 2, 20, 18}, Button, true, "钉", "固定工具条"},
    {{kBar, Role::CloseButton}, "按钮11", {42, 2, 20, 18}, Button, true, "X", "退出"},
    {{kBar, Role::LoginButton}, "按钮5", {7, 28, 48, 48}, Button, true, "登录", "登录新浪微博"},
    {{kBar, Role::Avatar}, "头像", {0, 0, 0, 0}, PictureBox, true, "", ""},
    {{kBar, Role::AvatarFrame}, "图片框1", {0, 0, 0, 0}, PictureBox, true, "", ""},
    {{kBar, Role::PingBrowser}, "浏览框1", {8, 80, 40, 16}, Browser, false, "", ""},
    {{kBar, Role::MusicButton}, "按钮1", {4, 92, 56, 56}, Button, true, "音乐", "音乐电台"},
    {{kBar, Role::VideoButton}, "按钮3", {4, 147, 56, 56}, Button, true, "视频", "电影视频"},
    {{kBar, Role::ShoppingButton}, "按钮2", {4, 202, 56, 56}, Button, true, "网购", "网购商城"},
    {{kBar, Role::LifeButton}, "按钮4", {4, 257, 56, 56}, Button, true, "生活", "生活交友"},
    {{kBar, Role::PlayerPicture}, "按钮7", {1, 321, 60, 60}, Button, true, "播放器", "音乐播放器"},
    {{kBar, Role::ChannelLabel}, "编辑框2", {2, 373, 64, 24}, Label, true, "当前频道", ""},
    {{kBar, Role::PreviousButton}, "按钮9", {4, 402, 20, 18}, Button, true, "<", "上一个频道"},
    {{kBar, Role::PlayStopButton}, "按钮8", {23, 402, 20, 18}, Button, true, ">", "播放"},
    {{kBar, Role::NextButton}, "按钮10", {43, 402, 20, 18}, Button, true, ">>", "下一个频道"},
    {{kBar, Role::SettingsButton}, "按钮12", {0, 512, 56, 56}, Button, true, "设置", "设置 / Nimbo官网"},
    {{kBar, Role::BottomLabel}, "编辑框1", {4, 528, 64, 22}, Label, true, "", ""},
};

// Left edges of the four button columns; a channel's position % 4 picks one.
constexpr std::array kPanelColumns{35, 112, 194, 277};
// Tops of the three button rows; position / 4 picks one, so positions run from 0 to 11.
constexpr std::array kPanelRows{52, 135, 224};
// Row labels start at x 33 and are 304 wide, reaching x 337 across all four columns.
constexpr int kRowLabelLeft = 33;
constexpr int kRowLabelGap = 58;  // the row label sits under its row of buttons

// Builds a panel in creation order: the title, then one 56 x 56 button for each channel that opens
// something, then three row labels.
std::vector<ControlDesign> panelControls(Window panel) {
  std::vector<ControlDesign> designs;
  designs.push_back({{panel, Role::PanelTitle}, "标题", {19, 4, 93, 34}, Label, true, panelTitle(panel), ""});
  for (const ChannelEntry& c : panelChannels(panel)) {
    if (c.opens == Opens::Nothing) continue;  // no button where nothing happens
    // Position 6, for example, gives row 1 and column 2, so that button's top-left is (194, 135).
    const int row = c.position / 4;
    const int column = c.position % 4;
    designs.push_back({{panel, Role::ChannelButton, c.position},
                     "频道按钮",
                     {kPanelColumns[static_cast<std::size_t>(column)], kPanelRows[static_cast<std::size_t>(row)], 56, 56},
                     Button,
                     true,
                     c.shortName,
                     c.panelText});
  }
  // All three row labels exist even when a row has no buttons. Each sits 58 below its row's top,
  // so row 1's label is at y 193, just under buttons that end at 191.
  for (int row = 0; row < 3; ++row)
    designs.push_back({{panel, Role::RowLabel, row},
                     "行标签",
                     {kRowLabelLeft, kPanelRows[static_cast<std::size_t>(row)] + kRowLabelGap, 304, 24},
                     Label,
                     true,
                     "",
                     ""});
  return designs;
}

// Five rows, each a caption (x 0 to 37) and a count (x 37 to 60, the badge's width), indexed 0 to
// 4. These same indices are the CountLabel entries that focusOrder visits.
std::vector<ControlDesign> badgeControls() {
  static constexpr std::array<std::string_view, 5> kCaptions{"新微博", "新粉丝", "新评论", "新私信", "提到我"};
  static constexpr std::array<std::string_view, 5> kNames{"数量1", "数量2", "数量3", "数量4", "数量5"};
  std::vector<ControlDesign> designs;
  for (int i = 0; i < 5; ++i) {
    // Rows are 17 apart starting at y 2: row 4 runs from 70 to 86, inside the 89-high badge.
    const int top = 2 + 17 * i;
    designs.push_back({{Window::CountBadge, Role::CountCaption, i}, kCaptions[static_cast<std::size_t>(i)],
                     {0, top, 37, 16}, Label, true, kCaptions[static_cast<std::size_t>(i)], ""});
    designs.push_back({{Window::CountBadge, Role::CountLabel, i}, kNames[static_cast<std::size_t>(i)],
                     {37, top, 23, 16}, Label, true, "0", ""});
  }
  return designs;
}

}  // namespace

// At the 380-pixel design width, MediaWindow and LifeWindow get x 200 and WebWindow gets x 254;
// the result moves with whatever width is passed.
Rect openOutsidePlace(Window window, int windowWidth) {
  // Left of the frame's own buttons: close, maximise/restore and minimise everywhere, main menu
  // and help where the window shares its channel.
  const int fromRight = window == Window::WebWindow ? 126 : 180;
  return {windowWidth - fromRight, 1, 27, 19};
}

namespace {

// The browser fills the design less 10 in width and 35 in height (370 x 215), the same margins
// onWindowMoved in shell.cpp keeps when LifeWindow or WebWindow is resized.
std::vector<ControlDesign> browserControls(Window window) {
  return {
      {{window, Role::Browser}, "浏览框", {0, 0, kBrowserDesignWidth - 10, kBrowserDesignHeight - 35}, Browser, true, "", ""},
      {{window, Role::LoadingPicture}, "载入动画", {155, 90, 70, 70}, AnimatedPicture, false, "正在载入...", ""},
      // Invisible in the artwork; in the plain drawing only where it does something (MediaWindow's
      // has no action).
      {{window, Role::BackButton}, "后退按钮", {5, 226, 40, 24}, Button, window != Window::MediaWindow, "后退", "后退"},
      {{window, Role::OpenOutsideButton}, "外部打开按钮", openOutsidePlace(window, kBrowserDesignWidth), Button, true,
       "在我的浏览器中打开", "在我的浏览器中打开"},
  };
}

// Built once, by the lambda below, on the first call, and that one-time build is thread-safe under
// C++ static-local rules. Later calls return the same vectors, so references and spans into them
// stay valid for the life of the program.
const std::vector<ControlDesign>& designsOf(Window window) {
  static const std::array<std::vector<ControlDesign>, kWindowCount> all = [] {
    std::array<std::vector<ControlDesign>, kWindowCount> a;
    // Indexes by Window value, the same mapping kWindows relies on.
    auto at = [&a](Window w) -> std::vector<ControlDesign>& { return a[static_cast<std::size_t>(w)]; };
    at(Window::MainBar) = kMainBarControls;
    at(Window::CountBadge) = badgeControls();
    for (Window p : {Window::MusicPanel, Window::ShoppingPanel, Window::VideoPanel, Window::LifePanel})
      at(p) = panelControls(p);
    // A single label across the full strip width at y 10; its text is centred by the spaces the
    // message carries.
    at(Window::ToastWindow) = {{{Window::ToastWindow, Role::ToastText}, "消息文本", {0, 10, kToastWidth, 18}, Label, true, "", ""}};
    // Two rows of switches at y 20 and y 50, inside the window's height of 95.
    at(Window::SettingsWindow) = {
        // The first row came later: the window grew upwards, so the older row kept its place on
        // the screen.
        {{Window::SettingsWindow, Role::AutorunSwitch}, "开机启动", {15, 50, 111, 26}, Button, true, "开机启动", "开机自启动"},
        {{Window::SettingsWindow, Role::NoticeSwitch}, "消息提醒", {139, 50, 130, 26}, Button, true, "消息提醒", "微博消息提醒"},
        {{Window::SettingsWindow, Role::FollowButton}, "关注", {279, 50, 70, 26}, Button, true, "关注", "关注Nimbo新浪微博"},
        {{Window::SettingsWindow, Role::QuietSwitch}, "勿扰模式", {15, 20, 111, 26}, Button, true, "勿扰模式", "勿扰模式"},
        {{Window::SettingsWindow, Role::OutsideSwitch}, "我的浏览器", {139, 20, 210, 26}, Button, true,
         "在我的浏览器中打开频道", "在我的浏览器中打开频道"},
    };
    // The card's places are the implementer's: name and region on the first line, the three
    // counts with their captions on the second; the logout button sits at the frame's right end.
    at(Window::ProfileFrame) = {
        {{Window::ProfileFrame, Role::LogoutButton}, "注销", {300, 22, 40, 20}, Button, true, "注销", "注销微博帐号"},
    };
    // ProfileCard shows over ProfileFrame, since shell.cpp creates it owned by the frame. Its
    // three captions share one role and differ by index 0 to 2.
    at(Window::ProfileCard) = {
        {{Window::ProfileCard, Role::ProfileName}, "微博名字", {70, 10, 140, 18}, Label, true, "", ""},
        {{Window::ProfileCard, Role::ProfileLocation}, "地区", {215, 10, 95, 18}, Label, true, "", ""},
        {{Window::ProfileCard, Role::ProfileCaption, 0}, "关注标题", {70, 36, 30, 18}, Label, true, "关注", ""},
        {{Window::ProfileCard, Role::ProfileFriends}, "关注", {100, 36, 45, 18}, Label, true, "", ""},
        {{Window::ProfileCard, Role::ProfileCaption, 1}, "粉丝标题", {150, 36, 30, 18}, Label, true, "粉丝", ""},
        {{Window::ProfileCard, Role::ProfileFollowers}, "粉丝", {180, 36, 45, 18}, Label, true, "", ""},
        {{Window::ProfileCard, Role::ProfileCaption, 2}, "微博标题", {230, 36, 30, 18}, Label, true, "微博", ""},
        {{Window::ProfileCard, Role::ProfileStatuses}, "微博", {260, 36, 50, 18}, Label, true, "", ""},
    };
    // Only two buttons; openerOf maps this pop-up back to the bar's CloseButton.
    at(Window::ExitConfirm) = {
        {{Window::ExitConfirm, Role::ConfirmButton}, "确定", {98, 31, 50, 25}, Button, true, "确定", "退出Nimbo"},
        {{Window::ExitConfirm, Role::CancelButton}, "取消", {215, 31, 50, 25}, Button, true, "取消", ""},
    };
    for (Window b : {Window::MediaWindow, Window::LifeWindow, Window::WebWindow}) at(b) = browserControls(b);
    return a;
  }();
  return all[static_cast<std::size_t>(window)];
}

}  // namespace

std::span<const WindowDesign> windowDesigns() { return kWindows; }

const WindowDesign& windowDesign(Window window) { return kWindows[static_cast<std::size_t>(window)]; }

std::string_view windowName(Window window) { return windowDesign(window).name; }

std::span<const ControlDesign> controlDesigns(Window window) { return designsOf(window); }

// Linear search using Control's equality, so a panel button must carry its position as its index.
// Returns nullptr for a control the list lacks, such as a channel button at a position whose
// channel opens nothing.
const ControlDesign* controlDesign(const Control& control) {
  for (const ControlDesign& s : designsOf(control.window))
    if (s.control == control) return &s;
  return nullptr;
}

// The four windows built by panelControls, whose buttons moveFocus treats as a four-column grid.
bool isCategoryPanel(Window window) {
  return window == Window::MusicPanel || window == Window::VideoPanel || window == Window::ShoppingPanel ||
         window == Window::LifePanel;
}

bool isBrowserWindow(Window window) {
  return window == Window::MediaWindow || window == Window::LifeWindow || window == Window::WebWindow;
}

}  // namespace nimbo::shell
