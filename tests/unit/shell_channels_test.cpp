// Channels and browsing, and sharing.
#include <gtest/gtest.h>

#include "shell/channel_catalogue.h"
#include "shell/gbk.h"
#include "tests/unit/shell_fake_ui.h"

namespace nimbo::shell::test {
namespace {

// Positions in a panel are zero-based, while the channel table's index is one-based (position i is
// index i + 1).
Control channelButton(Window panel, int position) { return {panel, Role::ChannelButton, position}; }
const Control kPlayStop{Window::MainBar, Role::PlayStopButton};
const Control kNext{Window::MainBar, Role::NextButton};
const Control kPrevious{Window::MainBar, Role::PreviousButton};

// 42 entries across four panels: 12, 10, 10 and 10. Six open in the default browser, and those
// have no caption and carry the partner id in their address. Every entry that opens a window has a
// caption, a positive height and an address starting with "http"; entries that open nothing are
// exempt.
TEST(ChannelCatalogue, HasFortyTwoPlacesInFourPanels) {
  EXPECT_EQ(channelCatalogue().size(), 42u);
  EXPECT_EQ(panelChannels(Window::MusicPanel).size(), 12u);
  EXPECT_EQ(panelChannels(Window::VideoPanel).size(), 10u);
  EXPECT_EQ(panelChannels(Window::ShoppingPanel).size(), 10u);
  EXPECT_EQ(panelChannels(Window::LifePanel).size(), 10u);
  int defaultBrowser = 0;
  for (const ChannelEntry& c : channelCatalogue()) {
    if (c.opens == Opens::DefaultBrowser) {
      ++defaultBrowser;
      EXPECT_TRUE(c.caption.empty());
      EXPECT_NE(channelUrl(c).find(kPartnerId), std::string::npos);
    }
    if (c.opens != Opens::Nothing && c.opens != Opens::DefaultBrowser) {
      EXPECT_FALSE(c.caption.empty());
      EXPECT_GT(c.height, 0);
      EXPECT_EQ(channelUrl(c).rfind("http", 0), 0u) << c.caption;
    }
  }
  EXPECT_EQ(defaultBrowser, 6);
}

// The twelve music records in panel order, each with its size, a one-based index and the button at
// the matching zero-based position.
TEST(ChannelTable, HoldsTheTwelveRecordsInOrder) {
  ShellRig rig;
  struct Row {
    const char* caption;
    int w, h;
  };
  const Row rows[] = {{"酷狗音乐", 800, 580}, {"一听音乐", 780, 550}, {"虾米音乐", 780, 550}, {"QQ音乐", 800, 580},
                      {"Ting电台", 800, 580}, {"酷我电台", 700, 400}, {"酷狗电台", 580, 310}, {"虾米电台", 545, 320},
                      {"豆瓣电台", 423, 213}, {"音悦TV", 800, 550},   {"酷我音乐", 680, 510}, {"多米音乐", 330, 550}};
  const auto& table = rig.shell.state().channelTable;
  ASSERT_EQ(table.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(table[i].caption, gbk(rows[i].caption));
    EXPECT_EQ(table[i].width, rows[i].w);
    EXPECT_EQ(table[i].height, rows[i].h);
    EXPECT_EQ(table[i].index, static_cast<int>(i) + 1);
    EXPECT_EQ(table[i].panel, Window::MusicPanel);
    EXPECT_EQ(table[i].panelButton, channelButton(Window::MusicPanel, static_cast<int>(i)));
  }
}

TEST(MusicChannels, StartingOneOpensMediaWindowCentredWithItsSizeAndLabel) {
  ShellRig rig;
  rig.ui.windows[Window::MusicPanel].visible = true;
  rig.shell.onClick(channelButton(Window::MusicPanel, 3));  // QQ音乐 800 x 580
  const ShellState& s = rig.shell.state();
  EXPECT_FALSE(rig.ui.visible(Window::MusicPanel));
  EXPECT_EQ(s.currentChannel, 4);
  EXPECT_EQ(rig.ui.control(kPlayStop).pictures, Pictures::Playing);
  ASSERT_TRUE(rig.ui.visible(Window::MediaWindow));
  // Centred on the rig's 1024 by 768 screen: (1024 - 800) / 2 = 112 and (768 - 580) / 2 = 94.
  EXPECT_EQ(rig.ui.rect(Window::MediaWindow), (Rect{(1024 - 800) / 2, (768 - 580) / 2, 800, 580}));
  EXPECT_EQ(rig.ui.windows[Window::MediaWindow].title, gbk("QQ音乐"));
  // MediaWindow is made without an owner.
  EXPECT_FALSE(rig.ui.windows[Window::MediaWindow].owner.has_value());
  EXPECT_EQ(rig.ui.control(Window::MainBar, Role::ChannelLabel).text, gbk("QQ音乐"));
  const FakeControl& browser = rig.ui.control(Window::MediaWindow, Role::Browser);
  const FakeControl& loading = rig.ui.control(Window::MediaWindow, Role::LoadingPicture);
  // The browser is 10 narrower and 35 shorter than the window: 800 - 10 = 790 and 580 - 35 = 545.
  EXPECT_EQ(browser.rect.width, 790);
  EXPECT_EQ(browser.rect.height, 545);
  // The loading picture covers exactly the browser's rect and stays shown until the document
  // completes.
  EXPECT_EQ(loading.rect, browser.rect);
  EXPECT_FALSE(browser.visible);
  EXPECT_TRUE(loading.visible);
  ASSERT_EQ(rig.ui.navigations.back().first, Window::MediaWindow);
  EXPECT_EQ(rig.ui.navigations.back().second, "https://y.qq.com/");
  // lastMediaUrl records the address the channel navigated to.
  EXPECT_EQ(s.lastMediaUrl, "https://y.qq.com/");
  EXPECT_EQ(rig.shell.state().pinned, 0);
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, 0) << "music does not slide the bar";
  // Document complete: the loading picture goes, the browser shows.
  rig.shell.onBrowserDocumentComplete(Window::MediaWindow);
  EXPECT_TRUE(rig.ui.control(Window::MediaWindow, Role::Browser).visible);
  EXPECT_FALSE(rig.ui.control(Window::MediaWindow, Role::LoadingPicture).visible);
}

TEST(MusicChannels, EachStartDestroysTheOldMediaWindowAndCreatesANewOne) {
  ShellRig rig;
  rig.shell.onClick(channelButton(Window::MusicPanel, 0));
  rig.shell.onClick(channelButton(Window::MusicPanel, 8));  // 豆瓣电台 423 x 213
  // The second start destroys the first window once and creates a new one, so created reaches 2.
  EXPECT_EQ(rig.ui.windows[Window::MediaWindow].created, 2);
  EXPECT_EQ(std::count(rig.ui.log.begin(), rig.ui.log.end(), "destroy MediaWindow"), 1);
  EXPECT_EQ(rig.ui.rect(Window::MediaWindow), (Rect{300, 277, 423, 213}));  // 601/2 = 300, 555/2 = 277
}

struct PlayerRow {
  int current;  // 0: none started
  Control button;
  int want;
};

// Next wraps from 12 to 1 and Previous from 1 to 12; with nothing started, Next gives 1 and
// Previous gives 12.
TEST(Player, NextPreviousAndTheirEdges) {
  const PlayerRow rows[] = {
      {0, kNext, 1},      {1, kNext, 2},      {11, kNext, 12}, {12, kNext, 1},
      {0, kPrevious, 12}, {1, kPrevious, 12}, {2, kPrevious, 1}, {12, kPrevious, 11},
  };
  for (const PlayerRow& row : rows) {
    ShellRig rig;
    // startMusicChannel takes the one-based index; 0 leaves nothing started.
    if (row.current) rig.shell.startMusicChannel(row.current);
    rig.shell.onClick(row.button);
    EXPECT_EQ(rig.shell.state().currentChannel, row.want) << row.current;
    // The window title is the caption at want - 1 in the table.
    EXPECT_EQ(rig.ui.windows[Window::MediaWindow].title,
              rig.shell.state().channelTable[static_cast<std::size_t>(row.want - 1)].caption);
  }
}

TEST(Player, PlayStopWithNothingPlayedStartsChannelOne) {
  ShellRig rig;
  rig.shell.onClick(kPlayStop);
  EXPECT_EQ(rig.shell.state().currentChannel, 1);
  EXPECT_TRUE(rig.ui.windowExists(Window::MediaWindow));
  EXPECT_EQ(rig.ui.control(kPlayStop).pictures, Pictures::Playing);
}

TEST(Player, PlayStopClosesWithAFadeAndStartsTheSameChannelAgain) {
  ShellRig rig;
  rig.shell.startMusicChannel(5);
  rig.ui.alphas.clear();
  rig.shell.onClick(kPlayStop);
  EXPECT_FALSE(rig.ui.windowExists(Window::MediaWindow));
  EXPECT_EQ(rig.ui.control(kPlayStop).pictures, Pictures::Play);
  // 70 alpha steps from 254 down to 185, one less each step: 254 - 185 + 1 = 70.
  ASSERT_EQ(rig.ui.alphas.size(), 70u);
  EXPECT_EQ(rig.ui.alphas.front(), 254);
  EXPECT_EQ(rig.ui.alphas.back(), 185);
  // Play again restarts the kept channel 5, which is the fifth table record.
  rig.shell.onClick(kPlayStop);
  EXPECT_EQ(rig.shell.state().currentChannel, 5);
  EXPECT_EQ(rig.ui.windows[Window::MediaWindow].title, gbk("Ting电台"));
  EXPECT_EQ(rig.ui.control(kPlayStop).pictures, Pictures::Playing);
}

TEST(Player, AVideoReplacesTheMusicButKeepsCurrentChannel) {
  ShellRig rig;
  rig.shell.startMusicChannel(3);
  rig.ui.windows[Window::VideoPanel].visible = true;
  rig.shell.onClick(channelButton(Window::VideoPanel, 5));  // 优酷视频 850 x 650
  EXPECT_FALSE(rig.ui.visible(Window::VideoPanel));
  EXPECT_EQ(rig.shell.state().currentChannel, 3);
  EXPECT_EQ(rig.ui.control(kPlayStop).pictures, Pictures::Playing) << "play/stop pictures not touched";
  EXPECT_EQ(rig.ui.windows[Window::MediaWindow].title, gbk("优酷视频"));
  EXPECT_EQ(rig.ui.control(Window::MainBar, Role::ChannelLabel).text, gbk("优酷视频"));
  // Centred: (1024 - 850) / 2 = 87 and (768 - 650) / 2 = 59.
  EXPECT_EQ(rig.ui.rect(Window::MediaWindow), (Rect{87, 59, 850, 650}));
  // 650 - 35 = 615, the same margin the music windows use.
  EXPECT_EQ(rig.ui.control(Window::MediaWindow, Role::Browser).rect.height, 615);
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, -63) << "video slides the bar to -W + 1";
  // Play/stop now closes the video window; nothing matches its title, so the pictures stay.
  rig.shell.onClick(kPlayStop);
  EXPECT_FALSE(rig.ui.windowExists(Window::MediaWindow));
  EXPECT_EQ(rig.ui.control(kPlayStop).pictures, Pictures::Play) << "play/stop itself gives the play pictures";
  // currentChannel stayed 3 through the video, so play starts the third music record again.
  rig.shell.onClick(kPlayStop);
  EXPECT_EQ(rig.ui.windows[Window::MediaWindow].title, gbk("虾米音乐"));
}

