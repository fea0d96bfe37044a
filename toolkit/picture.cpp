/*
 * Implements the picture box and the animated pop-up. The picture box is a subclassed static that
 * draws its back image over its parent. show decodes the bytes and creates a layered
 * OrbitLoadDialog window. It stores the image, the memory block and the frame count as window
 * properties and draws frame 0. For several frames it also starts a thread that steps through the
 * frames with their delays. The window's WM_DESTROY undoes this in order: the thread is signalled
 * and joined, the image is disposed, then the block it reads is freed. The Animation record is
 * shared by both threads and deleted only after the join.
 */
#include "toolkit/picture.h"

#include <memory>
#include <vector>

#include "toolkit/image_loader.h"
#include "toolkit/toolkit_logic.h"

namespace nimbo::toolkit {
namespace {

// ---- picture box ----

LRESULT pictureBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(window, &ps)) {
        // The cache is taken from the paint DC before the back image is drawn onto that same DC.
        detail::captureCache(window, dc);
        detail::drawCached(window, getPointer<GpImage>(window, kPropBackImage), dc);
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claiming the erase keeps the static from filling its rectangle, so the parent's pixels
      // stay under the picture.
      return 1;
    case WM_NCDESTROY: {
      // The original procedure handles WM_NCDESTROY first. Only then are the images, cache bitmap,
      // tool tip and caret record let go.
      const LRESULT result = detail::callSaved(window, kPropWndProc, message, wParam, lParam);
      detail::releaseControl(window);
      return result;
    }
    default:
      return detail::callSaved(window, kPropWndProc, message, wParam, lParam);
  }
}

// ---- animated picture ----

GUID timeDimension() {
  // Parsed once from its text form into a function-local static, whose initialization C++ makes
  // safe from any thread.
  static const GUID guid = [] {
    GUID parsed{};
    IIDFromString(L"{6AEDBD6D-3FB5-418A-83A6-7F45229DC872}", &parsed);
    return parsed;
  }();
  return guid;
}

}  // namespace

unsigned frameCount(GpImage* image) {
  UINT dimensions = 0;
  // Any failure, or a picture without dimensions, counts as one frame, so callers never get 0.
  if (GdipImageGetFrameDimensionsCount(image, &dimensions) != Gdiplus::Ok || dimensions == 0) return 1;
  std::vector<GUID> ids(dimensions);
  if (GdipImageGetFrameDimensionsList(image, ids.data(), dimensions) != Gdiplus::Ok) return 1;
  UINT count = 0;
  if (GdipImageGetFrameCount(image, &ids[0], &count) != Gdiplus::Ok || count == 0) return 1;
  return count;
}

std::vector<int> readFrameDelays(GpImage* image) {
  const int count = static_cast<int>(frameCount(image));
  UINT size = 0;
  // The buffer must hold at least the PropertyItem header before it is read as one. Otherwise, as
  // on any failure, frameDelaysMs gets no data and fills in defaults for `count` frames.
  if (GdipGetPropertyItemSize(image, 0x5100, &size) != Gdiplus::Ok || size < sizeof(Gdiplus::PropertyItem))
    return frameDelaysMs(nullptr, 0, count);
  std::vector<unsigned char> buffer(size);
  auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
  if (GdipGetPropertyItem(image, 0x5100, size, item) != Gdiplus::Ok) return frameDelaysMs(nullptr, 0, count);
  return frameDelaysMs(static_cast<const unsigned char*>(item->value), item->length, count);
}

