// The image controls' drawing: a control over its kept backdrop, a text box's frame, and a layered
// window composed from its background and its typed children.
#include "toolkit/png_control_parts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/focus_mark.h"
#include "toolkit/high_contrast.h"
#include "toolkit/image_loader.h"
#include "toolkit/toolkit_logic.h"

namespace nimbo::toolkit {

// GetClientRect failing leaves rc empty, which gives a size of zero.
SIZE clientSize(HWND window) {
  RECT rc{};
  GetClientRect(window, &rc);
  return {rc.right - rc.left, rc.bottom - rc.top};
}

// The image a button shows in its current draw state.
GpImage* stateImage(HWND button) {
  static constexpr const wchar_t* kNames[] = {kPropNormalImage, kPropOverImage, kPropDownImage, kPropDisableImage};
  // The normal slot counts as present even when no normal image was set. imageStateFor maps the
  // draw state and this table to an index into kNames, and the chosen property may still be null.
  const bool has[4] = {true, getProp(button, kPropOverImage) != 0, getProp(button, kPropDownImage) != 0,
                       getProp(button, kPropDisableImage) != 0};
  return getPointer<GpImage>(button, kNames[imageStateFor(static_cast<int>(getProp(button, kPropDrawState)), has)]);
}

// placeImage chooses the destination and source rectangles from the back type, the image size, the
// area and crop; x and y only shift the destination. An image without a positive size draws
// nothing.
void drawPlaced(Gdiplus::GpGraphics* graphics, GpImage* image, int backType, int x, int y, int w, int h, bool crop) {
  const SIZE size = ImageLoader::size(image);
  if (size.cx <= 0 || size.cy <= 0) return;
  const Placement p = placeImage(backType, size.cx, size.cy, w, h, crop);
  GdipDrawImageRectRectI(graphics, image, x + p.dest.left, y + p.dest.top, p.dest.width, p.dest.height, p.source.left,
                         p.source.top, p.source.width, p.source.height, Gdiplus::UnitPixel, nullptr, nullptr, nullptr);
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
  // The background picture is cropped to the whole window rectangle, frame included.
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
  // The client area is taken as centred in the window, so a 104 by 24 window with a 100 by 20
  // client area copies from (2, 2).
  BitBlt(mem, 0, 0, client.cx, client.cy, dc, (w - client.cx) / 2, (h - client.cy) / 2, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  // Each frame paint replaces the cache, and the earlier bitmap is deleted so a window keeps only
  // one.
  if (HBITMAP previous = reinterpret_cast<HBITMAP>(getProp(window, kPropCacheBitmap))) DeleteObject(previous);
  setProp(window, kPropCacheBitmap, reinterpret_cast<INT_PTR>(cache));
  ReleaseDC(window, dc);
}

// Pushes a composed image to a layered window in one update; with `caretAt` a 1-pixel black
// caret 12 pixels high is drawn over it there.
void detail::pushLayered(HWND window, GpImage* image, const POINT* caretAt, std::vector<std::uint32_t>* pushed) {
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
    // A negative stride of -w*4 walks upward from the last memory row, so GDI+ row 0 is the top of
    // the picture; for w = 100 the stride is -400.
    if (GdipCreateBitmapFromScan0(w, h, -w * 4, PixelFormat32bppPARGB, lastRow, &target) == Gdiplus::Ok) {
      if (auto graphics = graphicsFromImage(target)) {
        GdipDrawImageRectI(graphics.get(), image, 0, 0, w, h);
        if (caretAt) {
          // The caret is opaque black, 1 pixel wide, and runs from caretAt->y down to caretAt->y +
          // 12.
          if (auto pen = solidPen(0xFF000000, 1.0f))
            GdipDrawLineI(graphics.get(), pen.get(), caretAt->x, caretAt->y, caretAt->x, caretAt->y + 12);
        }
      }
      GdipDisposeImage(target);
    }
    // The pushed copy is top-down: its row y comes from memory row h-1-y of the bottom-up DIB.
    if (pushed) {
      pushed->resize(static_cast<size_t>(w) * h);
      const auto* rows = static_cast<const std::uint32_t*>(bits);
      for (int y = 0; y < h; ++y)
        std::copy_n(rows + static_cast<size_t>(h - 1 - y) * w, w, pushed->data() + static_cast<size_t>(y) * w);
    }
    SIZE size{w, h};
    POINT source{0, 0};
    // A source constant alpha of 255 together with AC_SRC_ALPHA lets each pixel's own alpha decide
    // how much of it shows.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // With no destination point the window keeps its position; the size is its current window
    // size.
    UpdateLayeredWindow(window, windowDc, nullptr, &size, mem, &source, 0, &blend, ULW_ALPHA);
    SelectObject(mem, old);
  }
  if (dib) DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(window, windowDc);
}

// Timer callback for the caret blink. It acts only for the window named in the caret record, and
// only when that record has a text box and a kept composed image. Phase 0 pushes the plain image,
// and phase 1 draws the caret over it.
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
  // Converts the box's screen rectangle into the layered window's client coordinates.
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&box), 2);
  POINT caretPos{};
  GetCaretPos(&caretPos);
  // The caret x is the system caret's x within the box plus 5, and the 12-pixel line is centred
  // vertically: in a box 30 high it starts (30-12)/2 = 9 pixels down.
  const POINT at{box.left + caretPos.x + 5, box.top + (box.bottom - box.top - 12) / 2};
  detail::pushLayered(window, record.image, &at);
}

