// The Win32 side of the account corner and the program menu: the sign-in spinner and the avatar
// drawn by the image toolkit from the program's resources, the avatar download, start at log-on,
// and the menu that the tray icon's right button opens.
#include <windows.h>

#include "shell/win32/tarn_artwork.h"
#include "platform/win32/start_at_logon.h"
#include "platform/win32/wide_text.h"
#include "shell/win32/win32_services.h"
#include "shell/win32/win32_ui.h"
#include "toolkit/artwork_set.h"
#include "toolkit/image_loader.h"
#include "toolkit/picture.h"
#include "weibo/web_requester.h"

namespace nimbo::shell::win32 {
namespace {

// One of each per program, like the windows they draw on; released with the program.
struct AccountPictures {
  toolkit::AnimatedPicture spinner;
  toolkit::PngPictureBox avatar;
  toolkit::PngPictureBox frame;
  HWND avatarWindow = nullptr;
  HWND frameWindow = nullptr;
};
AccountPictures& pictures() {
  static AccountPictures p;
  return p;
}

// The picture's bytes in the set for the DPI (drawn at that size: the picture boxes and the
// spinner show their pictures as they are).
Bytes resourceBytes(int id, unsigned dpi) { return Bytes(toolkit::artworkBytes(id, dpi).bytes); }

constexpr int kDownloadSeconds = 30;
// An avatar is a small picture; anything longer is no avatar and is not kept in memory.
constexpr std::size_t kAvatarBodyLimit = 2u << 20;

}  // namespace

void Win32Ui::showSpinner(const Rect& place) {
  AccountPictures& p = pictures();
  const toolkit::DpiScale scale = barScale();
  if (!p.spinner.isWindow() && !p.spinner.show(resourceBytes(IDR_SPINNER, scale.dpi), hwnd(Window::MainBar))) return;
  const Rect pixels = toPixels(scale, place);
  p.spinner.move(pixels.left, pixels.top, pixels.width, pixels.height);
}

void Win32Ui::stopSpinner() { pictures().spinner.close(); }

void Win32Ui::showAvatar(const std::optional<Bytes>& picture) {
  AccountPictures& p = pictures();
  const HWND avatar = controlHwnd({Window::MainBar, Role::Avatar, 0});
  const HWND frame = controlHwnd({Window::MainBar, Role::AvatarFrame, 0});
  if (avatar && avatar != p.avatarWindow && p.avatar.attach(avatar)) p.avatarWindow = avatar;
  if (frame && frame != p.frameWindow && p.frame.attach(frame)) p.frameWindow = frame;
  const unsigned dpi = windowDpi(Window::MainBar);
  if (p.avatarWindow) p.avatar.setImageFromBytes(picture ? *picture : resourceBytes(IDR_DEFAULT_AVATAR, dpi));
  if (p.frameWindow) p.frame.setImageFromBytes(resourceBytes(IDR_AVATAR_FRAME, dpi));
}

void Win32Ui::showProgramMenu() {
  HWND bar = hwnd(Window::MainBar);
  if (!bar || !shell_) return;
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  static constexpr std::pair<MenuItem, const char*> kItems[] = {{MenuItem::FollowSina, "关注Nimbo新浪微博"},
                                                                 {MenuItem::FollowTencent, "关注Nimbo腾迅微博"},
                                                                 {MenuItem::WebSite, "Nimbo官网"},
                                                                 {MenuItem::DoNotDisturb, "勿扰模式"},
                                                                 {MenuItem::Exit, "退出"}};
  for (const auto& [item, text] : kItems) {
    const UINT checked = item == MenuItem::DoNotDisturb && shell_->state().doNotDisturb ? MF_CHECKED : MF_UNCHECKED;
    AppendMenuW(menu, MF_STRING | checked, static_cast<UINT_PTR>(item) + 1, nimbo::win32::wideFromUtf8(text).c_str());
  }
  POINT at{};
  GetCursorPos(&at);
  // Without the bar in front the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(bar);
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, bar, nullptr));
  PostMessageW(bar, WM_NULL, 0, 0);
  DestroyMenu(menu);
  for (const auto& [item, text] : kItems)
    if (chosen == static_cast<UINT>(item) + 1) shell_->onMenuItem(item);
}

Bytes Win32Desktop::download(const Text& url) {
  // The Weibo transport: the same proxy, cache and time-out settings as the API's exchanges.
  weibo::WebRequester requester;
  requester.setBodyLimit(kAvatarBodyLimit);
  return requester.send(url, "GET", {}, false, {}, kDownloadSeconds).body;
}

bool Win32Desktop::setStartAtLogon(bool on) {
  const std::filesystem::path program = runDirectory() / L"tarn.exe";
  if (on) return nimbo::win32::addRunEntry(L"tarn", program);
  return nimbo::win32::removeRunEntry(L"tarn");
}

}  // namespace nimbo::shell::win32
