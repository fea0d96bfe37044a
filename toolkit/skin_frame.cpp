#include "toolkit/skin_frame.h"

#include <shellapi.h>
#include <windowsx.h>

#include <memory>

#include "toolkit/image_loader.h"
#include "toolkit/png_control.h"
#include "toolkit/properties.h"
#include "toolkit/toolkit_logic.h"

namespace nimbo::toolkit {
namespace {

constexpr COLORREF kDefaultBase = 0xD2B30E;  // RGB(14, 179, 210)
constexpr int kDefaultBanner = 80, kMinBanner = 26, kDefaultStatus = 26, kDefaultMinWidth = 150,
              kDefaultMinHeight = 100;
constexpr int kButtonHeight = 19;
constexpr LANGID kChinese = 2052;

struct Appearance {
  UniqueImage skinImage;
  int skinWidth = 0, skinHeight = 0;
  COLORREF base = kDefaultBase;
  UniqueBrush baseBrush;
  UniqueImage atlas;
  HICON defaultIcon = nullptr;
  UniqueFont titleFont, regularFont;
  std::unique_ptr<TextFormat> centred, nearCentred;
  UniqueBrush black90, white;
  UniquePen outlinePen;
  COLORREF background = 0;
  HBRUSH backgroundBrush = nullptr;
  UniqueBrush backgroundFill;
  HBRUSH childBrushes[3] = {};
};

Appearance& look() {
  static Appearance appearance;
  return appearance;
}

struct Record {
  HWND window = nullptr;
  int flags = 0;
  std::vector<FrameElement> elements;
};

std::vector<Record>& table() {
  static std::vector<Record> records;
  return records;
}

Gdiplus::ARGB argbOf(COLORREF colour, int opacity) { return argbFromColorRef(colour, opacity); }

void rebuildBackground(COLORREF colour) {
  Appearance& a = look();
  a.background = colour;
  if (a.backgroundBrush) DeleteObject(a.backgroundBrush);
  a.backgroundBrush = CreateSolidBrush(colour);
  a.backgroundFill = solidBrush(argbOf(colour, 255));
}

HICON loadDefaultIcon() {
  const HINSTANCE self = GetModuleHandleW(nullptr);
  const wchar_t* const names[] = {MAKEINTRESOURCEW(129), MAKEINTRESOURCEW(128), L"DEFAULT_ICON"};
  for (const wchar_t* name : names)
    if (HICON icon = static_cast<HICON>(LoadImageW(self, name, IMAGE_ICON, 16, 16, 0))) return icon;
  SHFILEINFOW info{};
  if (SHGetFileInfoW(L".exe", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                     SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
    return info.hIcon;
  return nullptr;
}

Record* recordOf(HWND window) {
  const INT_PTR index = getProp(window, kPropDuiIndex);
  auto& records = table();
  if (index < 1 || index > static_cast<INT_PTR>(records.size())) return nullptr;
  Record& record = records[static_cast<size_t>(index - 1)];
  return record.window == window ? &record : nullptr;
}

int propInt(HWND window, const wchar_t* name) { return static_cast<int>(getProp(window, name)); }

SIZE windowSize(HWND window) {
  RECT rc{};
  GetWindowRect(window, &rc);
  return {rc.right - rc.left, rc.bottom - rc.top};
}

void drawAtlas(Gdiplus::GpGraphics* g, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
  GpImage* atlas = look().atlas.get();
  if (!atlas || dw <= 0 || dh <= 0) return;
  GdipDrawImageRectRectI(g, atlas, dx, dy, dw, dh, sx, sy, sw, sh, Gdiplus::UnitPixel, nullptr, nullptr, nullptr);
}

void drawText(Gdiplus::GpGraphics* g, const std::wstring& text, Gdiplus::GpFont* font, const TextFormat* format,
              float x, float y, float w, float h) {
  if (text.empty() || !font || !format || !format->get() || !look().white) return;
  const Gdiplus::RectF layout(x, y, w, h);
  GdipDrawString(g, text.c_str(), static_cast<INT>(text.size()), font, &layout, format->get(), look().white.get());
}

void drawElement(HDC dc, const FrameElement& e) {
  if (!e.visible) return;
  UniqueGraphics graphics = graphicsFromDc(dc);
  if (!graphics) return;
  Gdiplus::GpGraphics* g = graphics.get();
  switch (e.kind) {
    case 1: {
      const int sx = frameButtonAtlasX(e.id);
      if (sx >= 0)
        drawAtlas(g, sx, frameButtonAtlasY(e.hover, e.pressed), frameButtonWidth(e.id), kButtonHeight, e.left, e.top,
                  e.width, e.height);
      break;
    }
    case 2: {
      if (e.pressed || e.selected)
        drawAtlas(g, 120, 90, 60, 55, e.left, e.top, e.width, e.height);
      else if (e.hover)
        drawAtlas(g, 60, 90, 60, 55, e.left, e.top, e.width, e.height);
      if (e.extra) DrawIconEx(dc, e.left + (e.width - 32) / 2, e.top + 2, reinterpret_cast<HICON>(e.extra), 32, 32, 0, nullptr, DI_NORMAL);
      drawText(g, e.text, look().regularFont.get(), look().centred.get(), static_cast<float>(e.left),
               static_cast<float>(e.top + e.height - 16), static_cast<float>(e.width), 16.0f);
      break;
    }
    default:
      drawText(g, e.text, look().regularFont.get(), look().nearCentred.get(), static_cast<float>(e.left),
               static_cast<float>(e.top), static_cast<float>(e.width), static_cast<float>(e.height));
      break;
  }
}

// Steps 2-7: everything that does not change with hover and press.
void paintBackground(HWND window, HDC dc, int w, int h) {
  Appearance& a = look();
  UniqueGraphics graphics = graphicsFromDc(dc);
  if (!graphics) return;
  Gdiplus::GpGraphics* g = graphics.get();
  const int banner = propInt(window, kPropBannerHeight);
  const int status = propInt(window, kPropStatusHeight);
  if (a.baseBrush) GdipFillRectangleI(g, a.baseBrush.get(), 0, 0, w, h);
  if (a.skinImage) {
    const int iw = a.skinWidth;
    const int drawnHeight = std::min(banner + 10, a.skinHeight);
    const int x = iw < w ? w - iw : 0;
    const int sx = iw < w ? 0 : iw - w;
    const int dw = iw < w ? iw : w;
    GdipDrawImageRectRectI(g, a.skinImage.get(), x, 0, dw, drawnHeight, sx, 0, dw, drawnHeight, Gdiplus::UnitPixel,
                           nullptr, nullptr, nullptr);
    if (x > 0) {
      Gdiplus::GpLineGradient* seam = nullptr;
      const Gdiplus::Point from(x, 0), to(x + 150, 0);
      if (GdipCreateLineBrushI(&from, &to, argbOf(a.base, 255), argbOf(a.base, 0), Gdiplus::WrapModeTileFlipX, &seam) == Gdiplus::Ok) {
        GdipFillRectangleI(g, seam, x, 0, 150, drawnHeight);
        GdipDeleteBrush(seam);
      }
    }
    Gdiplus::GpLineGradient* band = nullptr;
    const Gdiplus::Point top(0, banner), bottom(0, banner + 10);
    if (GdipCreateLineBrushI(&top, &bottom, argbOf(a.base, 0), argbOf(a.base, 255), Gdiplus::WrapModeTileFlipX, &band) == Gdiplus::Ok) {
      GdipFillRectangleI(g, band, 0, banner, w, 10);
      GdipDeleteBrush(band);
    }
  }
  drawAtlas(g, 0, 0, 150, 90, 0, 0, w, 90);
  if (status > 0) drawAtlas(g, 180, 0, 20, 26, 2, h - status - 3, w - 4, status);
  if (a.backgroundFill) GdipFillRectangleI(g, a.backgroundFill.get(), 3, banner + 1, w - 6, h - banner - status - 4);
  if (a.outlinePen) GdipDrawRectangleI(g, a.outlinePen.get(), 2, banner, w - 5, h - banner - status - 3);
  // The outline: 5 x 5 corner and edge pieces from row 90 of the atlas, edges stretched.
  drawAtlas(g, 0, 90, 5, 5, 0, 0, 5, 5);
  drawAtlas(g, 5, 90, 5, 5, 5, 0, w - 10, 5);
  drawAtlas(g, 10, 90, 5, 5, w - 5, 0, 5, 5);
  drawAtlas(g, 15, 90, 5, 5, 0, 5, 5, h - 10);
  drawAtlas(g, 20, 90, 5, 5, w - 5, 5, 5, h - 10);
  drawAtlas(g, 25, 90, 5, 5, 0, h - 5, 5, 5);
  drawAtlas(g, 30, 90, 5, 5, 5, h - 5, w - 10, 5);
  drawAtlas(g, 35, 90, 5, 5, w - 5, h - 5, 5, 5);
}

void paintTitle(HWND window, HDC dc) {
  HICON icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
  if (!icon) icon = look().defaultIcon;
  if (icon) DrawIconEx(dc, 8, 6, icon, 16, 16, 0, nullptr, DI_NORMAL);
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return;
  std::wstring title(static_cast<size_t>(length) + 1, L'\0');
  title.resize(static_cast<size_t>(std::max(0, GetWindowTextW(window, title.data(), length + 1))));
  UniqueGraphics graphics = graphicsFromDc(dc);
  if (!graphics || !look().titleFont || !look().white) return;
  GdipSetTextRenderingHint(graphics.get(), Gdiplus::TextRenderingHintAntiAliasGridFit);
  const Gdiplus::PointF at(icon ? 28.0f : 8.0f, 9.0f);
  const Gdiplus::RectF layout(at.X, at.Y, 0.0f, 0.0f);
  GdipDrawString(graphics.get(), title.c_str(), static_cast<INT>(title.size()), look().titleFont.get(), &layout,
                 nullptr, look().white.get());
}

void layoutButtons(HWND window, Record& record) {
  const SIZE size = windowSize(window);
  std::vector<int> ids;
  for (const FrameElement& e : record.elements)
    if (e.kind == 1) ids.push_back(e.id);
  const std::vector<int> lefts = frameButtonLefts(ids, size.cx);
  size_t next = 0;
  const int status = propInt(window, kPropStatusHeight);
  for (FrameElement& e : record.elements) {
    if (e.kind == 1) {
      e.left = lefts[next++];
      e.top = 1;
    } else if (e.kind == 0 && e.id == 0 && status > 0) {
      e.left = 5;
      e.top = size.cy - status - 3;
    }
    e.rect = {e.left, e.top, e.left + e.width, e.top + e.height};
  }
}

// Makes the two memory contexts on first use and bitmaps of the window's size on every size
// change; composes the frame when the size changed or when forced.
void rebuildBuffers(HWND window, bool force) {
  const SIZE size = windowSize(window);
  if (size.cx <= 0 || size.cy <= 0) return;
  HDC windowDc = GetDC(window);
  if (!windowDc) return;
  auto cacheDc = reinterpret_cast<HDC>(getProp(window, kPropCacheDc));
  auto backDc = reinterpret_cast<HDC>(getProp(window, kPropBackDc));
  if (!cacheDc || !backDc) {
    cacheDc = CreateCompatibleDC(windowDc);
    backDc = CreateCompatibleDC(windowDc);
    for (HDC dc : {cacheDc, backDc}) {
      SetBkMode(dc, TRANSPARENT);
      SetStretchBltMode(dc, HALFTONE);
      SetBrushOrgEx(dc, 0, 0, nullptr);
    }
    setProp(window, kPropCacheDc, reinterpret_cast<INT_PTR>(cacheDc));
    setProp(window, kPropBackDc, reinterpret_cast<INT_PTR>(backDc));
  }
  if (propInt(window, kPropBufferWidth) != size.cx || propInt(window, kPropBufferHeight) != size.cy ||
      !getProp(window, kPropCacheBitmapFrame)) {
    const std::pair<HDC, std::pair<const wchar_t*, const wchar_t*>> buffers[] = {
        {cacheDc, {kPropCacheBitmapFrame, kPropCacheOldBitmap}}, {backDc, {kPropBackBitmap, kPropBackOldBitmap}}};
    for (const auto& [dc, names] : buffers) {
      HBITMAP bitmap = CreateCompatibleBitmap(windowDc, size.cx, size.cy);
      HGDIOBJ replaced = SelectObject(dc, bitmap);
      if (auto previous = reinterpret_cast<HBITMAP>(getProp(window, names.first)))
        DeleteObject(previous);
      else
        setProp(window, names.second, reinterpret_cast<INT_PTR>(replaced));
      setProp(window, names.first, reinterpret_cast<INT_PTR>(bitmap));
    }
    setProp(window, kPropBufferWidth, size.cx);
    setProp(window, kPropBufferHeight, size.cy);
    force = true;
  }
  ReleaseDC(window, windowDc);
  if (!force) return;
  paintBackground(window, cacheDc, size.cx, size.cy);
  BitBlt(backDc, 0, 0, size.cx, size.cy, cacheDc, 0, 0, SRCCOPY);
  paintTitle(window, cacheDc);
  if (Record* record = recordOf(window)) {
    layoutButtons(window, *record);
    for (const FrameElement& e : record->elements) drawElement(cacheDc, e);
  }
  // The system owns the region from here on.
  SetWindowRgn(window, CreateRoundRectRgn(0, 0, size.cx + 1, size.cy + 1, 3, 3), TRUE);
}

void releaseBuffers(HWND window) {
  const std::pair<const wchar_t*, std::pair<const wchar_t*, const wchar_t*>> buffers[] = {
      {kPropCacheDc, {kPropCacheBitmapFrame, kPropCacheOldBitmap}}, {kPropBackDc, {kPropBackBitmap, kPropBackOldBitmap}}};
  for (const auto& [dcName, names] : buffers) {
    auto dc = reinterpret_cast<HDC>(RemovePropW(window, dcName));
    auto bitmap = reinterpret_cast<HBITMAP>(RemovePropW(window, names.first));
    auto old = reinterpret_cast<HGDIOBJ>(RemovePropW(window, names.second));
    if (dc && old) SelectObject(dc, old);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
}

// Copies the 3-pixel strips at the left and right edges from the composed frame to the screen.
void repaintSideStrips(HWND window) {
  auto cacheDc = reinterpret_cast<HDC>(getProp(window, kPropCacheDc));
  if (!cacheDc) return;
  const SIZE size = windowSize(window);
  const int top = propInt(window, kPropBannerHeight);
  const int height = size.cy - top - propInt(window, kPropStatusHeight);
  if (height <= 0) return;
  HDC dc = GetDC(window);
  BitBlt(dc, 0, top, 3, height, cacheDc, 0, top, SRCCOPY);
  BitBlt(dc, size.cx - 3, top, 3, height, cacheDc, size.cx - 3, top, SRCCOPY);
  ReleaseDC(window, dc);
}

// Redraws one element: its rectangle from the background buffer, the element over it, then that
// rectangle to the screen.
void redrawElement(HWND window, const FrameElement& e) {
  auto cacheDc = reinterpret_cast<HDC>(getProp(window, kPropCacheDc));
  auto backDc = reinterpret_cast<HDC>(getProp(window, kPropBackDc));
  if (!cacheDc || !backDc) return;
  BitBlt(cacheDc, e.left, e.top, e.width, e.height, backDc, e.left, e.top, SRCCOPY);
  drawElement(cacheDc, e);
  HDC dc = GetDC(window);
  BitBlt(dc, e.left, e.top, e.width, e.height, cacheDc, e.left, e.top, SRCCOPY);
  ReleaseDC(window, dc);
}

void setButtonVisible(Record& record, int id, bool visible) {
  for (FrameElement& e : record.elements)
    if (e.kind == 1 && e.id == id) e.visible = visible;
}

void setMaximized(HWND window, bool maximized) {
  Record* record = recordOf(window);
  if (!record || getProp(window, kPropMaximizeBox) != 1) return;
  setProp(window, kPropMaximize, maximized ? 1 : 0);
  setButtonVisible(*record, kFrameMaximize, !maximized);
  setButtonVisible(*record, kFrameRestore, maximized);
}

int elementAt(const Record& record, POINT point) {
  for (size_t i = 0; i < record.elements.size(); ++i) {
    const FrameElement& e = record.elements[i];
    if (e.visible && PtInRect(&e.rect, point)) return static_cast<int>(i);
  }
  return -1;
}

bool inDragArea(HWND window, int y) {
  RECT client{};
  GetClientRect(window, &client);
  const int status = propInt(window, kPropStatusHeight);
  return y < propInt(window, kPropBannerHeight) || (status > 0 && y > client.bottom - status);
}

FrameElement* tabAt(HWND window, int index) {
  Record* record = recordOf(window);
  if (!record || index < 0 || index >= static_cast<int>(record->elements.size())) return nullptr;
  FrameElement& e = record->elements[static_cast<size_t>(index)];
  return e.kind == 2 ? &e : nullptr;
}

void placeHosted(HWND window);

// Shows the tab's window in the client area and hides the other tabs' windows.
bool selectTabAt(HWND window, int index) {
  FrameElement* tab = tabAt(window, index);
  if (!tab) return false;
  for (FrameElement& e : recordOf(window)->elements) {
    if (e.kind != 2) continue;
    const bool selected = &e == tab;
    if (!selected && e.hosted) ShowWindow(e.hosted, SW_HIDE);
    if (e.selected != selected) {
      e.selected = selected;
      redrawElement(window, e);
    }
  }
  setProp(window, kPropHostedChild, reinterpret_cast<INT_PTR>(tab->hosted));
  if (HWND hosted = tab->hosted) {
    if (GetParent(hosted) != window) {
      const LONG_PTR style = GetWindowLongPtrW(hosted, GWL_STYLE);
      SetWindowLongPtrW(hosted, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_POPUP | WS_CAPTION)) | WS_CHILD);
      SetParent(hosted, window);
    }
    placeHosted(window);
    ShowWindow(hosted, SW_SHOW);
  }
  return true;
}

void clickElement(HWND window, const FrameElement& e, int index) {
  if (e.kind == 2) selectTabAt(window, index);
  if (e.kind != 1) return;
  switch (e.id) {
    case kFrameClose: PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case kFrameRestore: PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0); break;
    case kFrameMaximize: PostMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0); break;
    case kFrameMinimize: PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
    case kFrameMainMenu:
    case kFrameHelp: {
      auto routine = reinterpret_cast<FrameRoutine>(getProp(window, e.id == kFrameHelp ? kPropHelpClick : kPropMainMenuClick));
      if (routine) routine();
      break;
    }
    default: break;
  }
}

LRESULT passOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto saved = reinterpret_cast<WNDPROC>(getProp(window, kPropSkinWndProc));
  return saved ? CallWindowProcW(saved, window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

// Mouse messages in the client area: element hover, press and click, dragging, double click.
bool handleMouse(HWND window, UINT message, LPARAM lParam) {
  Record* record = recordOf(window);
  if (!record) return false;
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const bool maximized = getProp(window, kPropMaximize) == 1;
  switch (message) {
    case WM_MOUSEMOVE: {
      if (!getProp(window, kPropTracking)) {
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, window, 0};
        TrackMouseEvent(&tme);
        setProp(window, kPropTracking, 1);
      }
      const int at = elementAt(*record, point);
      for (size_t i = 0; i < record->elements.size(); ++i) {
        FrameElement& e = record->elements[i];
        const bool hover = static_cast<int>(i) == at;
        if (e.hover != hover) {
          e.hover = hover;
          redrawElement(window, e);
        }
      }
      return at >= 0;
    }
    case WM_MOUSELEAVE:
      for (FrameElement& e : record->elements) {
        if (e.hover) {
          e.hover = false;
          redrawElement(window, e);
        }
      }
      setProp(window, kPropTracking, 0);
      return false;
    case WM_LBUTTONDOWN: {
      const int at = elementAt(*record, point);
      if (at >= 0) {
        record->elements[static_cast<size_t>(at)].pressed = true;
        redrawElement(window, record->elements[static_cast<size_t>(at)]);
        // Keeps the release coming here even outside the window, so the pressed look never sticks.
        SetCapture(window);
        return true;
      }
      if (!maximized && inDragArea(window, point.y)) {
        ReleaseCapture();
        POINT screen = point;
        ClientToScreen(window, &screen);
        SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
        return true;
      }
      return false;
    }
    case WM_LBUTTONUP: {
      int pressed = -1;
      for (size_t i = 0; i < record->elements.size(); ++i) {
        FrameElement& e = record->elements[i];
        if (!e.pressed) continue;
        pressed = static_cast<int>(i);
        e.pressed = false;
        redrawElement(window, e);
      }
      if (pressed < 0) return false;
      if (GetCapture() == window) ReleaseCapture();
      // The record may change while the click runs (a routine may destroy the window).
      const FrameElement clicked = record->elements[static_cast<size_t>(pressed)];
      if (elementAt(*record, point) == pressed) clickElement(window, clicked, pressed);
      return true;
    }
    case WM_LBUTTONDBLCLK:
      if (getProp(window, kPropMaximizeBox) == 1 && elementAt(*record, point) < 0 && inDragArea(window, point.y)) {
        ReleaseCapture();
        PostMessageW(window, WM_SYSCOMMAND, maximized ? SC_RESTORE : SC_MAXIMIZE, 0);
        return true;
      }
      return false;
    default:
      return false;
  }
}

void placeHosted(HWND window) {
  HWND hosted = reinterpret_cast<HWND>(getProp(window, kPropHostedChild));
  if (!hosted || !IsWindow(hosted)) return;
  RECT client{};
  GetClientRect(window, &client);
  const int banner = propInt(window, kPropBannerHeight), status = propInt(window, kPropStatusHeight);
  MoveWindow(hosted, 3, banner + 1, client.right - 6, client.bottom - (banner + 1) - status - 3, TRUE);
}

void removeFromTable(HWND window) {
  auto& records = table();
  const INT_PTR index = getProp(window, kPropDuiIndex);
  if (index < 1 || index > static_cast<INT_PTR>(records.size())) return;
  records.erase(records.begin() + (index - 1));
  RemovePropW(window, kPropDuiIndex);
  for (size_t i = 0; i < records.size(); ++i) setProp(records[i].window, kPropDuiIndex, static_cast<INT_PTR>(i + 1));
}

LRESULT frameBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY: {
      const LRESULT saved = getProp(window, kPropSkinWndProc);
      SetWindowLongPtrW(window, GWLP_WNDPROC, saved);
      RemovePropW(window, kPropSkinWndProc);
      removeFromTable(window);
      releaseBuffers(window);
      return CallWindowProcW(reinterpret_cast<WNDPROC>(saved), window, message, wParam, lParam);
    }
    case WM_SIZE:
      if (getProp(window, kPropMinimize) != 1 && wParam != SIZE_MINIMIZED) {
        rebuildBuffers(window, false);
        InvalidateRect(window, nullptr, TRUE);
        placeHosted(window);
      }
      break;
    case WM_ACTIVATE: {
      const LRESULT result = passOn(window, message, wParam, lParam);
      SetTimer(window, kSideStripTimerId, 100, nullptr);
      repaintSideStrips(window);
      return result;
    }
    case WM_KILLFOCUS:
    case WM_NCACTIVATE: {
      const LRESULT result = passOn(window, message, wParam, lParam);
      repaintSideStrips(window);
      SetTimer(window, kSideStripTimerId, 100, nullptr);
      return result;
    }
    case WM_TIMER:
      if (wParam != kSideStripTimerId) break;
      repaintSideStrips(window);
      KillTimer(window, kSideStripTimerId);
      return 0;
    case WM_PAINT: {
      if (!getProp(window, kPropCacheDc)) rebuildBuffers(window, true);
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      const SIZE size = windowSize(window);
      if (dc) BitBlt(dc, 0, 0, size.cx, size.cy, reinterpret_cast<HDC>(getProp(window, kPropCacheDc)), 0, 0, SRCCOPY);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      if (auto cacheDc = reinterpret_cast<HDC>(getProp(window, kPropCacheDc))) {
        RECT client{};
        GetClientRect(window, &client);
        BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, client.right, client.bottom, cacheDc, 0, 0, SRCCOPY);
      }
      return 1;
    }
    case WM_SETCURSOR: {
      if (reinterpret_cast<HWND>(wParam) != window || getProp(window, kPropMaximize) == 1) break;
      const wchar_t* cursor = IDC_ARROW;
      switch (LOWORD(lParam)) {
        case kHitTop: case kHitBottom: cursor = IDC_SIZENS; break;
        case kHitLeft: case kHitRight: cursor = IDC_SIZEWE; break;
        case kHitTopLeft: case kHitBottomRight: cursor = IDC_SIZENWSE; break;
        case kHitTopRight: case kHitBottomLeft: cursor = IDC_SIZENESW; break;
        default: break;
      }
      SetCursor(LoadCursorW(nullptr, cursor));
      return 1;
    }
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      RECT work{};
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      info->ptMaxSize = {work.right - work.left, work.bottom - work.top};
      info->ptMaxPosition = {work.left, work.top};
      info->ptMinTrackSize = {propInt(window, kPropMinWidth), propInt(window, kPropMinHeight)};
      break;
    }
    case WM_NCCREATE:
      repaintSideStrips(window);
      return 1;
    case WM_NCCALCSIZE:
      if (wParam == 1) {
        repaintSideStrips(window);
        return 1;
      }
      [[fallthrough]];
    case 0xAE: {  // the undocumented caption redraw of themed frames
      const LRESULT result = passOn(window, message, wParam, lParam);
      repaintSideStrips(window);
      return result;
    }
    case WM_NCHITTEST: {
      if (getProp(window, kPropSizeBox) != 1) break;
      RECT rc{};
      GetWindowRect(window, &rc);
      const int hit = frameHitTest(rc.left, rc.top, rc.right, rc.bottom, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      if (hit) return hit;
      break;
    }
    case WM_NCPAINT:
      repaintSideStrips(window);
      return 0;
    case WM_NCLBUTTONDOWN:
      if (getProp(window, kPropMaximize) != 1) {
        if (const int edge = sizingEdge(static_cast<int>(wParam)))
          SendMessageW(window, WM_SYSCOMMAND, SC_SIZE + edge, lParam);
      }
      break;
    case WM_SYSCOMMAND: {
      const WPARAM command = wParam & 0xFFF0;
      if (command == SC_MINIMIZE) setProp(window, kPropMinimize, 1);
      if (command == SC_RESTORE) setProp(window, kPropMinimize, 0);
      if (command == SC_MAXIMIZE) setMaximized(window, true);
      if (command == SC_RESTORE) setMaximized(window, false);
      const LRESULT result = passOn(window, message, wParam, lParam);
      if (command == SC_RESTORE) {
        // A window restored from the task bar comes back maximised when it was before.
        setMaximized(window, IsZoomed(window) != 0);
      }
      if (command == SC_MINIMIZE || command == SC_RESTORE || command == SC_MAXIMIZE) {
        rebuildBuffers(window, true);
        InvalidateRect(window, nullptr, FALSE);
      } else {
        repaintSideStrips(window);
      }
      return result;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(look().backgroundBrush);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSELEAVE:
      if (handleMouse(window, message, lParam)) return 0;
      break;
    default:
      break;
  }
  return passOn(window, message, wParam, lParam);
}

}  // namespace

