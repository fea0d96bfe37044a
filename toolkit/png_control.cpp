#include "toolkit/png_control.h"

#include <commctrl.h>

#include <unordered_set>
#include <vector>

#include "platform/codepage.h"
#include "toolkit/image_loader.h"
#include "toolkit/toolkit_logic.h"

namespace nimbo::toolkit {
namespace {

constexpr DWORD kBorderDefault = 0x7B8084;  // RGB(132, 128, 123)

// Images the toolkit decoded from bytes; they belong to the property that holds them.
std::unordered_set<GpImage*>& ownedImages() {
  static std::unordered_set<GpImage*> owned;
  return owned;
}

// The caret of layered mode: the layered window whose text box has the focus, that text box, the
// window's last composed image (owned here) and the blink phase.
struct CaretRecord {
  HWND window = nullptr;
  HWND textBox = nullptr;
  GpImage* image = nullptr;
  int phase = 0;
};
CaretRecord& caret() {
  static CaretRecord record;
  return record;
}

int controlType(HWND window) { return window ? static_cast<int>(getProp(window, kPropType)) : 0; }

SIZE clientSize(HWND window) {
  RECT rc{};
  GetClientRect(window, &rc);
  return {rc.right - rc.left, rc.bottom - rc.top};
}

// The image a button shows in its current draw state.
GpImage* stateImage(HWND button) {
  static constexpr const wchar_t* kNames[] = {kPropNormalImage, kPropOverImage, kPropDownImage, kPropDisableImage};
  const bool has[4] = {true, getProp(button, kPropOverImage) != 0, getProp(button, kPropDownImage) != 0,
                       getProp(button, kPropDisableImage) != 0};
  return getPointer<GpImage>(button, kNames[imageStateFor(static_cast<int>(getProp(button, kPropDrawState)), has)]);
}

void drawPlaced(Gdiplus::GpGraphics* graphics, GpImage* image, int backType, int x, int y, int w, int h, bool crop) {
  const SIZE size = ImageLoader::size(image);
  if (size.cx <= 0 || size.cy <= 0) return;
  const Placement p = placeImage(backType, size.cx, size.cy, w, h, crop);
  GdipDrawImageRectRectI(graphics, image, x + p.dest.left, y + p.dest.top, p.dest.width, p.dest.height, p.source.left,
                         p.source.top, p.source.width, p.source.height, Gdiplus::UnitPixel, nullptr, nullptr, nullptr);
}

// Sets a button's draw state; redraws when it changed or when forced.
void setButtonState(HWND button, int state, bool force) {
  const bool changed = getProp(button, kPropDrawState) != state;
  if (changed) setProp(button, kPropDrawState, state);
  if (changed || force) detail::drawCached(button, stateImage(button), nullptr);
}

void requestLeaveNotice(HWND window) {
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, window, 0};
  TrackMouseEvent(&tme);
}

// The message a button procedure turns into a state-machine input; false for other messages.
bool buttonInputOf(UINT message, WPARAM wParam, ButtonInput& input) {
  switch (message) {
    case WM_MOUSEMOVE: input = ButtonInput::MouseMove; return true;
    case WM_MOUSELEAVE: input = ButtonInput::MouseLeave; return true;
    case WM_LBUTTONDOWN: input = ButtonInput::LeftDown; return true;
    case WM_LBUTTONUP: input = ButtonInput::LeftUp; return true;
    case WM_ENABLE: input = wParam ? ButtonInput::Enabled : ButtonInput::Disabled; return true;
    default: return false;
  }
}

LRESULT parentHookBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && controlType(header->hwndFrom) == kTypeButton && header->code == static_cast<UINT>(NM_CUSTOMDRAW))
        detail::drawCached(header->hwndFrom, stateImage(header->hwndFrom), nullptr);
      break;
    }
    case WM_COMMAND: {
      const HWND control = reinterpret_cast<HWND>(lParam);
      const WORD code = HIWORD(wParam);
      if (controlType(control) == kTypeTextBox && (code == EN_VSCROLL || code == EN_HSCROLL || code == EN_CHANGE))
        InvalidateRect(control, nullptr, TRUE);
      break;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
      const HWND control = reinterpret_cast<HWND>(lParam);
      const int type = controlType(control);
      if (!type) break;
      const HDC dc = reinterpret_cast<HDC>(wParam);
      if (type == kTypeTextBox) SetTextColor(dc, static_cast<COLORREF>(getColour(control, kPropTextColor)));
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    }
    default:
      break;
  }
  return detail::callSaved(window, kPropWndProc, message, wParam, lParam);
}

