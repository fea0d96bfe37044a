// The skinned frame's drawing: the banner, outline and status strip from the skin and the atlas,
// its buttons and tabs, kept in two memory contexts (the frame, and the frame without elements).
#include "toolkit/skin_frame_parts.h"

#include <algorithm>
#include <string>
#include <utility>

#include "toolkit/toolkit_logic.h"

namespace nimbo::toolkit {

namespace {

// Stretches the source rectangle of the shared atlas into the destination; nothing is drawn
// without an atlas or with an empty destination, so widths such as w - 10 may reach zero on a tiny
// window.
void drawAtlas(Gdiplus::GpGraphics* g, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
  GpImage* atlas = look().atlas.get();
  if (!atlas || dw <= 0 || dh <= 0) return;
  GdipDrawImageRectRectI(g, atlas, dx, dy, dw, dh, sx, sy, sw, sh, Gdiplus::UnitPixel, nullptr, nullptr, nullptr);
}

// Empty text or a missing font, format or brush skips the call instead of passing GDI+ a null.
void drawText(Gdiplus::GpGraphics* g, const std::wstring& text, Gdiplus::GpFont* font, const TextFormat* format,
              float x, float y, float w, float h) {
  if (text.empty() || !font || !format || !format->get() || !look().white) return;
  const Gdiplus::RectF layout(x, y, w, h);
  GdipDrawString(g, text.c_str(), static_cast<INT>(text.size()), font, &layout, format->get(), look().white.get());
}

}  // namespace

// Paints one element by kind: kind 1 is an atlas picture by id and state, kind 2 an atlas
// highlight with an optional 32 x 32 icon and a 16-pixel caption along its bottom, and any other
// kind is text over its whole rectangle.
void drawElement(HDC dc, const FrameElement& e) {
  if (!e.visible) return;
  UniqueGraphics graphics = graphicsFromDc(dc);
  if (!graphics) return;
  Gdiplus::GpGraphics* g = graphics.get();
  switch (e.kind) {
    case 1: {
      const int sx = frameButtonAtlasX(e.id);
      // An id the atlas does not know gives -1 and draws nothing; the source height is always
      // kButtonHeight, scaled to the element's own height.
      if (sx >= 0)
        drawAtlas(g, sx, frameButtonAtlasY(e.hover, e.pressed), frameButtonWidth(e.id), kButtonHeight, e.left, e.top,
                  e.width, e.height);
      break;
    }
    case 2: {
      // Pressed or selected wins over hover; with none of the three no highlight is drawn, so the
      // background under the element shows.
      if (e.pressed || e.selected)
        drawAtlas(g, 120, 90, 60, 55, e.left, e.top, e.width, e.height);
      else if (e.hover)
        drawAtlas(g, 60, 90, 60, 55, e.left, e.top, e.width, e.height);
      // A non-zero extra is drawn as an icon centred across the element, e.g. at left + 14 on a
      // 60-wide element.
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

namespace {

// Steps 2-7: everything that does not change with hover and press.
void paintBackground(HWND window, HDC dc, int w, int h) {
  // Layers go base colour, skin with its fades, atlas banner, status strip, client fill and
  // outline pen, then the eight outline pieces last so they stay on top.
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
    // The skin is right-aligned: iw 300 on w 800 gives x 500, sx 0, dw 300; iw 900 on w 800 gives
    // x 0, sx 100, dw 800.
    const int x = iw < w ? w - iw : 0;
    const int sx = iw < w ? 0 : iw - w;
    const int dw = iw < w ? iw : w;
    GdipDrawImageRectRectI(g, a.skinImage.get(), x, 0, dw, drawnHeight, sx, 0, dw, drawnHeight, Gdiplus::UnitPixel,
                           nullptr, nullptr, nullptr);
    // When the skin stops short of the left edge, a 150-pixel fade from opaque base colour to
    // transparent blends its edge into the base fill.
    if (x > 0) {
      Gdiplus::GpLineGradient* seam = nullptr;
      const Gdiplus::Point from(x, 0), to(x + 150, 0);
      if (GdipCreateLineBrushI(&from, &to, argbOf(a.base, 255), argbOf(a.base, 0), Gdiplus::WrapModeTileFlipX, &seam) == Gdiplus::Ok) {
        GdipFillRectangleI(g, seam, x, 0, 150, drawnHeight);
        GdipDeleteBrush(seam);
      }
    }
    // A 10-pixel fade under the banner turns to opaque base colour over the full width, hiding the
    // skin's lower edge.
    Gdiplus::GpLineGradient* band = nullptr;
    const Gdiplus::Point top(0, banner), bottom(0, banner + 10);
    if (GdipCreateLineBrushI(&top, &bottom, argbOf(a.base, 0), argbOf(a.base, 255), Gdiplus::WrapModeTileFlipX, &band) == Gdiplus::Ok) {
      GdipFillRectangleI(g, band, 0, banner, w, 10);
      GdipDeleteBrush(band);
    }
  }
  drawAtlas(g, 0, 0, 150, 90, 0, 0, w, 90);
  // A status height of 0 leaves the strip out; otherwise it sits 3 pixels above the bottom, 2 in
  // from each side.
  if (status > 0) drawAtlas(g, 180, 0, 20, 26, 2, h - status - 3, w - 4, status);
  // The fill lies one pixel inside the outline rectangle, both between banner and status strip.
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
  // Room is made for the terminating null; the string is then cut to the count read (0 if reading
  // fails), so no trailing nulls remain.
  std::wstring title(static_cast<size_t>(length) + 1, L'\0');
  title.resize(static_cast<size_t>(std::max(0, GetWindowTextW(window, title.data(), length + 1))));
  UniqueGraphics graphics = graphicsFromDc(dc);
  if (!graphics || !look().titleFont || !look().white) return;
  GdipSetTextRenderingHint(graphics.get(), Gdiplus::TextRenderingHintAntiAliasGridFit);
  // Text starts beside the 16-pixel icon at (8, 6), or at x 8 without an icon.
  const Gdiplus::PointF at(icon ? 28.0f : 8.0f, 9.0f);
  const Gdiplus::RectF layout(at.X, at.Y, 0.0f, 0.0f);
  GdipDrawString(graphics.get(), title.c_str(), static_cast<INT>(title.size()), look().titleFont.get(), &layout,
                 nullptr, look().white.get());
}

// Kind 1 elements take their left edges from frameButtonLefts in element order, at top 1; the kind
// 0 element with id 0 moves to the status strip when there is one. Every element's rect is
// rebuilt, moved or not.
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
      // lefts holds one entry per kind 1 element, gathered in the same order, so next stays in
      // range.
      e.left = lefts[next++];
      e.top = 1;
    } else if (e.kind == 0 && e.id == 0 && status > 0) {
      e.left = 5;
      // Status 26 on a 400-tall window gives top 371, the row paintBackground uses for the strip.
      e.top = size.cy - status - 3;
    }
    e.rect = {e.left, e.top, e.left + e.width, e.top + e.height};
  }
}

}  // namespace

