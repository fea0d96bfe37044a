// A recording fake of the shell's seams with a virtual clock: windows and controls keep their
// state (as the Win32 front would), every call is logged in order, timers fire when the test
// advances the clock, and moves and close requests come back to the Shell as the front's
// messages would.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "shell/layout.h"
#include "shell/shell.h"
#include "shell/ui.h"
#include "tests/unit/answering_exchanger.h"

namespace nimbo::shell::test {

struct FakeWindow {
  bool exists = false;
  bool visible = false;
  Rect rect;
  Text title;
  int alpha = 255;
  bool maximised = false;
  std::optional<Window> owner;
  int created = 0;  // how many times it was created
};

struct FakeControl {
  Rect rect;
  bool visible = true;
  Text text;
  std::optional<Colour> colour;
  std::optional<Pictures> pictures;
};

inline std::string name(Window w) { return std::string(windowName(w)); }

class FakeUi : public Ui {
 public:
  Shell* shell = nullptr;
  std::vector<std::string> log;
  std::map<Window, FakeWindow> windows;
  std::map<std::tuple<Window, Role, int>, FakeControl> controls;
  Point cursor{500, 500};
  Point screen{1024, 768};
  // The desktop's monitors, the primary one first; none given: one monitor of `screen`'s size
  // whose work area is all of it.
  std::vector<Monitor> monitors;
  Text trayToolTip;
  int trayIcons = 0;
  std::vector<std::pair<Window, Text>> navigations;
  std::vector<Window> backs;
  std::vector<int> alphas;  // every alpha set, in order
  long long now = 0;
  struct TimerState {
    int interval = 0;
    long long due = 0;
  };
  std::map<Timer, TimerState> timers;

  FakeUi() {
    // MainBar exists, hidden, at its designer place, when the front calls onCreated.
    FakeWindow& bar = windows[Window::MainBar];
    bar.exists = true;
    bar.rect = {0, kMainBarDesignerTop, kMainBarWidth, kMainBarHeight};
    addControls(Window::MainBar);
  }

  void addControls(Window w) {
    for (const ControlDesign& s : controlDesigns(w)) {
      FakeControl c;
      c.rect = s.place;
      c.visible = s.visible;
      c.text = std::string(s.caption);  // the designer's caption (only ASCII ones are compared)
      controls[{w, s.control.role, s.control.index}] = c;
    }
  }
  FakeControl& control(const Control& c) { return controls[{c.window, c.role, c.index}]; }
  FakeControl& control(Window w, Role r, int i = 0) { return control(Control{w, r, i}); }
  bool visible(Window w) { return windows[w].exists && windows[w].visible; }
  Rect rect(Window w) { return windows[w].rect; }

  // Fires every timer due within `ms` of virtual time, in time order.
  void advance(long long ms) {
    const long long end = now + ms;
    for (;;) {
      std::optional<Timer> next;
      long long due = end + 1;
      for (auto& [t, s] : timers)
        if (s.interval > 0 && s.due <= end && s.due < due) {
          due = s.due;
          next = t;
        }
      if (!next) break;
      now = due;
      timers[*next].due = now + timers[*next].interval;
      if (shell) shell->onTimer(*next);
    }
    now = end;
  }
  int interval(Timer t) { return timers[t].interval; }