LRESULT buttonBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(window, &ps)) {
        detail::captureCache(window, dc);
        detail::drawCached(window, stateImage(window), dc);
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_NCPAINT:
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      const bool gained = message == WM_SETFOCUS;
      setProp(window, kPropIsFocus, gained ? 1 : 0);
      const ButtonStep step = buttonStep(gained ? ButtonInput::SetFocus : ButtonInput::KillFocus,
                                         static_cast<int>(getProp(window, kPropDrawState)), gained);
      if (step.state) setButtonState(window, *step.state, true);
      return 0;
    }
    case BM_SETSTATE: {
      const LRESULT result = detail::callSaved(window, kPropWndProc, message, wParam, lParam);
      const ButtonStep step = buttonStep(wParam == 1 ? ButtonInput::SetStatePressed : ButtonInput::SetStateReleased,
                                         static_cast<int>(getProp(window, kPropDrawState)),
                                         getProp(window, kPropIsFocus) != 0);
      setButtonState(window, *step.state, true);
      return result;
    }
    case WM_NCDESTROY: {
      const LRESULT result = detail::callSaved(window, kPropWndProc, message, wParam, lParam);
      detail::releaseControl(window);
      return result;
    }
    default: {
      ButtonInput input;
      if (!buttonInputOf(message, wParam, input)) break;
      const int before = static_cast<int>(getProp(window, kPropDrawState));
      const LRESULT result = detail::callSaved(window, kPropWndProc, message, wParam, lParam);
      const ButtonStep step = buttonStep(input, before, getProp(window, kPropIsFocus) != 0);
      if (step.trackLeave) requestLeaveNotice(window);
      if (step.state) setButtonState(window, *step.state, true);
      return result;
    }
  }
  return detail::callSaved(window, kPropWndProc, message, wParam, lParam);
}

// Non-client paint of a text box: fill, background picture, border, then the client area kept as
// the backdrop that erasing restores.
void paintTextBoxFrame(HWND window) {
  HDC dc = GetWindowDC(window);
  if (!dc) return;
  RECT wr{};
  GetWindowRect(window, &wr);
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;
  const RECT whole{0, 0, w, h};
  const std::int32_t fill = getColour(window, kPropBackColor);
  if (fill != kNoColour) {
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(fill));
    FillRect(dc, &whole, brush);
    DeleteObject(brush);
  }
  if (auto* image = getPointer<GpImage>(window, kPropBackImage)) {
    if (auto graphics = graphicsFromDc(dc))
      drawPlaced(graphics.get(), image, static_cast<int>(getProp(window, kPropBackType)), 0, 0, w, h, true);
  }
  const std::int32_t border = getColour(window, kPropOrderColor);
  if (border != kNoColour) {
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(border));
    FrameRect(dc, &whole, brush);
    DeleteObject(brush);
  }
  const SIZE client = clientSize(window);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP cache = CreateCompatibleBitmap(dc, client.cx, client.cy);
  HGDIOBJ old = SelectObject(mem, cache);
  BitBlt(mem, 0, 0, client.cx, client.cy, dc, (w - client.cx) / 2, (h - client.cy) / 2, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  if (HBITMAP previous = reinterpret_cast<HBITMAP>(getProp(window, kPropCacheBitmap))) DeleteObject(previous);
  setProp(window, kPropCacheBitmap, reinterpret_cast<INT_PTR>(cache));
  ReleaseDC(window, dc);
}

LRESULT textBoxBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCPAINT:
      paintTextBoxFrame(window);
      return 1;
    case WM_ERASEBKGND: {
      const HDC dc = reinterpret_cast<HDC>(wParam);
      if (HBITMAP cache = reinterpret_cast<HBITMAP>(getProp(window, kPropCacheBitmap))) {
        const SIZE client = clientSize(window);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, cache);
        BitBlt(dc, 0, 0, client.cx, client.cy, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
      }
      InvalidateRect(window, nullptr, FALSE);
      return 1;
    }
    case WM_GETDLGCODE:
    case WM_KEYDOWN:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_LBUTTONDOWN:
    case WM_CUT:
    case WM_PASTE:
      InvalidateRect(window, nullptr, TRUE);
      break;
    case WM_NCDESTROY: {
      const LRESULT result = detail::callSaved(window, kPropWndProc, message, wParam, lParam);
      detail::releaseControl(window);
      return result;
    }
    default:
      break;
  }
  return detail::callSaved(window, kPropWndProc, message, wParam, lParam);
}

