#include "shell/win32/control_names.h"

#include <oleacc.h>

#include "platform/codepage.h"

namespace nimbo::shell::win32 {

std::wstring fromUtf8(std::string_view utf8) {
  const std::u16string w = codepage::utf8ToUtf16(utf8);
  return std::wstring(w.begin(), w.end());
}

// The short caption and tool tip of a button with a picture set: its name for the tool tip and
// for accessibility tools (the pictures carry no text the system can read).
std::wstring captionFor(const ControlDesign& design, Pictures pictures) {
  switch (design.control.role) {
    case Role::PlayStopButton: return pictures == Pictures::Playing ? L"||" : L">";
    case Role::PinButton: return pictures == Pictures::Pinned ? fromUtf8("[钉]") : fromUtf8(design.caption);
    case Role::AutorunSwitch:
    case Role::NoticeSwitch:
    case Role::QuietSwitch:
    case Role::OutsideSwitch:
      return fromUtf8(design.caption) + (pictures == Pictures::On ? fromUtf8(":开") : pictures == Pictures::Off ? fromUtf8(":关") : L"");
    default: return fromUtf8(design.caption);
  }
}

std::wstring toolTipFor(const ControlDesign& design, Pictures pictures) {
  switch (design.control.role) {
    case Role::PlayStopButton: return fromUtf8(pictures == Pictures::Playing ? "停止" : "播放");
    case Role::PinButton: return fromUtf8(pictures == Pictures::Pinned ? "取消固定" : "固定工具条");
    default: return fromUtf8(design.toolTip);
  }
}

toolkit::AccessibleDescription accessibleFor(const ControlDesign& design, Pictures pictures) {
  toolkit::AccessibleDescription d;
  const Role role = design.control.role;
  switch (design.kind) {
    case ControlKind::Button:
      // The tool tip says what a button does; the caption is only a stand-in for its picture.
      d.name = design.toolTip.empty() ? captionFor(design, pictures) : toolTipFor(design, pictures);
      d.role = ROLE_SYSTEM_PUSHBUTTON;
      if (role == Role::AutorunSwitch || role == Role::NoticeSwitch || role == Role::QuietSwitch ||
          role == Role::OutsideSwitch) {
        d.name = fromUtf8(design.toolTip);
        d.role = ROLE_SYSTEM_CHECKBUTTON;
        d.checkable = true;
        d.checked = pictures == Pictures::On;
      } else if (role == Role::FollowButton) {
        d.role = ROLE_SYSTEM_LINK;  // it opens a web page
      } else if (role == Role::PlayerPicture) {
        d.role = ROLE_SYSTEM_GRAPHIC;  // a picture with no action of its own
      }
      return d;
    case ControlKind::Label:
      if (role == Role::CountLabel) {
        // "新微博 3": the count follows its caption, as the badge shows them side by side.
        const std::size_t row = static_cast<std::size_t>(design.control.index);
        static constexpr std::string_view kCaptions[] = {"新微博", "新粉丝", "新评论", "新私信", "提到我"};
        d.name = fromUtf8(row < std::size(kCaptions) ? kCaptions[row] : "") + L" ";
        d.followsText = true;
        d.role = ROLE_SYSTEM_LINK;  // a count opens its page
        return d;
      }
      d.role = ROLE_SYSTEM_STATICTEXT;  // named by its text as it is now
      return d;
    case ControlKind::PictureBox:
      d.name = fromUtf8(role == Role::AvatarFrame ? "我的微博主页" : "头像");
      d.role = role == Role::AvatarFrame ? ROLE_SYSTEM_LINK : ROLE_SYSTEM_GRAPHIC;
      return d;
    case ControlKind::AnimatedPicture:
      d.name = fromUtf8(design.caption);
      d.role = ROLE_SYSTEM_ANIMATION;
      return d;
    case ControlKind::Browser: return d;
  }
  return d;
}

bool takesFocus(const ControlDesign& design) {
  return design.kind == ControlKind::Button || design.control.role == Role::CountLabel ||
         design.control.role == Role::AvatarFrame;
}

}  // namespace nimbo::shell::win32
