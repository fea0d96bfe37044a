// The image controls' calls: attaching a control, its pictures, colours and tool tip, the
// window procedures kept under their properties, and what a destroyed control lets go of.
#include "toolkit/png_control.h"

#include "toolkit/png_control_parts.h"

#include <commctrl.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "platform/codepage.h"
#include "toolkit/focus_mark.h"
#include "toolkit/high_contrast.h"
#include "toolkit/image_loader.h"
#include "toolkit/toolkit_logic.h"

namespace nimbo::toolkit {
namespace {

constexpr DWORD kBorderDefault = 0x7B8084;  // RGB(132, 128, 123)

// Images the toolkit decoded from bytes; they belong to the property that holds them.
std::unordered_set<GpImage*>& ownedImages() {
  // Membership decides disposal: replaceImage disposes an image it drops only when this set holds
  // it.
  static std::unordered_set<GpImage*> owned;
  return owned;
}

HWND& tooltipWindow() {
  // Kept apart from sharedTooltip so releaseControl can reach the tooltip without creating one.
  static HWND tooltip = nullptr;
  return tooltip;
}

// One tooltip window for the whole process, created on first use and kept until it ends.
HWND sharedTooltip() {
  HWND& tooltip = tooltipWindow();
  // A tooltip destroyed in the meantime is created again.
  if (tooltip && IsWindow(tooltip)) return tooltip;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, L"", WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
  // Setting a maximum width lets tips wrap onto several lines, up to 1024 pixels wide.
  if (tooltip) SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, 1024);
  return tooltip;
}

}  // namespace

CaretRecord& caret() {
  // One caret record for the whole process, shared by every text box; releaseControl clears it
  // when its text box goes.
  static CaretRecord record;
  return record;
}

// 0 for a null window; otherwise the type value that attach stored.
int controlType(HWND window) { return window ? static_cast<int>(getProp(window, kPropType)) : 0; }

BOOL detail::moveWindow(HWND window, bool screen, Opt<int> left, Opt<int> top, Opt<int> width, Opt<int> height,
                bool noRedraw) {
  RECT rc{};
  if (!IsWindow(window) || !GetWindowRect(window, &rc)) return FALSE;
  // For a child, the screen rectangle is mapped into the parent's client coordinates, which
  // SetWindowPos expects for a child; pop-ups stay in screen coordinates.
  if (!screen) MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rc), 2);
  const UINT flags = moveFlags(left.has_value(), top.has_value(), width.has_value(), height.has_value(), noRedraw);
  // Each absent value keeps its current one. For example, a call giving only left 10 keeps top,
  // width and height, and moveFlags is told which values were given.
  return SetWindowPos(window, nullptr, left.value_or(rc.left), top.value_or(rc.top),
                      width.value_or(rc.right - rc.left), height.value_or(rc.bottom - rc.top), flags);
}