// Pushes a composed image to a layered window in one update; with `caretAt` a 1-pixel black
// caret 12 pixels high is drawn over it there.
}  // namespace

void detail::pushLayered(HWND window, GpImage* image, const POINT* caretAt) {
  RECT wr{};
  if (!image || !GetWindowRect(window, &wr)) return;
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;
  if (w <= 0 || h <= 0) return;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = 40;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;  // bottom-up
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  bi.bmiHeader.biSizeImage = static_cast<DWORD>(w) * h * 4;
  HDC windowDc = GetDC(window);
  HDC mem = CreateCompatibleDC(windowDc);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib && bits) {
    HGDIOBJ old = SelectObject(mem, dib);
    // GDI+ writes the DIB's bits directly (premultiplied, as the layered update wants them): the
    // last row of a bottom-up DIB comes first in memory.
    GpBitmap* target = nullptr;
    auto* lastRow = static_cast<BYTE*>(bits) + static_cast<size_t>(h - 1) * w * 4;
    if (GdipCreateBitmapFromScan0(w, h, -w * 4, PixelFormat32bppPARGB, lastRow, &target) == Gdiplus::Ok) {
      if (auto graphics = graphicsFromImage(target)) {
        GdipDrawImageRectI(graphics.get(), image, 0, 0, w, h);
        if (caretAt) {
          if (auto pen = solidPen(0xFF000000, 1.0f))
            GdipDrawLineI(graphics.get(), pen.get(), caretAt->x, caretAt->y, caretAt->x, caretAt->y + 12);
        }
      }
      GdipDisposeImage(target);
    }
    SIZE size{w, h};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(window, windowDc, nullptr, &size, mem, &source, 0, &blend, ULW_ALPHA);
    SelectObject(mem, old);
  }
  if (dib) DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(window, windowDc);
}

namespace {

void CALLBACK caretBlinkProc(HWND window, UINT, UINT_PTR, DWORD) noexcept {
  CaretRecord& record = caret();
  if (record.window != window || !record.textBox || !record.image) return;
  record.phase ^= 1;
  if (record.phase == 0) {
    detail::pushLayered(window, record.image, nullptr);
    return;
  }
  RECT box{};
  GetWindowRect(record.textBox, &box);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&box), 2);
  POINT caretPos{};
  GetCaretPos(&caretPos);
  const POINT at{box.left + caretPos.x + 5, box.top + (box.bottom - box.top - 12) / 2};
  detail::pushLayered(window, record.image, &at);
}

void composeParent(HWND child) {
  if (HWND parent = GetParent(child)) composeLayeredWindow(parent);
}

LRESULT layeredButtonBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ButtonInput input;
  if (buttonInputOf(message, wParam, input)) {
    const ButtonStep step = buttonStep(input, static_cast<int>(getProp(window, kPropDrawState)), false);
    if (step.trackLeave) requestLeaveNotice(window);
    if (step.state) {
      setProp(window, kPropDrawState, *step.state);
      composeParent(window);
    }
  } else if (message == WM_NCDESTROY) {
    const LRESULT result = detail::callSaved(window, kPropChildWndProc, message, wParam, lParam);
    detail::releaseControl(window);
    return result;
  }
  return detail::callSaved(window, kPropChildWndProc, message, wParam, lParam);
}

LRESULT layeredTextBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_CHAR:
    case WM_IME_CHAR:
    case WM_SETTEXT:
    case WM_CUT:
    case WM_PASTE:
    case WM_KEYDOWN:
    case WM_LBUTTONUP: {
      const LRESULT result = detail::callSaved(window, kPropChildWndProc, message, wParam, lParam);
      CaretRecord& record = caret();
      if (message == WM_SETFOCUS) {
        record.window = GetParent(window);
        record.textBox = window;
        record.phase = 0;
      } else if (message == WM_KILLFOCUS && record.textBox == window) {
        record.window = nullptr;
        record.textBox = nullptr;
      }
      composeParent(window);
      return result;
    }
    case WM_NCDESTROY: {
      const LRESULT result = detail::callSaved(window, kPropChildWndProc, message, wParam, lParam);
      detail::releaseControl(window);
      return result;
    }
    default:
      return detail::callSaved(window, kPropChildWndProc, message, wParam, lParam);
  }
}

