// The bar without a mouse: the hot key's text, the focus order, the hot key's hold on the dock,
// activating and closing by key.
#include <gtest/gtest.h>

#include "shell/keyboard.h"
#include "shell/layout.h"
#include "tests/unit/shell_fake_ui.h"

namespace nimbo::shell::test {
namespace {

// Wraps barControl so that each focus expectation below can name a main-bar control by its role
// alone.
Control bar(Role role) { return barControl(role); }

// Each text goes through parseHotKey. Spaces around the plus signs, lower case and the alias
// "Control" are all accepted. Modifiers come back in one fixed order, so "Alt+Ctrl+n" reads as
// Ctrl+Alt+N. Function keys run from F1 to F24, which is why F0, F25 and a zero-padded F01 are
// refused. Exactly one key must follow at least one modifier, with no modifier repeated.
TEST(HotKeyText, ReadsModifiersAndOneKey) {
  struct Row {
    const char* text;
    std::optional<std::string> canonical;  // nothing: no usable hot key
  };
  // A row with a canonical text expects a key that prints as that text; a row with nothing expects
  // parseHotKey to refuse the input.
  const Row rows[] = {
      {"Ctrl+Alt+N", "Ctrl+Alt+N"},
      {"ctrl + shift + f9", "Ctrl+Shift+F9"},
      {"Alt+Ctrl+n", "Ctrl+Alt+N"},
      {"Control+Alt+7", "Ctrl+Alt+7"},
      {"Win+pageup", "Win+PageUp"},
      {"Shift+Space", "Shift+Space"},
      {"Alt+F24", "Alt+F24"},
      {"", std::nullopt},
      {"N", std::nullopt},             // no modifier: it would eat a letter everywhere
      {"Ctrl+Alt", std::nullopt},      // no key
      {"Ctrl+Alt+", std::nullopt},
      {"Ctrl+Ctrl+N", std::nullopt},   // a repeated modifier
      {"Hyper+N", std::nullopt},
      {"Ctrl+N+M", std::nullopt},
      {"Ctrl+F25", std::nullopt},
      {"Ctrl+F0", std::nullopt},
      {"Ctrl+F01", std::nullopt},
      {"Ctrl+Enter", std::nullopt},
      {"Ctrl+\xC4\xE3", std::nullopt},  // a GBK character is no key name
  };
  for (const Row& row : rows) {
    const std::optional<HotKey> key = parseHotKey(row.text);
    // ASSERT rather than EXPECT, so that a row whose presence differs stops before *key or
    // *row.canonical is read.
    ASSERT_EQ(key.has_value(), row.canonical.has_value()) << row.text;
    if (key) {
      EXPECT_EQ(hotKeyText(*key), *row.canonical) << row.text;
      // Round trip: parsing the canonical text again must give an equal HotKey, so hotKeyText
      // loses nothing that parseHotKey keeps.
      EXPECT_EQ(parseHotKey(hotKeyText(*key)), key) << row.text;
    }
  }
}

// When the hotkey key is missing or empty, start-up falls back to Ctrl+Alt+N. A stored text is
// normalised, so "shift+F12" asks for Shift+F12. A text that will not parse, such as "Ctrl+",
// still produces one request, but that request carries no key.
TEST(ShellHotKey, StartUpAsksForTheHotKeyOfConfigIniOrCtrlAltN) {
  struct Row {
    const char* stored;  // nullptr: no "hotkey" key
    std::optional<std::string> asked;
  };
  const Row rows[] = {{nullptr, "Ctrl+Alt+N"}, {"", "Ctrl+Alt+N"}, {"shift+F12", "Shift+F12"}, {"Ctrl+", std::nullopt}};
  for (const Row& row : rows) {
    // The rig is built with false and onCreated is called by hand, so the seeded setting is in
    // place before start-up reads it.
    ShellRig rig(false);
    if (row.stored) rig.settings.values["config.ini/config/hotkey"] = row.stored;
    rig.shell.onCreated();
    // Exactly one request is recorded for every row, including the one whose text is unusable.
    ASSERT_EQ(rig.ui.hotKeys.size(), 1u);
    EXPECT_EQ(rig.ui.hotKeys[0].has_value(), row.asked.has_value()) << (row.stored ? row.stored : "(none)");
    if (row.asked && rig.ui.hotKeys[0]) {
      EXPECT_EQ(hotKeyText(*rig.ui.hotKeys[0]), *row.asked);
    }
    EXPECT_TRUE(rig.settings.writes.empty()) << "a bad value is left as the user wrote it";
  }
}

// With hotKeyFree false the registration is refused. Start-up still shows the bar, arms the dock
// timer at its usual 3000 ms and adds the tray icon.
TEST(ShellHotKey, AKeyAnotherProgramHoldsLeavesTheStartUpWhole) {
  ShellRig rig(false);
  rig.ui.hotKeyFree = false;
  rig.shell.onCreated();
  EXPECT_TRUE(rig.ui.visible(Window::MainBar));
  EXPECT_EQ(rig.ui.interval(Timer::DockTimer), 3000);
  EXPECT_EQ(rig.ui.trayIcons, 1);
}

// The order runs down the bar from top to bottom, through the five count labels 0 to 4, and ends
// on the settings button. Passing CountBadge gives the same order as MainBar.
TEST(FocusOrder, RunsDownTheBarThroughTheCountsAndAcrossEachPopup) {
  const std::vector<Control> expected{
      bar(Role::HideButton),     bar(Role::PinButton),      bar(Role::CloseButton),   bar(Role::LoginButton),
      bar(Role::MusicButton),    bar(Role::VideoButton),    bar(Role::ShoppingButton), bar(Role::LifeButton),
      bar(Role::PreviousButton), bar(Role::PlayStopButton), bar(Role::NextButton),
      {Window::CountBadge, Role::CountLabel, 0}, {Window::CountBadge, Role::CountLabel, 1},
      {Window::CountBadge, Role::CountLabel, 2}, {Window::CountBadge, Role::CountLabel, 3},
      {Window::CountBadge, Role::CountLabel, 4}, bar(Role::SettingsButton)};
  EXPECT_EQ(focusOrder(Window::MainBar, false), expected);
  std::vector<Control> signedIn = expected;
  // Signed in, the avatar frame takes the login button's place, which is slot 3 of the order.
  signedIn[3] = bar(Role::AvatarFrame);
  EXPECT_EQ(focusOrder(Window::CountBadge, true), signedIn);

  struct Row {
    Window window;
    std::size_t count;
  };
  // Panel counts equal their channel buttons: 12, 10, 9 and 10, as in the layout test. The profile
  // card and the toast have no focusable control, so their orders are empty.
  for (const Row& row : {Row{Window::MusicPanel, 12}, Row{Window::VideoPanel, 10}, Row{Window::ShoppingPanel, 9},
                         Row{Window::LifePanel, 10}, Row{Window::SettingsWindow, 5}, Row{Window::ExitConfirm, 2},
                         Row{Window::ProfileFrame, 1}, Row{Window::ProfileCard, 0}, Row{Window::ToastWindow, 0},
                         Row{Window::MediaWindow, 1}, Row{Window::LifeWindow, 2}}) {
    EXPECT_EQ(focusOrder(row.window, false).size(), row.count) << name(row.window);
  }
}

// On the bar, Tab and Down step forward, while BackTab and Up step back, and both ends wrap
// around. On a panel, Up and Down jump a row of four and stay put at the panel's edge. For
// example, button 5 goes down to 9 and up to 1, while 6 stays at 6 because a ten-button panel ends
// at 9. Right steps one button. Tab from shopping button 8, the last of nine, wraps to 0.
TEST(FocusOrder, KeysMoveAlongTheOrderWrappingAndByRowsOnAPanel) {
  struct Row {
    Control from;
    Key key;
    std::optional<Control> to;
  };
  // Button 5 sits in row 1, column 1 of the four-wide grid.
  const Control video5{Window::VideoPanel, Role::ChannelButton, 5};
  const Row rows[] = {
      {bar(Role::HideButton), Key::Tab, bar(Role::PinButton)},
      {bar(Role::SettingsButton), Key::Tab, bar(Role::HideButton)},
      {bar(Role::HideButton), Key::BackTab, bar(Role::SettingsButton)},
      {bar(Role::HideButton), Key::Up, bar(Role::SettingsButton)},
      {bar(Role::NextButton), Key::Down, Control{Window::CountBadge, Role::CountLabel, 0}},
      {{Window::CountBadge, Role::CountLabel, 4}, Key::Tab, bar(Role::SettingsButton)},
      {video5, Key::Down, Control{Window::VideoPanel, Role::ChannelButton, 9}},
      {video5, Key::Up, Control{Window::VideoPanel, Role::ChannelButton, 1}},
      {{Window::VideoPanel, Role::ChannelButton, 6}, Key::Down, Control{Window::VideoPanel, Role::ChannelButton, 6}},
      {{Window::VideoPanel, Role::ChannelButton, 1}, Key::Up, Control{Window::VideoPanel, Role::ChannelButton, 1}},
      {video5, Key::Right, Control{Window::VideoPanel, Role::ChannelButton, 6}},
      {{Window::ShoppingPanel, Role::ChannelButton, 8}, Key::Tab, Control{Window::ShoppingPanel, Role::ChannelButton, 0}},
      {bar(Role::HideButton), Key::Enter, std::nullopt},
      {bar(Role::PlayerPicture), Key::Tab, std::nullopt},  // no action: outside the order
  };
  for (const Row& row : rows) {
    // false means nobody is signed in, which keeps the login button in the order.
    const std::optional<Control> to = moveFocus(row.from, row.key, false);
    ASSERT_EQ(to.has_value(), row.to.has_value()) << name(row.from.window) << static_cast<int>(row.from.role);
    if (to) {
      EXPECT_EQ(*to, *row.to) << name(row.from.window) << static_cast<int>(row.from.role) << "." << row.from.index;
    }
  }
}

// The hot key brings the hidden bar and its badge back, focuses the music button and shortens the
// dock timer's first wait to 1500 ms. While the keyboard works the bar, the dock timer does not
// slide it out. onKeyboardLeft, or Escape on a bar control, hands the decision back to the
// pointer.
TEST(ShellHotKey, BringsTheBarBackFromTheTrayAndHoldsItOutWhileTheKeyboardWorksIt) {
  ShellRig rig;
  // A pointer this far away would make the dock timer slide the bar out if nothing held it.
  rig.ui.cursor = {900, 500};  // far from the bar
  rig.shell.onClick(bar(Role::HideButton));
  ASSERT_FALSE(rig.ui.visible(Window::MainBar));
  rig.shell.onHotKey();
  EXPECT_TRUE(rig.ui.visible(Window::MainBar));
  EXPECT_TRUE(rig.ui.visible(Window::CountBadge));
  EXPECT_EQ(rig.ui.focused, bar(Role::MusicButton));
  EXPECT_EQ(rig.ui.interval(Timer::DockTimer), 1500);
  rig.ui.advance(2000);
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, 0) << "the keyboard holds the bar out";
  rig.shell.onKeyboardLeft();
  rig.ui.advance(200);
  // The sliver: with a 64-pixel bar, -64 + 2 gives the -62 that the main-bar tests use.
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, -kMainBarWidth + 2) << "the pointer decides again";
  // Slid out, the hot key brings it back to the edge.
  rig.shell.onHotKey();
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, 0);
  rig.shell.onKey(bar(Role::MusicButton), Key::Escape);
  rig.ui.advance(1600);  // the first tick comes 1500 ms after the hot key
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, -kMainBarWidth + 2) << "Esc on the bar lets it go";
}

