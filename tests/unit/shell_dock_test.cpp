// Docking on the bar's own monitor: the left edge of its work area, beside a taskbar on any side,
// on a second monitor, left of the primary one (negative coordinates), and again when the
// monitors or the work areas change.
#include <gtest/gtest.h>

#include "shell/dock.h"
#include "shell/layout.h"
#include "tests/unit/shell_fake_ui.h"

namespace nimbo::shell::test {
namespace {

constexpr Rect kPrimary{0, 0, 1024, 768};

// A monitor with no taskbar: its work area is the whole monitor.
Monitor whole(Rect area) { return {area, area}; }

// Treats left+width and top+height as exclusive edges, so a rectangle that exactly fills the work
// area still counts as inside.
bool inside(const Rect& r, const Rect& work) {
  return r.left >= work.left && r.top >= work.top && r.left + r.width <= work.left + work.width &&
         r.top + r.height <= work.top + work.height;
}

// Formats a rectangle as "left,top WxH" for failure messages.
std::string show(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// One desktop layout and where the bar is expected to end up on it.
struct LayoutRow {
  const char* name;
  std::vector<Monitor> monitors;  // the primary one first
  Point created;                  // where the front made MainBar (the system's choice of monitor)
  Rect work;                      // the work area the bar must dock against
  int top;                        // the bar's top after start-up
};

const std::vector<LayoutRow>& layouts() {
  // Most rows expect a top of the work area's top plus 75: 0+75, 30+75=105 and -200+75=-125. The
  // low screen's row expects 0 instead. The created point picks the monitor: x=1100 lies in the
  // second monitor's 1024..2303, and x=-1000 lies in the left one's -1280..-1.
  static const std::vector<LayoutRow> rows{
      {"one monitor, no taskbar", {whole(kPrimary)}, {0, 60}, kPrimary, 75},
      {"taskbar at the left", {{kPrimary, {40, 0, 984, 768}}}, {0, 60}, {40, 0, 984, 768}, 75},
      {"taskbar at the top", {{kPrimary, {0, 30, 1024, 738}}}, {0, 60}, {0, 30, 1024, 738}, 105},
      {"taskbar at the right", {{kPrimary, {0, 0, 984, 768}}}, {0, 60}, {0, 0, 984, 768}, 75},
      {"taskbar at the bottom of a low screen: the bar from the work area's top",
       {{{0, 0, 1024, 600}, {0, 0, 1024, 560}}},
       {0, 60},
       {0, 0, 1024, 560},
       0},
      {"an auto-hiding taskbar at the left: the work area is the monitor", {whole(kPrimary)}, {0, 60}, kPrimary, 75},
      {"two monitors side by side, the bar on the second",
       {whole(kPrimary), {{1024, 0, 1280, 1024}, {1024, 0, 1280, 984}}},
       {1100, 60},
       {1024, 0, 1280, 984},
       75},
      {"a monitor left of the primary one, the bar on it",
       {whole(kPrimary), {{-1280, -200, 1280, 1024}, {-1280, -200, 1240, 1024}}},
       {-1000, 60},
       {-1280, -200, 1240, 1024},
       -125},
      {"a monitor left of the primary one, the bar on the primary",
       {whole(kPrimary), whole({-1280, -200, 1280, 1024})},
       {0, 60},
       kPrimary,
       75},
  };
  return rows;
}

// A started shell on `row`'s desktop, its bar made where the row says.
std::unique_ptr<ShellRig> startOn(const LayoutRow& row) {
  // Built unstarted so that onCreated runs only after the monitors and the bar's place are set;
  // otherwise the shell would start on the fake's default single screen.
  auto rig = std::make_unique<ShellRig>(false);
  rig->ui.monitors = row.monitors;
  // MainBar already exists in the fake. Only its top-left moves here, and its size stays the
  // designer's.
  rig->ui.windows[Window::MainBar].rect.left = row.created.x;
  rig->ui.windows[Window::MainBar].rect.top = row.created.y;
  rig->shell.onCreated();
  return rig;
}

TEST(DockOnMonitor, TheBarAndItsPopupsStartOnTheBarsMonitorInsideItsWorkArea) {
  for (const LayoutRow& row : layouts()) {
    auto rig = startOn(row);
    const Rect bar = rig->ui.rect(Window::MainBar);
    // Docked means the bar's left sits on the work area's left edge, whatever the monitor and
    // whatever side the taskbar is on.
    EXPECT_EQ(bar, (Rect{row.work.left, row.top, kMainBarWidth, kMainBarHeight})) << row.name;
    EXPECT_EQ(rig->ui.rect(Window::CountBadge).left, row.work.left + 2) << row.name;
    EXPECT_EQ(rig->ui.rect(Window::MusicPanel).left, row.work.left + kMainBarWidth) << row.name;
    // Every popup must fit inside the bar's own work area, including when that area has negative
    // coordinates.
    for (Window w : {Window::MusicPanel, Window::VideoPanel, Window::ShoppingPanel, Window::LifePanel,
                     Window::ProfileFrame, Window::ProfileCard, Window::ExitConfirm, Window::SettingsWindow,
                     Window::ToastWindow})
      EXPECT_TRUE(inside(rig->ui.rect(w), row.work)) << row.name << ": " << name(w) << " at " << show(rig->ui.rect(w));
    EXPECT_EQ(rig->ui.rect(Window::ToastWindow).left, row.work.left + kToastPlace.x) << row.name;
  }
}

TEST(DockOnMonitor, SlidesOutAtItsWorkAreasEdgeAndComesBackOnlyFromItsFirstThreeColumns) {
  for (const LayoutRow& row : layouts()) {
    auto rig = startOn(row);
    const int home = row.work.left;
    // Probes use the bar's top plus 100, which keeps each row on its own monitor.
    const int y = row.top + 100;
    // With the pointer 500 columns away, 3000 ms of timers is expected to slide the bar out so
    // that only 2 columns stay visible.
    rig->ui.cursor = {home + 500, y};
    rig->ui.advance(3000);
    EXPECT_EQ(rig->ui.rect(Window::MainBar).left, home - kMainBarWidth + 2) << row.name;
    EXPECT_EQ(rig->ui.rect(Window::ProfileFrame).left, home + 2) << row.name << ": follows the bar";
    struct Probe {
      int x;  // from the work area's left edge
      bool comesBack;
    };
    // The x values count from the work area's left, not the monitor's. Columns 0 and 2 bring the
    // bar back; -1, beside the work area, and 3 do not.
    for (const Probe probe : {Probe{-1, false}, Probe{3, false}, Probe{0, true}, Probe{2, true}}) {
      // Resets the bar before each probe. moveWindow also reports the move to the shell, as the
      // front would.
      rig->ui.moveWindow(Window::MainBar, {home - kMainBarWidth + 2, row.top});
      rig->ui.cursor = {home + probe.x, y};
      rig->ui.advance(100);
      EXPECT_EQ(rig->ui.rect(Window::MainBar).left, probe.comesBack ? home : home - kMainBarWidth + 2)
          << row.name << ": pointer at " << probe.x;
    }
    // Docked, the pointer left of the work area (a taskbar, the next monitor) has left the bar.
    rig->ui.moveWindow(Window::MainBar, {home, row.top});
    // One column left of the work area means the pointer has left the bar, even when the bar is
    // docked.
    rig->ui.cursor = {home - 1, y};
    rig->ui.advance(100);
    EXPECT_EQ(rig->ui.rect(Window::MainBar).left, home - kMainBarWidth + 2) << row.name;
  }
}

TEST(DockOnMonitor, ChannelsOpenAndSlideOutOnTheBarsMonitor) {
  for (const LayoutRow& row : layouts()) {
    auto rig = startOn(row);
    rig->shell.onClick({Window::MusicPanel, Role::ChannelButton, 0});  // 800 x 580
    // On the single 1024x768 monitor this is left (1024-800)/2=112 and top (768-580)/2=94.
    EXPECT_EQ(rig->ui.rect(Window::MediaWindow), (Rect{row.work.left + (row.work.width - 800) / 2,
                                                       row.work.top + (row.work.height - 580) / 2, 800, 580}))
        << row.name;
    rig->shell.onClick({Window::LifePanel, Role::ChannelButton, 9});  // large: 90 % of the width x 650
    const Rect life = rig->ui.rect(Window::LifeWindow);
    // Integer division: 1024*9/10=921, so on the single monitor left is (1024-921)/2=51.
    EXPECT_EQ(life.width, row.work.width * 9 / 10) << row.name;
    EXPECT_EQ(life.left, row.work.left + (row.work.width - life.width) / 2) << row.name;
    // Opening a channel slides the bar out with one column left visible, unlike the timer's two.
    EXPECT_EQ(rig->ui.rect(Window::MainBar).left, row.work.left - kMainBarWidth + 1) << row.name;
  }
}

TEST(DockOnMonitor, SignInBringsTheBarAndTheSpinnerToItsMonitor) {
  // Relies on the order of layouts(): index 6 is the row with the bar on the second monitor.
  const LayoutRow& row = layouts()[6];  // the bar on the second monitor
  auto rig = startOn(row);
  rig->settings.values["user.ini/config/uid"] = "1";
  // The "sealed:" prefix is what the rig's unprotect function accepts, so these values decode to
  // "t" and "s".
  rig->settings.values["user.ini/config/sina_token"] = "sealed:t";
  rig->settings.values["user.ini/config/sina_secret"] = "sealed:s";
  // The pointer is on the primary monitor, away from the bar, so after 3000 ms the bar has slid
  // out before sign-in.
  rig->ui.cursor = {500, 300};
  rig->ui.advance(3000);
  ASSERT_EQ(rig->ui.rect(Window::MainBar).left, row.work.left - kMainBarWidth + 2);
  // Cleared so that the search below sees only what the login click logged.
  rig->ui.log.clear();
  rig->shell.onClick({Window::MainBar, Role::LoginButton});
  EXPECT_EQ(rig->ui.rect(Window::MainBar).left, row.work.left);
  // Takes the first spinner entry that is not a stop, which is the one that places the spinner.
  const auto at = std::find_if(rig->ui.log.begin(), rig->ui.log.end(),
                               [](const std::string& s) { return s.rfind("spinner ", 0) == 0 && s != "spinner stop"; });
  ASSERT_NE(at, rig->ui.log.end()) << "the spinner turned on the bar's monitor";
  // The spinner sits 11 right of and 32 below the bar's docked corner: 1024+11=1035 and 75+32=107.
  EXPECT_EQ(*at, "spinner " + std::to_string(row.work.left + 11) + "," + std::to_string(row.top + 32));
}

struct ChangeRow {
  const char* name;
  std::vector<Monitor> before;
  Point created;
  int barLeft;  // from the old work area's left: 0 docked, -62 slid out
  std::vector<Monitor> after;
  std::optional<Point> systemMoved;  // where the system put the bar before telling of the change
  // The bar's expected top-left after onDisplayChanged.
  Point want;
};

TEST(DockOnMonitor, DocksAgainWhenMonitorsOrWorkAreasChange) {
  const Monitor second{{1024, 0, 1280, 1024}, {1024, 0, 1280, 1024}};
  const Monitor left{{-1280, -200, 1280, 1024}, {-1280, -200, 1280, 1024}};
  // A slid-out bar keeps its offset from the new edge: with the taskbar moving left, -62 from 0
  // becomes 40-62=-22. A bar whose monitor goes returns to the primary at 0,75.
  const ChangeRow rows[] = {
      {"nothing changed", {whole(kPrimary)}, {0, 60}, 0, {whole(kPrimary)}, {}, {0, 75}},
      {"nothing changed, slid out", {whole(kPrimary)}, {0, 60}, -62, {whole(kPrimary)}, {}, {-62, 75}},
      {"the taskbar moves to the left", {whole(kPrimary)}, {0, 60}, 0, {{kPrimary, {40, 0, 984, 768}}}, {}, {40, 75}},
      {"the taskbar moves to the left, slid out", {whole(kPrimary)}, {0, 60}, -62, {{kPrimary, {40, 0, 984, 768}}},
       {}, {-22, 75}},
      {"the left taskbar goes away", {{kPrimary, {40, 0, 984, 768}}}, {0, 60}, -62, {whole(kPrimary)}, {}, {-62, 75}},
      {"a taskbar appears at the top", {whole(kPrimary)}, {0, 60}, 0, {{kPrimary, {0, 30, 1024, 738}}}, {}, {0, 105}},
      {"the screen gets too low for the bar's top", {whole(kPrimary)}, {0, 60}, 0, {whole({0, 0, 800, 600})}, {},
       {0, 29}},
      {"the bar's monitor goes: back on the primary one", {whole(kPrimary), second}, {1100, 60}, 0, {whole(kPrimary)},
       {}, {0, 75}},
      {"the bar's monitor goes while it is slid out", {whole(kPrimary), second}, {1100, 60}, -62, {whole(kPrimary)},
       {}, {-62, 75}},
      {"the monitor left of the primary goes", {whole(kPrimary), left}, {-1000, 60}, 0, {whole(kPrimary)}, {},
       {0, 75}},
      {"the system already put the bar on the primary", {whole(kPrimary), second}, {1100, 60}, 0, {whole(kPrimary)},
       Point{300, 75}, {0, 75}},
      {"a monitor comes left of the primary one", {whole(kPrimary)}, {0, 60}, -62, {whole(kPrimary), left}, {},
       {-62, 75}},
  };
  for (const ChangeRow& row : rows) {
    auto rig = std::make_unique<ShellRig>(false);
    rig->ui.monitors = row.before;
    rig->ui.windows[Window::MainBar].rect.left = row.created.x;
    rig->ui.windows[Window::MainBar].rect.top = row.created.y;
    rig->shell.onCreated();
    const Rect bar = rig->ui.rect(Window::MainBar);
    rig->ui.moveWindow(Window::MainBar, {bar.left + row.barLeft, bar.top});
    // The desktop changes silently. The shell learns of it only from the optional system move and
    // then from onDisplayChanged.
    rig->ui.monitors = row.after;
    if (row.systemMoved) rig->ui.moveWindow(Window::MainBar, *row.systemMoved);
    rig->shell.onDisplayChanged();
    const Rect now = rig->ui.rect(Window::MainBar);
    EXPECT_EQ((Point{now.left, now.top}), row.want) << row.name << ": at " << show(now);
    // Finds the work area from the monitor under the bar's anchor point, so rows where the bar
    // stays slid out still resolve to its monitor.
    const Rect work = rig->ui.monitorAt(barAnchor(now))->work;
    // MusicPanel tracks the work area's edge plus the bar's width, while ProfileFrame and
    // CountBadge track the bar's actual left, slid out or not.
    EXPECT_EQ(rig->ui.rect(Window::MusicPanel).left, work.left + kMainBarWidth) << row.name;
    EXPECT_EQ(rig->ui.rect(Window::MusicPanel).top, now.top + 40) << row.name;
    EXPECT_EQ(rig->ui.rect(Window::ProfileFrame).left, now.left + kMainBarWidth) << row.name;
    EXPECT_EQ(rig->ui.rect(Window::CountBadge).left, now.left + 2) << row.name;
    EXPECT_EQ(rig->ui.rect(Window::ToastWindow).left, work.left + kToastPlace.x) << row.name;
    // The dock timer goes on from the new edge.
    rig->ui.cursor = {work.left + 1, now.top + 10};
    rig->ui.advance(3000);
    EXPECT_EQ(rig->ui.rect(Window::MainBar).left, work.left) << row.name;
  }
}

TEST(DockGeometry, KeptInsideMovesTheLeastAndStartsAnOversizeSideAtTheEdge) {
  const Rect work{-100, 20, 500, 400};
  struct Row {
    Rect in;
    Rect want;
  };
  const Row rows[] = {
      {{0, 100, 50, 50}, {0, 100, 50, 50}},          // inside: untouched
      {{-150, 10, 50, 50}, {-100, 20, 50, 50}},      // over the top-left corner
      {{380, 390, 50, 50}, {350, 370, 50, 50}},      // over the bottom-right corner
      {{0, 0, 600, 450}, {-100, 20, 600, 450}},      // larger both ways
      {{0, 100, 500, 400}, {-100, 20, 500, 400}},    // exactly the work area
  };
  for (const Row& row : rows) EXPECT_EQ(keptInside(row.in, work), row.want) << show(row.in);
}

TEST(DockGeometry, CentredInDropsTheFractionAndOverhangsEquallyWhenLarger) {
  // (1024-921)/2=51.5 drops to 51, and (768-650)/2=59.
  EXPECT_EQ(centredIn({0, 0, 1024, 768}, 921, 650), (Point{51, 59}));
  // (1024-1040)/2=-8 and (768-770)/2=-1, so the window overhangs both sides by the same amount.
  EXPECT_EQ(centredIn({0, 0, 1024, 768}, 1040, 770), (Point{-8, -1})) << "as on one screen always";
  // -1280+(1280-800)/2=-1040 and -200+(1024-580)/2=22.
  EXPECT_EQ(centredIn({-1280, -200, 1280, 1024}, 800, 580), (Point{-1040, 22}));
}

}  // namespace
}  // namespace nimbo::shell::test