bool SkinFrame::startModule(std::string_view atlasPng) {
  if (!ensureGdiplus()) return false;
  Appearance& a = look();
  if (!a.baseBrush) {
    a.base = kDefaultBase;
    a.baseBrush = solidBrush(argbOf(a.base, 255));
    a.defaultIcon = loadDefaultIcon();
    a.titleFont = ImageFont::fromFace(L"宋体", 12, Gdiplus::FontStyleBold);
    a.regularFont = ImageFont::fromFace(L"宋体", 12, Gdiplus::FontStyleRegular);
    a.centred = std::make_unique<TextFormat>(0, Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter, kChinese);
    a.nearCentred = std::make_unique<TextFormat>(0, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, kChinese);
    a.black90 = solidBrush(0x5A000000);
    a.white = solidBrush(0xFFFFFFFF);
    a.outlinePen = solidPen(0x96000000, 1.0f);
    rebuildBackground(GetSysColor(COLOR_3DFACE));
    a.childBrushes[0] = CreateSolidBrush(RGB(255, 255, 255));
    a.childBrushes[1] = CreateSolidBrush(RGB(78, 160, 209));
    a.childBrushes[2] = CreateSolidBrush(RGB(133, 228, 255));
  }
  if (!atlasPng.empty()) a.atlas = ImageLoader::load(atlasPng);
  return true;
}

