// The updater's download path on its own: one GET of a URL into a file through the same system
// seam update.exe uses, timed, with the process's peak working set. Run under Wine by
// scripts/bench-update.sh next to curl on the same file.
//
//   update_download_bench.exe URL FILE-NAME
// prints: seconds bytes peak-working-set-bytes
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "updater/win32/win32_updater_system.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: update_download_bench URL FILE-NAME\n");
    return 2;
  }
  std::wstring wurl = argv[1];
  std::string url(wurl.begin(), wurl.end());
  std::wstring wname = argv[2];
  std::string name(wname.begin(), wname.end());
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  nimbo::updater::win32::Win32UpdaterSystem system(std::filesystem::current_path(), nullptr, never, {});
  std::uint64_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  // Ten minutes: the time limit the updater gives a whole download is far below it.
  const auto end = system.download(
      url, 0, 600000,
      [&](const nimbo::updater::Answer& a) { return a.status == 200 && system.openPartial(name, true); },
      [&](std::string_view piece) {
        bytes += piece.size();
        return system.appendPartial(piece);
      });
  system.closePartial();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  std::printf("%.3f %llu %llu\n", seconds, static_cast<unsigned long long>(bytes),
              static_cast<unsigned long long>(counters.PeakWorkingSetSize));
  CloseHandle(never);
  return end == nimbo::updater::DownloadEnd::Complete ? 0 : 1;
}
