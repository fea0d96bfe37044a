// The main window: layout, pop-ups on hover, self-hide, docking, pin, bar moves.
#include <gtest/gtest.h>

#include "shell/layout.h"
#include "tests/unit/shell_fake_ui.h"

namespace nimbo::shell::test {
namespace {

// Every pop-up that hovering and docking can show or hide; the toast and the browser windows are
// not included.
constexpr Window kAllPopups[] = {Window::MusicPanel,   Window::VideoPanel,  Window::ShoppingPanel,
                                 Window::LifePanel,    Window::ProfileFrame, Window::ProfileCard,
                                 Window::ExitConfirm,  Window::SettingsWindow};

// For each main-bar role, controlDesign must return the table entry with its designer name and
// placement. The avatar and avatar frame have an all-zero place. The final size check makes the
// table exactly these eighteen controls.
TEST(MainBarLayout, EveryControlOfThePartsTableWithItsDesignerName) {
  struct Row {
    Role role;
    const char* name;
    Rect place;
  };
  const Row rows[] = {
      {Role::HideButton, "按钮13", {1, -1, 20, 18}},     {Role::PinButton, "按钮6", {21, 2, 20, 18}},
      {Role::CloseButton, "按钮11", {42, 2, 20, 18}},    {Role::LoginButton, "按钮5", {7, 28, 48, 48}},
      {Role::PingBrowser, "浏览框1", {8, 80, 40, 16}},   {Role::MusicButton, "按钮1", {4, 92, 56, 56}},
      {Role::VideoButton, "按钮3", {4, 147, 56, 56}},    {Role::ShoppingButton, "按钮2", {4, 202, 56, 56}},
      {Role::LifeButton, "按钮4", {4, 257, 56, 56}},     {Role::PlayerPicture, "按钮7", {1, 321, 60, 60}},
      {Role::ChannelLabel, "编辑框2", {2, 373, 64, 24}}, {Role::PreviousButton, "按钮9", {4, 402, 20, 18}},
      {Role::PlayStopButton, "按钮8", {23, 402, 20, 18}}, {Role::NextButton, "按钮10", {43, 402, 20, 18}},
      {Role::SettingsButton, "按钮12", {0, 512, 56, 56}}, {Role::BottomLabel, "编辑框1", {4, 528, 64, 22}},
      {Role::Avatar, "头像", {0, 0, 0, 0}},              {Role::AvatarFrame, "图片框1", {0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    const ControlDesign* design = controlDesign({Window::MainBar, row.role});
    ASSERT_NE(design, nullptr) << row.name;
    EXPECT_EQ(design->designerName, row.name);
    EXPECT_EQ(design->place, row.place) << row.name;
  }
  // The ping browser is part of the table but is never shown.
  EXPECT_FALSE(controlDesign({Window::MainBar, Role::PingBrowser})->visible);
  EXPECT_EQ(controlDesign({Window::MainBar, Role::ChannelLabel})->caption, "当前频道");
  EXPECT_EQ(controlDesigns(Window::MainBar).size(), std::size(rows));
}

TEST(MainBarLayout, PanelsHaveTitleButtonsInThreeRowsOfFourAndRowLabels) {
  for (Window panel : {Window::MusicPanel, Window::VideoPanel, Window::ShoppingPanel, Window::LifePanel}) {
    const ControlDesign* title = controlDesign({panel, Role::PanelTitle});
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->place, (Rect{19, 4, 93, 34}));
    int buttons = 0;
    for (const ControlDesign& s : controlDesigns(panel)) {
      if (s.control.role != Role::ChannelButton) continue;
      ++buttons;
      EXPECT_EQ(s.place.width, 56);
      EXPECT_EQ(s.place.height, 56);
      // Buttons fill rows of four by index. Button 5, for example, is column 1, row 1, so it sits
      // at left 112 and top 135.
      const int column = s.control.index % 4;
      const int row = s.control.index / 4;
      EXPECT_EQ(s.place.left, (std::array{35, 112, 194, 277}[static_cast<std::size_t>(column)]));
      EXPECT_EQ(s.place.top, (std::array{52, 135, 224}[static_cast<std::size_t>(row)]));
    }
    // Music has 12 buttons, shopping 9, and video and life 10 each, so the third row is partly
    // empty.
    EXPECT_EQ(buttons, panel == Window::MusicPanel ? 12 : panel == Window::ShoppingPanel ? 9 : 10);
    // Every panel has three row labels, even where the third row holds only one or two buttons.
    for (int r = 0; r < 3; ++r) {
      const ControlDesign* label = controlDesign({panel, Role::RowLabel, r});
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->place.width, 304);
      EXPECT_EQ(label->place.height, 24);
    }
  }
}

// The hovered bar role, the popups that must be visible after the move, and the popups that must
// be hidden.
struct HoverRow {
  Role role;
  std::vector<Window> shown;
  std::vector<Window> hidden;
};

// Every popup starts visible, and a mouse move over one bar role must leave only that role's own
// popups shown. Hovering a category button keeps just its panel. The avatar or frame keeps both
// profile windows, and the settings button keeps its window. The login button shows nothing new,
// and its row leaves the settings window unchecked.
TEST(MainBarPopups, HoverShowsAndHidesAsThePartsTableSays) {
  const std::vector<Window> panels{Window::MusicPanel, Window::VideoPanel, Window::ShoppingPanel, Window::LifePanel};
  // Takes its vector by value, so erasing leaves the shared panels list untouched.
  auto without = [](std::vector<Window> all, Window w) {
    all.erase(std::remove(all.begin(), all.end(), w), all.end());
    return all;
  };
  auto plus = [](std::vector<Window> a, std::vector<Window> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Window> others{Window::ProfileFrame, Window::ProfileCard, Window::ExitConfirm,
                                   Window::SettingsWindow};
  const HoverRow rows[] = {
      {Role::MusicButton, {Window::MusicPanel}, plus(without(panels, Window::MusicPanel), others)},
      {Role::VideoButton, {Window::VideoPanel}, plus(without(panels, Window::VideoPanel), others)},
      {Role::ShoppingButton, {Window::ShoppingPanel}, plus(without(panels, Window::ShoppingPanel), others)},
      {Role::LifeButton, {Window::LifePanel}, plus(without(panels, Window::LifePanel), others)},
      {Role::Avatar, {Window::ProfileFrame, Window::ProfileCard},
       plus(panels, {Window::ExitConfirm, Window::SettingsWindow})},
      {Role::AvatarFrame, {Window::ProfileFrame, Window::ProfileCard},
       plus(panels, {Window::ExitConfirm, Window::SettingsWindow})},
      {Role::SettingsButton, {Window::SettingsWindow},
       plus(panels, {Window::ProfileFrame, Window::ProfileCard, Window::ExitConfirm})},
      {Role::LoginButton, {}, plus(panels, {Window::ProfileFrame, Window::ProfileCard, Window::ExitConfirm})},
  };
  for (const HoverRow& row : rows) {
    ShellRig rig;
    for (Window w : kAllPopups) rig.ui.windows[w].visible = true;
    rig.shell.onMouseMove({Window::MainBar, row.role}, 5, 5);
    for (Window w : row.shown) EXPECT_TRUE(rig.ui.visible(w)) << static_cast<int>(row.role) << " " << name(w);
    for (Window w : row.hidden) EXPECT_FALSE(rig.ui.visible(w)) << static_cast<int>(row.role) << " " << name(w);
    // The +1 counts the settings window that the login row skips, so every row accounts for all
    // eight popups.
    EXPECT_EQ(row.shown.size() + row.hidden.size() + (row.role == Role::LoginButton ? 1 : 0), 8u);
  }
}

// A move over the bar hides every popup except the exit question when y is above 0 or strictly
// between 300 and 490. For example, y 300 keeps them, 301 and 489 hide them, and 490 keeps them
// again.
TEST(MainBarPopups, TheBarItselfHidesPopupsOnlyAboveItsTopOrBetween300And490) {
  struct Row {
    int y;
    bool hides;
  };
  for (const Row row : {Row{-1, true}, Row{0, false}, Row{300, false}, Row{301, true}, Row{489, true},
                        Row{490, false}, Row{100, false}}) {
    ShellRig rig;
    for (Window w : kAllPopups) rig.ui.windows[w].visible = true;
    rig.shell.onWindowMouseMove(Window::MainBar, 30, row.y);
    for (Window w : kAllPopups) {
      // The exit question is never hidden by a move over the bar.
      const bool expectVisible = w == Window::ExitConfirm || !row.hides;
      EXPECT_EQ(rig.ui.visible(w), expectVisible) << row.y << " " << name(w);
    }
  }
}

// A popup, a point in that popup's own coordinates, and whether a move there hides it.
struct SelfHideRow {
  Window window;
  int x, y;
  bool hides;
};

// A move at a popup's edge hides it. The music panel hides at x ≥ 350 or y ≤ 10, and the life
// panel at y ≥ 310. The profile frame hides at y ≤ -5; the card hides at y ≥ 60 or at x 350. The
// settings window hides at x ≥ 350 or y ≥ 90. Once hidden, the bar slides out at once, with no
// tick, unless it is pinned.
TEST(MainBarPopups, PopupsHideThemselvesAtTheirEdgesAndTheBarSlidesOut) {
  const SelfHideRow rows[] = {
      {Window::MusicPanel, 349, 100, false}, {Window::MusicPanel, 350, 100, true},
      {Window::MusicPanel, 100, 10, true},   {Window::MusicPanel, 100, 11, false},
      {Window::LifePanel, 100, 309, false},  {Window::LifePanel, 100, 310, true},
      {Window::ProfileFrame, 100, -4, false}, {Window::ProfileFrame, 100, -5, true},
      {Window::ProfileCard, 100, 59, false}, {Window::ProfileCard, 100, 60, true},
      {Window::ProfileCard, 350, 30, true},  {Window::SettingsWindow, 349, 89, false},
      {Window::SettingsWindow, 350, 0, true}, {Window::SettingsWindow, 10, 90, true},
      {Window::SettingsWindow, 10, -50, false},
  };
  for (const SelfHideRow& row : rows) {
    for (int pinned = 0; pinned < 2; ++pinned) {
      ShellRig rig;
      if (pinned) rig.shell.onClick({Window::MainBar, Role::PinButton});
      rig.ui.windows[row.window].visible = true;
      // The profile frame and card hide as a pair, so both start visible and both are checked.
      if (row.window == Window::ProfileFrame) rig.ui.windows[Window::ProfileCard].visible = true;
      if (row.window == Window::ProfileCard) rig.ui.windows[Window::ProfileFrame].visible = true;
      rig.shell.onWindowMouseMove(row.window, row.x, row.y);
      EXPECT_EQ(rig.ui.visible(row.window), !row.hides) << name(row.window) << " " << row.x << "," << row.y;
      if (row.window == Window::ProfileFrame || row.window == Window::ProfileCard) {
        EXPECT_EQ(rig.ui.visible(Window::ProfileFrame), !row.hides);
        EXPECT_EQ(rig.ui.visible(Window::ProfileCard), !row.hides);
      }
      EXPECT_EQ(rig.ui.rect(Window::MainBar).left, row.hides && !pinned ? -62 : 0)
          << name(row.window) << " pinned " << pinned;
    }
  }
}

// With the pointer away, the bar holds until 3000 ms and then slides to -62. The badge follows at
// -62 + 2 = -60, and the profile frame at -62 + 64 = 2. When the pointer touches x 2 inside the
// bar's rows, the next 100 ms tick brings the bar back.
TEST(MainBarDocking, SlidesToATwoPixelSliverWhenTheMouseIsAwayAndComesBackAtTheLeftEdge) {
  ShellRig rig;
  rig.ui.cursor = {600, 400};
  rig.ui.advance(2999);
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, 0);
  rig.ui.advance(1);
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, -62);
  EXPECT_EQ(rig.ui.rect(Window::CountBadge).left, -60) << "the badge follows the bar";
  EXPECT_EQ(rig.ui.rect(Window::ProfileFrame).left, 2);
  rig.ui.advance(1000);
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, -62);
  // Touching the left edge within the bar's height brings it back, hidden and shown again.
  rig.ui.cursor = {2, 75};
  const std::size_t m = rig.mark();
  rig.ui.advance(100);
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, 0);
  const auto log = rig.since(m);
  // The return hides the bar, places it at 0,75 and moves the badge to 2, 75 + 571 - 154 = 492.
  // The profile windows go to 64, 75 + 20 = 95. Then the bar is shown again and the timer is
  // re-armed at 100.
  const std::vector<std::string> want{"hide MainBar", "move MainBar 0,75", "move CountBadge 2,492",
                                      "move ProfileFrame 64,95", "move ProfileCard 64,95", "show MainBar",
                                      "timer 0 100"};
  EXPECT_EQ(log, want);
  EXPECT_TRUE(rig.ui.visible(Window::MainBar));
}

