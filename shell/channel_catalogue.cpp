/*
 * Holds every channel in one constexpr table, grouped panel by panel, and answers lookups over it:
 * the whole table, one panel's contiguous slice, the entry at a panel place, and the address a
 * channel opens. The table lookups return views and pointers into the static array, so they stay
 * valid for the whole run. The remaining functions map panels and share kinds to their fixed texts
 * and picture paths.
 */
#include "shell/channel_catalogue.h"

#include <array>
#include <cstdlib>

#include "platform/gbk_text.h"

namespace nimbo::shell {
namespace {

// kWide shortens the width column of the channels sized from the screen; its value is the marker,
// never a pixel count.
constexpr int kWide = kNinetyPercentOfScreen;
using enum Opens;
using enum ShareKind;

// Each service's current address where it still exists; the historic address where the
// service has closed (虾米, 多米, 腾讯微博, ...), so the page says so itself.
constexpr std::array kCatalogue{
    // MusicPanel ("音乐电台"): the twelve ChannelTable records, in table order.
    ChannelEntry{Window::MusicPanel, 0, "酷狗音乐", "酷狗音乐", "酷狗", "https://www.kugou.com/", MediaWindow, 800, 580, false, Listen},
    ChannelEntry{Window::MusicPanel, 1, "一听音乐", "一听音乐盒", "一听", "https://www.1ting.com/", MediaWindow, 780, 550, false, Listen},
    ChannelEntry{Window::MusicPanel, 2, "虾米音乐", "虾米音乐盒", "虾米", "https://www.xiami.com/", MediaWindow, 780, 550, false, Listen},
    ChannelEntry{Window::MusicPanel, 3, "QQ音乐", "QQ音乐", "QQ", "https://y.qq.com/", MediaWindow, 800, 580, false, Listen},
    ChannelEntry{Window::MusicPanel, 4, "Ting电台", "ting!电台", "Ting", "https://music.91q.com/", MediaWindow, 800, 580, false, Listen},
    ChannelEntry{Window::MusicPanel, 5, "酷我电台", "酷我电台", "酷我台", "https://www.kuwo.cn/radio", MediaWindow, 700, 400, false, Listen},
    ChannelEntry{Window::MusicPanel, 6, "酷狗电台", "酷狗电台", "酷狗台", "https://www.kugou.com/fm/", MediaWindow, 580, 310, false, Listen},
    ChannelEntry{Window::MusicPanel, 7, "虾米电台", "虾米电台", "虾米台", "https://www.xiami.com/radio", MediaWindow, 545, 320, false, Listen},
    ChannelEntry{Window::MusicPanel, 8, "豆瓣电台", "豆瓣电台", "豆瓣", "https://fm.douban.com/", MediaWindow, 423, 213, false, Listen},
    ChannelEntry{Window::MusicPanel, 9, "音悦TV", "音悦TV", "音悦", "https://www.yinyuetai.com/", MediaWindow, 800, 550, false, Listen},
    ChannelEntry{Window::MusicPanel, 10, "酷我音乐", "酷我音乐", "酷我", "https://www.kuwo.cn/", MediaWindow, 680, 510, false, Listen},
    ChannelEntry{Window::MusicPanel, 11, "多米音乐", "多米音乐", "多米", "http://www.duomi.com/", MediaWindow, 330, 550, false, Listen},
    // VideoPanel ("电影视频"), all in MediaWindow.
    ChannelEntry{Window::VideoPanel, 0, "奇艺高清视频", "奇艺高清", "奇艺", "https://www.iqiyi.com/", MediaWindow, 1024, 710, false, Watch},
    ChannelEntry{Window::VideoPanel, 1, "迅雷看看", "迅雷看看", "看看", "http://www.kankan.com/", MediaWindow, 1024, 710, false, Watch},
    ChannelEntry{Window::VideoPanel, 2, "搜狐高清电影", "搜狐电影", "搜狐", "https://tv.sohu.com/", MediaWindow, 850, 650, false, Watch},
    ChannelEntry{Window::VideoPanel, 3, "电影网", "电影网", "电影网", "https://www.1905.com/", MediaWindow, 1000, 700, false, Watch},
    ChannelEntry{Window::VideoPanel, 4, "土豆视频", "土豆视频", "土豆", "https://www.tudou.com/", MediaWindow, 1040, 770, false, Watch},
    ChannelEntry{Window::VideoPanel, 5, "优酷视频", "优酷视频", "优酷", "https://www.youku.com/", MediaWindow, 850, 650, false, Watch},
    ChannelEntry{Window::VideoPanel, 6, "五六视频", "56视频", "56", "https://www.56.com/", MediaWindow, 980, 695, false, Watch},
    ChannelEntry{Window::VideoPanel, 7, "凤凰视频", "凤凰视频", "凤凰", "https://v.ifeng.com/", MediaWindow, 980, 700, false, Watch},
    ChannelEntry{Window::VideoPanel, 8, "酷六视频", "酷6视频", "酷6", "https://www.ku6.com/", MediaWindow, 800, 730, false, Watch},
    ChannelEntry{Window::VideoPanel, 9, "PPTV直播", "PPTV直播", "PPTV", "https://www.pptv.com/", MediaWindow, 1024, 600, false, Watch},
    // ShoppingPanel ("网购商城"). The partner links have no caption of their own.
    ChannelEntry{Window::ShoppingPanel, 0, "网购商城导航", "商城导航", "导航", "https://www.hao123.com/gouwu", LifeWindow, 700, 600, false, Shop},
    ChannelEntry{Window::ShoppingPanel, 1, "淘宝试衣间", "试衣间", "试衣", "https://www.taobao.com/", LifeWindow, 820, 695, false, Shop},
    ChannelEntry{Window::ShoppingPanel, 2, "", "淘宝秒杀", "秒杀", "https://miaosha.taobao.com/", DefaultBrowser, 0, 0, false, None},
    ChannelEntry{Window::ShoppingPanel, 3, "", "淘宝特卖", "特卖", "https://tejia.taobao.com/", DefaultBrowser, 0, 0, false, None},
    ChannelEntry{Window::ShoppingPanel, 4, "", "淘宝名店", "名店", "https://www.taobao.com/tbhome/page/brand", DefaultBrowser, 0, 0, false, None},
    ChannelEntry{Window::ShoppingPanel, 5, "", "淘宝商城", "商城", "https://www.tmall.com/", DefaultBrowser, 0, 0, false, None},
    ChannelEntry{Window::ShoppingPanel, 6, "", "淘宝男人", "男人", "https://nanzhuang.taobao.com/", DefaultBrowser, 0, 0, false, None},
    ChannelEntry{Window::ShoppingPanel, 7, "", "淘宝女人", "女人", "https://nvzhuang.taobao.com/", DefaultBrowser, 0, 0, false, None},
    ChannelEntry{Window::ShoppingPanel, 8, "快递查询", "快递查询", "快递", "https://www.kuaidi100.com/", WebWindow, 802, 447, false, None},
    ChannelEntry{Window::ShoppingPanel, 9, "", "", "", "", Nothing, 0, 0, false, None},
    // LifePanel ("生活交友"), all in LifeWindow.
    ChannelEntry{Window::LifePanel, 0, "新浪微博", "新浪微博", "微博", "https://weibo.com/", LifeWindow, kWide, 650, true, Open},
    ChannelEntry{Window::LifePanel, 1, "腾迅微博", "腾讯微博", "腾讯", "http://t.qq.com/", LifeWindow, kWide, 650, true, Open},
    ChannelEntry{Window::LifePanel, 2, "人人网", "人人网", "人人", "http://www.renren.com/", LifeWindow, kWide, 650, true, Open},
    ChannelEntry{Window::LifePanel, 3, "开心网", "开心网", "开心", "http://www.kaixin001.com/", LifeWindow, kWide, 650, true, Open},
    ChannelEntry{Window::LifePanel, 4, "地图", "地图", "地图", "https://map.baidu.com/", LifeWindow, 794, 566, true, Open},
    ChannelEntry{Window::LifePanel, 5, "去哪儿订机票", "订机票", "机票", "https://flight.qunar.com/", LifeWindow, 770, 600, false, Open},
    ChannelEntry{Window::LifePanel, 6, "查询火车时刻表", "火车时刻", "火车", "https://www.12306.cn/", LifeWindow, 790, 630, false, Open},
    ChannelEntry{Window::LifePanel, 7, "美食天下", "美食天下", "美食", "https://www.meishichina.com/", LifeWindow, 810, 595, false, Open},
    ChannelEntry{Window::LifePanel, 8, "58同城", "58同城", "58", "https://www.58.com/", LifeWindow, 820, 600, false, Open},
    ChannelEntry{Window::LifePanel, 9, "百度", "百度", "百度", "https://www.baidu.com/", LifeWindow, kWide, 650, true, Open},
};
// 12 music, 10 video, 10 shopping and 10 life entries make 42, and the assertion stops a build
// whose table no longer matches the count the declaration states. Each panel's entries must stay
// adjacent and in position order: panelChannels cuts a single slice from a panel's first entry, so
// an entry placed elsewhere would push that slice onto a neighbouring panel's channels.
static_assert(kCatalogue.size() == 42);

// Names the panel in the test address built by channelUrl; windows other than the four panels give
// "none".
std::string_view panelKey(Window panel) {
  switch (panel) {
    case Window::MusicPanel: return "music";
    case Window::VideoPanel: return "video";
    case Window::ShoppingPanel: return "shopping";
    case Window::LifePanel: return "life";
    default: return "none";
  }
}

}  // namespace

// The array converts to a span over static storage, so the view never dangles.
std::span<const ChannelEntry> channelCatalogue() { return kCatalogue; }

std::span<const ChannelEntry> panelChannels(Window panel) {
  // first starts at the table's size as a "not found yet" mark and is set once, at the panel's
  // first entry, while count tallies all of them: for ShoppingPanel first becomes 22 and count 10,
  // giving entries 22 to 31.
  std::size_t first = kCatalogue.size();
  std::size_t count = 0;
  for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
    if (kCatalogue[i].panel != panel) continue;
    if (first == kCatalogue.size()) first = i;
    ++count;
  }
  // A window with no entries gets an empty span; count being zero also means first was never set.
  return count ? std::span<const ChannelEntry>(kCatalogue).subspan(first, count) : std::span<const ChannelEntry>();
}