// Enter on a category button opens its panel with focus on button 0. A pointer far away does not
// close a panel opened this way. Space on button 1 hides the panel, shows the media window, sets
// currentChannel to 2 and moves focus into the browser.
TEST(ShellKeys, AChannelOpensAndClosesFromTheKeyboardAlone) {
  ShellRig rig;
  rig.ui.cursor = {900, 500};
  rig.shell.onHotKey();
  ASSERT_TRUE(rig.shell.onKey(bar(Role::MusicButton), Key::Enter));
  EXPECT_TRUE(rig.ui.visible(Window::MusicPanel));
  EXPECT_EQ(rig.ui.focused, (Control{Window::MusicPanel, Role::ChannelButton, 0}));
  rig.ui.advance(500);
  EXPECT_TRUE(rig.ui.visible(Window::MusicPanel)) << "a pointer far away does not close a panel the keyboard opened";
  rig.shell.onKey({Window::MusicPanel, Role::ChannelButton, 0}, Key::Tab);
  ASSERT_EQ(rig.ui.focused, (Control{Window::MusicPanel, Role::ChannelButton, 1}));
  rig.shell.onKey({Window::MusicPanel, Role::ChannelButton, 1}, Key::Space);
  EXPECT_FALSE(rig.ui.visible(Window::MusicPanel));
  EXPECT_TRUE(rig.ui.visible(Window::MediaWindow));
  EXPECT_EQ(rig.shell.state().currentChannel, 2);
  EXPECT_EQ(rig.ui.focused, (Control{Window::MediaWindow, Role::Browser})) << "the keyboard goes with the channel";
  // Esc in the browser window closes it as the user's close does (the fade, then the end).
  rig.shell.onKey({Window::MediaWindow, Role::Browser}, Key::Escape);
  EXPECT_FALSE(rig.ui.windowExists(Window::MediaWindow));
  // Escape runs the same fade as closing with the mouse, and the rig records 70 alpha changes
  // before the window is destroyed. The play button then returns to its Play pictures.
  EXPECT_EQ(rig.ui.alphas.size(), 70u);
  EXPECT_EQ(rig.ui.control(bar(Role::PlayStopButton)).pictures, Pictures::Play);
}

