// The one owner type for Win32 handles: move-only, closed exactly once, never copied. Traits
// give the handle type, the value that means "none" and how to close one.
#pragma once

#include <windows.h>

#include <utility>

namespace nimbo::win32 {

// A move-only owner of one Win32 handle. Traits give the handle type, the value that means
// "none" and how to close one.
template <typename Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Handle get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != Traits::none(); }
  Handle release() noexcept { return std::exchange(handle_, Traits::none()); }
  void reset(Handle handle = Traits::none()) noexcept {
    const Handle old = std::exchange(handle_, handle);
    if (old != Traits::none()) Traits::close(old);
  }

 private:
  Handle handle_ = Traits::none();
};

// Handles that are null when absent and closed by calling `Close` with them (its result is of no
// use when there is nothing left to do about a failed close).
template <typename H, auto Close>
struct NullableHandleTraits {
  using Handle = H;
  static Handle none() noexcept { return nullptr; }
  static void close(Handle handle) noexcept { Close(handle); }
};
// Closers are functions of our own: the address of an imported function is no constant to every
// compiler.
inline void closeKernelHandle(HANDLE handle) noexcept { CloseHandle(handle); }
// Processes, threads, events. Snapshots fail with INVALID_HANDLE_VALUE: check before adopting.
using KernelHandleTraits = NullableHandleTraits<HANDLE, &closeKernelHandle>;
// Files, which are INVALID_HANDLE_VALUE when absent.
struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle none() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(Handle handle) noexcept { CloseHandle(handle); }
};
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFile = UniqueHandle<FileHandleTraits>;
inline void closeRegistryKey(HKEY key) noexcept { RegCloseKey(key); }
// Registry keys opened or created by the program (never the predefined roots).
using UniqueKey = UniqueHandle<NullableHandleTraits<HKEY, &closeRegistryKey>>;

}  // namespace nimbo::win32
