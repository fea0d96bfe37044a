#include "updater/win32/partial_file.h"

#include <algorithm>
#include <system_error>

namespace nimbo::updater::win32 {
namespace {

// Small enough that the flush at close has little left, large enough that the wake-ups cost
// nothing next to the writes.
constexpr std::uint64_t kFlushStep = 1u << 20;

}  // namespace

bool PartialFile::open(const std::filesystem::path& path, bool truncate) {
  close();
  nimbo::win32::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            truncate ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(file.get(), zero, nullptr, FILE_END)) return false;
  file_ = std::move(file);
  sinceWake_ = 0;
  closing_ = false;
  wake_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  // Without the thread (or its event) everything is flushed at close, only later.
  if (wake_) {
    try {
      flusher_ = std::thread(&PartialFile::flushing, this);
    } catch (const std::system_error&) {
      wake_.reset();
    }
  }
  return true;
}

bool PartialFile::append(std::string_view bytes) {
  if (!file_) return false;
  sinceWake_ += bytes.size();
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file_.get(), bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  // A flush already under way takes the new bytes with the next one: the event holds one wake-up.
  if (sinceWake_ >= kFlushStep && flusher_.joinable()) {
    sinceWake_ = 0;
    SetEvent(wake_.get());
  }
  return true;
}

void PartialFile::close() {
  if (flusher_.joinable()) {
    closing_ = true;
    SetEvent(wake_.get());
    flusher_.join();
  }
  wake_.reset();
  // On the disk before anything is renamed: a power cut after the swap must not leave a program
  // file of zeros behind the new name.
  if (file_) FlushFileBuffers(file_.get());
  file_.reset();
}

void PartialFile::flushing() noexcept {
  for (;;) {
    WaitForSingleObject(wake_.get(), INFINITE);
    if (closing_) return;
    FlushFileBuffers(file_.get());
  }
}

}  // namespace nimbo::updater::win32
