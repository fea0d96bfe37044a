// Decoded pictures that let their decoder go: the copy keeps every pixel (alpha included), the
// size and the resolution; a picture of several frames is no still picture and keeps them all.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/win32/toolkit_support.h"
#include "toolkit/image_loader.h"
#include "toolkit/still_image.h"

namespace nimbo::toolkit {
namespace {

// The picture decoded the plain way, decoder kept, for comparison.
UniqueImage decodeKeepingDecoder(const std::string& bytes) {
  MemoryStream stream(bytes, true);
  GpImage* raw = nullptr;
  if (!stream || GdipLoadImageFromStream(stream.stream(), &raw) != Gdiplus::Ok) return nullptr;
  return UniqueImage(raw);
}

Gdiplus::ARGB pixel(GpImage* image, int x, int y) {
  Gdiplus::ARGB argb = 0;
  GdipBitmapGetPixel(static_cast<GpBitmap*>(image), x, y, &argb);
  return argb;
}

TEST(StillImage, KeepsEveryPixelSizeAndResolution) {
  ASSERT_TRUE(ensureGdiplus());
  struct Row {
    const char* what;
    std::string bytes;
  };
  const Row rows[] = {
      {"PNG, opaque halves", test::pngBytes(test::splitImage(7, 5, 0xFF102030, 0xFFF0E0D0).get())},
      {"PNG, translucent and clear halves", test::pngBytes(test::splitImage(9, 3, 0x80FF0000, 0x00000000).get())},
      {"PNG, one pixel", test::pngBytes(test::solidImage(1, 1, 0xC0123456).get())},
      {"GIF of one frame", test::gifBytes(6, 4, {10})},
  };
  for (const Row& row : rows) {
    UniqueImage reference = decodeKeepingDecoder(row.bytes);
    ASSERT_TRUE(reference) << row.what;
    UniqueImage copy = stillCopy(reference.get());
    ASSERT_TRUE(copy) << row.what;
    const SIZE size = ImageLoader::size(reference.get());
    EXPECT_EQ(ImageLoader::size(copy.get()).cx, size.cx) << row.what;
    EXPECT_EQ(ImageLoader::size(copy.get()).cy, size.cy) << row.what;
    float dpiReference = 0, dpiCopy = 0;
    GdipGetImageHorizontalResolution(reference.get(), &dpiReference);
    GdipGetImageHorizontalResolution(copy.get(), &dpiCopy);
    EXPECT_FLOAT_EQ(dpiCopy, dpiReference) << row.what;
    int differing = 0;
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x) differing += pixel(copy.get(), x, y) != pixel(reference.get(), x, y);
    EXPECT_EQ(differing, 0) << row.what;
    // What the program decodes is that copy: the same pixels, from bytes that are gone by now.
    UniqueImage loaded = ImageLoader::load(std::string(row.bytes));
    ASSERT_TRUE(loaded) << row.what;
    EXPECT_EQ(pixel(loaded.get(), size.cx - 1, size.cy - 1), pixel(reference.get(), size.cx - 1, size.cy - 1))
        << row.what;
  }
}

TEST(StillImage, AnAnimationIsNoStillPictureAndKeepsItsFrames) {
  ASSERT_TRUE(ensureGdiplus());
  const std::string gif = test::gifBytes(4, 4, {5, 5, 5});
  UniqueImage reference = decodeKeepingDecoder(gif);
  ASSERT_TRUE(reference);
  EXPECT_FALSE(stillCopy(reference.get()));
  EXPECT_FALSE(stillCopy(nullptr));
  UniqueImage loaded = ImageLoader::load(gif);
  ASSERT_TRUE(loaded);
  GUID time = {0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};
  UINT frames = 0;
  ASSERT_EQ(GdipImageGetFrameCount(loaded.get(), &time, &frames), Gdiplus::Ok);
  EXPECT_EQ(frames, 3u);
  // Each frame is filled with its own palette colour: the third differs from the first.
  const Gdiplus::ARGB first = pixel(loaded.get(), 1, 1);
  ASSERT_EQ(GdipImageSelectActiveFrame(loaded.get(), &time, 2), Gdiplus::Ok);
  EXPECT_NE(pixel(loaded.get(), 1, 1), first);
}

}  // namespace
}  // namespace nimbo::toolkit
