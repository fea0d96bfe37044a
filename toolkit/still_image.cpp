/*
 * Makes a standalone 32-bit ARGB copy of a still GDI+ bitmap. The image must be a bitmap with at
 * most one frame in both the time and the page dimension. A new bitmap of the same size is made,
 * both are locked as 32bppARGB and copied row by row, and the source's resolution is set on the
 * copy. Any failure returns null and leaves the source as it was.
 */
#include "toolkit/still_image.h"

#include <cstring>

namespace nimbo::toolkit {
namespace {

// GDI+'s FrameDimensionTime and FrameDimensionPage (see image_loader.cpp for why they are spelled
// out here).
constexpr GUID kFrameDimensionTime = {0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};
constexpr GUID kFrameDimensionPage = {0x7462dc86, 0x6180, 0x4c7e, {0x8e, 0x3f, 0xee, 0x73, 0x33, 0xa7, 0xa4, 0x83}};

// True when either dimension reports more than one frame; a dimension whose count call fails is
// passed over.
bool severalFrames(GpImage* image) {
  for (GUID dimension : {kFrameDimensionTime, kFrameDimensionPage}) {
    UINT count = 0;
    if (GdipImageGetFrameCount(image, &dimension, &count) == Gdiplus::Ok && count > 1) return true;
  }
  return false;
}

}  // namespace

UniqueImage stillCopy(GpImage* image) {
  Gdiplus::ImageType type = Gdiplus::ImageTypeUnknown;
  if (!image || GdipGetImageType(image, &type) != Gdiplus::Ok || type != Gdiplus::ImageTypeBitmap) return nullptr;
  if (severalFrames(image)) return nullptr;
  const SIZE size = ImageLoader::size(image);
  if (size.cx <= 0 || size.cy <= 0) return nullptr;
  auto* source = static_cast<GpBitmap*>(image);
  GpBitmap* raw = nullptr;
  if (GdipCreateBitmapFromScan0(size.cx, size.cy, 0, PixelFormat32bppARGB, nullptr, &raw) != Gdiplus::Ok || !raw)
    return nullptr;
  // The new bitmap is owned at once, so every early return below frees it.
  UniqueImage copy(raw);
  const Gdiplus::GpRect whole(0, 0, size.cx, size.cy);
  Gdiplus::BitmapData from{}, to{};
  if (GdipBitmapLockBits(source, &whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &from) != Gdiplus::Ok)
    return nullptr;
  bool copied = false;
  if (GdipBitmapLockBits(raw, &whole, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &to) == Gdiplus::Ok) {
    // Rows are copied by width times 4 bytes, not by stride, since each lock reports its own
    // stride and that may include padding.
    const std::size_t row = static_cast<std::size_t>(size.cx) * 4;
    for (LONG y = 0; y < size.cy; ++y)
      std::memcpy(static_cast<BYTE*>(to.Scan0) + static_cast<std::ptrdiff_t>(y) * to.Stride,
                  static_cast<const BYTE*>(from.Scan0) + static_cast<std::ptrdiff_t>(y) * from.Stride, row);
    GdipBitmapUnlockBits(raw, &to);
    copied = true;
  }
  GdipBitmapUnlockBits(source, &from);
  if (!copied) return nullptr;
  // Resolution is copied only when both values are read and positive; otherwise the copy keeps the
  // default GDI+ gives it.
  float dpiX = 0, dpiY = 0;
  if (GdipGetImageHorizontalResolution(image, &dpiX) == Gdiplus::Ok &&
      GdipGetImageVerticalResolution(image, &dpiY) == Gdiplus::Ok && dpiX > 0 && dpiY > 0)
    GdipBitmapSetResolution(raw, dpiX, dpiY);
  return copy;
}

}  // namespace nimbo::toolkit