TEST(Player, ClosingAVideoWindowResetsNothingClosingMusicResetsThePictures) {
  {
    ShellRig rig;
    rig.shell.startMusicChannel(2);
    rig.shell.onClick(channelButton(Window::VideoPanel, 0));
    // Closing the video window leaves the play/stop pictures at Playing; closing the music window
    // below resets them to Play.
    EXPECT_TRUE(rig.shell.onCloseRequest(Window::MediaWindow));
    EXPECT_EQ(rig.ui.control(kPlayStop).pictures, Pictures::Playing);
  }
  {
    ShellRig rig;
    rig.shell.startMusicChannel(12);
    EXPECT_TRUE(rig.shell.onCloseRequest(Window::MediaWindow));
    EXPECT_EQ(rig.ui.control(kPlayStop).pictures, Pictures::Play);
  }
  {
    ShellRig rig;  // a video with no music ever played: play/stop does nothing
    rig.shell.onClick(channelButton(Window::VideoPanel, 0));
    // With a video open and currentChannel 0, play/stop neither closes the window nor starts a
    // channel.
    rig.shell.onClick(kPlayStop);
    EXPECT_TRUE(rig.ui.windowExists(Window::MediaWindow));
    EXPECT_EQ(rig.shell.state().currentChannel, 0);
  }
}

