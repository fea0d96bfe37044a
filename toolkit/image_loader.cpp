/*
 * Starts GDI+ once per process and wraps its flat API in small owners. MemoryStream copies bytes
 * into a movable global block with a COM stream on it, and ImageLoader::load decodes pictures from
 * such a stream. The font, string-format, graphics, brush and pen helpers hand out unique_ptr
 * owners whose deleters free the GDI+ objects. The decoding and creating calls start GDI+ on
 * demand through ensureGdiplus; graphicsFromImage needs an existing image instead. Failures give
 * null or an object that tests empty.
 */
#include "toolkit/image_loader.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "toolkit/still_image.h"

namespace nimbo::toolkit {
namespace {

// GDI+'s FrameDimensionTime, spelled out: the import library holds it as data, which a library
// loaded on first use cannot give, and the programs load GDI+ that way (after limiting the library
// search to System32, so that a gdiplus.dll beside them is never taken).
constexpr GUID kFrameDimensionTime = {0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};

}  // namespace

bool ensureGdiplus() {
  static std::once_flag once;
  static bool running = false;
  // The once flag makes concurrent first callers wait for a single start-up. A failed start is
  // never retried, so every later call answers false as well.
  std::call_once(once, [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    running = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  });
  return running;
}

MemoryStream::MemoryStream(std::string_view bytes, bool freeWithStream) : freeWithStream_(freeWithStream) {
  // Empty bytes leave the object without a block or a stream, so it tests false.
  if (bytes.empty()) return;
  block_ = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!block_) return;
  if (void* data = GlobalLock(block_)) {
    std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(block_);
    // With TRUE the stream frees the block on its final Release; with FALSE the block outlives the
    // stream, and clear() or the caller of releaseBlock frees it.
    if (CreateStreamOnHGlobal(block_, freeWithStream ? TRUE : FALSE, &stream_) == S_OK) return;
  }
  // Reached on any failure after allocation: no stream took the block over, so it is freed here.
  GlobalFree(block_);
  block_ = nullptr;
  stream_ = nullptr;
}

MemoryStream::~MemoryStream() { clear(); }

void MemoryStream::clear() noexcept {
  if (stream_) stream_->Release();
  // A block that goes with the stream is left to the stream's last Release, which may come later
  // from an image still reading it.
  if (block_ && !freeWithStream_) GlobalFree(block_);
  stream_ = nullptr;
  block_ = nullptr;
}

HGLOBAL MemoryStream::releaseBlock() noexcept {
  if (stream_) stream_->Release();
  stream_ = nullptr;
  return std::exchange(block_, nullptr);
}