namespace {

// What the animation thread owns besides the window handle; freed by the window's destruction
// after the thread has ended.
struct Animation {
  HWND window = nullptr;
  GpImage* image = nullptr;
  std::vector<int> delays;
  HANDLE stop = nullptr;  // manual-reset event: the window is going
};

void drawFrame(HWND window, GpImage* image, UINT frame) {
  // The thread may still draw while the window is being destroyed, so a vanished window or a null
  // image is skipped.
  if (!IsWindow(window) || !image) return;
  const GUID dimension = timeDimension();
  GdipImageSelectActiveFrame(image, &dimension, frame);
  detail::pushLayered(window, image);
}

DWORD WINAPI animationThread(void* argument) noexcept {
  auto* animation = static_cast<Animation*>(argument);
  const int count = static_cast<int>(animation->delays.size());
  for (;;) {
    for (int i = 0; i < count; ++i) {
      if (WaitForSingleObject(animation->stop, 0) == WAIT_OBJECT_0 || !IsWindow(animation->window)) return 0;
      drawFrame(animation->window, animation->image, static_cast<UINT>(i));
      // The delay wait doubles as a stop check, so closing the window interrupts a long frame at
      // once rather than after its full delay.
      if (WaitForSingleObject(animation->stop, static_cast<DWORD>(animation->delays[static_cast<size_t>(i)])) ==
          WAIT_OBJECT_0)
        return 0;
    }
  }
}

inline constexpr wchar_t kPropAnimation[] = L"Orbit_Animation";

// Stops the animation thread and waits for it, still answering messages sent to this thread
// meanwhile (a layered update on the animation thread may send one).
void stopAnimation(HWND window) {
  // Both properties are removed before anything else, so a second call finds nothing to stop or
  // free.
  auto thread = reinterpret_cast<HANDLE>(RemovePropW(window, kPropThread));
  auto* animation = reinterpret_cast<Animation*>(RemovePropW(window, kPropAnimation));
  if (animation) SetEvent(animation->stop);
  if (thread) {
    // WAIT_OBJECT_0 + 1 means a message was sent to this thread; the peek dispatches it and the
    // wait resumes. The loop ends when the thread handle signals or the wait fails.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(thread);
  }
  // Deleted only after the join, since the thread reads the record until it returns.
  if (animation) {
    CloseHandle(animation->stop);
    delete animation;
  }
}

LRESULT loadDialogBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY: {
      // The thread stops before the image it draws is disposed, and the image goes before the
      // block it reads from.
      stopAnimation(window);
      if (auto* image = reinterpret_cast<GpImage*>(RemovePropW(window, kPropImage))) GdipDisposeImage(image);
      if (auto block = reinterpret_cast<HGLOBAL>(RemovePropW(window, kPropStream))) GlobalFree(block);
      RemovePropW(window, kPropFrameCount);
      RemovePropW(window, kPropHitMove);
      return DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_LBUTTONDOWN: {
      // Default handling runs first. Then, with dragging on, capture is released and a caption
      // press is simulated, so the system moves the pop-up with the mouse.
      const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
      if (getProp(window, kPropHitMove) == 1) {
        ReleaseCapture();
        SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
      }
      return result;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

// ---- PngPictureBox ----

HWND PngPictureBox::create(HWND parent, int left, int top, int width, int height) {
  HWND box = CreateWindowExW(WS_EX_TRANSPARENT, L"Static", kPictureBoxText, WS_CHILD | WS_VISIBLE | SS_NOTIFY, left,
                             top, width, height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (box) attach(box, nullptr);
  return box;
}

int PngPictureBox::attach(HWND window, GpImage* image) {
  if (!PngControl::attach(window)) return 0;
  setProp(window, kPropType, kTypePictureBox);
  SetWindowTextW(window, kPictureBoxText);
  // subclass does nothing when a procedure is already saved, so attaching the same box twice
  // stacks nothing.
  detail::subclass(window, &detail::guarded<pictureBody, kPropWndProc>, kPropWndProc);
  if (image) setImage(image);
  return 1;
}

BOOL PngPictureBox::setImage(GpImage* image) const {
  if (!isWindow()) return FALSE;
  detail::replaceImage(window_, kPropBackImage, image, false);
  detail::repaintAfterAttach(window_);
  return TRUE;
}

BOOL PngPictureBox::setImageFromBytes(Bytes bytes) const {
  if (!isWindow()) return FALSE;
  // A null result from load clears the picture. A decoded image is owned by the toolkit and
  // disposed when it is replaced or the control is released.
  detail::replaceImage(window_, kPropBackImage, ImageLoader::load(bytes).release(), true);
  detail::repaintAfterAttach(window_);
  return TRUE;
}

BOOL PngPictureBox::setBackType(int backType) const { return setProperty(kPropBackType, backType); }

// ---- AnimatedPicture ----

bool AnimatedPicture::startModule() {
  if (!ensureGdiplus()) return false;
  timeDimension();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(instance, kLoadDialogClass, &existing)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &detail::guarded<loadDialogBody>;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
  wc.lpszClassName = kLoadDialogClass;
  return RegisterClassExW(&wc) != 0;
}

int AnimatedPicture::show(Bytes bytes, HWND owner, std::optional<int> placement) {
  // One live pop-up per object; the earlier window must be gone first.
  if (isWindow() || bytes.empty() || !startModule()) return 0;
  MemoryStream stream(bytes, false);
  if (!stream) return 0;
  GpImage* raw = nullptr;
  if (GdipLoadImageFromStream(stream.stream(), &raw) != Gdiplus::Ok || !raw) return 0;
  // Declared after `stream`, the image is destroyed first on the early returns, releasing its
  // stream before the block is freed.
  UniqueImage image(raw);
  const SIZE natural = ImageLoader::size(raw);
  const UINT count = frameCount(raw);
  const DWORD exStyle = WS_EX_LAYERED | (owner ? 0 : WS_EX_TOPMOST);
  HWND window = CreateWindowExW(exStyle, kLoadDialogClass, kLoadDialogClass, WS_POPUP | WS_CLIPSIBLINGS | WS_VISIBLE,
                                100, 100, natural.cx, natural.cy, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) return 0;  // the image and the block go with their owners here
  window_ = window;
  centre(placement.value_or(kCentreScreen));
  // From here the window owns the block, the image and the frame count, and WM_DESTROY frees them.
  setProp(window, kPropStream, reinterpret_cast<INT_PTR>(stream.releaseBlock()));
  setProp(window, kPropImage, reinterpret_cast<INT_PTR>(image.release()));
  setProp(window, kPropFrameCount, static_cast<INT_PTR>(count));
  drawFrame(window, raw, 0);
  if (count > 1) {
    auto animation = std::make_unique<Animation>();
    animation->window = window;
    animation->image = raw;
    animation->delays = readFrameDelays(raw);
    animation->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // No thread is started without the event. On either failure the record is deleted by its
    // unique_ptr when this scope ends.
    HANDLE thread = animation->stop ? CreateThread(nullptr, 0, animationThread, animation.get(), 0, nullptr) : nullptr;
    if (thread) {
      setProp(window, kPropAnimation, reinterpret_cast<INT_PTR>(animation.release()));
      setProp(window, kPropThread, reinterpret_cast<INT_PTR>(thread));
    } else if (animation->stop) {
      CloseHandle(animation->stop);  // the first frame stays up, still
    }
  }
  return 1;
}

void AnimatedPicture::close() const {
  // DefWindowProcW answers WM_CLOSE by destroying the window, which runs the WM_DESTROY cleanup.
  // window_ keeps the old handle, and isWindow then answers false.
  if (window_) SendMessageW(window_, WM_CLOSE, 0, 0);
}

SIZE AnimatedPicture::size() const {
  RECT rc{};
  if (!isWindow() || !GetWindowRect(window_, &rc)) return {0, 0};
  return {rc.right - rc.left, rc.bottom - rc.top};
}

int AnimatedPicture::width() const { return size().cx; }

int AnimatedPicture::height() const { return size().cy; }

bool AnimatedPicture::isWindow() const { return window_ && IsWindow(window_); }

BOOL AnimatedPicture::move(Opt<int> left, Opt<int> top, Opt<int> width, Opt<int> height, bool noRedraw) const {
  // A pop-up lives in screen coordinates, owned or not.
  return detail::moveWindow(window_, true, left, top, width, height, noRedraw);
}

BOOL AnimatedPicture::centre(int placement) const {
  if (!isWindow()) return FALSE;
  const SIZE own = size();
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  std::optional<Area> ownerArea;
  if (HWND owner = GetWindow(window_, GW_OWNER)) {
    RECT rc{};
    GetWindowRect(owner, &rc);
    ownerArea = Area{rc.left, rc.top, rc.right, rc.bottom};
  }
  const auto at = centredPosition(placement, own.cx, own.cy, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                  Area{work.left, work.top, work.right, work.bottom}, ownerArea);
  if (!at) return FALSE;
  return SetWindowPos(window_, nullptr, at->x, at->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

bool AnimatedPicture::dragToMove(std::optional<bool> value) const {
  if (!isWindow()) return false;
  // true stores 1 and false stores 0. The answer reads the property back, so it is false until
  // dragging is enabled.
  if (value) setProp(window_, kPropHitMove, *value ? 1 : 0);
  return getProp(window_, kPropHitMove) == 1;
}

}  // namespace nimbo::toolkit