struct DockRow {
  Point cursor;
  int left;             // bar left before the tick
  bool popup;           // a panel is visible
  int pinned;
  int wantLeft;
};

// The pointer counts as away when x > 64 or y lies outside rows 75 to 646. An open popup overrides
// a sideways exit but not an exit above or below, and pinning stops the slide. The bar comes back
// from any left position when x ≤ 2 within those rows. A bar dragged elsewhere is never slid out.
TEST(MainBarDocking, AwayTestAndReturnRule) {
  // Bar: left 0 (or as given), top 75, 64 x 571: rows T..T+H = 75..646.
  const DockRow rows[] = {
      {{64, 300}, 0, false, 0, 0},     // cx = W: not away
      {{65, 300}, 0, false, 0, -62},   // cx > W
      {{65, 300}, 0, true, 0, 0},      // a pop-up is open
      {{30, 74}, 0, true, 0, -62},     // above the bar, even with a pop-up open
      {{30, 647}, 0, true, 0, -62},    // below the bar
      {{30, 646}, 0, false, 0, 0},     // on its bottom row
      {{65, 300}, 0, false, 1, 0},     // pinned
      {{65, 300}, 100, false, 0, 100}, // dragged away: never slid out
      {{2, 300}, 100, false, 0, 0},    // ... but comes back at the left edge
      {{3, 300}, -62, false, 0, -62},  // cx > 2: stays
      {{0, 74}, -62, false, 0, -62},   // outside the bar's height: stays
      {{0, 646}, -61, false, 0, 0},    // the -W + 1 place comes back too
      {{2, 300}, -62, false, 1, 0},    // Pinned does not stop the return
  };
  for (const DockRow& row : rows) {
    ShellRig rig;
    if (row.pinned) rig.shell.onClick({Window::MainBar, Role::PinButton});
    // Waiting 2000 ms first lets the placement and cursor below be set just before the first tick
    // at 3000.
    rig.ui.advance(2000);
    rig.ui.moveWindow(Window::MainBar, {row.left, 75});
    if (row.popup) rig.ui.windows[Window::VideoPanel].visible = true;
    rig.ui.cursor = row.cursor;
    rig.ui.advance(1000);  // the first tick at 3000
    EXPECT_EQ(rig.ui.rect(Window::MainBar).left, row.wantLeft)
        << row.cursor.x << "," << row.cursor.y << " left " << row.left;
    // After the first tick, the timer runs every 100 ms in every row.
    EXPECT_EQ(rig.ui.interval(Timer::DockTimer), 100);
  }
}

