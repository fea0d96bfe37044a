// The whole update as a user gets it, under Wine against devserver: the installed tarn.exe
// (version 1.0, version resource 1.0.0) finds version 2.0 published and signed (the file's
// version resource says 2.0 too), starts update.exe, which downloads through two dropped
// connections, ends the running tarn.exe, swaps the file, sees the new program's bar, records the
// version and leaves the new program running.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "tests/win32/update_e2e_support.h"
#include "updater/win32/download_exchange.h"

namespace {

using namespace nimbo::test;
using nimbo::updater::win32::kDownloadReadSize;

// White text pixels on the screen where the updater's window shows its percentage: the left of
// its badge, which the background keeps plain there (no white in the picture itself).
int percentagePixelsOnScreen() {
  HWND window = FindWindowW(L"NimboUpdate", nullptr);
  RECT at{};
  if (!window || !IsWindowVisible(window) || !GetWindowRect(window, &at)) return -1;
  HDC screen = GetDC(nullptr);
  int white = 0;
  for (int y = 9; y < 29; ++y)
    for (int x = 9; x < 48; ++x) {
      const COLORREF c = GetPixel(screen, at.left + x, at.top + y);
      if (GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200) ++white;
    }
  ReleaseDC(nullptr, screen);
  return white;
}

TEST(UpdateEndToEnd, TarnStartsTheUpdaterWhichResumesSwapsAndRestarts) {
  const std::string server = devserverUrl();
  const char* publishedPath = std::getenv("NIMBO_PUBLISHED_TARN");
  if (server.empty() || !publishedPath)
    NIMBO_SKIP_OR_FAIL_IN_CI("needs NIMBO_DEVSERVER and NIMBO_PUBLISHED_TARN (scripts/test.sh sets them)");
  // The published file lives on the Linux side; Wine maps it under drive Z:.
  const std::string published = readAll(fs::path("Z:" + std::string(publishedPath)));
  ASSERT_GT(published.size(), 100000u);

  ProgramFolder folder("update-e2e");
  const std::string oldTarn = folder.read("tarn.exe");
  const std::string userIni = folder.read("user.ini");

  // Two resets, each in the middle of a read, the second a few reads after the first.
  constexpr std::uint64_t kRead = kDownloadReadSize;
  const std::uint64_t drops[2] = {kRead + kRead / 2, 3 * kRead + kRead / 3};
  ASSERT_GT(published.size(), drops[1] + kRead) << "the published file is too small to be cut twice";
  control("POST", server + "/_control/reset");
  control("POST", server + "/_control/faults",
          "[{\"path\": \"/update/tarn.exe\", \"drop_at_offset\": " + std::to_string(drops[0]) +
              "}, {\"path\": \"/update/tarn.exe\", \"drop_at_offset\": " + std::to_string(drops[1]) + "}]");

  HANDLE tarn = folder.start("tarn.exe", {{"NIMBO_SERVER_ROOT", server}});
  ASSERT_TRUE(tarn);

  // The swap is done once the folder holds the new file and the new version is recorded. The
  // updater's window is on the screen while it swaps: a person sees how far it got.
  int percentagePixels = -1;
  const bool swapped = waitUntil(60, [&] {
    percentagePixels = std::max(percentagePixels, percentagePixelsOnScreen());
    return folder.read("tarn.exe") == published && folder.read("gengxin.xml").find("Ver=\"2.0\"") != std::string::npos;
  });
  EXPECT_TRUE(swapped) << "tarn.exe was not replaced within 60 s";
  EXPECT_GE(percentagePixels, 0) << "the updater's window never showed";
  EXPECT_GT(percentagePixels, 10) << "the updater's window shows no percentage";
  EXPECT_EQ(WaitForSingleObject(tarn, 10000), WAIT_OBJECT_0) << "the old tarn.exe was not ended";
  CloseHandle(tarn);
  EXPECT_TRUE(waitUntil(10, [&] { return folder.barShown(); })) << "the new tarn.exe shows no bar";
  EXPECT_FALSE(folder.has("tarn.exe.tmp"));
  EXPECT_FALSE(folder.has("tarn.exe.old")) << "the old program is kept after the new one showed its bar";
  EXPECT_FALSE(folder.has("update-failed.ini"));
  EXPECT_NE(folder.read("gengxin.xml").find("Sha256=\""), std::string::npos) << "the recorded entry is the signed one";
  EXPECT_TRUE(folder.read("user.ini") == userIni);

  // Three attempts: the whole file, then from the first drop, then from the second.
  const std::string log = control("GET", server + "/_control/requests?prefix=/update/tarn.exe");
  std::vector<unsigned long long> offsets;
  // WinINet writes every header line as "Name: value", so the blank after the colon is its own.
  const std::regex range("Range: ?bytes=([0-9]+)-");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), range); it != std::sregex_iterator(); ++it)
    offsets.push_back(std::stoull((*it)[1].str()));
  // Each resumed request shows up in the log more than once (raw lines and parsed headers).
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  ASSERT_EQ(offsets.size(), 2u) << log.substr(0, 2000);
  // A resumed attempt starts where the file on disk ends. The read that a reset broke hands on
  // nothing, so the file may end up to one read before each drop, never after it.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("drop at " + std::to_string(drops[i]));
    EXPECT_LE(offsets[i], drops[i]);
    EXPECT_GE(offsets[i] + kRead, drops[i]);
  }
  EXPECT_TRUE(oldTarn != published);
}

}  // namespace
