// Decoded pictures that keep nothing of their decoder. A picture that GDI+ decodes from a stream
// keeps the decoder, the stream and the stream's copy of the file for as long as it lives (so
// that it could select another frame), about twice its pixels again; a program that keeps
// dozens of pictures for its windows keeps all of that too. Any thread (GDI+ running).
#pragma once

#include "toolkit/image_loader.h"

namespace nimbo::toolkit {

// A bitmap of its own with the pixels (32-bit ARGB) and resolution of frame 0 of a still
// picture; null for a picture of several frames (an animation needs its decoder), for one that
// is not a bitmap, and when memory or GDI+ fails. The original is not changed.
UniqueImage stillCopy(GpImage* image);

}  // namespace nimbo::toolkit