TEST(LifeChannels, LargeChannelIsNinetyPercentWideMaximisedAndTheBackButtonMovesUp) {
  ShellRig rig;
  rig.ui.windows[Window::LifePanel].visible = true;
  rig.ui.windows[Window::ShoppingPanel].visible = true;
  rig.shell.onClick(channelButton(Window::LifePanel, 9));  // 百度, large, 90 % x 650
  EXPECT_FALSE(rig.ui.visible(Window::LifePanel));
  EXPECT_FALSE(rig.ui.visible(Window::ShoppingPanel));
  const FakeWindow& w = rig.ui.windows[Window::LifeWindow];
  EXPECT_TRUE(w.maximised);
  // Width 90 % of 1024 truncated to 921, height 650; centred at (1024 - 921) / 2 = 51 and (768 -
  // 650) / 2 = 59.
  EXPECT_EQ(w.rect, (Rect{(1024 - 921) / 2, (768 - 650) / 2, 921, 650}));
  EXPECT_EQ(w.title, gbk("百度"));
  // Life channels leave the bar's channel label at its default text.
  EXPECT_EQ(rig.ui.control(Window::MainBar, Role::ChannelLabel).text, "当前频道") << "label not changed";
  const FakeControl& browser = rig.ui.control(Window::LifeWindow, Role::Browser);
  // While maximised, the browser is 10 narrower and 20 shorter: 921 - 10 = 911 and 650 - 20 = 630.
  EXPECT_EQ(browser.rect.width, 911);
  EXPECT_EQ(browser.rect.height, 630);
  EXPECT_EQ(rig.ui.control(Window::LifeWindow, Role::LoadingPicture).rect, browser.rect);
  // In this large window the back button sits at top 3.
  EXPECT_EQ(rig.ui.control(Window::LifeWindow, Role::BackButton).rect.top, 3);
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, -63);
  // Life channels do not touch currentChannel.
  EXPECT_EQ(rig.shell.state().currentChannel, 0);
  // After the user moves it the browser takes height - 35.
  rig.ui.moveWindow(Window::LifeWindow, {10, 10});
  EXPECT_EQ(rig.ui.control(Window::LifeWindow, Role::Browser).rect.height, 615);
  EXPECT_EQ(rig.ui.control(Window::LifeWindow, Role::LoadingPicture).rect.height, 615);
}

