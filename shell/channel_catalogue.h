// The 42 channels of the four category panels as one table of configuration data:
// captions, where each opens, window sizes, "large" flags, share verbs and URLs. The captions,
// sizes, windows and share verbs are fixed by the product; the URLs are ours to choose.
//
// Texts are UTF-8 source literals; the shell turns the ones it shows into GBK with gbk().
// Any thread may call; nothing fails.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shell/shell_types.h"

namespace nimbo::shell {

enum class Opens : unsigned char {
  MediaWindow,     // music/radio (a ChannelTable record) and video
  LifeWindow,      // life channels and the two shopping pages that use it
  WebWindow,       // "快递查询"
  DefaultBrowser,  // the six partner links
  Nothing,         // the empty tenth place of ShoppingPanel
};

// The share data a channel sets.
enum class ShareKind : unsigned char { None, Listen, Watch, Open, Shop };

inline constexpr int kNinetyPercentOfScreen = -1;  // width value of the "90 % of screen width" channels

struct ChannelEntry {
  Window panel;
  int position;                 // 0-based: row * 4 + column on the panel
  std::string_view caption;     // window title, "当前频道" label and share text; empty for partner links
  std::string_view panelText;   // the name printed under the button on the panel
  std::string_view shortName;   // the button's short name (its caption without the artwork)
  std::string_view url;         // built-in address (partner links: without the partner id)
  Opens opens;
  int width;                    // kNinetyPercentOfScreen or pixels
  int height;
  bool large;                   // switch the window to maximised before sizing it
  ShareKind share;
};

// Every channel, panel by panel (music, video, shopping, life), in panel order.
std::span<const ChannelEntry> channelCatalogue();
// The channels of one panel, in panel order (empty for a window that is no category panel).
std::span<const ChannelEntry> panelChannels(Window panel);
// The channel at a panel place; nullptr when there is none.
const ChannelEntry* channelAt(Window panel, int position);

// The address a channel opens. Partner links get the product's partner id. When the
// environment variable NIMBO_CHANNEL_ROOT is set (tests, development), every channel address
// becomes that root + "/channels/<panel>-<position>.html" so that nothing leaves the machine.
std::string channelUrl(const ChannelEntry& channel);

// The partner id carried by the six shopping partner links.
inline constexpr std::string_view kPartnerId = "mm_31749056_0_0";

// The panel titles and the share verb and picture path of a kind.
std::string_view panelTitle(Window panel);
std::string_view shareVerb(ShareKind kind);
std::string_view sharePicturePath(ShareKind kind);

}  // namespace nimbo::shell
