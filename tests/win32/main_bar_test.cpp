// tarn.exe and update.exe started as real processes: the bar appears where it belongs and the
// program ends when the bar is closed.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "nimbo_version.h"
#include "shell/main_bar_layout.h"

namespace {

struct Process {
  PROCESS_INFORMATION pi{};
  bool start(const std::wstring& exe, const std::wstring& arguments = L"") {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring cmd = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    return CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != 0;
  }
  ~Process() {
    if (pi.hProcess) {
      if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 99);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  }
  DWORD waitExit(DWORD ms) {
    if (WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return code;
  }
};

struct FindData {
  DWORD pid;
  HWND found;
};

HWND findBar(DWORD pid) {
  FindData data{pid, nullptr};
  EnumWindows(
      [](HWND hwnd, LPARAM lp) -> BOOL {
        auto* d = reinterpret_cast<FindData*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        wchar_t cls[64] = {};
        GetClassNameW(hwnd, cls, 64);
        if (owner == d->pid && std::wstring(cls) == L"NimboMainBar") {
          d->found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&data));
  return data.found;
}

TEST(TarnProgram, ShowsTheBarAtItsStartPlaceAndEndsWhenClosed) {
  Process tarn;
  ASSERT_TRUE(tarn.start(NIMBO_TARN_EXE));
  // The window exists a moment before it is shown: wait for both.
  HWND bar = nullptr;
  for (int i = 0; i < 200 && !(bar && IsWindowVisible(bar)); ++i) {
    Sleep(50);
    bar = findBar(tarn.pi.dwProcessId);
  }
  ASSERT_NE(bar, nullptr) << "no bar window within 10 s";
  EXPECT_TRUE(IsWindowVisible(bar)) << "bar not shown within 10 s";
  RECT rc;
  ASSERT_TRUE(GetWindowRect(bar, &rc));
  EXPECT_EQ(rc.left, nimbo::shell::kMainBarStartLeft);
  EXPECT_EQ(rc.top, nimbo::shell::kMainBarStartTop);
  EXPECT_EQ(rc.right - rc.left, nimbo::shell::kMainBarWidth);
  EXPECT_EQ(rc.bottom - rc.top, nimbo::shell::kMainBarHeight);
  EXPECT_TRUE(GetWindowLongW(bar, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

  PostMessageW(bar, WM_CLOSE, 0, 0);
  EXPECT_EQ(tarn.waitExit(10000), 0u);
}

// One bar per session: a second start ends at once and brings the running bar back.
TEST(TarnProgram, ASecondStartBringsTheRunningBarBack) {
  Process first;
  ASSERT_TRUE(first.start(NIMBO_TARN_EXE));
  HWND bar = nullptr;
  for (int i = 0; i < 200 && !(bar && IsWindowVisible(bar)); ++i) {
    Sleep(50);
    bar = findBar(first.pi.dwProcessId);
  }
  ASSERT_TRUE(bar && IsWindowVisible(bar));
  ShowWindow(bar, SW_HIDE);  // as the bar's hide button leaves it

  Process second;
  ASSERT_TRUE(second.start(NIMBO_TARN_EXE));
  // While it runs, the second start never shows a bar of its own.
  bool secondBar = false;
  for (int i = 0; i < 500 && WaitForSingleObject(second.pi.hProcess, 20) == WAIT_TIMEOUT; ++i)
    secondBar = secondBar || findBar(second.pi.dwProcessId) != nullptr;
  EXPECT_FALSE(secondBar) << "the second start made a bar";
  EXPECT_EQ(second.waitExit(0), 0u);
  bool back = false;
  for (int i = 0; i < 100 && !back; ++i) {
    Sleep(50);
    back = IsWindowVisible(bar) != FALSE;
  }
  EXPECT_TRUE(back) << "the running bar did not come back";

  PostMessageW(bar, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.waitExit(10000), 0u);
}

// The test run points the programs at a closed port: no manifest, so the updater ends by itself
// at once, changing nothing (its exit code says why it ended).
TEST(UpdateProgram, EndsQuietlyWhenNoManifestCanBeFetched) {
  for (const wchar_t* arguments : {L"", L"-R -m stray -a"}) {  // switches change nothing
    Process update;
    ASSERT_TRUE(update.start(NIMBO_UPDATE_EXE, arguments));
    EXPECT_EQ(update.waitExit(10000), 10u) << arguments;
  }
}

// Both programs carry the same version, taken from the build.
TEST(Programs, CarryTheBuildVersion) {
  for (const wchar_t* exe : {NIMBO_TARN_EXE, NIMBO_UPDATE_EXE}) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe, &handle);
    ASSERT_GT(size, 0u) << "no version resource";
    std::string data(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(exe, 0, size, data.data()));
    wchar_t* value = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\080404b0\\ProductVersion",
                               reinterpret_cast<void**>(&value), &len));
    EXPECT_EQ(std::wstring(value), std::wstring(NIMBO_VERSION_WSTRING));
  }
}

}  // namespace