TEST(LifeChannels, NotLargeAndTheMapsLargeFixedSize) {
  ShellRig rig;
  rig.ui.screen = {1280, 1024};
  rig.shell.onClick(channelButton(Window::LifePanel, 6));  // 查询火车时刻表 790 x 630
  EXPECT_FALSE(rig.ui.windows[Window::LifeWindow].maximised);
  // On 1280 by 1024: (1280 - 790) / 2 = 245 and (1024 - 630) / 2 = 197.
  EXPECT_EQ(rig.ui.rect(Window::LifeWindow), (Rect{245, 197, 790, 630}));
  rig.shell.onClick(channelButton(Window::LifePanel, 4));  // 地图 794 x 566, large
  EXPECT_TRUE(rig.ui.windows[Window::LifeWindow].maximised);
  // Large but with a fixed size: (1280 - 794) / 2 = 243 and (1024 - 566) / 2 = 229.
  EXPECT_EQ(rig.ui.rect(Window::LifeWindow), (Rect{243, 229, 794, 566}));
  rig.shell.onClick(channelButton(Window::LifePanel, 0));  // 新浪微博 on 1280: 1152
  // 90 % of 1280 is 1152.
  EXPECT_EQ(rig.ui.rect(Window::LifeWindow).width, 1152);
}

