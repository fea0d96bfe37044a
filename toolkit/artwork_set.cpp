#include "toolkit/artwork_set.h"

#include "toolkit/dpi_scale.h"

namespace nimbo::toolkit {

int artworkSetFor(unsigned dpi) {
  for (int set = 0; set < kArtworkSetCount; ++set)
    if (static_cast<long long>(dpi) * 100 <= static_cast<long long>(kArtworkScales[set]) * kBaseDpi) return set;
  return kArtworkSetCount - 1;
}

ArtworkBytes artworkBytes(int id, unsigned dpi, HMODULE module) {
  for (int set = artworkSetFor(dpi); set >= 0; --set) {
    const std::string_view bytes = ImageLoader::resource(id + set * kArtworkSetStride, module);
    if (!bytes.empty()) return {bytes, set};
  }
  return {};
}

SIZE artworkSizeAt(int set, int width, int height, unsigned dpi) {
  // Back to the 96-DPI design size first: the set's pictures were drawn at its rounded size, and
  // the window's controls are rounded from the design size by the same rule.
  const unsigned setDpi = static_cast<unsigned>(kArtworkScales[set] * static_cast<int>(kBaseDpi) / 100);
  return {scaleToDpi(unscaleFromDpi(width, setDpi), dpi), scaleToDpi(unscaleFromDpi(height, setDpi), dpi)};
}

UniqueImage loadArtwork(int id, unsigned dpi, HMODULE module) {
  const ArtworkBytes found = artworkBytes(id, dpi, module);
  UniqueImage image = ImageLoader::load(found.bytes);
  if (!image) return nullptr;
  const SIZE drawn = ImageLoader::size(image.get());
  const SIZE wanted = artworkSizeAt(found.set, drawn.cx, drawn.cy, dpi);
  if (wanted.cx == drawn.cx && wanted.cy == drawn.cy) return image;
  if (wanted.cx <= 0 || wanted.cy <= 0) return image;
  GpBitmap* raw = nullptr;
  if (GdipCreateBitmapFromScan0(wanted.cx, wanted.cy, 0, PixelFormat32bppPARGB, nullptr, &raw) != Gdiplus::Ok)
    return image;
  UniqueImage resampled(raw);
  UniqueGraphics graphics = graphicsFromImage(raw);
  if (!graphics) return image;
  GdipSetInterpolationMode(graphics.get(), Gdiplus::InterpolationModeHighQualityBicubic);
  GdipSetPixelOffsetMode(graphics.get(), Gdiplus::PixelOffsetModeHalf);
  GdipSetCompositingMode(graphics.get(), Gdiplus::CompositingModeSourceCopy);
  // Clamped edges: without a wrap mode the filter reads past the picture and darkens its rim.
  Gdiplus::GpImageAttributes* attributes = nullptr;
  GdipCreateImageAttributes(&attributes);
  if (attributes) GdipSetImageAttributesWrapMode(attributes, Gdiplus::WrapModeTileFlipXY, 0, FALSE);
  const auto status = GdipDrawImageRectRectI(graphics.get(), image.get(), 0, 0, wanted.cx, wanted.cy, 0, 0, drawn.cx,
                                             drawn.cy, Gdiplus::UnitPixel, attributes, nullptr, nullptr);
  if (attributes) GdipDisposeImageAttributes(attributes);
  return status == Gdiplus::Ok ? std::move(resampled) : std::move(image);
}

}  // namespace nimbo::toolkit