int SkinFrame::setSkinImageFromBytes(std::string_view bytes) {
  UniqueImage image = ImageLoader::load(bytes);
  if (!image) return 0;
  look().skinImage = std::move(image);
  refreshAppearance();
  return 1;
}

int SkinFrame::setSkinImageFromFile(const std::wstring& path) {
  GpImage* raw = nullptr;
  if (!ensureGdiplus() || GdipLoadImageFromFile(path.c_str(), &raw) != Gdiplus::Ok || !raw) return 0;
  look().skinImage.reset(raw);
  refreshAppearance();
  return 1;
}

void SkinFrame::refreshAppearance() {
  Appearance& a = look();
  const SIZE size = ImageLoader::size(a.skinImage.get());
  a.skinWidth = size.cx;
  a.skinHeight = size.cy;
  if (a.skinImage) a.base = averageColour(a.skinImage.get());
  a.baseBrush = solidBrush(argbOf(a.base, 255));
  repaintAll();
}

COLORREF SkinFrame::averageColour(GpImage* image) {
  GpBitmap* pixel = nullptr;
  if (!image || GdipCreateBitmapFromScan0(1, 1, 0, PixelFormat32bppARGB, nullptr, &pixel) != Gdiplus::Ok) return 0;
  UniqueImage owner(pixel);
  const SIZE size = ImageLoader::size(image);
  if (auto g = graphicsFromImage(pixel)) {
    GdipSetInterpolationMode(g.get(), Gdiplus::InterpolationModeHighQualityBilinear);
    GdipDrawImageRectRectI(g.get(), image, 0, 0, 1, 1, 0, 0, size.cx, size.cy, Gdiplus::UnitPixel, nullptr, nullptr, nullptr);
  }
  Gdiplus::ARGB argb = 0;
  GdipBitmapGetPixel(pixel, 0, 0, &argb);
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

void SkinFrame::setSkinColour(COLORREF colour) {
  Appearance& a = look();
  a.skinImage.reset();
  a.skinWidth = a.skinHeight = 0;
  a.base = colour;
  a.baseBrush = solidBrush(argbOf(colour, 255));
  repaintAll();
}

int SkinFrame::attach(HWND window, std::optional<int> bannerHeight, std::optional<int> statusHeight,
                      std::optional<bool> minimize, std::optional<bool> maximize, std::optional<bool> help,
                      std::optional<bool> mainMenu, std::optional<bool> sizeBox, std::optional<int> minWidth,
                      std::optional<int> minHeight) {
  if (!window || !IsWindow(window)) return 0;
  if (!look().baseBrush) startModule({});
  if (!getProp(window, kPropSkinWndProc)) {
    setProp(window, kPropSkinWndProc, GetWindowLongPtrW(window, GWLP_WNDPROC));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&detail::guarded<frameBody, kPropSkinWndProc>));
  }
  bool heightsChanged = false;
  const int banner = std::max(bannerHeight.value_or(kDefaultBanner), kMinBanner);
  const int status = std::max(statusHeight.value_or(kDefaultStatus), 0);
  if (getProp(window, kPropBannerHeight) != banner) {
    setProp(window, kPropBannerHeight, banner);
    heightsChanged = true;
  }
  if (getProp(window, kPropStatusHeight) != status) {
    setProp(window, kPropStatusHeight, status);
    heightsChanged = true;
  }
  LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  const bool withMinimize = minimize.value_or((style & WS_MINIMIZEBOX) != 0);
  bool withMaximize = false;
  if (maximize) {
    withMaximize = *maximize;
  } else if (style & WS_MAXIMIZEBOX) {
    const UINT state = GetMenuState(GetSystemMenu(window, FALSE), SC_MAXIMIZE, MF_BYCOMMAND);
    withMaximize = state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)) == 0;
  }
  if (!recordOf(window)) {
    style = (style & ~static_cast<LONG_PTR>(WS_CAPTION)) | WS_SYSMENU | WS_MINIMIZEBOX;
    Record record;
    record.window = window;
    auto addButton = [&](int id) {
      FrameElement e;
      e.kind = 1;
      e.id = id;
      e.width = frameButtonWidth(id);
      e.height = kButtonHeight;
      e.top = 1;
      e.number = static_cast<int>(record.elements.size()) + 1;
      record.elements.push_back(e);
    };
    addButton(kFrameClose);
    if (withMaximize) {
      addButton(kFrameMaximize);
      addButton(kFrameRestore);
      style |= WS_MAXIMIZEBOX;
      setProp(window, kPropMaximizeBox, 1);
    }
    if (withMinimize) addButton(kFrameMinimize);
    if (mainMenu.value_or(false)) addButton(kFrameMainMenu);
    if (help.value_or(false)) addButton(kFrameHelp);
    if (status > 0) {
      FrameElement plain;
      plain.width = 27;
      plain.height = kButtonHeight;
      plain.number = static_cast<int>(record.elements.size()) + 1;
      record.elements.push_back(plain);
    }
    setProp(window, kPropSizeBox, sizeBox.value_or(false) ? 1 : 0);
    style &= ~static_cast<LONG_PTR>(WS_THICKFRAME);
    SetWindowLongPtrW(window, GWL_STYLE, style);
    setProp(window, kPropMinWidth, minWidth.value_or(kDefaultMinWidth));
    setProp(window, kPropMinHeight, minHeight.value_or(kDefaultMinHeight));
    table().push_back(std::move(record));
    setProp(window, kPropDuiIndex, static_cast<INT_PTR>(table().size()));
    setMaximized(window, IsZoomed(window) != 0);
    // The caption and border are gone: let the system measure the frame again.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  rebuildBuffers(window, heightsChanged);
  InvalidateRect(window, nullptr, TRUE);
  return 1;
}

