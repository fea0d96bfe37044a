// Image-drawn controls: ordinary child windows (buttons, edit boxes, static boxes) handed to the
// toolkit draw themselves from pictures and colours, and a top-level window can become a
// per-pixel-alpha layered window composed from its background picture and its controls.
//
// The objects hold only their window handle (plain values: copying one copies the handle); all
// state lives in the window properties of toolkit/properties.h. Everything runs on the thread
// that owns the windows.
//
// Pictures: a setter "by handle" borrows the image (the caller keeps it alive while a window
// shows it); a setter "from bytes" decodes a picture that then belongs to the window property:
// it is disposed when the property is replaced or the window is destroyed. Cache bitmaps belong
// to the window and go with it.
//
// Texts are UTF-16; callers holding the system's GBK texts convert them (platform/codepage.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/gdiplus_api.h"
#include "toolkit/properties.h"

namespace nimbo::toolkit {

using Bytes = std::string_view;
template <typename T>
using Opt = std::optional<T>;

class PngControl {
 public:
  PngControl() = default;
  virtual ~PngControl() = default;
  PngControl(const PngControl&) = default;
  PngControl& operator=(const PngControl&) = default;

  // Hooks the parent (once), adjusts the styles and keeps the handle; 1, or 0 for a dead window.
  virtual int attach(HWND window);
  HWND handle() const { return window_; }
  BOOL setProperty(const wchar_t* name, INT_PTR value) const;
  INT_PTR property(const wchar_t* name) const;
  LRESULT sendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // The shared tooltip: the first call adds the control as a tool (centred unless the lowest bit
  // of `centred` is set), later calls change its text.
  BOOL setTooltip(std::wstring_view text, Opt<int> centred = std::nullopt) const;
  // In the parent's client coordinates; omitted parts keep their current values.
  BOOL move(Opt<int> left, Opt<int> top, Opt<int> width = std::nullopt, Opt<int> height = std::nullopt,
            bool noRedraw = false) const;
  bool isWindow() const;
  // Invalidates the whole control without erasing.
  BOOL invalidate() const;

 protected:
  HWND window_ = nullptr;
};

class PngButton : public PngControl {
 public:
  // A transparent child "Button" with the caption, attached without an image; null on failure.
  HWND create(HWND parent, int left, int top, int width, int height, std::wstring_view caption);
  int attach(HWND window) override { return attach(window, nullptr); }
  int attach(HWND window, GpImage* normal);
  // Omitted images keep the current ones. Neither repaints.
  BOOL setImages(Opt<GpImage*> normal, Opt<GpImage*> hover = std::nullopt, Opt<GpImage*> pressed = std::nullopt,
                 Opt<GpImage*> disabled = std::nullopt) const;
  BOOL setImagesFromBytes(Opt<Bytes> normal, Opt<Bytes> hover = std::nullopt, Opt<Bytes> pressed = std::nullopt,
                          Opt<Bytes> disabled = std::nullopt) const;
  BOOL setBackType(int backType) const;
};

class PngTextBox : public PngControl {
 public:
  int attach(HWND window) override;
  // COLORREF or -1 (none); the opacity (used in layered mode) is kept within 0-255.
  BOOL setFillColour(std::int32_t colour, Opt<int> opacity = std::nullopt) const;
  BOOL setBorderColour(std::int32_t colour, Opt<int> opacity = std::nullopt) const;
  BOOL setTextColour(std::int32_t colour) const;
  BOOL setBackgroundImage(GpImage* image) const;
  BOOL setBackgroundImageFromBytes(Bytes bytes) const;
  BOOL setBackType(int backType) const;
  // The window text in the system's code page (GBK).
  std::string text() const;
};

class PngWindow {
 public:
  PngWindow() = default;
  virtual ~PngWindow() = default;
  PngWindow(const PngWindow&) = default;
  PngWindow& operator=(const PngWindow&) = default;

  // Makes the window layered (its other extended styles stay) and starts its caret blink (once);
  // 1, or 0 for a dead window.
  virtual int bind(HWND window);
  // 1 when the window is alive and the image is not null (the window is composed again).
  BOOL setBackgroundImage(GpImage* image) const;
  BOOL setBackgroundFromBytes(Bytes bytes) const;
  // The window takes the image (decoded by the caller): it is disposed when replaced or when the
  // window is destroyed. A null image or a dead window gives 0, and a given image is disposed.
  BOOL adoptBackgroundImage(GpImage* image) const;
  // Moves the typed children into the layered mode and composes the window once.
  BOOL applyToChildren() const;
  // In screen coordinates.
  BOOL move(Opt<int> left, Opt<int> top, Opt<int> width = std::nullopt, Opt<int> height = std::nullopt,
            bool noRedraw = false) const;
  HWND handle() const { return window_; }
  bool isWindow() const;
  LRESULT sendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

 protected:
  HWND window_ = nullptr;
};

// Composes a layered window from its background picture and typed children and pushes it to the
// screen (also after any change the toolkit does not see, such as a moved control).
BOOL composeLayeredWindow(HWND window);
// Gives an image window its background picture by handle (the caller keeps it alive), or with
// null lets go of it, without composing: for a hidden window, composed when it is shown, whose
// owner may then free a picture it lent. Nothing else of the window changes. 0 for a dead window.
BOOL lendBackgroundImage(HWND window, GpImage* image);

// Shared drawing steps (the picture box uses them too).
namespace detail {
// Replaces an image property; the old image is disposed when the toolkit decoded it.
void replaceImage(HWND window, const wchar_t* name, GpImage* image, bool owned);
// Installs the parent hook unless the window already has one or is itself a typed control.
void hookParent(HWND parent);
// Replaces the window procedure, keeping the old one under `saveAs`.
void subclass(HWND window, WNDPROC procedure, const wchar_t* saveAs);
// Paint with capture: keeps the paint context's pixels under the control as the backdrop.
void captureCache(HWND window, HDC paintDc);
// Draws the cached backdrop and the image by back type off screen, then copies it to `dc` (the
// window's own context when null). Nothing without a cache.
void drawCached(HWND window, GpImage* image, HDC dc);
// Invalidates the parent's area under the control and then the control.
void repaintAfterAttach(HWND window);
// Releases what a window's properties own; called when a typed control is destroyed.
void releaseControl(HWND window);
// Pushes an image to a layered window at the window's size in one layered update.
void pushLayered(HWND window, GpImage* image, const POINT* caretAt = nullptr);
// Moves a window; omitted parts keep their values (in screen or parent-client coordinates).
BOOL moveWindow(HWND window, bool screen, Opt<int> left, Opt<int> top, Opt<int> width, Opt<int> height,
                bool noRedraw);
LRESULT callSaved(HWND window, const wchar_t* name, UINT message, WPARAM wParam, LPARAM lParam);

// A window procedure around `Body` that lets no exception reach the system (only a failed
// allocation can throw in the toolkit's procedures): the message then goes to the procedure saved
// under `Saved`, or to the default one.
template <LRESULT (*Body)(HWND, UINT, WPARAM, LPARAM), const wchar_t* Saved = nullptr>
LRESULT CALLBACK guarded(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  try {
    return Body(window, message, wParam, lParam);
  } catch (...) {
  }
  if constexpr (Saved != nullptr) {
    return callSaved(window, Saved, message, wParam, lParam);
  } else {
    return DefWindowProcW(window, message, wParam, lParam);
  }
}
}  // namespace detail

}  // namespace nimbo::toolkit