// For each row, Right or Space on the opener shows the popup and focuses its first control. Escape
// or Left then closes it and gives the focus back to the opener.
TEST(ShellKeys, PopupsOpenToTheRightAndGiveTheFocusBackWhenTheyClose) {
  struct Row {
    Control opener;
    Key open;
    Window popup;
    Control first;
    Key close;
  };
  const Row rows[] = {
      {bar(Role::VideoButton), Key::Right, Window::VideoPanel, {Window::VideoPanel, Role::ChannelButton, 0}, Key::Escape},
      {bar(Role::LifeButton), Key::Space, Window::LifePanel, {Window::LifePanel, Role::ChannelButton, 0}, Key::Left},
      {bar(Role::SettingsButton), Key::Right, Window::SettingsWindow, {Window::SettingsWindow, Role::AutorunSwitch}, Key::Left},
      {bar(Role::SettingsButton), Key::Right, Window::SettingsWindow, {Window::SettingsWindow, Role::AutorunSwitch}, Key::Escape},
  };
  for (const Row& row : rows) {
    ShellRig rig;
    rig.shell.onHotKey();
    ASSERT_TRUE(rig.shell.onKey(row.opener, row.open));
    EXPECT_TRUE(rig.ui.visible(row.popup)) << name(row.popup);
    ASSERT_EQ(rig.ui.focused, row.first) << name(row.popup);
    EXPECT_TRUE(rig.shell.onKey(row.first, row.close));
    EXPECT_FALSE(rig.ui.visible(row.popup)) << name(row.popup);
    EXPECT_EQ(rig.ui.focused, row.opener) << name(row.popup);
  }
  // Left inside a row moves back along it; only its first button leaves.
  ShellRig rig;
  // No hot key comes first here, so keys on bar controls open popups even when the bar was not
  // summoned.
  rig.shell.onKey(bar(Role::SettingsButton), Key::Right);
  // Inside the settings row, Right moves to the next switch instead of closing the window.
  rig.shell.onKey({Window::SettingsWindow, Role::AutorunSwitch}, Key::Right);
  ASSERT_EQ(rig.ui.focused, (Control{Window::SettingsWindow, Role::NoticeSwitch}));
  rig.shell.onKey({Window::SettingsWindow, Role::NoticeSwitch}, Key::Left);
  EXPECT_EQ(rig.ui.focused, (Control{Window::SettingsWindow, Role::AutorunSwitch}));
  EXPECT_TRUE(rig.ui.visible(Window::SettingsWindow));
  // The settings button's own press still opens the web site; the profile stays shut while
  // nobody is signed in.
  EXPECT_TRUE(rig.shell.onKey(bar(Role::SettingsButton), Key::Enter));
  // Enter on the settings button keeps its click behaviour and adds exactly one opened address.
  EXPECT_EQ(rig.desktop.opened.size(), 1u);
  // Right on the pin button opens nothing, so onKey reports the key as unhandled.
  EXPECT_FALSE(rig.shell.onKey(bar(Role::PinButton), Key::Right));
}