TEST(ShoppingChannels, LifeWindowWebWindowDefaultBrowserAndTheEmptyPlace) {
  ShellRig rig;
  rig.shell.onClick(channelButton(Window::ShoppingPanel, 1));  // 淘宝试衣间 820 x 695
  EXPECT_EQ(rig.ui.rect(Window::LifeWindow).width, 820);
  // The channel's phrase follows the prefix directly: it is found exactly at the prefix's length.
  EXPECT_EQ(rig.shell.state().shareText.find(gbk("逛淘宝试衣间")), gbk("我正在用Nimbo").size());
  const Text shareBefore = rig.shell.state().shareText;
  // The bar is put back at left 0 before each channel, so each channel's slide to -63 can be seen.
  rig.ui.moveWindow(Window::MainBar, {0, 75});
  rig.ui.windows[Window::ShoppingPanel].visible = true;
  rig.shell.onClick(channelButton(Window::ShoppingPanel, 8));  // 快递查询 802 x 447
  EXPECT_FALSE(rig.ui.visible(Window::ShoppingPanel));
  // (1024 - 802) / 2 = 111 and (768 - 447) / 2 = 160; the browser below is 447 - 20 = 427 tall.
  EXPECT_EQ(rig.ui.rect(Window::WebWindow), (Rect{111, 160, 802, 447}));
  EXPECT_EQ(rig.ui.control(Window::WebWindow, Role::Browser).rect.height, 427);
  EXPECT_EQ(rig.shell.state().shareText, shareBefore) << "WebWindow does not change the share data";
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, -63);
  rig.ui.moveWindow(Window::MainBar, {0, 75});
  rig.ui.windows[Window::ShoppingPanel].visible = true;
  // The partner link goes to the default browser: it hides the panel and slides the bar, but the
  // share text stays as it was.
  rig.shell.onClick(channelButton(Window::ShoppingPanel, 5));  // 淘宝商城, partner link
  EXPECT_FALSE(rig.ui.visible(Window::ShoppingPanel));
  ASSERT_EQ(rig.desktop.opened.size(), 1u);
  EXPECT_NE(rig.desktop.opened[0].find(kPartnerId), Text::npos);
  EXPECT_EQ(rig.ui.rect(Window::MainBar).left, -63);
  EXPECT_EQ(rig.shell.state().shareText, shareBefore);
  const std::size_t m = rig.mark();
  rig.shell.onClick(channelButton(Window::ShoppingPanel, 9));  // no action
  // The empty tenth place logs nothing at all.
  EXPECT_TRUE(rig.since(m).empty());
}

TEST(ChannelsPinned, NoChannelSlidesThePinnedBar) {
  ShellRig rig;
  // Pinning holds the bar at left 0 even for the channels that slide it when unpinned.
  rig.shell.onClick({Window::MainBar, Role::PinButton});
  for (auto [panel, position] : {std::pair{Window::VideoPanel, 0}, std::pair{Window::LifePanel, 1},
                                 std::pair{Window::ShoppingPanel, 8}, std::pair{Window::ShoppingPanel, 2}}) {
    rig.shell.onClick(channelButton(panel, position));
    EXPECT_EQ(rig.ui.rect(Window::MainBar).left, 0);
  }
}