namespace detail {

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

// Composing off screen means the target gets one final copy. The image is placed with crop false,
// whereas the frame paint and the layered composition crop.
void drawCached(HWND window, GpImage* image, HDC dc) {
  auto cache = reinterpret_cast<HBITMAP>(getProp(window, kPropCacheBitmap));
  if (!cache) return;
  const SIZE size = clientSize(window);
  // A context obtained here is released at the end; a context that was passed in is left to the
  // caller.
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

}  // namespace detail

// ---- composition ----

BOOL lendBackgroundImage(HWND window, GpImage* image) {
  if (!window || !IsWindow(window)) return FALSE;
  // With owned as false the window never disposes this image, and passing null clears the
  // property.
  detail::replaceImage(window, kPropBackImage, image, false);
  return TRUE;
}

BOOL composeLayeredWindow(HWND window, std::vector<std::uint32_t>* pushed) {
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
    // High contrast: the system's colours instead of the pictures.
    const bool plain = drawHighContrast(g, window, w, h);
    // In high contrast no picture is drawn, and the loop below skips every child.
    if (auto* back = plain ? nullptr : getPointer<GpImage>(window, kPropBackImage)) {
      const SIZE size = ImageLoader::size(back);
      // The background is drawn at its own size from the top-left corner and is not stretched to
      // the window.
      GdipDrawImageRectI(g, back, 0, 0, size.cx, size.cy);
    }
    POINT origin{0, 0};
    // The client origin in screen coordinates turns child rectangles into client-relative ones: a
    // child at screen x 530 in a client area starting at 500 is drawn at x 30.
    ClientToScreen(window, &origin);
    for (HWND child = GetWindow(window, GW_CHILD); child && !plain; child = GetWindow(child, GW_HWNDNEXT)) {
      const int type = controlType(child);
      // A hidden control is not part of the picture (the bar hides its login button this way).
      if (!type || (GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) == 0) continue;
      RECT cr{};
      GetWindowRect(child, &cr);
      const int x = cr.left - origin.x, y = cr.top - origin.y, cw = cr.right - cr.left, ch = cr.bottom - cr.top;
      GpImage* image = nullptr;
      if (type == kTypePictureBox || type == kTypeTextBox) image = getPointer<GpImage>(child, kPropBackImage);
      // Buttons use their state image, while picture boxes and text boxes use their background
      // picture.
      if (type == kTypeButton) image = stateImage(child);
      if (type == kTypeTextBox) {
        const std::int32_t fill = getColour(child, kPropBackColor);
        if (fill != kNoColour) {
          // The fill uses the opacity kept in kPropBackAlpha.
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
      // The string is trimmed to the count GetWindowTextW returns, and a negative result gives an
      // empty string.
      text.resize(static_cast<size_t>(std::max(0, GetWindowTextW(child, text.data(), length + 1))));
      UniqueFont font = ImageFont::fromWindow(child);
      TextFormat format(Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsNoFitBlackBox,
                        Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter);
      auto brush = solidBrush(argbFromColorRef(static_cast<std::uint32_t>(getColour(child, kPropTextColor)), 255));
      if (!font || !format.get() || !brush) continue;
      // The text gets a 2-pixel inset, is centred vertically and does not wrap.
      const Gdiplus::RectF layout(static_cast<float>(x + 2), static_cast<float>(y + 2), static_cast<float>(cw - 4),
                                  static_cast<float>(ch - 4));
      GdipDrawString(g, text.c_str(), static_cast<INT>(text.size()), font.get(), &layout, format.get(), brush.get());
    }
    // Focus marks are drawn last, over the children.
    drawFocusMarks(g, window);
  }
  detail::pushLayered(window, raw, nullptr, pushed);
  CaretRecord& record = caret();
  // Only the window holding the caret record keeps the composed image, in place of the older one,
  // so blink ticks can push it again without composing.
  if (record.window == window) {
    if (record.image) GdipDisposeImage(record.image);
    record.image = composed.release();
  }
  return TRUE;
}

}  // namespace nimbo::toolkit