// This is a linear search over all 42 entries, and its result points into the static table. A
// position the panel lacks, such as 10 on ShoppingPanel, gives nullptr.
const ChannelEntry* channelAt(Window panel, int position) {
  for (const ChannelEntry& c : kCatalogue)
    if (c.panel == panel && c.position == position) return &c;
  return nullptr;
}

std::string channelUrl(const ChannelEntry& channel) {
  // The empty place has no address even under NIMBO_CHANNEL_ROOT, so it never opens anything.
  if (channel.opens == Opens::Nothing) return {};
  // An unset or empty variable keeps the built-in addresses.
  if (const char* root = std::getenv("NIMBO_CHANNEL_ROOT"); root && *root) {
    std::string base = root;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/channels/" + std::string(panelKey(channel.panel)) + "-" + std::to_string(channel.position) +
           ".html";
  }
  std::string url(channel.url);
  if (channel.opens == Opens::DefaultBrowser)
    url += (gbk::find(url, "?") == std::string::npos ? "?pid=" : "&pid=") + std::string(kPartnerId);
  return url;
}

// Titles are UTF-8 literals like the table's texts; any window other than the four panels gets an
// empty view.
std::string_view panelTitle(Window panel) {
  switch (panel) {
    case Window::MusicPanel: return "音乐电台";
    case Window::VideoPanel: return "电影视频";
    case Window::ShoppingPanel: return "网购商城";
    case Window::LifePanel: return "生活交友";
    default: return {};
  }
}

// None, the kind of the partner links, 快递查询 and the empty place, gives an empty view, as does any
// value outside the enumeration.
std::string_view shareVerb(ShareKind kind) {
  switch (kind) {
    case ShareKind::Listen: return "听";
    case ShareKind::Watch: return "看";
    case ShareKind::Open: return "打开";
    case ShareKind::Shop: return "逛";
    case ShareKind::None: break;
  }
  return {};
}

// Paths carry no host, and each kind has its own picture. None, like any value outside the
// enumeration, gives an empty view.
std::string_view sharePicturePath(ShareKind kind) {
  switch (kind) {
    case ShareKind::Listen: return "/pic/yinyue.jpg";
    case ShareKind::Watch: return "/pic/dianying.jpg";
    case ShareKind::Open: return "/pic/shenghuo.jpg";
    case ShareKind::Shop: return "/pic/wanggou.jpg";
    case ShareKind::None: break;
  }
  return {};
}

}  // namespace nimbo::shell