// A page's new window goes to the default browser only as a web address: its own target first,
// the hovered link (the last status text) only when the control names no target.
TEST(BrowserEvents, NewWindowsOpenOnlyWebAddresses) {
  struct Row {
    Window window;
    const char* status;  // the link last hovered
    const char* target;  // NewWindow3's own address ("" when only NewWindow2 fired)
    // The value onBrowserNewWindow must return; true cancels the page's own new window.
    bool cancelled;
    const char* opened;  // what reached the default browser ("" nothing)
  };
  // Where the rows differ: an empty status and target let the event proceed in LifeWindow but not
  // in WebWindow; MediaWindow lets a web target proceed; MainBar always cancels and opens nothing.
  const Row rows[] = {
      {Window::LifeWindow, "http://t.qq.com/a", "", true, "http://t.qq.com/a"},
      {Window::LifeWindow, "https://t.qq.com/b", "", true, "https://t.qq.com/b"},
      {Window::LifeWindow, "", "", false, ""},  // nothing to go on: the browser proceeds
      {Window::LifeWindow, "http://good.test/", "https://target.test/x", true, "https://target.test/x"},
      // A hovered local file, a share, another protocol: cancelled, nothing started.
      {Window::LifeWindow, "file:///C:/Windows/System32/cmd.exe", "", true, ""},
      {Window::LifeWindow, "http://good.test/", "file:///C:/Windows/System32/cmd.exe", true, ""},
      {Window::LifeWindow, "\\\\evil\\share\\x.exe", "", true, ""},
      {Window::LifeWindow, "javascript:void(0)", "", true, ""},
      {Window::LifeWindow, "x file:///C:/x.exe http://", "", true, ""},  // "http://" in it is not enough
      {Window::LifeWindow, "http://user:pw@evil.test/", "", true, ""},
      {Window::LifeWindow, "http://evil.test/\r\nx", "", true, ""},
      {Window::WebWindow, "http://www.kuaidi.test/", "", true, "http://www.kuaidi.test/"},
      {Window::WebWindow, "about:blank", "", true, ""},
      {Window::WebWindow, "", "ms-its:C:\\x.chm::/a.htm", true, ""},
      {Window::WebWindow, "", "", true, ""},
      {Window::MediaWindow, "", "http://x.test/", false, ""},
      {Window::MediaWindow, "", "search-ms:query=x", true, ""},
      {Window::MainBar, "", "http://x.test/", true, ""},  // the ping browser opens nothing
  };
  for (const Row& row : rows) {
    ShellRig rig;
    // LifeWindow, WebWindow (shopping 8) and MediaWindow (music 1) are all opened, so every window
    // named in the rows exists; the status text is set before the new-window event.
    rig.shell.onClick(channelButton(Window::LifePanel, 1));
    rig.shell.onClick(channelButton(Window::ShoppingPanel, 8));
    rig.shell.startMusicChannel(1);
    rig.shell.onBrowserStatusText(row.window, row.status);
    EXPECT_EQ(rig.shell.onBrowserNewWindow(row.window, row.target), row.cancelled) << row.status << row.target;
    // Either exactly the expected address reaches the default browser or nothing does.
    EXPECT_EQ(rig.desktop.opened, Text(row.opened).empty() ? std::vector<Text>{} : std::vector<Text>{row.opened})
        << row.status << " " << row.target;
  }
}

TEST(BrowserEvents, TheInvisibleButtonGoesBackInLifeAndWebWindowOnly) {
  ShellRig rig;
  rig.shell.startMusicChannel(1);
  rig.shell.onClick(channelButton(Window::LifePanel, 1));
  rig.shell.onClick(channelButton(Window::ShoppingPanel, 8));
  rig.shell.onClick({Window::MediaWindow, Role::BackButton});
  rig.shell.onClick({Window::LifeWindow, Role::BackButton});
  rig.shell.onClick({Window::WebWindow, Role::BackButton});
  // Back clicks are acted on in LifeWindow and WebWindow only, in that order; MediaWindow's is
  // ignored.
  EXPECT_EQ(rig.ui.backs, (std::vector<Window>{Window::LifeWindow, Window::WebWindow}));
}

