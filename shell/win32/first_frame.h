// MainBar's first picture, kept from one start to the next so that the bar reaches the screen
// before its controls, its artwork, GDI+ or any font exist: on a start the picture that the bar's
// first live composition pushed last time goes to the window with one layered update, and the
// live composition replaces it (the same pixels) once the start-up sequence has made it.
//
// The picture is stamped with the program file that drew it (a new build, with other artwork or
// other drawing, never shows the old one) and carries a checksum: a damaged, cut or foreign file
// reads as no picture, and the bar then starts as it would without one. After a live composition
// that differs from the kept picture (fonts changed on the system, say) the picture is written
// again; writing goes through a temporary file, so a failed write leaves the old one whole.
//
// UI thread for pushFirstFrame; the file functions on any thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace nimbo::shell::win32 {

struct FirstFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // premultiplied BGRA, top row first, width * height
};

// The name of the kept picture in the program's run folder.
inline constexpr wchar_t kFirstFrameFileName[] = L"mainbar.frame";

// What identifies the running program's file (size and time of last write); 0 when unknown,
// which no kept picture matches.
std::uint64_t programStamp();

// The kept picture when it is whole, stamped `stamp` and of the given size; nothing otherwise.
std::optional<FirstFrame> readFirstFrame(const std::filesystem::path& file, std::uint64_t stamp, int width,
                                         int height);
// What tells two pictures apart (the file's checksum): the live bar is compared with the kept
// picture by it, so that the kept pixels need not stay in memory once they are on the screen.
std::uint64_t pictureChecksum(const std::vector<std::uint32_t>& pixels);

// Replaces the kept picture; false (the old file untouched) when it cannot be written.
bool writeFirstFrame(const std::filesystem::path& file, std::uint64_t stamp, const FirstFrame& frame);

// Makes `window` layered and hands it the picture at screen place `at` in one layered update
// (the window keeps its visibility: the caller shows it). False when the update failed.
bool pushFirstFrame(HWND window, const FirstFrame& frame, POINT at);

}  // namespace nimbo::shell::win32
