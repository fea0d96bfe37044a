// Picture helpers of the toolkit: GDI+ start-up, decoding pictures from bytes, the font and
// string-format wrappers used for text, and a stream over a movable global memory block.
// UI thread unless said otherwise. Nothing throws; failures are empty results.
#pragma once

#include <windows.h>

#include <memory>
#include <string_view>

#include "toolkit/gdiplus_api.h"

namespace nimbo::toolkit {

// Starts GDI+ once for the process (it stays up until the process ends, as the pictures that the
// windows keep do). True when it runs. Any thread; not from DllMain.
bool ensureGdiplus();

struct ImageDeleter {
  void operator()(GpImage* image) const noexcept { GdipDisposeImage(image); }
};
using UniqueImage = std::unique_ptr<GpImage, ImageDeleter>;

// A movable global memory block holding a copy of some bytes, with a stream on it. The stream
// owns the block (it frees it when released); images decoded from the stream keep reading it.
class MemoryStream {
 public:
  MemoryStream() = default;
  // With `freeWithStream` the block goes when the last reference to the stream is released (an
  // image decoded from it may hold one); otherwise this object frees it, after its own reference.
  MemoryStream(std::string_view bytes, bool freeWithStream);
  ~MemoryStream();
  MemoryStream(MemoryStream&& other) noexcept;
  MemoryStream& operator=(MemoryStream&& other) noexcept;
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  IStream* stream() const { return stream_; }
  HGLOBAL block() const { return block_; }
  explicit operator bool() const { return stream_ != nullptr; }
  // Releases this object's reference to the stream and hands the block to the caller, who frees
  // it (only for a block that does not go with the stream).
  HGLOBAL releaseBlock() noexcept;

 private:
  void clear() noexcept;
  IStream* stream_ = nullptr;
  HGLOBAL block_ = nullptr;
  bool freeWithStream_ = true;
};

class ImageLoader {
 public:
  // Decodes a picture (PNG, GIF, JPEG, BMP, ICO) from bytes with frame 0 of its time dimension
  // selected. Empty bytes or a failed decode give null. The image copies what it needs, so the
  // bytes may go away afterwards.
  static UniqueImage load(std::string_view bytes);
  // The bytes of an RCDATA resource of the module (the program when null); empty when it has
  // none. They stay valid as long as the module is loaded.
  static std::string_view resource(int id, HMODULE module = nullptr);
  // Size of an image; 0 x 0 for null.
  static SIZE size(GpImage* image);
};

struct FontDeleter {
  void operator()(Gdiplus::GpFont* font) const noexcept { GdipDeleteFont(font); }
};
using UniqueFont = std::unique_ptr<Gdiplus::GpFont, FontDeleter>;

class ImageFont {
 public:
  // A GDI+ font like the window's font (WM_GETFONT, the system font when it has none): bold for
  // weight 600 or 700, italic, underline and strike-out as in the logical font, size in pixels =
  // the absolute logical height (12 when that is 0). Falls back to the generic sans-serif family,
  // then to SimSun, when the face is not installed; null when none is.
  static UniqueFont fromWindow(HWND window);
  static UniqueFont fromFace(const wchar_t* face, int pixels, int style);
};

struct StringFormatDeleter {
  void operator()(Gdiplus::GpStringFormat* format) const noexcept { GdipDeleteStringFormat(format); }
};
class TextFormat {
 public:
  // flags: StringFormatFlags; alignment and line alignment: StringAlignment values.
  TextFormat(int flags, int alignment, int lineAlignment, LANGID language = 0);
  Gdiplus::GpStringFormat* get() const { return format_.get(); }

 private:
  std::unique_ptr<Gdiplus::GpStringFormat, StringFormatDeleter> format_;
};

struct GraphicsDeleter {
  void operator()(Gdiplus::GpGraphics* graphics) const noexcept { GdipDeleteGraphics(graphics); }
};
using UniqueGraphics = std::unique_ptr<Gdiplus::GpGraphics, GraphicsDeleter>;
UniqueGraphics graphicsFromDc(HDC dc);
UniqueGraphics graphicsFromImage(GpImage* image);

struct BrushDeleter {
  void operator()(Gdiplus::GpBrush* brush) const noexcept { GdipDeleteBrush(brush); }
};
using UniqueBrush = std::unique_ptr<Gdiplus::GpBrush, BrushDeleter>;
UniqueBrush solidBrush(Gdiplus::ARGB colour);

struct PenDeleter {
  void operator()(Gdiplus::GpPen* pen) const noexcept { GdipDeletePen(pen); }
};
using UniquePen = std::unique_ptr<Gdiplus::GpPen, PenDeleter>;
UniquePen solidPen(Gdiplus::ARGB colour, float width);

}  // namespace nimbo::toolkit
