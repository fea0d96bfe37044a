// The GDI+ flat interface for the toolkit's sources. GDI+'s headers use min and max, which the
// build's NOMINMAX takes away, so they are brought back inside its namespace only.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <algorithm>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

namespace nimbo::toolkit {
using Gdiplus::GpBitmap;
using Gdiplus::GpImage;
using namespace Gdiplus::DllExports;
}  // namespace nimbo::toolkit