HWND& tooltipWindow() {
  static HWND tooltip = nullptr;
  return tooltip;
}

// One tooltip window for the whole process, created on first use and kept until it ends.
HWND sharedTooltip() {
  HWND& tooltip = tooltipWindow();
  if (tooltip && IsWindow(tooltip)) return tooltip;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, L"", WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
  if (tooltip) SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, 1024);
  return tooltip;
}

}  // namespace

BOOL detail::moveWindow(HWND window, bool screen, Opt<int> left, Opt<int> top, Opt<int> width, Opt<int> height,
                bool noRedraw) {
  RECT rc{};
  if (!IsWindow(window) || !GetWindowRect(window, &rc)) return FALSE;
  if (!screen) MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rc), 2);
  const UINT flags = moveFlags(left.has_value(), top.has_value(), width.has_value(), height.has_value(), noRedraw);
  return SetWindowPos(window, nullptr, left.value_or(rc.left), top.value_or(rc.top),
                      width.value_or(rc.right - rc.left), height.value_or(rc.bottom - rc.top), flags);
}

namespace detail {

LRESULT callSaved(HWND window, const wchar_t* name, UINT message, WPARAM wParam, LPARAM lParam) {
  auto saved = reinterpret_cast<WNDPROC>(getProp(window, name));
  return saved ? CallWindowProcW(saved, window, message, wParam, lParam)
               : DefWindowProcW(window, message, wParam, lParam);
}

void replaceImage(HWND window, const wchar_t* name, GpImage* image, bool owned) {
  auto& set = ownedImages();
  GpImage* old = getPointer<GpImage>(window, name);
  if (image && !owned) set.erase(image);  // handed in by handle: the caller keeps it alive
  setProp(window, name, reinterpret_cast<INT_PTR>(image));
  if (image && owned) set.insert(image);
  if (old && old != image && set.erase(old)) GdipDisposeImage(old);
}

void hookParent(HWND parent) {
  if (!parent || getProp(parent, kPropType) || getProp(parent, kPropWndProc)) return;
  subclass(parent, &guarded<parentHookBody, kPropWndProc>, kPropWndProc);
}

void subclass(HWND window, WNDPROC procedure, const wchar_t* saveAs) {
  // Never twice: a second save would keep our own procedure and call itself for ever.
  if (getProp(window, saveAs)) return;
  const LONG_PTR previous = GetWindowLongPtrW(window, GWLP_WNDPROC);
  if (previous == reinterpret_cast<LONG_PTR>(procedure)) return;
  setProp(window, saveAs, previous);
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

void captureCache(HWND window, HDC paintDc) {
  const SIZE size = clientSize(window);
  HDC mem = CreateCompatibleDC(paintDc);
  HBITMAP cache = CreateCompatibleBitmap(paintDc, size.cx, size.cy);
  HGDIOBJ old = SelectObject(mem, cache);
  BitBlt(mem, 0, 0, size.cx, size.cy, paintDc, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  if (HBITMAP previous = reinterpret_cast<HBITMAP>(getProp(window, kPropCacheBitmap))) DeleteObject(previous);
  setProp(window, kPropCacheBitmap, reinterpret_cast<INT_PTR>(cache));
}

void drawCached(HWND window, GpImage* image, HDC dc) {
  auto cache = reinterpret_cast<HBITMAP>(getProp(window, kPropCacheBitmap));
  if (!cache) return;
  const SIZE size = clientSize(window);
  HDC target = dc ? dc : GetDC(window);
  if (!target) return;
  HDC mem = CreateCompatibleDC(target);
  HBITMAP off = CreateCompatibleBitmap(target, size.cx, size.cy);
  HGDIOBJ oldOff = SelectObject(mem, off);
  HDC cacheDc = CreateCompatibleDC(target);
  HGDIOBJ oldCache = SelectObject(cacheDc, cache);
  BitBlt(mem, 0, 0, size.cx, size.cy, cacheDc, 0, 0, SRCCOPY);
  SelectObject(cacheDc, oldCache);
  DeleteDC(cacheDc);
  if (image) {
    if (auto graphics = graphicsFromDc(mem))
      drawPlaced(graphics.get(), image, static_cast<int>(getProp(window, kPropBackType)), 0, 0, size.cx, size.cy,
                 false);
  }
  BitBlt(target, 0, 0, size.cx, size.cy, mem, 0, 0, SRCCOPY);
  SelectObject(mem, oldOff);
  DeleteObject(off);
  DeleteDC(mem);
  if (!dc) ReleaseDC(window, target);
}

void repaintAfterAttach(HWND window) {
  if (HWND parent = GetParent(window)) {
    RECT rc{};
    GetWindowRect(window, &rc);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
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
    info.cbSize = TTTOOLINFOW_V1_SIZE;
    info.hwnd = window;
    SendMessageW(tooltipWindow(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
  CaretRecord& record = caret();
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
  detail::hookParent(parent);
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  if ((style & WS_CLIPSIBLINGS) != 0) SetWindowLongPtrW(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CLIPSIBLINGS));
  const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  if ((exStyle & WS_EX_TRANSPARENT) == 0) SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle | WS_EX_TRANSPARENT);
  if (parent) {
    const LONG_PTR parentStyle = GetWindowLongPtrW(parent, GWL_STYLE);
    if ((parentStyle & WS_CLIPCHILDREN) != 0)
      SetWindowLongPtrW(parent, GWL_STYLE, parentStyle & ~static_cast<LONG_PTR>(WS_CLIPCHILDREN));
  }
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
  std::wstring copy(text);
  TTTOOLINFOW info{};
  info.cbSize = TTTOOLINFOW_V1_SIZE;
  info.hwnd = window_;
  info.uId = 0;
  info.lpszText = copy.data();
  if (getProp(window_, kPropToolTips)) {
    SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    return TRUE;
  }
  setProp(window_, kPropToolTips, 1);
  info.uFlags = TTF_SUBCLASS;
  if (centred && (*centred & 1) == 0) info.uFlags |= TTF_CENTERTIP;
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
  setProp(window, kPropBackColor, 0xFFFFFF);
  setProp(window, kPropBackAlpha, 255);
  setProp(window, kPropOrderColor, kBorderDefault);
  setProp(window, kPropOrderAlpha, 255);
  setProp(window, kPropTextColor, 0);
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
  if (opacity && alphaName) setProp(window, alphaName, clampOpacity(*opacity));
  // The parent's pixels come back under the control first: a colour switched to "none" would
  // otherwise leave the old fill or border on the screen (the control paints over its backdrop).
  if (HWND parent = GetParent(window)) {
    RECT rc{};
    GetWindowRect(window, &rc);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    RedrawWindow(parent, &rc, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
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
  return InvalidateRect(window_, nullptr, TRUE);
}

BOOL PngTextBox::setBackgroundImage(GpImage* image) const {
  if (!isWindow()) return FALSE;
  detail::replaceImage(window_, kPropBackImage, image, false);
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
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const int read = GetWindowTextW(window_, reinterpret_cast<wchar_t*>(text.data()), length + 1);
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
  CreateCaret(window, nullptr, 1, 12);
  if (!getProp(window, kPropTime)) {
    SetTimer(window, kCaretTimerId, 500, caretBlinkProc);
    setProp(window, kPropTime, static_cast<INT_PTR>(kCaretTimerId));
  }
  return 1;
}

BOOL PngWindow::setBackgroundImage(GpImage* image) const {
  if (!isWindow() || !image) return FALSE;
  detail::replaceImage(window_, kPropBackImage, image, false);
  composeLayeredWindow(window_);
  return TRUE;
}

BOOL PngWindow::setBackgroundFromBytes(Bytes bytes) const { return adoptBackgroundImage(ImageLoader::load(bytes).release()); }

BOOL PngWindow::adoptBackgroundImage(GpImage* image) const {
  UniqueImage owned(image);
  if (!isWindow() || !owned) return FALSE;
  detail::replaceImage(window_, kPropBackImage, owned.release(), true);
  composeLayeredWindow(window_);
  return TRUE;
}

BOOL PngWindow::applyToChildren() const {
  if (!isWindow()) return FALSE;
  for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const int type = controlType(child);
    if (!type) continue;
    if (const INT_PTR own = getProp(child, kPropWndProc)) {
      SetWindowLongPtrW(child, GWLP_WNDPROC, own);
      RemovePropW(child, kPropWndProc);
    }
    if (getProp(child, kPropChildWndProc)) continue;
    if (type == kTypeButton) detail::subclass(child, &detail::guarded<layeredButtonBody, kPropChildWndProc>, kPropChildWndProc);
    if (type == kTypeTextBox) detail::subclass(child, &detail::guarded<layeredTextBody, kPropChildWndProc>, kPropChildWndProc);
  }
  return composeLayeredWindow(window_);
}

BOOL PngWindow::move(Opt<int> left, Opt<int> top, Opt<int> width, Opt<int> height, bool noRedraw) const {
  return detail::moveWindow(window_, true, left, top, width, height, noRedraw);
}

bool PngWindow::isWindow() const { return window_ && IsWindow(window_); }

LRESULT PngWindow::sendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return SendMessageW(window_, message, wParam, lParam);
}

// ---- composition ----

BOOL lendBackgroundImage(HWND window, GpImage* image) {
  if (!window || !IsWindow(window)) return FALSE;
  detail::replaceImage(window, kPropBackImage, image, false);
  return TRUE;
}

BOOL composeLayeredWindow(HWND window) {
  RECT wr{};
  if (!window || !IsWindow(window) || !GetWindowRect(window, &wr) || !ensureGdiplus()) return FALSE;
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;
  if (w <= 0 || h <= 0) return FALSE;
  GpBitmap* raw = nullptr;
  if (GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &raw) != Gdiplus::Ok) return FALSE;
  UniqueImage composed(raw);
  {
    UniqueGraphics graphics = graphicsFromImage(raw);
    if (!graphics) return FALSE;
    Gdiplus::GpGraphics* g = graphics.get();
    GdipSetTextRenderingHint(g, Gdiplus::TextRenderingHintAntiAlias);
    if (auto* back = getPointer<GpImage>(window, kPropBackImage)) {
      const SIZE size = ImageLoader::size(back);
      GdipDrawImageRectI(g, back, 0, 0, size.cx, size.cy);
    }
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      const int type = controlType(child);
      // A hidden control is not part of the picture (the bar hides its login button this way).
      if (!type || (GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) == 0) continue;
      RECT cr{};
      GetWindowRect(child, &cr);
      const int x = cr.left - origin.x, y = cr.top - origin.y, cw = cr.right - cr.left, ch = cr.bottom - cr.top;
      GpImage* image = nullptr;
      if (type == kTypePictureBox || type == kTypeTextBox) image = getPointer<GpImage>(child, kPropBackImage);
      if (type == kTypeButton) image = stateImage(child);
      if (type == kTypeTextBox) {
        const std::int32_t fill = getColour(child, kPropBackColor);
        if (fill != kNoColour) {
          if (auto brush = solidBrush(argbFromColorRef(static_cast<std::uint32_t>(fill), static_cast<int>(getProp(child, kPropBackAlpha)))))
            GdipFillRectangleI(g, brush.get(), x, y, cw, ch);
        }
      }
      const int backType = static_cast<int>(getProp(child, kPropBackType));
      if (image) drawPlaced(g, image, backType, x, y, cw, ch, true);
      // A picture at its natural size is the whole of its control: no border, no text over it. A
      // text box that needs them over a picture stretches or fits it (back type 1 or 2).
      if (type != kTypeTextBox || (image && backType == 0)) continue;
      const std::int32_t border = getColour(child, kPropOrderColor);
      if (border != kNoColour) {
        if (auto pen = solidPen(argbFromColorRef(static_cast<std::uint32_t>(border), static_cast<int>(getProp(child, kPropOrderAlpha))), 1.0f))
          GdipDrawRectangleI(g, pen.get(), x, y, cw - 1, ch - 1);
      }
      const int length = GetWindowTextLengthW(child);
      if (length <= 0) continue;
      std::wstring text(static_cast<size_t>(length) + 1, L'\0');
      text.resize(static_cast<size_t>(std::max(0, GetWindowTextW(child, text.data(), length + 1))));
      UniqueFont font = ImageFont::fromWindow(child);
      TextFormat format(Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsNoFitBlackBox,
                        Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter);
      auto brush = solidBrush(argbFromColorRef(static_cast<std::uint32_t>(getColour(child, kPropTextColor)), 255));
      if (!font || !format.get() || !brush) continue;
      const Gdiplus::RectF layout(static_cast<float>(x + 2), static_cast<float>(y + 2), static_cast<float>(cw - 4),
                                  static_cast<float>(ch - 4));
      GdipDrawString(g, text.c_str(), static_cast<INT>(text.size()), font.get(), &layout, format.get(), brush.get());
    }
  }
  detail::pushLayered(window, raw, nullptr);
  CaretRecord& record = caret();
  if (record.window == window) {
    if (record.image) GdipDisposeImage(record.image);
    record.image = composed.release();
  }
  return TRUE;
}

}  // namespace nimbo::toolkit
