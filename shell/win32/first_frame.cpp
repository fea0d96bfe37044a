/*
 * Saves, checks and shows a picture kept as a file made of a 32-byte header followed by raw
 * pixels. writeFirstFrame writes the header and pixels to a ".new" file, then moves that file over
 * the old one. readFirstFrame accepts a file only when the magic, version, program stamp,
 * requested size, exact file length and checksum all agree. pushFirstFrame copies accepted pixels
 * into a DIB section and hands them to a layered window. programStamp supplies the stamp that both
 * file functions compare, and a stamp of 0 makes both refuse.
 */
#include "shell/win32/first_frame.h"

#include <cstring>

#include "platform/win32/unique_handle.h"

namespace nimbo::shell::win32 {
namespace {

// The file: this header, then width * height pixels. Little-endian, as the program itself.
struct Header {
  // Each 64-bit field falls on an 8-byte offset, so the header has no padding and is 32 bytes; it
  // is read and written as raw bytes.
  std::uint32_t magic;
  std::uint32_t version;
  std::uint64_t stamp;
  std::uint32_t width;
  std::uint32_t height;
  std::uint64_t checksum;
};
constexpr std::uint32_t kMagic = 0x3146424E;  // "NBF1"
constexpr std::uint32_t kVersion = 1;
// A bar larger than this is no bar: such a header is damage, not a picture to allocate for.
constexpr std::uint32_t kMaxSide = 4096;

// A short read, such as a cut file, counts as failure just like an API error.
bool readAll(HANDLE file, void* into, DWORD size) {
  DWORD got = 0;
  return ReadFile(file, into, size, &got, nullptr) && got == size;
}

bool writeAll(HANDLE file, const void* from, DWORD size) {
  DWORD put = 0;
  return WriteFile(file, from, size, &put, nullptr) && put == size;
}

}  // namespace

// FNV-1a over the pixels' 32-bit words: cheap next to the read, and a cut or damaged file fails it.
std::uint64_t pictureChecksum(const std::vector<std::uint32_t>& pixels) {
  // Each pixel is folded in as one 32-bit word rather than byte by byte.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (std::uint32_t p : pixels) {
    h ^= p;
    h *= 0x100000001b3ULL;
  }
  return h;
}

std::uint64_t programStamp() {
  wchar_t path[MAX_PATH * 2];
  const DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  // A result equal to the buffer size means the path was cut short; 0 then stands for unknown.
  if (n == 0 || n >= std::size(path)) return 0;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
  const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  const std::uint64_t written =
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  // Size and time mixed so that neither alone can make two builds look alike; never 0.
  return (written ^ (size * 0x9E3779B97F4A7C15ULL)) | 1;
}

std::optional<FirstFrame> readFirstFrame(const std::filesystem::path& file, std::uint64_t stamp, int width,
                                         int height) {
  // Non-positive sizes are refused here, before they are cast to unsigned for the header compare.
  if (stamp == 0 || width <= 0 || height <= 0) return std::nullopt;
  nimbo::win32::UniqueFile in(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in) return std::nullopt;
  LARGE_INTEGER size{};
  Header header{};
  if (!GetFileSizeEx(in.get(), &size) || !readAll(in.get(), &header, sizeof header)) return std::nullopt;
  // The size must equal the one asked for, so a picture saved at another bar size reads as none;
  // kMaxSide bounds the allocation below.
  if (header.magic != kMagic || header.version != kVersion || header.stamp != stamp ||
      header.width != static_cast<std::uint32_t>(width) || header.height != static_cast<std::uint32_t>(height) ||
      header.width > kMaxSide || header.height > kMaxSide)
    return std::nullopt;
  // Both sides are at most 4096, so count * 4 fits a DWORD. Example: 16 x 400 gives 6,400 pixels
  // and a file of exactly 32 + 25,600 = 25,632 bytes; a byte more or less rejects it.
  const std::uint64_t count = static_cast<std::uint64_t>(header.width) * header.height;
  if (static_cast<std::uint64_t>(size.QuadPart) != sizeof header + count * 4) return std::nullopt;
  FirstFrame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.resize(static_cast<std::size_t>(count));
  if (!readAll(in.get(), frame.pixels.data(), static_cast<DWORD>(count * 4))) return std::nullopt;
  // Checked last, over the pixels as read, so that damage which keeps the length still fails.
  if (pictureChecksum(frame.pixels) != header.checksum) return std::nullopt;
  return frame;
}

bool writeFirstFrame(const std::filesystem::path& file, std::uint64_t stamp, const FirstFrame& frame) {
  // The same bounds as reading apply, so a file written here is one that readFirstFrame would
  // accept with the same stamp and size.
  if (stamp == 0 || frame.width <= 0 || frame.height <= 0 || static_cast<std::uint32_t>(frame.width) > kMaxSide ||
      static_cast<std::uint32_t>(frame.height) > kMaxSide ||
      frame.pixels.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height))
    return false;
  const Header header{kMagic,
                      kVersion,
                      stamp,
                      static_cast<std::uint32_t>(frame.width),
                      static_cast<std::uint32_t>(frame.height),
                      pictureChecksum(frame.pixels)};
  // The temporary sits beside the target in the same folder.
  std::filesystem::path temporary = file;
  temporary += L".new";
  {
    nimbo::win32::UniqueFile out(
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) return false;
    const bool written = writeAll(out.get(), &header, sizeof header) &&
                         writeAll(out.get(), frame.pixels.data(), static_cast<DWORD>(frame.pixels.size() * 4));
    if (!written) {
      // The handle is closed first: the file was opened without sharing, so deleting it while open
      // would fail.
      out.reset();
      DeleteFileW(temporary.c_str());
      return false;
    }
  }
  // The old picture is replaced only by a file already written whole; on failure the temporary is
  // removed and the old one stays.
  if (MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  DeleteFileW(temporary.c_str());
  return false;
}

bool pushFirstFrame(HWND window, const FirstFrame& frame, POINT at) {
  if (!window || frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height))
    return false;
  // UpdateLayeredWindow needs the layered style already set on the window.
  SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = frame.width;
  bi.bmiHeader.biHeight = -frame.height;  // top-down, as the pixels are kept
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool pushed = false;
  if (dib && bits) {
    // The pixels are already premultiplied BGRA, which is the DIB's format, so they are copied
    // unchanged.
    std::memcpy(bits, frame.pixels.data(), frame.pixels.size() * 4);
    HGDIOBJ old = SelectObject(mem, dib);
    SIZE size{frame.width, frame.height};
    POINT source{0, 0};
    // AC_SRC_ALPHA with constant alpha 255 blends by each pixel's own alpha; the same call also
    // sets the window's place and size.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    pushed = UpdateLayeredWindow(window, screen, &at, &size, mem, &source, 0, &blend, ULW_ALPHA) != FALSE;
    // The bitmap is deselected before DeleteObject, which does not delete a bitmap still selected
    // into a DC.
    SelectObject(mem, old);
  }
  if (dib) DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return pushed;
}

}  // namespace nimbo::shell::win32
