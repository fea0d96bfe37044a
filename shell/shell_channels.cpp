// The shell's channels and browser windows: the music channel, the panels' channels, the browser
// windows' pages and their closing, and sharing.
#include "shell/shell.h"

#include "platform/web_address.h"
#include "shell/gbk.h"
#include "shell/channel_catalogue.h"
#include "shell/layout.h"

namespace nimbo::shell {
namespace {

// onCloseRequest fades a closing browser window through this many steps, from alpha 254 down to
// 185, before it lets the window go.
constexpr int kFadeSteps = 70;

}  // namespace

void Shell::setShare(ShareKind kind, const Text& caption) {
  // The text is built from fixed GBK phrases around the kind's verb and the caption, and ends with
  // the configured web site. share() sends whatever was set last.
  state_.shareText = gbk("我正在用Nimbo") + gbk(shareVerb(kind)) + caption + gbk("感觉很不错.") + config_.webSite;
  state_.sharePicture = config_.serverRoot + std::string(sharePicturePath(kind));
}

// k counts from 1 into channelTable, and an index outside 1..size changes nothing. For example,
// with 5 channels, k = 5 reads record 4, while k = 0 or k = 6 returns at once.
void Shell::startMusicChannel(int k) {
  if (k < 1 || k > static_cast<int>(state_.channelTable.size())) return;
  const ChannelRecord& record = state_.channelTable[static_cast<std::size_t>(k - 1)];
  ui_.showWindow(Window::MusicPanel, false);                                // 1.
  // In the default browser nothing plays in the program that the play/stop button could stop.
  ui_.setPictures(barControl(Role::PlayStopButton), state_.openInBrowser ? Pictures::Play : Pictures::Playing);  // 2.
  state_.currentChannel = k;                                                // 3.
  setShare(ShareKind::Listen, record.caption);                              // 4.
  // Dropping the old media window ends what it was playing, whichever way the new channel opens,
  // so createWindow below always makes a fresh window.
  if (ui_.windowExists(Window::MediaWindow)) ui_.destroyWindow(Window::MediaWindow);  // 5.
  if (state_.openInBrowser) {
    ui_.setText(barControl(Role::ChannelLabel), record.caption);
    openOutside(record.url);
    return;
  }
  ui_.createWindow(Window::MediaWindow, {0, 0, kBrowserDesignWidth, kBrowserDesignHeight}, std::nullopt, false);
  state_.lastMediaUrl = record.url;  // 6.
  prepareBrowserWindow(Window::MediaWindow, record.caption, record.width, record.height, false, true);
  ui_.navigate(Window::MediaWindow, record.url);  // 7. (end)
}

// The browser control stays hidden behind the loading picture until onBrowserDocumentComplete
// swaps them. For 800 x 600, a media window's browser becomes 790 x 565 and any other becomes 790
// x 580, centred on the bar's monitor.
void Shell::prepareBrowserWindow(Window window, const Text& caption, int width, int height, bool large,
                                 bool media) {
  ui_.showWindow(window, false);
  if (large) ui_.maximiseWindow(window);
  if (media) ui_.setText(barControl(Role::ChannelLabel), caption);
  ui_.setWindowTitle(window, caption);
  ui_.sizeWindow(window, width, height);
  ui_.moveWindow(window, centredIn(barMonitor().work, width, height));
  Rect browser = ui_.controlRect({window, Role::Browser});
  browser.width = width - 10;
  browser.height = height - (media ? 35 : 20);
  ui_.placeControl({window, Role::Browser}, browser);
  ui_.placeControl({window, Role::LoadingPicture}, browser);
  ui_.showWindow(window, true);
  // Both branches end the same way, with the loading picture shown and the browser hidden; they
  // differ only in the order of the two calls.
  if (media) {
    ui_.showControl({window, Role::LoadingPicture}, true);
    ui_.showControl({window, Role::Browser}, false);
  } else {
    ui_.showControl({window, Role::Browser}, false);
    ui_.showControl({window, Role::LoadingPicture}, true);
  }
}

// position counts from 0 within the panel. Music channels go to startMusicChannel with position +
// 1, and every other channel first hides the panels its kind belongs to.
void Shell::openPanelChannel(Window panel, int position) {
  const ChannelEntry* channel = channelAt(panel, position);
  if (!channel) return;
  if (panel == Window::MusicPanel) {
    startMusicChannel(position + 1);
    return;
  }
  switch (channel->opens) {
    case Opens::MediaWindow:  // video
      ui_.showWindow(Window::VideoPanel, false);
      break;
    case Opens::LifeWindow:
      ui_.showWindow(Window::LifePanel, false);
      ui_.showWindow(Window::ShoppingPanel, false);
      break;
    case Opens::WebWindow:
    case Opens::DefaultBrowser:
      ui_.showWindow(Window::ShoppingPanel, false);
      break;
    // A channel that opens nothing returns here, before the bar is slid out.
    case Opens::Nothing: return;
  }
  // The bar slides out only while state_.pinned is 0.
  if (state_.pinned == 0) slideOut(1);
  // Default-browser channels skip the share text and ignore the openInBrowser choice.
  if (channel->opens == Opens::DefaultBrowser) {
    desktop_.openUrl(channelUrl(*channel));
    return;
  }
  if (state_.openInBrowser) {
    if (channel->share != ShareKind::None) setShare(channel->share, gbk(channel->caption));
    openOutside(channelUrl(*channel));
    return;
  }
  openInBrowserWindow(channel->opens == Opens::MediaWindow  ? Window::MediaWindow
                      : channel->opens == Opens::LifeWindow ? Window::LifeWindow
                                                            : Window::WebWindow,
                      *channel);
}

// An existing window of this kind is destroyed first, so each channel gets a fresh window with its
// own size and title.
void Shell::openInBrowserWindow(Window window, const ChannelEntry& channel) {
  if (ui_.windowExists(window)) ui_.destroyWindow(window);
  if (window == Window::WebWindow) state_.loginPageShown = false;
  ui_.createWindow(window, {0, 0, kBrowserDesignWidth, kBrowserDesignHeight}, std::nullopt, false);
  const Text caption = gbk(channel.caption);
  const Text url = channelUrl(channel);
  if (channel.share != ShareKind::None) setShare(channel.share, caption);
  // For example, a 1920-pixel work area gives a width of 1728.
  const int width = channel.width == kNinetyPercentOfScreen ? barMonitor().work.width * 9 / 10 : channel.width;
  // Media windows are never maximised and get no back-button placement.
  if (window == Window::MediaWindow) {
    state_.lastMediaUrl = url;
    prepareBrowserWindow(window, caption, width, channel.height, false, true);
    ui_.navigate(window, url);
    return;
  }
  prepareBrowserWindow(window, caption, width, channel.height, channel.large, false);
  ui_.navigate(window, url);
  // A back button that has not been placed yet (zero width) starts from its design place; its top
  // is always set to 3.
  if (const ControlDesign* back = controlDesign({window, Role::BackButton})) {
    Rect place = ui_.controlRect({window, Role::BackButton});
    if (place.width == 0) place = back->place;
    place.top = 3;
    ui_.placeControl({window, Role::BackButton}, place);
  }
}

// currentChannel 0 means no channel has been started. With 5 channels, c = 5 wraps to 1, and c = 0
// or c = 3 moves one on.
void Shell::next() {
  const int n = static_cast<int>(state_.channelTable.size());
  const int c = state_.currentChannel;
  if (c == n) startMusicChannel(1);
  else if (c <= n - 1) startMusicChannel(c + 1);
}

// With 5 channels, c = 0 or c = 1 wraps to 5, and c = 2..5 moves one back.
void Shell::previous() {
  const int n = static_cast<int>(state_.channelTable.size());
  const int c = state_.currentChannel;
  if (c == 0 || c == 1) startMusicChannel(n);
  else if (2 <= c && c <= n) startMusicChannel(c - 1);
}

// With the media window open, the press closes it through requestClose, which runs onCloseRequest
// before destroying it. Otherwise the press starts channel 1, or restarts the current channel.
void Shell::playStop() {
  const int n = static_cast<int>(state_.channelTable.size());
  const int c = state_.currentChannel;
  if (ui_.windowExists(Window::MediaWindow)) {
    if (1 <= c && c <= n) {
      ui_.requestClose(Window::MediaWindow);
      ui_.setPictures(barControl(Role::PlayStopButton), Pictures::Play);
    }
    return;
  }
  if (c == 0) startMusicChannel(1);
  else if (1 <= c && c <= n) startMusicChannel(c);
  // In default-browser mode the button stays on Play, because nothing in the program plays.
  ui_.setPictures(barControl(Role::PlayStopButton), state_.openInBrowser ? Pictures::Play : Pictures::Playing);
}

bool Shell::onCloseRequest(Window window) {
  if (!isBrowserWindow(window)) return true;
  if (window == Window::WebWindow) state_.loginPageShown = false;
  // Only a media window whose title matches a music caption resets the play/stop button, so
  // closing a video channel's window leaves the button as it is.
  if (window == Window::MediaWindow) {
    const Text title = ui_.windowTitle(window);
    for (const ChannelRecord& record : state_.channelTable) {
      if (record.caption == title) {
        ui_.setPictures(barControl(Role::PlayStopButton), Pictures::Play);
        break;
      }
    }
  }
  for (int i = 1; i <= kFadeSteps; ++i) ui_.setWindowAlpha(window, 255 - i);
  return true;
}

// These links are the fallback target for onBrowserNewWindow when a page names none.
void Shell::onBrowserStatusText(Window window, const Text& text) {
  if (window == Window::LifeWindow) state_.lastLifeLink = text;
  else if (window == Window::WebWindow) state_.lastWebLink = text;
}

// A page asks for a new window: its own target where the control names it, else the link the
// page last showed in the status text. Only a web address ever reaches the default browser; a
// request for anything else (a file, a share, another program's protocol) is cancelled.
bool Shell::onBrowserNewWindow(Window window, const Text& target) {
  // A true return cancels the request. The media window has no status-text fallback, and in it a
  // web link (or no link at all) opens in its own browser.
  Text link = target;
  if (link.empty() && window == Window::LifeWindow) link = state_.lastLifeLink;
  if (link.empty() && window == Window::WebWindow) link = state_.lastWebLink;
  const bool web = web::isWebAddress(link);
  switch (window) {
    case Window::LifeWindow:
      if (web) openOutside(link);
      return !link.empty();  // with nothing to go on the browser proceeds
    case Window::WebWindow:
      if (web) openOutside(link);
      return true;
    case Window::MediaWindow:
      return !link.empty() && !web;
    default:
      return true;  // the hidden ping browser opens nothing
  }
}

// Every other address in every window returns false.
bool Shell::onBrowserNavigate(Window window, const Text& url, bool topLevel) {
  // The product server's hand-off page carries the account's token: it never goes out, and it
  // counts only from the login window's own page.
  if (window != Window::WebWindow || !isLoginHandOffPage(url, config_.serverRoot)) return false;
  loginHandOff(url, topLevel);
  return true;
}

// Anything that web::isWebAddress rejects is dropped without a word.
void Shell::openOutside(const Text& url) {
  if (web::isWebAddress(url)) desktop_.openUrl(url);
}

// Windows that isBrowserWindow rejects keep their controls as they are.
void Shell::onBrowserDocumentComplete(Window window) {
  if (!isBrowserWindow(window)) return;
  ui_.showControl({window, Role::LoadingPicture}, false);
  ui_.showControl({window, Role::Browser}, true);
}

// ---- sharing ----

void Shell::share() {
  // The URL uses the text and picture from the last setShare and goes through openOutside's
  // web-address check.
  openOutside(config_.weiboShareRoot + "/share/share.php?title=" + state_.shareText + "&pic=" +
              state_.sharePicture);
}

}  // namespace nimbo::shell
