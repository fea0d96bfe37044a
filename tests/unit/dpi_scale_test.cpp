// The one rounding rule between the layouts' 96-DPI numbers and a window's pixels.
#include "toolkit/dpi_scale.h"

#include <gtest/gtest.h>

namespace nimbo::toolkit {
namespace {

struct ScaleCase {
  int value;
  unsigned dpi;
  int pixels;
};

TEST(DpiScale, ScalesToTheNearestPixelWithHalvesAwayFromZero) {
  const ScaleCase cases[] = {
      {64, 96, 64},   {571, 96, 571},  // 96 DPI is the layouts' own: nothing moves
      {64, 120, 80},  {571, 120, 714}, {18, 120, 23},  // 22.5 -> 23
      {64, 144, 96},  {571, 144, 857}, {75, 144, 113}, {-62, 144, -93}, {-1, 144, -2},
      {571, 192, 1142}, {56, 168, 98}, {0, 144, 0},
  };
  for (const ScaleCase& c : cases) EXPECT_EQ(scaleToDpi(c.value, c.dpi), c.pixels) << c.value << " at " << c.dpi;
}

// The shell sets places in layout units and reads them back through the system's pixels: at
// every DPI of at least 96 it must read back exactly what it set.
TEST(DpiScale, UnscalingAScaledLengthGivesItBack) {
  for (unsigned dpi : {96u, 108u, 120u, 144u, 168u, 192u, 240u, 288u})
    for (int value = -2000; value <= 2000; ++value)
      ASSERT_EQ(unscaleFromDpi(scaleToDpi(value, dpi), dpi), value) << value << " at " << dpi;
}

TEST(DpiScale, UnscalesPixelsOfTheSystem) {
  const ScaleCase cases[] = {{853, 144, 1280}, {683, 144, 1024}, {1280, 96, 1280}, {-62, 144, -93}, {7, 0, 7}};
  for (const ScaleCase& c : cases) EXPECT_EQ(unscaleFromDpi(c.pixels, c.dpi), c.value) << c.pixels << " at " << c.dpi;
}

}  // namespace
}  // namespace nimbo::toolkit