void SkinFrame::repaintAll() {
  for (const Record& record : table()) {
    rebuildBuffers(record.window, true);
    InvalidateRect(record.window, nullptr, TRUE);
  }
}

int SkinFrame::addFrameElement(int record, bool visible, int id, int left, int top, int width, int height,
                               std::wstring text, INT_PTR extra) {
  auto& records = table();
  if (record < 1 || record > static_cast<int>(records.size())) return -1;
  auto& elements = records[static_cast<size_t>(record - 1)].elements;
  FrameElement e;
  e.visible = visible;
  e.id = id;
  e.left = left;
  e.top = top;
  e.width = width;
  e.height = height;
  e.text = std::move(text);
  e.extra = extra;
  e.rect = {left, top, left + width, top + height};
  e.number = static_cast<int>(elements.size()) + 1;
  elements.push_back(std::move(e));
  return static_cast<int>(elements.size()) - 1;
}

int SkinFrame::addTab(HWND window, int left, int top, int width, int height, std::wstring text, HICON icon,
                      HWND hosted) {
  const INT_PTR record = getProp(window, kPropDuiIndex);
  if (!recordOf(window)) return -1;
  const int index = addFrameElement(static_cast<int>(record), true, 0, left, top, width, height, std::move(text),
                                    reinterpret_cast<INT_PTR>(icon));
  FrameElement& tab = recordOf(window)->elements[static_cast<size_t>(index)];
  tab.kind = 2;
  tab.hosted = hosted;
  drawElement(reinterpret_cast<HDC>(getProp(window, kPropCacheDc)), tab);
  InvalidateRect(window, nullptr, FALSE);
  return index;
}