MemoryStream::MemoryStream(MemoryStream&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      block_(std::exchange(other.block_, nullptr)),
      freeWithStream_(other.freeWithStream_) {}

MemoryStream& MemoryStream::operator=(MemoryStream&& other) noexcept {
  if (this != &other) {
    clear();
    stream_ = std::exchange(other.stream_, nullptr);
    block_ = std::exchange(other.block_, nullptr);
    freeWithStream_ = other.freeWithStream_;
  }
  return *this;
}

UniqueImage ImageLoader::load(std::string_view bytes) {
  if (bytes.empty() || !ensureGdiplus()) return nullptr;
  // freeWithStream is true here. This object's reference goes when load returns, and after that
  // the block lives only as long as the decoded image keeps the stream.
  MemoryStream stream(bytes, true);
  if (!stream) return nullptr;
  GpImage* raw = nullptr;
  if (GdipLoadImageFromStream(stream.stream(), &raw) != Gdiplus::Ok || !raw) return nullptr;
  UniqueImage image(raw);
  // GIFs open on their first frame; selecting it again is harmless for still pictures, whose
  // call fails.
  const GUID time = kFrameDimensionTime;
  GdipImageSelectActiveFrame(raw, &time, 0);
  // A still picture lets its decoder go: kept, it would hold the file and its own pixels too.
  if (UniqueImage still = stillCopy(raw)) return still;
  return image;
}

std::string_view ImageLoader::resource(int id, HMODULE module) {
  if (!module) module = GetModuleHandleW(nullptr);
  // MAKEINTRESOURCEW makes both the id and the type integer names rather than strings.
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  return data ? std::string_view(static_cast<const char*>(data), SizeofResource(module, found)) : std::string_view();
}

SIZE ImageLoader::size(GpImage* image) {
  UINT w = 0, h = 0;
  if (image) {
    GdipGetImageWidth(image, &w);
    GdipGetImageHeight(image, &h);
  }
  return {static_cast<LONG>(w), static_cast<LONG>(h)};
}

UniqueFont ImageFont::fromFace(const wchar_t* face, int pixels, int style) {
  if (!ensureGdiplus()) return nullptr;
  Gdiplus::GpFontFamily* family = nullptr;
  // The face, else the system's sans serif, else the Chinese system face, which the programs'
  // texts need anyway.
  if (GdipCreateFontFamilyFromName(face, nullptr, &family) != Gdiplus::Ok || !family) {
    family = nullptr;
    if ((GdipGetGenericFontFamilySansSerif(&family) != Gdiplus::Ok || !family) &&
        (GdipCreateFontFamilyFromName(L"SimSun", nullptr, &family) != Gdiplus::Ok || !family))
      return nullptr;
  }
  Gdiplus::GpFont* font = nullptr;
  // A size of 0 or less becomes 12 pixels. fromWindow passes the absolute logical height, so a
  // height of 0 arrives here as 12.
  const auto status = GdipCreateFont(family, static_cast<float>(pixels > 0 ? pixels : 12), style, Gdiplus::UnitPixel, &font);
  GdipDeleteFontFamily(family);
  return status == Gdiplus::Ok ? UniqueFont(font) : nullptr;
}

UniqueFont ImageFont::fromWindow(HWND window) {
  // WM_GETFONT answers null for a window drawing with the system font, hence the stock fallback.
  auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  if (!font) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  LOGFONTW lf{};
  if (!GetObjectW(font, sizeof lf, &lf)) return fromFace(L"SimSun", 12, Gdiplus::FontStyleRegular);
  int style = Gdiplus::FontStyleRegular;
  // Only these two weights count as bold; 800, for example, stays regular.
  if (lf.lfWeight == 600 || lf.lfWeight == 700) style |= Gdiplus::FontStyleBold;
  if (lf.lfItalic) style |= Gdiplus::FontStyleItalic;
  if (lf.lfUnderline) style |= Gdiplus::FontStyleUnderline;
  if (lf.lfStrikeOut) style |= Gdiplus::FontStyleStrikeout;
  // A negative lfHeight gives the character height; its magnitude becomes the pixel size, so -16
  // gives 16 and 16 gives 16.
  return fromFace(lf.lfFaceName, lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight, style);
}

TextFormat::TextFormat(int flags, int alignment, int lineAlignment, LANGID language) {
  if (!ensureGdiplus()) return;
  Gdiplus::GpStringFormat* format = nullptr;
  if (GdipCreateStringFormat(flags, language, &format) != Gdiplus::Ok) return;
  format_.reset(format);
  GdipSetStringFormatAlign(format, static_cast<Gdiplus::StringAlignment>(alignment));
  GdipSetStringFormatLineAlign(format, static_cast<Gdiplus::StringAlignment>(lineAlignment));
}

UniqueGraphics graphicsFromDc(HDC dc) {
  Gdiplus::GpGraphics* graphics = nullptr;
  if (!dc || !ensureGdiplus() || GdipCreateFromHDC(dc, &graphics) != Gdiplus::Ok) return nullptr;
  return UniqueGraphics(graphics);
}

UniqueGraphics graphicsFromImage(GpImage* image) {
  Gdiplus::GpGraphics* graphics = nullptr;
  if (!image || GdipGetImageGraphicsContext(image, &graphics) != Gdiplus::Ok) return nullptr;
  return UniqueGraphics(graphics);
}

UniqueBrush solidBrush(Gdiplus::ARGB colour) {
  Gdiplus::GpSolidFill* brush = nullptr;
  if (!ensureGdiplus() || GdipCreateSolidFill(colour, &brush) != Gdiplus::Ok) return nullptr;
  return UniqueBrush(brush);
}

UniquePen solidPen(Gdiplus::ARGB colour, float width) {
  Gdiplus::GpPen* pen = nullptr;
  if (!ensureGdiplus() || GdipCreatePen1(colour, width, Gdiplus::UnitPixel, &pen) != Gdiplus::Ok) return nullptr;
  return UniquePen(pen);
}

}  // namespace nimbo::toolkit