  // Ui
  bool createWindow(Window w, const Rect& place, std::optional<Window> owner, bool show) override {
    FakeWindow& fw = windows[w];
    if (fw.exists) return false;
    const int created = fw.created + 1;
    fw = FakeWindow{};
    fw.exists = true;
    fw.visible = show;
    fw.rect = place;
    fw.owner = owner;
    fw.created = created;
    addControls(w);
    log.push_back("create " + name(w));
    return true;
  }
  void destroyWindow(Window w) override {
    windows[w].exists = false;
    windows[w].visible = false;
    log.push_back("destroy " + name(w));
  }
  bool windowExists(Window w) const override {
    auto it = windows.find(w);
    return it != windows.end() && it->second.exists;
  }
  void showWindow(Window w, bool show) override {
    if (!windowExists(w)) return;
    windows[w].visible = show;
    log.push_back((show ? "show " : "hide ") + name(w));
  }
  bool isWindowVisible(Window w) const override {
    auto it = windows.find(w);
    return it != windows.end() && it->second.exists && it->second.visible;
  }
  Rect windowRect(Window w) const override {
    auto it = windows.find(w);
    return it != windows.end() && it->second.exists ? it->second.rect : Rect{};
  }
  void moveWindow(Window w, Point p) override {
    if (!windowExists(w)) return;
    windows[w].rect.left = p.x;
    windows[w].rect.top = p.y;
    log.push_back("move " + name(w) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    if (shell) shell->onWindowMoved(w);
  }
  void sizeWindow(Window w, int width, int height) override {
    if (!windowExists(w)) return;
    windows[w].rect.width = width;
    windows[w].rect.height = height;
    log.push_back("size " + name(w) + " " + std::to_string(width) + "x" + std::to_string(height));
  }
  void setWindowTitle(Window w, const Text& title) override {
    windows[w].title = title;
    log.push_back("title " + name(w));
  }
  Text windowTitle(Window w) const override {
    auto it = windows.find(w);
    return it != windows.end() ? it->second.title : Text();
  }
  void maximiseWindow(Window w) override {
    windows[w].maximised = true;
    log.push_back("maximise " + name(w));
  }
  void setWindowAlpha(Window w, int alpha) override {
    windows[w].alpha = alpha;
    alphas.push_back(alpha);
  }
  void requestClose(Window w) override {
    log.push_back("close " + name(w));
    if (windowExists(w) && shell && shell->onCloseRequest(w)) destroyWindow(w);
  }
  void placeControl(const Control& c, const Rect& r) override { control(c).rect = r; }
  Rect controlRect(const Control& c) const override {
    auto it = controls.find({c.window, c.role, c.index});
    return it == controls.end() ? Rect{} : it->second.rect;
  }
  void showControl(const Control& c, bool show) override {
    control(c).visible = show;
    log.push_back((show ? "show " : "hide ") + name(c.window) + "." + std::to_string(static_cast<int>(c.role)));
  }
  void setText(const Control& c, const Text& text) override { control(c).text = text; }
  Text text(const Control& c) const override {
    auto it = controls.find({c.window, c.role, c.index});
    return it == controls.end() ? Text() : it->second.text;
  }
  void setTextColour(const Control& c, Colour colour) override { control(c).colour = colour; }
  void setPictures(const Control& c, Pictures p) override { control(c).pictures = p; }
  void refreshSkin(Window w) override { log.push_back("refresh " + name(w)); }
  void focusControl(const Control& c) override {
    focused = c;
    log.push_back("focus " + name(c.window) + "." + std::to_string(static_cast<int>(c.role)) + "." +
                  std::to_string(c.index));
  }
  // Kept apart from the log: the start-up sequence's order is told without it.
  bool setHotKey(const std::optional<HotKey>& key) override {
    hotKeys.push_back(key);
    return hotKeyFree;
  }
  std::optional<Control> focused;          // the control given the keyboard focus last
  std::vector<std::optional<HotKey>> hotKeys;  // every hot key asked for
  bool hotKeyFree = true;                  // false: another program holds it
  void setTimer(Timer t, int ms) override {
    timers[t] = {ms, now + ms};
    log.push_back("timer " + std::to_string(static_cast<int>(t)) + " " + std::to_string(ms));
  }
  void navigate(Window w, const Text& url) override {
    navigations.emplace_back(w, url);
    log.push_back("navigate " + name(w) + " " + url);
  }
  void goBack(Window w) override { backs.push_back(w); }
  // What a page's own address says, where a test plays one (else the last address sent there).
  std::map<Window, Text> pageAddresses;
  Text browserAddress(Window w) const override {
    if (auto it = pageAddresses.find(w); it != pageAddresses.end()) return it->second;
    for (auto it = navigations.rbegin(); it != navigations.rend(); ++it)
      if (it->first == w) return it->second;
    return {};
  }
  void postLoginHandOff() override {
    ++handOffsPosted;
    log.push_back("post hand-off");
  }
  // The message loop's turn: the hand-offs posted so far reach the shell.
  void deliverPosted() {
    for (; handOffsPosted > 0; --handOffsPosted)
      if (shell) shell->onLoginHandOffPosted();
  }
  int handOffsPosted = 0;
  void showTrayIcon(const Text& tip) override {
    trayToolTip = tip;
    ++trayIcons;
    log.push_back("tray");
  }
  struct TrayShown {
    Text badge, toolTip;
  };
  std::vector<TrayShown> trayStatuses;  // every change of the tray's badge and tip, in order
  void setTrayStatus(const Text& badge, const Text& tip) override {
    trayStatuses.push_back({badge, tip});
    trayToolTip = tip;
    log.push_back("tray status " + badge);
  }
  Point cursorPos() const override { return cursor; }
  std::vector<Monitor> desktop() const {
    if (!monitors.empty()) return monitors;
    const Rect whole{0, 0, screen.x, screen.y};
    return {{whole, whole}};
  }
  std::optional<Monitor> monitorAt(Point p) const override {
    for (const Monitor& m : desktop())
      if (m.area.left <= p.x && p.x < m.area.left + m.area.width && m.area.top <= p.y &&
          p.y < m.area.top + m.area.height)
        return m;
    return std::nullopt;
  }
  Monitor primaryMonitor() const override { return desktop().front(); }
  void showSpinner(const Rect& place) override {
    spinner = place;
    log.push_back("spinner " + std::to_string(place.left) + "," + std::to_string(place.top));
  }
  void stopSpinner() override {
    spinner.reset();
    log.push_back("spinner stop");
  }
  void showAvatar(const std::optional<Bytes>& picture) override {
    avatar = picture;
    ++avatarsShown;
    log.push_back(picture ? "avatar " + std::to_string(picture->size()) + " bytes" : "avatar default");
  }

  std::optional<Rect> spinner;      // where the spinner turns, while it does
  std::optional<Bytes> avatar;      // the last picture given (nothing: the default avatar)
  int avatarsShown = 0;
};

class FakeSettings : public SettingsFiles {
 public:
  std::map<std::string, Text> values;  // "file/section/key"
  std::vector<std::string> writes;
  std::vector<std::string> reads;
  Text read(std::string_view file, std::string_view section, std::string_view key) override {
    const std::string k = std::string(file) + "/" + std::string(section) + "/" + std::string(key);
    reads.push_back(k);
    auto it = values.find(k);
    return it == values.end() ? Text() : it->second;
  }
  std::vector<std::string> failing;  // files that refuse every write (read-only, a folder in their place)
  bool write(std::string_view file, std::string_view section, std::string_view key, const Text& value) override {
    if (std::find(failing.begin(), failing.end(), file) != failing.end()) {
      writes.push_back("failed " + std::string(file) + "/" + std::string(key));
      return false;
    }
    const std::string k = std::string(file) + "/" + std::string(section) + "/" + std::string(key);
    values[k] = value;
    writes.push_back(k + "=" + value);
    return true;
  }
  bool remove(std::string_view file) override {
    writes.push_back("remove " + std::string(file));
    return true;
  }
};

class FakeDesktop : public Desktop {
 public:
  std::vector<Text> opened;
  int updateChecks = 0;
  FakeUi* ui = nullptr;
  std::map<Text, Bytes> downloads;  // url -> bytes; anything else fails (empty)
  std::vector<Text> downloaded;
  bool startAtLogonWorks = true;
  std::vector<bool> startAtLogon;   // every change asked for
  Bytes download(const Text& url) override {
    downloaded.push_back(url);
    auto it = downloads.find(url);
    return it == downloads.end() ? Bytes() : it->second;
  }
  bool setStartAtLogon(bool on) override {
    startAtLogon.push_back(on);
    return startAtLogonWorks;
  }
  void openUrl(const Text& url) override {
    opened.push_back(url);
    if (ui) ui->log.push_back("open " + url);
  }
  void startUpdateCheck() override {
    ++updateChecks;
    if (ui) ui->log.push_back("update-check");
  }
};

inline ShellConfig testConfig() {
  return {"http://127.0.0.1:9/tongji.html", "http://www.nimbo.test", "http://127.0.0.1:9",
          "http://share.weibo.test", "http://127.0.0.1:9/sina1/", "http://weibo.test",
          "http://weibo.test/nimbo", "http://t.qq.test/nimbo"};
}

// A shell with its fakes, started (onCreated) unless told otherwise.
struct ShellRig {
  FakeUi ui;
  FakeSettings settings;
  FakeDesktop desktop;
  // The Weibo service as the shell's client meets it.
  std::shared_ptr<nimbo::test::AnsweringExchanger> weibo = std::make_shared<nimbo::test::AnsweringExchanger>();
  Shell shell{ui, settings, desktop, testConfig(), weibo};
  explicit ShellRig(bool start = true) {
    ui.shell = &shell;
    desktop.ui = &ui;
    // A stand-in for the user's data protection: reversible, and visibly not the clear text.
    shell.setSecretProtection([](std::string_view s) { return std::optional<Bytes>("sealed:" + Bytes(s.rbegin(), s.rend())); },
                              [](std::string_view s) -> std::optional<Bytes> {
                                if (s.rfind("sealed:", 0) != 0) return std::nullopt;
                                return Bytes(s.rbegin(), s.rend() - 7);
                              });
    if (start) shell.onCreated();
  }
  std::size_t mark() const { return ui.log.size(); }
  std::vector<std::string> since(std::size_t m) const {
    return std::vector<std::string>(ui.log.begin() + static_cast<std::ptrdiff_t>(m), ui.log.end());
  }
};

}  // namespace nimbo::shell::test
