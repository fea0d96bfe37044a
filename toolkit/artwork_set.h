// The programs' pictures come in sets drawn for the display scales of kArtworkScales
// (scripts/artwork.py draws them; each is drawn at its size, not stretched). A picture's copy in
// set k is the RCDATA resource with its 96-DPI id + k * kArtworkSetStride. A window shows the set
// for its DPI: the nearest set at least as large, scaled down to the DPI when it was drawn for a
// larger one (the largest set scaled up past 200 %). UI thread, or any thread for the bytes.
#pragma once

#include <windows.h>

#include <string_view>

#include "toolkit/image_loader.h"

namespace nimbo::toolkit {

inline constexpr int kArtworkSetStride = 1000;
inline constexpr int kArtworkScales[] = {100, 125, 150, 200};  // percent of 96 DPI, in set order
inline constexpr int kArtworkSetCount = static_cast<int>(std::size(kArtworkScales));

// The set a window at `dpi` shows: the smallest whose scale is at least the DPI's, else the
// largest. 0 for 96 DPI and below.
int artworkSetFor(unsigned dpi);

struct ArtworkBytes {
  std::string_view bytes;  // empty when the module has the picture in no set
  int set = 0;             // the set they come from
};
// The bytes of picture `id` (its 96-DPI id) for `dpi` from the module (the program when null):
// the set for the DPI, or the next smaller set the module has it in (a picture added in one set
// only still shows).
ArtworkBytes artworkBytes(int id, unsigned dpi, HMODULE module = nullptr);

// The size a picture of `width` x `height` drawn for `set` has at `dpi`.
SIZE artworkSizeAt(int set, int width, int height, unsigned dpi);

// Picture `id` decoded for `dpi`: the set's picture as drawn when its scale is the DPI's, else
// resampled (high-quality bicubic) to the DPI's size. Null when the module has no such picture or
// it does not decode. For a still picture: an animated one keeps only its first frame when
// resampled (show those from artworkBytes).
UniqueImage loadArtwork(int id, unsigned dpi, HMODULE module = nullptr);

}  // namespace nimbo::toolkit
