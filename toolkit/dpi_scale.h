// Lengths between the layouts' 96-DPI numbers and a window's pixels. Every window and control is
// designed at 96 DPI; the fronts scale when they place them on a screen of another DPI, and
// unscale what the system reports back. One rounding rule everywhere (halves away from zero,
// the same one scripts/artwork.py draws the pictures by), so a control and its picture agree to
// the pixel, and unscaling a scaled length gives the length back at every DPI of at least 96.
// Plain arithmetic: any thread.
#pragma once

namespace nimbo::toolkit {

inline constexpr unsigned kBaseDpi = 96;

// `value` (96-DPI pixels) at `dpi`.
constexpr int scaleToDpi(int value, unsigned dpi) {
  const long long product = static_cast<long long>(value) * dpi;
  const long long half = kBaseDpi / 2;
  return static_cast<int>(product >= 0 ? (product + half) / kBaseDpi : -((-product + half) / kBaseDpi));
}

// Pixels at `dpi` back in 96-DPI pixels.
constexpr int unscaleFromDpi(int value, unsigned dpi) {
  if (dpi == 0) return value;
  const long long product = static_cast<long long>(value) * kBaseDpi;
  const long long half = dpi / 2;
  return static_cast<int>(product >= 0 ? (product + half) / dpi : -((-product + half) / dpi));
}

// A window's scale: the DPI of the monitor it is on (96 when unknown).
struct DpiScale {
  unsigned dpi = kBaseDpi;
  constexpr int px(int value) const { return scaleToDpi(value, dpi); }
  constexpr int logical(int value) const { return unscaleFromDpi(value, dpi); }
  constexpr bool isBase() const { return dpi == kBaseDpi; }
};

static_assert(scaleToDpi(571, 144) == 857 && scaleToDpi(64, 144) == 96 && scaleToDpi(571, 120) == 714);
static_assert(unscaleFromDpi(scaleToDpi(-62, 144), 144) == -62 && scaleToDpi(-1, 144) == -2);

}  // namespace nimbo::toolkit
