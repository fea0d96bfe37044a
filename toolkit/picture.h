// The two image displays: `PngPictureBox`, an image-drawn static control that shows one picture
// with alpha over its parent's pixels, and `AnimatedPicture`, a borderless per-pixel-alpha pop-up
// of the class "OrbitLoadDialog" whose animated GIF a worker thread plays.
//
// UI thread, except the animation thread, which only selects frames of its window's image, draws
// them and pushes them to that window. The window owns the image, its memory block and the
// thread: destroying it stops the thread (a stop request checked between frames, then a join)
// before the image and the block are released.
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>
#include <vector>

#include "toolkit/png_control.h"

namespace nimbo::toolkit {

inline constexpr wchar_t kPictureBoxText[] = L"Orbit真彩控件.图片框";
inline constexpr wchar_t kLoadDialogClass[] = L"OrbitLoadDialog";
inline constexpr wchar_t kPropStream[] = L"Orbit_Stream";
inline constexpr wchar_t kPropImage[] = L"Orbit_Image";
inline constexpr wchar_t kPropFrameCount[] = L"Orbit_FrameCount";
inline constexpr wchar_t kPropThread[] = L"Orbit_Thread";
inline constexpr wchar_t kPropHitMove[] = L"OrbitHitMove";

class PngPictureBox : public PngControl {
 public:
  // A transparent, notifying child "Static" attached without an image; null on failure.
  HWND create(HWND parent, int left, int top, int width, int height);
  int attach(HWND window) override { return attach(window, nullptr); }
  int attach(HWND window, GpImage* image);
  BOOL setImage(GpImage* image) const;
  // Empty or undecodable bytes leave the box without a picture (it shows its backdrop).
  BOOL setImageFromBytes(Bytes bytes) const;
  BOOL setBackType(int backType) const;
};

// Placements of a pop-up.
inline constexpr int kCentreScreen = 0;
inline constexpr int kCentreWorkArea = 1;
inline constexpr int kCentreOwner = 2;

// The frame delays of an animated picture in milliseconds (property 0x5100, hundredths of a
// second per frame, a stored 0 counting as 7); one entry per frame, 70 each when it has none.
std::vector<int> readFrameDelays(GpImage* image);
// The number of frames in the picture's first frame dimension; 1 for a still picture.
unsigned frameCount(GpImage* image);

class AnimatedPicture {
 public:
  // GDI+ and the "OrbitLoadDialog" class; once at program start (show does it when needed).
  static bool startModule();

  // Shows the picture in a new pop-up at its natural size, centred by `placement` (omitted: on
  // the screen), top-most when it has no owner. 1 when the window was created; 0 when this
  // object's window is still alive, for empty or undecodable bytes, or when the window cannot
  // be made (then nothing stays allocated).
  int show(Bytes bytes, HWND owner = nullptr, std::optional<int> placement = std::nullopt);
  void close() const;
  int width() const;
  int height() const;
  HWND handle() const { return window_; }
  bool isWindow() const;
  BOOL move(Opt<int> left, Opt<int> top, Opt<int> width = std::nullopt, Opt<int> height = std::nullopt,
            bool noRedraw = false) const;
  BOOL centre(int placement) const;
  SIZE size() const;
  // With a value: pressing the left button on the pop-up drags it (1) or not (0). Returns whether
  // it drags.
  bool dragToMove(std::optional<bool> value = std::nullopt) const;

 private:
  HWND window_ = nullptr;
};

}  // namespace nimbo::toolkit