// Makes the two memory contexts on first use and bitmaps of the window's size on every size
// change; composes the frame when the size changed or when forced.
void rebuildBuffers(HWND window, bool force) {
  const SIZE size = windowSize(window);
  // A zero or negative size leaves buffers and region untouched.
  if (size.cx <= 0 || size.cy <= 0) return;
  HDC windowDc = GetDC(window);
  if (!windowDc) return;
  auto cacheDc = reinterpret_cast<HDC>(getProp(window, kPropCacheDc));
  auto backDc = reinterpret_cast<HDC>(getProp(window, kPropBackDc));
  // Both contexts live as window properties so the other paint functions find them; if either is
  // missing both are made anew.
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
  // Bitmaps are remade when the stored size differs or no frame bitmap exists yet, as on the first
  // call.
  if (propInt(window, kPropBufferWidth) != size.cx || propInt(window, kPropBufferHeight) != size.cy ||
      !getProp(window, kPropCacheBitmapFrame)) {
    const std::pair<HDC, std::pair<const wchar_t*, const wchar_t*>> buffers[] = {
        {cacheDc, {kPropCacheBitmapFrame, kPropCacheOldBitmap}}, {backDc, {kPropBackBitmap, kPropBackOldBitmap}}};
    for (const auto& [dc, names] : buffers) {
      HBITMAP bitmap = CreateCompatibleBitmap(windowDc, size.cx, size.cy);
      HGDIOBJ replaced = SelectObject(dc, bitmap);
      // On a context's first bitmap the one it came with is stored so releaseBuffers can select it
      // back; later the previous own bitmap, now selected out, is deleted.
      if (auto previous = reinterpret_cast<HBITMAP>(getProp(window, names.first)))
        DeleteObject(previous);
      else
        setProp(window, names.second, reinterpret_cast<INT_PTR>(replaced));
      setProp(window, names.first, reinterpret_cast<INT_PTR>(bitmap));
    }
    setProp(window, kPropBufferWidth, size.cx);
    setProp(window, kPropBufferHeight, size.cy);
    // New bitmaps are blank, so a size change always composes.
    force = true;
  }
  ReleaseDC(window, windowDc);
  if (!force) return;
  paintBackground(window, cacheDc, size.cx, size.cy);
  // The back buffer is copied before title and elements are drawn, so it holds the frame without
  // them and redrawElement can restore any element's rectangle from it.
  BitBlt(backDc, 0, 0, size.cx, size.cy, cacheDc, 0, 0, SRCCOPY);
  paintTitle(window, cacheDc);
  if (Record* record = recordOf(window)) {
    layoutButtons(window, *record);
    for (const FrameElement& e : record->elements) drawElement(cacheDc, e);
  }
  // The system owns the region from here on.
  SetWindowRgn(window, CreateRoundRectRgn(0, 0, size.cx + 1, size.cy + 1, 3, 3), TRUE);
}

// The original bitmap is selected back before the own bitmap is deleted, then the context is
// deleted; missing properties are skipped, so a second call does nothing.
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
  // Banner 80, status 26 and height 400 copy 294 rows starting at row 80.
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
  // This erases the element's old look before it is drawn in its new state.
  BitBlt(cacheDc, e.left, e.top, e.width, e.height, backDc, e.left, e.top, SRCCOPY);
  drawElement(cacheDc, e);
  HDC dc = GetDC(window);
  BitBlt(dc, e.left, e.top, e.width, e.height, cacheDc, e.left, e.top, SRCCOPY);
  ReleaseDC(window, dc);
}

}  // namespace nimbo::toolkit
