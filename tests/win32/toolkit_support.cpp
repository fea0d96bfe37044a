/*
 * Builds the test pictures in memory with GDI+, encodes them to PNG through an HGLOBAL stream,
 * writes animated GIFs byte by byte, and supplies the host window and the pixel readers.
 * solidImage is splitImage with one colour, and gifBytes relies on put16 for its little-endian
 * fields and on lzw for each frame's image data. The pixel readers turn COLORREF into 0x00RRGGBB
 * through rgbOf, so failed comparisons print readably.
 */
#include "tests/win32/toolkit_support.h"

#include <objidl.h>

#include "tests/win32/message_pump.h"

namespace nimbo::toolkit::test {

UniqueImage splitImage(int w, int h, Gdiplus::ARGB left, Gdiplus::ARGB right) {
  // GDI+ must be started before a bitmap can be created. Creation failure returns null.
  ensureGdiplus();
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Gdiplus::Ok) return nullptr;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) GdipBitmapSetPixel(bitmap, x, y, x < w / 2 ? left : right);
  return UniqueImage(bitmap);
}

std::string pngBytes(GpImage* image) {
  CLSID png{};
  CLSIDFromString(L"{557CF406-1A04-11D3-9A73-0000F81EF32E}", &png);
  IStream* stream = nullptr;
  // TRUE makes the stream free its HGLOBAL on Release. Any failure yields an empty string.
  if (CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK) return {};
  std::string bytes;
  if (GdipSaveImageToStream(image, stream, &png, nullptr) == Gdiplus::Ok) {
    HGLOBAL block = nullptr;
    GetHGlobalFromStream(stream, &block);
    STATSTG stat{};
    // The size comes from Stat because the memory block can be larger than the bytes written.
    stream->Stat(&stat, STATFLAG_NONAME);
    if (const void* data = GlobalLock(block)) {
      bytes.assign(static_cast<const char*>(data), static_cast<size_t>(stat.cbSize.QuadPart));
      GlobalUnlock(block);
    }
  }
  stream->Release();
  return bytes;
}

namespace {

// LZW data for `pixels` with a minimum code size of 2: every code is a literal and a clear code
// comes before every second pixel, so the code width stays 3 bits.
std::string lzw(const std::vector<int>& pixels) {
  // For pixels {1, 1} the codes are 4, 1, 4, 1, 5, which is 15 bits in 2 bytes. Three pixels give
  // 6 codes, 18 bits, 3 bytes.
  std::vector<int> codes;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (i % 2 == 0) codes.push_back(4);  // clear
    codes.push_back(pixels[i]);
  }
  codes.push_back(5);  // end of information
  std::string packed;
  unsigned buffer = 0;
  int bits = 0;
  for (int code : codes) {
    // Codes are packed from the lowest bit up, and full bytes are emitted as soon as 8 bits are
    // ready.
    buffer |= static_cast<unsigned>(code) << bits;
    bits += 3;
    while (bits >= 8) {
      packed.push_back(static_cast<char>(buffer & 0xFF));
      buffer >>= 8;
      bits -= 8;
    }
  }
  // The remaining bits are padded with zeros into one last byte.
  if (bits > 0) packed.push_back(static_cast<char>(buffer & 0xFF));
  std::string blocks;
  // Data sub-blocks hold at most 255 bytes, each preceded by its length. gifBytes adds the
  // terminating zero block.
  for (size_t at = 0; at < packed.size(); at += 255) {
    const std::string part = packed.substr(at, 255);
    blocks.push_back(static_cast<char>(part.size()));
    blocks += part;
  }
  return blocks;
}

void put16(std::string& out, int value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

// The GIF89a header, logical screen size, global palette and looping extension are followed, per
// frame, by a graphic control extension carrying its delay, an image descriptor at 0,0 covering
// the whole picture with no local palette, LZW minimum code size 2, the data and a block
// terminator. The 0x3B trailer ends the file.
std::string gifBytes(int w, int h, const std::vector<int>& delays) {
  std::string out = "GIF89a";
  put16(out, w);
  put16(out, h);
  out += std::string("\xF1\x00\x00", 3);  // global colour table of 4 entries
  out += std::string("\xFF\x00\x00" "\x00\xFF\x00" "\x00\x00\xFF" "\xFF\xFF\x00", 12);
  out += std::string("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01\x00\x00\x00", 19);  // loop for ever
  for (size_t frame = 0; frame < delays.size(); ++frame) {
    out += std::string("\x21\xF9\x04\x00", 4);
    put16(out, delays[frame]);
    out += std::string("\x00\x00", 2);
    out.push_back('\x2C');
    put16(out, 0);
    put16(out, 0);
    put16(out, w);
    put16(out, h);
    out.push_back('\x00');
    out.push_back('\x02');
    // Frame i is filled with palette index i % 4, and the pixel count is computed in size_t.
    out += lzw(std::vector<int>(static_cast<size_t>(w) * h, static_cast<int>(frame % 4)));
    out.push_back('\x00');
  }
  out.push_back('\x3B');
  return out;
}

// Negative durations are clamped to zero.
void pump(int ms) { nimbo::test::pump(static_cast<DWORD>(ms > 0 ? ms : 0)); }

HostWindow::HostWindow(int x, int y, int w, int h, COLORREF background, DWORD exStyle) {
  // A function-local static registers the class once per process. Its result is not checked, and
  // DefWindowProcW paints the window with the class brush.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"NimboToolkitTestHost";
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  brush_ = CreateSolidBrush(background);
  window_ = CreateWindowExW(exStyle, L"NimboToolkitTestHost", L"", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  // The brush is set on the class after creation, then the window is invalidated and updated so it
  // is painted with it before the pump.
  SetClassLongPtrW(window_, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush_));
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
  pump(50);
}

HostWindow::~HostWindow() {
  // A test may already have destroyed the window, as the animation test does with its owner. The
  // brush is deleted only after the window is gone.
  if (IsWindow(window_)) DestroyWindow(window_);
  DeleteObject(brush_);
}

Rgb clientPixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  // Coordinates are relative to the window's client area.
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return rgbOf(c);
}

Rgb screenPixel(int x, int y) {
  HDC dc = GetDC(nullptr);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(nullptr, dc);
  return rgbOf(c);
}

}  // namespace nimbo::toolkit::test