// Enter or Space on the close button opens the exit question with focus on confirm. Escape, or
// Enter on cancel, hides the question and returns focus to the close button. Only Enter on confirm
// destroys the bar.
TEST(ShellKeys, TheExitQuestionTakesTheFocusAndItsCancelGivesItBack) {
  ShellRig rig;
  rig.shell.onKey(bar(Role::CloseButton), Key::Enter);
  ASSERT_TRUE(rig.ui.visible(Window::ExitConfirm));
  ASSERT_EQ(rig.ui.focused, (Control{Window::ExitConfirm, Role::ConfirmButton}));
  rig.shell.onKey({Window::ExitConfirm, Role::ConfirmButton}, Key::Tab);
  ASSERT_EQ(rig.ui.focused, (Control{Window::ExitConfirm, Role::CancelButton}));
  rig.shell.onKey({Window::ExitConfirm, Role::CancelButton}, Key::Enter);
  EXPECT_FALSE(rig.ui.visible(Window::ExitConfirm));
  EXPECT_TRUE(rig.ui.windowExists(Window::MainBar)) << "Enter on cancel does not quit";
  EXPECT_EQ(rig.ui.focused, bar(Role::CloseButton));
  rig.shell.onKey(bar(Role::CloseButton), Key::Space);
  // Escape closes the question just as cancel does, and the bar survives.
  rig.shell.onKey({Window::ExitConfirm, Role::ConfirmButton}, Key::Escape);
  EXPECT_FALSE(rig.ui.visible(Window::ExitConfirm));
  rig.shell.onKey(bar(Role::CloseButton), Key::Enter);
  rig.shell.onKey({Window::ExitConfirm, Role::ConfirmButton}, Key::Enter);
  EXPECT_FALSE(rig.ui.windowExists(Window::MainBar)) << "Enter on the confirm button quits";
}