// With the pointer at y 60, above the bar's top of 75, the bar counts as away even with the music
// panel open. So the bar slides out, but the panel stays visible.
TEST(MainBarDocking, LeavingStraightUpHidesTheBarWhileThePanelStaysOpen) {
  ShellRig rig;
  rig.ui.cursor = {30, 120};
  rig.shell.onMouseMove({Window::MainBar, Role::MusicButton}, 10, 10);
  rig.ui.advance(3000);
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, 0);
  rig.ui.cursor = {30, 60};
  rig.ui.advance(100);
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, -62);
  EXPECT_TRUE(rig.ui.visible(Window::MusicPanel));
}

// A pointer that jumps from a bar button to a far point crosses no pop-up and so gives it no move
// past its edge: the dock timer's look at the pointer closes it, and the bar slides out.
TEST(MainBarDocking, APointerThatJumpsAwayClosesThePopupsItLeft) {
  struct Row {
    const char* name;
    Role hovered;
    Window popup;
    Point jumpTo;
    bool closes;
  };
  const Row rows[] = {
      {"music panel, far below", Role::MusicButton, Window::MusicPanel, {640, 900}, true},
      {"life panel, far right", Role::LifeButton, Window::LifePanel, {900, 300}, true},
      {"settings window, far right", Role::SettingsButton, Window::SettingsWindow, {900, 600}, true},
      {"profile windows, far right", Role::AvatarFrame, Window::ProfileCard, {900, 100}, true},
      {"music panel, pointer inside it", Role::MusicButton, Window::MusicPanel, {300, 300}, false},
      {"music panel, pointer back on the bar", Role::MusicButton, Window::MusicPanel, {30, 300}, false},
      {"music panel, straight up out of the bar", Role::MusicButton, Window::MusicPanel, {30, 60}, false},
  };
  for (const Row& row : rows) {
    for (int pinned = 0; pinned < 2; ++pinned) {
      ShellRig rig;
      if (pinned) rig.shell.onClick({Window::MainBar, Role::PinButton});
      rig.ui.cursor = {30, 200};
      // 3000 ms puts the dock timer into its 100 ms rhythm before the hover.
      rig.ui.advance(3000);
      rig.shell.onMouseMove({Window::MainBar, row.hovered}, 10, 10);
      ASSERT_TRUE(rig.ui.visible(row.popup)) << row.name;
      rig.ui.cursor = row.jumpTo;
      rig.ui.advance(100);
      rig.ui.advance(100);
      // A far pointer closes the popup within two ticks. A pointer inside the popup, back on the
      // bar, or straight above the bar leaves it open.
      EXPECT_EQ(rig.ui.visible(row.popup), !row.closes) << row.name << " pinned " << pinned;
      if (row.closes) {
        // Pinning keeps the bar at the edge even though its popups still close.
        EXPECT_EQ(rig.ui.rect(Window::MainBar).left, pinned ? 0 : -62) << row.name << " pinned " << pinned;
        for (Window w : {Window::MusicPanel, Window::VideoPanel, Window::ShoppingPanel, Window::LifePanel,
                         Window::ProfileFrame, Window::ProfileCard, Window::SettingsWindow})
          EXPECT_FALSE(rig.ui.visible(w)) << row.name << ": " << name(w);
      }
    }
  }
}

