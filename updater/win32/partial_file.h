// The partial download file while a download writes to it, kept on its way to the disk as it
// grows: a thread of its own flushes what has been written so far while the download goes on,
// so that closing it, which must leave every byte on the disk before the file may be renamed,
// waits only for the last stretch instead of the whole file.
//
// Threads: one thread opens, appends to and closes; the flushing thread only flushes the handle,
// and ends before the handle is closed. Windows runs the calls on one synchronous handle one at a
// time, so there an append may wait for a flush of the last MiB or so; Wine runs them side by side.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <thread>

#include "platform/win32/unique_handle.h"

namespace nimbo::updater::win32 {

class PartialFile {
 public:
  PartialFile() = default;
  ~PartialFile() { close(); }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // Creates the file or cuts it to zero when `truncate`, else keeps it and writes at its end.
  // Closes whatever was open before.
  bool open(const std::filesystem::path& path, bool truncate);
  bool isOpen() const { return static_cast<bool>(file_); }
  bool append(std::string_view bytes);
  // Every byte written is on the disk when this returns (as far as the system can tell).
  void close();

 private:
  void flushing() noexcept;

  nimbo::win32::UniqueFile file_;
  nimbo::win32::UniqueKernelHandle wake_;  // auto-reset: written bytes wait to be flushed
  std::atomic<bool> closing_{false};
  std::thread flusher_;
  std::uint64_t sinceWake_ = 0;
};

}  // namespace nimbo::updater::win32