// A channel that opens in the default browser hides its panel, records one opened address and
// brings focus back to its category button. The bar returns to the edge with the focus. A life
// channel instead opens its own window and gives that window's browser the focus.
TEST(ShellKeys, AChannelForTheDefaultBrowserGivesTheFocusBackToItsCategoryButton) {
  ShellRig rig;
  rig.shell.onHotKey();
  rig.shell.onKey(bar(Role::ShoppingButton), Key::Enter);
  const Control flashSales{Window::ShoppingPanel, Role::ChannelButton, 2};
  // This guards the premise: channel 2 of the shopping panel must be a default-browser channel, or
  // the rest of the test checks the wrong path.
  ASSERT_EQ(channelAt(Window::ShoppingPanel, 2)->opens, Opens::DefaultBrowser);
  rig.shell.onKey(flashSales, Key::Enter);
  EXPECT_EQ(rig.desktop.opened.size(), 1u);
  EXPECT_FALSE(rig.ui.visible(Window::ShoppingPanel));
  EXPECT_EQ(rig.ui.focused, bar(Role::ShoppingButton));
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, 0) << "the bar the channel slid away comes back with the focus";
  // Life channels give their window the keyboard too.
  rig.shell.onKey(bar(Role::LifeButton), Key::Enter);
  rig.shell.onKey({Window::LifePanel, Role::ChannelButton, 5}, Key::Enter);
  EXPECT_TRUE(rig.ui.visible(Window::LifeWindow));
  EXPECT_EQ(rig.ui.focused, (Control{Window::LifeWindow, Role::Browser}));
}

// A count label takes Enter as its click, and a count of "0" opens nothing. Down then steps to the
// next label like any other move in the order.
TEST(ShellKeys, ACountTakesEnterAsItsClick) {
  ShellRig rig;
  const std::size_t before = rig.desktop.opened.size();
  rig.shell.onKey({Window::CountBadge, Role::CountLabel, 1}, Key::Enter);  // count "0": nothing opens
  EXPECT_EQ(rig.desktop.opened.size(), before);
  rig.shell.onKey({Window::CountBadge, Role::CountLabel, 1}, Key::Down);
  EXPECT_EQ(rig.ui.focused, (Control{Window::CountBadge, Role::CountLabel, 2}));
}

}  // namespace
}  // namespace nimbo::shell::test
