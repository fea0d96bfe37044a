// What the update end-to-end tests share: a program folder with the built tarn.exe (version
// resource 1.0.0) and update.exe, the processes started from it, and devserver's records.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/win32/devserver_client.h"

namespace nimbo::test {

namespace fs = std::filesystem;

inline std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeAll(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

inline fs::path exeFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

// One request to devserver's control interface; the body of the answer, empty on failure.
inline std::string control(const std::string& method, const std::string& url, const std::string& body = "") {
  return devserverRequest(method, url, body).body;
}

// How many requests devserver logged for exactly `path`.
inline std::size_t requestsFor(const std::string& server, const std::string& path) {
  const std::string log = control("GET", server + "/_control/requests?prefix=" + path);
  std::size_t n = 0;
  const std::string marker = "\"path\": \"" + path + "\"";
  for (std::size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) ++n;
  return n;
}

inline std::wstring imagePathOf(HANDLE process) {
  wchar_t path[MAX_PATH * 2];
  DWORD size = MAX_PATH * 2;
  return QueryFullProcessImageNameW(process, 0, path, &size) ? std::wstring(path, size) : std::wstring();
}

// The processes running `file` (a full path), whatever else runs under that name.
inline std::vector<DWORD> processesOf(const fs::path& file) {
  std::vector<DWORD> ids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e)) {
    if (_wcsicmp(e.szExeFile, file.filename().c_str()) != 0) continue;
    if (HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, e.th32ProcessID)) {
      if (_wcsicmp(imagePathOf(h).c_str(), file.c_str()) == 0) ids.push_back(e.th32ProcessID);
      CloseHandle(h);
    }
  }
  CloseHandle(snap);
  return ids;
}

inline void endAll(const fs::path& file) {
  for (DWORD id : processesOf(file)) {
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
      TerminateProcess(h, 0);
      WaitForSingleObject(h, 5000);
      CloseHandle(h);
    }
  }
}

struct BarOf {
  DWORD processId;
  bool found;
};

// True when process `id` shows the bar: a visible top-level window of the bar's class.
inline bool showsBar(DWORD id) {
  BarOf search{id, false};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto& s = *reinterpret_cast<BarOf*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t cls[64] = {};
        GetClassNameW(window, cls, 64);
        if (owner != s.processId || !IsWindowVisible(window) || std::wstring(cls) != L"NimboMainBar") return TRUE;
        s.found = true;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// true as soon as `condition` is, checked every 100 ms for at most `seconds`.
template <typename Condition>
bool waitUntil(double seconds, Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// A program folder of its own with the built tarn.exe and update.exe, an installed version "1.0"
// recorded and the user's settings; everything started from it is ended and the folder removed
// when it goes.
class ProgramFolder {
 public:
  explicit ProgramFolder(const std::string& name)
      : folder_(fs::temp_directory_path() / ("nimbo-" + name + "-" + std::to_string(GetCurrentProcessId()))) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    fs::create_directories(folder_);
    fs::copy_file(exeFolder() / "tarn.exe", folder_ / "tarn.exe");
    fs::copy_file(exeFolder() / "update.exe", folder_ / "update.exe");
    writeAll(folder_ / "gengxin.xml", "<update><file Ver=\"1.0\" Name=\"tarn.exe\"/></update>");
    writeAll(folder_ / "user.ini", "[config]\r\nuid=12345\r\nsina_token=t0ken\r\nsina_secret=s3cret\r\n");
    writeAll(folder_ / "config.ini", "[config]\r\nautorun=0\r\nmessage=0\r\n");
  }
  ~ProgramFolder() {
    endAll(path("update.exe"));  // first, or it might start tarn.exe again
    endAll(path("tarn.exe"));
    std::error_code ignored;
    for (int i = 0; i < 20 && fs::exists(folder_); ++i) {
      fs::remove_all(folder_, ignored);
      if (fs::exists(folder_)) Sleep(250);
    }
  }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  fs::path path(const char* name) const { return folder_ / name; }
  std::string read(const char* name) const { return readAll(path(name)); }
  bool has(const char* name) const { return fs::exists(path(name)); }

  // Starts `program` of the folder with these variables added to ours; its process handle.
  HANDLE start(const char* program, const std::vector<std::pair<std::string, std::string>>& variables) const {
    std::vector<std::pair<std::string, std::string>> saved;
    for (const auto& [name, value] : variables) {
      char old[1024] = {};
      const DWORD n = GetEnvironmentVariableA(name.c_str(), old, sizeof old);
      saved.emplace_back(name, n > 0 && n < sizeof old ? old : "");
      SetEnvironmentVariableA(name.c_str(), value.c_str());
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const std::wstring exe = path(program).wstring();
    std::wstring cmd = L"\"" + exe + L"\"";
    const BOOL ok = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(), &si, &pi);
    for (const auto& [name, value] : saved) SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
    if (!ok) return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
  }

  // A tarn.exe of this folder that runs and shows its bar.
  bool barShown() const {
    for (DWORD id : processesOf(path("tarn.exe")))
      if (showsBar(id)) return true;
    return false;
  }

 private:
  fs::path folder_;
};

}  // namespace nimbo::test
