// The decoded artwork kept by Win32Ui, and the worker that decodes the bar's first pictures.
#include "shell/win32/win32_ui_state.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "toolkit/artwork_set.h"

namespace nimbo::shell::win32 {

void Win32Ui::ArtCache::prefetch(std::vector<int> ids, unsigned dpi) {
  // Runs once per cache: the flag stays set even when GDI+ cannot start, so prefetch is never
  // tried again.
  if (std::exchange(prefetchStarted, true) || !toolkit::ensureGdiplus()) return;
  prefetchIds = std::move(ids);
  prefetchDpi = dpi;
  try {
    worker = std::thread([this] {
      // Results are pushed in prefetchIds order, so prefetched[i] belongs to prefetchIds[i]; the
      // UI thread reads them only after join.
      for (int id : prefetchIds) prefetched.push_back(toolkit::loadArtwork(id, prefetchDpi));
    });
  } catch (const std::system_error&) {
    prefetchIds.clear();  // no worker: every picture is decoded when it is asked for
  }
}

toolkit::GpImage* Win32Ui::ArtCache::get(int id, unsigned dpi) {
  if (!id) return nullptr;
  if (worker.joinable() && dpi == prefetchDpi &&
      std::find(prefetchIds.begin(), prefetchIds.end(), id) != prefetchIds.end()) {
    // Asking for any prefetched id at the prefetch DPI waits for the whole batch and moves all of
    // it into decoded; other ids are decoded at once without waiting.
    worker.join();
    for (std::size_t i = 0; i < prefetchIds.size(); ++i)
      decoded.emplace(key(prefetchIds[i], prefetchDpi), std::move(prefetched[i]));
    prefetchIds.clear();
    prefetched.clear();
  }
  auto found = decoded.find(key(id, dpi));
  if (found == decoded.end()) found = decoded.emplace(key(id, dpi), toolkit::loadArtwork(id, dpi)).first;
  return found->second.get();
}

void Win32Ui::ArtCache::forget(int id, unsigned dpi) {
  // An id the worker still owns is left alone, since the join would put it back in.
  if (worker.joinable() && dpi == prefetchDpi &&
      std::find(prefetchIds.begin(), prefetchIds.end(), id) != prefetchIds.end())
    return;
  decoded.erase(key(id, dpi));
}

Win32Ui::ArtCache::~ArtCache() {
  // The worker captures this, so it must finish before the members it fills are destroyed.
  if (worker.joinable()) worker.join();
}

}  // namespace nimbo::shell::win32