namespace detail {

LRESULT callSaved(HWND window, const wchar_t* name, UINT message, WPARAM wParam, LPARAM lParam) {
  auto saved = reinterpret_cast<WNDPROC>(getProp(window, name));
  // Without a saved procedure the message gets default handling.
  return saved ? CallWindowProcW(saved, window, message, wParam, lParam)
               : DefWindowProcW(window, message, wParam, lParam);
}

void replaceImage(HWND window, const wchar_t* name, GpImage* image, bool owned) {
  auto& set = ownedImages();
  GpImage* old = getPointer<GpImage>(window, name);
  // An image handed in by handle leaves the set even if the toolkit decoded it, so it is never
  // disposed on the caller's behalf.
  if (image && !owned) set.erase(image);  // handed in by handle: the caller keeps it alive
  setProp(window, name, reinterpret_cast<INT_PTR>(image));
  if (image && owned) set.insert(image);
  // The old image is disposed only when it differs from the new one and was in the set. Loading
  // bytes twice disposes the first decode, while setting the same handle again disposes nothing.
  if (old && old != image && set.erase(old)) GdipDisposeImage(old);
}

void subclass(HWND window, WNDPROC procedure, const wchar_t* saveAs) {
  // Never twice: a second save would keep our own procedure and call itself for ever.
  if (getProp(window, saveAs)) return;
  const LONG_PTR previous = GetWindowLongPtrW(window, GWLP_WNDPROC);
  // If the window already runs this procedure, saving it as the previous one would make callSaved
  // call itself.
  if (previous == reinterpret_cast<LONG_PTR>(procedure)) return;
  // The previous procedure is saved before the swap, so messages arriving right after the swap
  // already find it.
  setProp(window, saveAs, previous);
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

void repaintAfterAttach(HWND window) {
  if (HWND parent = GetParent(window)) {
    RECT rc{};
    GetWindowRect(window, &rc);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    // The parent's area under the control is invalidated without erasing, so it repaints the
    // pixels the transparent control draws over.
    InvalidateRect(parent, &rc, FALSE);
  }
  InvalidateRect(window, nullptr, FALSE);
}

void releaseControl(HWND window) {
  for (const wchar_t* name : {kPropNormalImage, kPropOverImage, kPropDownImage, kPropDisableImage, kPropBackImage})
    replaceImage(window, name, nullptr, false);
  if (HBITMAP cache = reinterpret_cast<HBITMAP>(RemovePropW(window, kPropCacheBitmap))) DeleteObject(cache);
  // The shared tooltip outlives the controls: it forgets the tools of those that go.
  if (RemovePropW(window, kPropToolTips) && tooltipWindow()) {
    TTTOOLINFOW info{};
    // The V1 size, window and uId 0 match what setTooltip registered, and they identify the tool.
    info.cbSize = TTTOOLINFOW_V1_SIZE;
    info.hwnd = window;
    SendMessageW(tooltipWindow(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
  CaretRecord& record = caret();
  // Cleared only when the record points at this text box.
  if (record.textBox == window) {
    record.window = nullptr;
    record.textBox = nullptr;
  }
}

}  // namespace detail

// ---- PngControl ----

int PngControl::attach(HWND window) {
  if (!window || !IsWindow(window)) return 0;
  const HWND parent = GetParent(window);
  // The parent is hooked before any style change; a window without a parent passes null.
  detail::hookParent(parent);
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  // With WS_CLIPSIBLINGS cleared and WS_EX_TRANSPARENT set, what lies beneath the control is
  // painted before it.
  if ((style & WS_CLIPSIBLINGS) != 0) SetWindowLongPtrW(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CLIPSIBLINGS));
  const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  if ((exStyle & WS_EX_TRANSPARENT) == 0) SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle | WS_EX_TRANSPARENT);
  if (parent) {
    const LONG_PTR parentStyle = GetWindowLongPtrW(parent, GWL_STYLE);
    // Without WS_CLIPCHILDREN the parent paints into its children's areas too, leaving the
    // backdrop the control draws on.
    if ((parentStyle & WS_CLIPCHILDREN) != 0)
      SetWindowLongPtrW(parent, GWL_STYLE, parentStyle & ~static_cast<LONG_PTR>(WS_CLIPCHILDREN));
  }
  // Set only on success; a failed attach leaves the previous handle in place.
  window_ = window;
  return 1;
}

BOOL PngControl::setProperty(const wchar_t* name, INT_PTR value) const { return setProp(window_, name, value); }

INT_PTR PngControl::property(const wchar_t* name) const { return window_ ? getProp(window_, name) : 0; }

LRESULT PngControl::sendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return SendMessageW(window_, message, wParam, lParam);
}

BOOL PngControl::setTooltip(std::wstring_view text, Opt<int> centred) const {
  if (!isWindow()) return FALSE;
  const HWND tooltip = sharedTooltip();
  if (!tooltip) return FALSE;
  // A writable copy for lpszText, alive until the messages below return.
  std::wstring copy(text);
  TTTOOLINFOW info{};
  info.cbSize = TTTOOLINFOW_V1_SIZE;
  info.hwnd = window_;
  info.uId = 0;
  info.lpszText = copy.data();
  // Already registered: only the text changes, and `centred` and the rectangle stay as the first
  // call set them.
  if (getProp(window_, kPropToolTips)) {
    SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    return TRUE;
  }
  setProp(window_, kPropToolTips, 1);
  // TTF_SUBCLASS lets the tooltip watch the control's mouse messages itself.
  info.uFlags = TTF_SUBCLASS;
  // An even `centred` centres the tip; an odd or absent one does not. So 0 centres and 1 does not.
  if (centred && (*centred & 1) == 0) info.uFlags |= TTF_CENTERTIP;
  // The tool covers the client rectangle as it is at this moment.
  GetClientRect(window_, &info.rect);
  return static_cast<BOOL>(SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
}

BOOL PngControl::move(Opt<int> left, Opt<int> top, Opt<int> width, Opt<int> height, bool noRedraw) const {
  return detail::moveWindow(window_, false, left, top, width, height, noRedraw);
}

bool PngControl::isWindow() const { return window_ && IsWindow(window_); }

BOOL PngControl::invalidate() const { return InvalidateRect(window_, nullptr, FALSE); }

// ---- PngButton ----

HWND PngButton::create(HWND parent, int left, int top, int width, int height, std::wstring_view caption) {
  const std::wstring text(caption);
  HWND button = CreateWindowExW(WS_EX_TRANSPARENT, L"Button", text.c_str(), WS_CHILD | WS_VISIBLE, left, top, width,
                                height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (button) attach(button, nullptr);
  return button;
}

int PngButton::attach(HWND window, GpImage* normal) {
  if (!PngControl::attach(window)) return 0;
  setProp(window, kPropType, kTypeButton);
  // Only a non-null image is stored; null keeps any current normal image.
  if (normal) detail::replaceImage(window, kPropNormalImage, normal, false);
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  if ((style & BS_OWNERDRAW) != BS_OWNERDRAW) SetWindowLongPtrW(window, GWL_STYLE, style | BS_OWNERDRAW);
  detail::subclass(window, &detail::guarded<buttonBody, kPropWndProc>, kPropWndProc);
  detail::repaintAfterAttach(window);
  return 1;
}

BOOL PngButton::setImages(Opt<GpImage*> normal, Opt<GpImage*> hover, Opt<GpImage*> pressed,
                          Opt<GpImage*> disabled) const {
  if (!isWindow()) return FALSE;
  const std::pair<const Opt<GpImage*>*, const wchar_t*> slots[] = {
      {&normal, kPropNormalImage}, {&hover, kPropOverImage}, {&pressed, kPropDownImage}, {&disabled, kPropDisableImage}};
  // An absent slot is left as it is; a present null clears it.
  for (const auto& [value, name] : slots)
    if (*value) detail::replaceImage(window_, name, **value, false);
  return TRUE;
}

BOOL PngButton::setImagesFromBytes(Opt<Bytes> normal, Opt<Bytes> hover, Opt<Bytes> pressed, Opt<Bytes> disabled) const {
  if (!isWindow()) return FALSE;
  const std::pair<const Opt<Bytes>*, const wchar_t*> slots[] = {
      {&normal, kPropNormalImage}, {&hover, kPropOverImage}, {&pressed, kPropDownImage}, {&disabled, kPropDisableImage}};
  for (const auto& [value, name] : slots)
    if (*value) detail::replaceImage(window_, name, ImageLoader::load(**value).release(), true);
  return TRUE;
}

BOOL PngButton::setBackType(int backType) const { return setProperty(kPropBackType, backType); }

// ---- PngTextBox ----

int PngTextBox::attach(HWND window) {
  if (!PngControl::attach(window)) return 0;
  setProp(window, kPropType, kTypeTextBox);
  // Defaults: an opaque white fill, an opaque kBorderDefault border and black text.
  setProp(window, kPropBackColor, 0xFFFFFF);
  setProp(window, kPropBackAlpha, 255);
  setProp(window, kPropOrderColor, kBorderDefault);
  setProp(window, kPropOrderAlpha, 255);
  setProp(window, kPropTextColor, 0);
  // SWP_FRAMECHANGED makes the system recompute the non-client area without moving, sizing or
  // reordering the window.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  detail::subclass(window, &detail::guarded<textBoxBody, kPropWndProc>, kPropWndProc);
  detail::repaintAfterAttach(window);
  return 1;
}

namespace {
BOOL setColourAndRepaint(HWND window, const wchar_t* colourName, const wchar_t* alphaName, std::int32_t colour,
                         Opt<int> opacity) {
  if (!window || !IsWindow(window)) return FALSE;
  setProp(window, colourName, colour);
  // Opacity is clamped before it is stored; without an alpha name only the colour changes.
  if (opacity && alphaName) setProp(window, alphaName, clampOpacity(*opacity));
  // The parent's pixels come back under the control first: a colour switched to "none" would
  // otherwise leave the old fill or border on the screen (the control paints over its backdrop).
  if (HWND parent = GetParent(window)) {
    RECT rc{};
    GetWindowRect(window, &rc);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    // RDW_UPDATENOW repaints the parent at once, before the control repaints itself over it.
    RedrawWindow(parent, &rc, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  // wParam 1 asks for the whole non-client area to be repainted, where the border lies.
  SendMessageW(window, WM_NCPAINT, 1, 0);
  return InvalidateRect(window, nullptr, TRUE);
}
}  // namespace

BOOL PngTextBox::setFillColour(std::int32_t colour, Opt<int> opacity) const {
  return setColourAndRepaint(window_, kPropBackColor, kPropBackAlpha, colour, opacity);
}

BOOL PngTextBox::setBorderColour(std::int32_t colour, Opt<int> opacity) const {
  return setColourAndRepaint(window_, kPropOrderColor, kPropOrderAlpha, colour, opacity);
}

BOOL PngTextBox::setTextColour(std::int32_t colour) const {
  if (!isWindow()) return FALSE;
  setProp(window_, kPropTextColor, colour);
  // Text colour concerns only the client area, so the non-client area is not repainted.
  return InvalidateRect(window_, nullptr, TRUE);
}

BOOL PngTextBox::setBackgroundImage(GpImage* image) const {
  if (!isWindow()) return FALSE;
  detail::replaceImage(window_, kPropBackImage, image, false);
  // The non-client area is repainted together with the client area.
  SendMessageW(window_, WM_NCPAINT, 1, 0);
  detail::repaintAfterAttach(window_);
  return TRUE;
}

BOOL PngTextBox::setBackgroundImageFromBytes(Bytes bytes) const {
  if (!isWindow()) return FALSE;
  detail::replaceImage(window_, kPropBackImage, ImageLoader::load(bytes).release(), true);
  SendMessageW(window_, WM_NCPAINT, 1, 0);
  detail::repaintAfterAttach(window_);
  return TRUE;
}

BOOL PngTextBox::setBackType(int backType) const {
  if (!isWindow()) return FALSE;
  setProp(window_, kPropBackType, backType);
  return InvalidateRect(window_, nullptr, TRUE);
}

std::string PngTextBox::text() const {
  if (!isWindow()) return {};
  const int length = GetWindowTextLengthW(window_);
  // One extra unit for the terminator that GetWindowTextW writes.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const int read = GetWindowTextW(window_, reinterpret_cast<wchar_t*>(text.data()), length + 1);
  // The string is cut to what was actually read, so a failed read (0) gives an empty result.
  text.resize(static_cast<size_t>(read > 0 ? read : 0));
  return codepage::utf16ToGbk(text);
}

// ---- PngWindow ----

int PngWindow::bind(HWND window) {
  if (!window || !IsWindow(window)) return 0;
  window_ = window;
  // The layered bit joins the window's own extended style: a tool window (the bar, its pop-ups)
  // must stay one, without a task-bar button.
  SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
  // A null bitmap gives a solid caret 1 pixel wide and 12 high.
  CreateCaret(window, nullptr, 1, 12);
  // The timer starts once per window; a second bind finds kPropTime and leaves the timer alone.
  if (!getProp(window, kPropTime)) {
    SetTimer(window, kCaretTimerId, 500, caretBlinkProc);
    setProp(window, kPropTime, static_cast<INT_PTR>(kCaretTimerId));
  }
  return 1;
}

BOOL PngWindow::setBackgroundImage(GpImage* image) const {
  // A null image is refused here rather than clearing the background.
  if (!isWindow() || !image) return FALSE;
  detail::replaceImage(window_, kPropBackImage, image, false);
  composeLayeredWindow(window_);
  return TRUE;
}

BOOL PngWindow::setBackgroundFromBytes(Bytes bytes) const { return adoptBackgroundImage(ImageLoader::load(bytes).release()); }

BOOL PngWindow::adoptBackgroundImage(GpImage* image) const {
  // Ownership is taken at once, so the image is disposed even when the call fails.
  UniqueImage owned(image);
  if (!isWindow() || !owned) return FALSE;
  detail::replaceImage(window_, kPropBackImage, owned.release(), true);
  composeLayeredWindow(window_);
  return TRUE;
}

BOOL PngWindow::applyToChildren() const {
  if (!isWindow()) return FALSE;
  // Only direct children are visited.
  for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const int type = controlType(child);
    if (!type) continue;
    // A toolkit control's first subclass is undone by putting back the procedure it saved, and
    // that saved record is dropped.
    if (const INT_PTR own = getProp(child, kPropWndProc)) {
      SetWindowLongPtrW(child, GWLP_WNDPROC, own);
      RemovePropW(child, kPropWndProc);
    }
    if (getProp(child, kPropChildWndProc)) continue;
    // The layered body saves the original procedure under kPropChildWndProc. Picture boxes and
    // other types get no layered body.
    if (type == kTypeButton) detail::subclass(child, &detail::guarded<layeredButtonBody, kPropChildWndProc>, kPropChildWndProc);
    if (type == kTypeTextBox) detail::subclass(child, &detail::guarded<layeredTextBody, kPropChildWndProc>, kPropChildWndProc);
  }
  return composeLayeredWindow(window_);
}

BOOL PngWindow::move(Opt<int> left, Opt<int> top, Opt<int> width, Opt<int> height, bool noRedraw) const {
  // A top-level window: the position is in screen coordinates.
  return detail::moveWindow(window_, true, left, top, width, height, noRedraw);
}

bool PngWindow::isWindow() const { return window_ && IsWindow(window_); }

LRESULT PngWindow::sendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return SendMessageW(window_, message, wParam, lParam);
}

}  // namespace nimbo::toolkit
