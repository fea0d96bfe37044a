// What the toolkit tests share: pictures made in memory (solid, split, PNG bytes, animated GIF
// bytes with chosen delays), a plain top-level window to host controls, a message pump, and
// pixels read back from windows and from the screen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/image_loader.h"

namespace nimbo::toolkit::test {

// 0x00RRGGBB as read from the screen, for comparisons that print readably.
using Rgb = std::uint32_t;
inline Rgb rgbOf(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// A w x h picture: left half `left`, right half `right` (ARGB).
UniqueImage splitImage(int w, int h, Gdiplus::ARGB left, Gdiplus::ARGB right);
inline UniqueImage solidImage(int w, int h, Gdiplus::ARGB colour) { return splitImage(w, h, colour, colour); }
// The picture encoded as PNG.
std::string pngBytes(GpImage* image);
// An animated GIF of `delays.size()` frames of w x h, frame i filled with palette colour i % 4,
// with the given delays (hundredths of a second) in the graphic control extensions.
std::string gifBytes(int w, int h, const std::vector<int>& delays);

// Dispatches messages for about `ms` milliseconds (at least one round).
void pump(int ms = 0);

// A visible top-level pop-up with a solid background, for hosting controls.
class HostWindow {
 public:
  HostWindow(int x, int y, int w, int h, COLORREF background, DWORD exStyle = 0);
  ~HostWindow();
  HWND hwnd() const { return window_; }

 private:
  HWND window_ = nullptr;
  HBRUSH brush_ = nullptr;
};

// The pixel at a point of a window's client area / of the screen.
Rgb clientPixel(HWND window, int x, int y);
Rgb screenPixel(int x, int y);

}  // namespace nimbo::toolkit::test