TEST(BrowserEvents, WindowsFadeOnCloseAndTheBarIsNotFaded) {
  ShellRig rig;
  rig.shell.onClick(channelButton(Window::LifePanel, 2));
  // A close request on LifeWindow fades it through 70 alpha steps before it is destroyed.
  rig.ui.requestClose(Window::LifeWindow);
  EXPECT_FALSE(rig.ui.windowExists(Window::LifeWindow));
  EXPECT_EQ(rig.ui.alphas.size(), 70u);
  rig.ui.alphas.clear();
  // The bar's close request records no alpha steps.
  EXPECT_TRUE(rig.shell.onCloseRequest(Window::MainBar));
  EXPECT_TRUE(rig.ui.alphas.empty());
}

// ---- sharing ----

TEST(Sharing, TextAndPictureOfTheChannelOpenedLast) {
  struct Row {
    Window panel;
    int position;
    const char* verbAndCaption;
    const char* picture;
  };
  const Row rows[] = {
      {Window::MusicPanel, 3, "听QQ音乐", "/pic/yinyue.jpg"},
      {Window::VideoPanel, 1, "看迅雷看看", "/pic/dianying.jpg"},
      {Window::LifePanel, 8, "打开58同城", "/pic/shenghuo.jpg"},
      {Window::ShoppingPanel, 0, "逛网购商城导航", "/pic/wanggou.jpg"},
  };
  for (const Row& row : rows) {
    ShellRig rig;
    rig.shell.onClick(channelButton(row.panel, row.position));
    // Prefix, the channel's verb and caption, and a suffix, all in GBK, followed by the site
    // address.
    const Text text = gbk("我正在用Nimbo") + gbk(row.verbAndCaption) + gbk("感觉很不错.") + "http://www.nimbo.test";
    EXPECT_EQ(rig.shell.state().shareText, text);
    // The picture for each panel is served from the local host on port 9 under /pic/.
    EXPECT_EQ(rig.shell.state().sharePicture, std::string("http://127.0.0.1:9") + row.picture);
    rig.shell.share();
    rig.shell.share();
    ASSERT_EQ(rig.desktop.opened.size(), 2u);
    // The title and picture are put into the share address exactly as they are, and each call
    // opens the same address.
    const Text url = "http://share.weibo.test/share/share.php?title=" + text + "&pic=http://127.0.0.1:9" + row.picture;
    EXPECT_EQ(rig.desktop.opened[0], url);
    EXPECT_EQ(rig.desktop.opened[1], url) << "twice: the same text twice";
  }
}

TEST(Sharing, MusicThenVideoSharesTheVideoEvenFromAnOlderLifeWindow) {
  ShellRig rig;
  rig.shell.onClick(channelButton(Window::LifePanel, 0));
  rig.shell.startMusicChannel(1);
  // The video, started last, decides the share data, over both the earlier life window and the
  // music.
  rig.shell.onClick(channelButton(Window::VideoPanel, 9));
  rig.shell.share();
  ASSERT_EQ(rig.desktop.opened.size(), 1u);
  EXPECT_NE(rig.desktop.opened[0].find(gbk("看PPTV直播")), Text::npos);
  EXPECT_NE(rig.desktop.opened[0].find("/pic/dianying.jpg"), Text::npos);
}

TEST(Sharing, NothingSharedYetOpensThePageWithEmptyData) {
  ShellRig rig;
  rig.shell.share();
  ASSERT_EQ(rig.desktop.opened.size(), 1u);
  // With nothing opened yet, both title and pic are empty.
  EXPECT_EQ(rig.desktop.opened[0], "http://share.weibo.test/share/share.php?title=&pic=");
}

}  // namespace
}  // namespace nimbo::shell::test