// The pin toggles between 1 and 0 and swaps the button's pictures. While pinned, 5000 ms with the
// pointer away leaves the bar in place; once unpinned, the next 100 ms tick slides it to -62.
TEST(MainBarPin, TogglesPinnedAndItsPictures) {
  ShellRig rig;
  rig.shell.onClick({Window::MainBar, Role::PinButton});
  EXPECT_EQ(rig.shell.state().pinned, 1);
  EXPECT_EQ(rig.ui.control(Window::MainBar, Role::PinButton).pictures, Pictures::Pinned);
  rig.ui.cursor = {600, 400};
  rig.ui.advance(5000);
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, 0) << "pinned: never slides out";
  rig.shell.onClick({Window::MainBar, Role::PinButton});
  EXPECT_EQ(rig.shell.state().pinned, 0);
  EXPECT_EQ(rig.ui.control(Window::MainBar, Role::PinButton).pictures, Pictures::Normal);
  rig.ui.advance(100);
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, -62);
}

TEST(MainBarMoves, BadgeAndProfileWindowsFollowTheBar) {
  ShellRig rig;
  rig.ui.moveWindow(Window::MainBar, {10, 200});
  // The badge is placed at bar left + 2 and bar top + 571 - 154. The profile windows go to bar
  // left + 64 and bar top + 20.
  EXPECT_EQ(rig.ui.rect(Window::CountBadge), (Rect{12, 200 + 571 - 154, 60, 89}));
  EXPECT_EQ(rig.ui.rect(Window::ProfileFrame), (Rect{74, 220, 350, 65}));
  EXPECT_EQ(rig.ui.rect(Window::ProfileCard), (Rect{74, 220, 315, 65}));
  EXPECT_EQ(rig.ui.rect(Window::MusicPanel).left, 64) << "panels are placed once, at creation";
}

TEST(MainBarButtons, SettingsButtonOpensTheWebSite) {
  ShellRig rig;
  // A click on the settings button records exactly one opened address.
  rig.shell.onClick({Window::MainBar, Role::SettingsButton});
  ASSERT_EQ(rig.desktop.opened.size(), 1u);
  EXPECT_EQ(rig.desktop.opened[0], "http://www.nimbo.test");
}

}  // namespace
}  // namespace nimbo::shell::test