BOOL SkinFrame::selectTab(HWND window, int index) { return selectTabAt(window, index); }

BOOL SkinFrame::setTabWindow(HWND window, int index, HWND hosted) {
  FrameElement* tab = tabAt(window, index);
  if (!tab) return FALSE;
  tab->hosted = hosted;
  if (tab->selected) selectTabAt(window, index);
  return TRUE;
}

HWND SkinFrame::tabWindow(HWND window, int index) const {
  const FrameElement* tab = tabAt(window, index);
  return tab ? tab->hosted : nullptr;
}

BOOL SkinFrame::setHelpRoutine(HWND window, FrameRoutine routine) {
  return setProp(window, kPropHelpClick, reinterpret_cast<INT_PTR>(routine));
}

BOOL SkinFrame::setMainMenuRoutine(HWND window, FrameRoutine routine) {
  return setProp(window, kPropMainMenuClick, reinterpret_cast<INT_PTR>(routine));
}

int SkinFrame::setSizeBox(HWND window, std::optional<int> minWidth, std::optional<int> minHeight) {
  if (!recordOf(window)) return 0;
  setProp(window, kPropSizeBox, 1);
  setProp(window, kPropMinWidth, minWidth.value_or(kDefaultMinWidth));
  setProp(window, kPropMinHeight, minHeight.value_or(kDefaultMinHeight));
  SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | WS_THICKFRAME);
  rebuildBuffers(window, true);
  return 1;
}

void SkinFrame::setBackgroundColour(std::optional<COLORREF> colour) {
  rebuildBackground(colour.value_or(GetSysColor(COLOR_3DFACE)));
  repaintAll();
}

COLORREF SkinFrame::backgroundColour() const { return look().background; }

std::vector<FrameElement> SkinFrame::elements(HWND window) {
  const Record* record = recordOf(window);
  return record ? record->elements : std::vector<FrameElement>{};
}

int SkinFrame::skinnedCount() { return static_cast<int>(table().size()); }

}  // namespace nimbo::toolkit
