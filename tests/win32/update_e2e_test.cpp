// The whole update as a user gets it, under Wine against devserver: the installed tarn.exe
// (version 1.0) finds version 2.0 published, starts update.exe, which downloads through two
// dropped connections, ends the running tarn.exe, swaps the file, records the version and starts
// the new program.
#include <windows.h>
#include <tlhelp32.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include "tests/win32/devserver_client.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One request to devserver's control interface; the body of the answer, empty on failure.
std::string control(const std::string& method, const std::string& url, const std::string& body = "") {
  return nimbo::test::devserverRequest(method, url, body).body;
}

std::vector<DWORD> processesNamed(const wchar_t* name) {
  std::vector<DWORD> ids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e))
    if (_wcsicmp(e.szExeFile, name) == 0) ids.push_back(e.th32ProcessID);
  CloseHandle(snap);
  return ids;
}

void endAll(const wchar_t* name) {
  for (DWORD id : processesNamed(name)) {
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
      TerminateProcess(h, 0);
      WaitForSingleObject(h, 5000);
      CloseHandle(h);
    }
  }
}

fs::path exeFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

TEST(UpdateEndToEnd, TarnStartsTheUpdaterWhichResumesSwapsAndRestarts) {
  const std::string server = nimbo::test::devserverUrl();
  const char* publishedPath = std::getenv("NIMBO_PUBLISHED_TARN");
  if (server.empty() || !publishedPath) GTEST_SKIP() << "needs NIMBO_DEVSERVER and NIMBO_PUBLISHED_TARN (scripts/test.sh sets them)";
  // The published file lives on the Linux side; Wine maps it under drive Z:.
  const std::string published = readAll(fs::path("Z:" + std::string(publishedPath)));
  ASSERT_GT(published.size(), 100000u);

  const fs::path folder = fs::temp_directory_path() / ("nimbo-update-e2e-" + std::to_string(GetCurrentProcessId()));
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  // Whatever fails below, no tarn.exe of this test keeps running and the folder goes.
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      endAll(L"update.exe");  // first, or it might start tarn.exe again
      endAll(L"tarn.exe");
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  } cleanup{folder};
  fs::copy_file(exeFolder() / "tarn.exe", folder / "tarn.exe");
  fs::copy_file(exeFolder() / "update.exe", folder / "update.exe");
  const std::string oldTarn = readAll(folder / "tarn.exe");
  { std::ofstream(folder / "gengxin.xml", std::ios::binary) << "<update><file Ver=\"1.0\" Name=\"tarn.exe\"/></update>"; }

  control("POST", server + "/_control/reset");
  control("POST", server + "/_control/faults",
          R"([{"path": "/update/tarn.exe", "drop_at_fraction": 0.3}, {"path": "/update/tarn.exe", "drop_at_fraction": 0.5}])");

  SetEnvironmentVariableA("NIMBO_SERVER_ROOT", server.c_str());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const std::wstring tarn = (folder / "tarn.exe").wstring();
  std::wstring cmd = L"\"" + tarn + L"\"";
  const BOOL started = CreateProcessW(tarn.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      folder.c_str(), &si, &pi);
  SetEnvironmentVariableA("NIMBO_SERVER_ROOT", "http://127.0.0.1:9");
  ASSERT_TRUE(started);

  // The swap is done once the folder holds the new file and the new version is recorded.
  bool swapped = false;
  for (int i = 0; i < 600 && !swapped; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    swapped = readAll(folder / "tarn.exe") == published && readAll(folder / "gengxin.xml").find("Ver=\"2.0\"") != std::string::npos;
  }
  EXPECT_TRUE(swapped) << "tarn.exe was not replaced within 60 s";
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0) << "the old tarn.exe was not ended";
  bool restarted = false;
  for (int i = 0; i < 100 && !restarted; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    restarted = !processesNamed(L"tarn.exe").empty();
  }
  EXPECT_TRUE(restarted) << "the new tarn.exe is not running";
  EXPECT_FALSE(fs::exists(folder / "tarn.exe.tmp"));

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
  // A resumed attempt starts where the file on disk ends. The server resets the connection at 30 %
  // and at 50 %; a reset can overtake bytes still on their way, so the file may end a little
  // before each drop, never after it.
  const double size = static_cast<double>(published.size());
  EXPECT_GT(offsets[0], 0u);
  EXPECT_LE(offsets[0] / size, 0.3 + 0.001);
  EXPECT_GT(offsets[1], offsets[0]);
  EXPECT_LE(offsets[1] / size, 0.5 + 0.001);

  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_NE(oldTarn, published);
}

}  // namespace
