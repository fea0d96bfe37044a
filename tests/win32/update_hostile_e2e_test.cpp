// The real update.exe and tarn.exe under Wine against a hostile product server (devserver's update
// folders and faults): nothing is installed, the user's files stay byte for byte, the old program
// keeps running, time and disk stay bounded, no partial file is left, and a failed install is not
// tried again at every start.
//
// Needs NIMBO_DEVSERVER (devserver serving NIMBO_DEVSERVER_ROOT, whose "update/tarn.exe" is the
// published 2.0 with version resource 2.0) and NIMBO_UPDATE_KEY_PEM, the Linux path of the test
// key that the build's update.exe trusts; scripts/test.sh sets them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/win32/update_e2e_support.h"

namespace {

using namespace nimbo::test;

constexpr char kClosedPort[] = "http://127.0.0.1:9";
// Short waits, so that each case ends in seconds: the updater takes these only as shortenings.
constexpr char kDeadlineMs[] = "4000";
constexpr char kBarWaitMs[] = "6000";

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    unsigned v = 0;
    for (std::size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

class HostileUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = devserverUrl();
    key_ = environment("NIMBO_UPDATE_KEY_PEM");
    if (server_.empty() || key_.empty())
      NIMBO_SKIP_OR_FAIL_IN_CI("needs NIMBO_DEVSERVER and NIMBO_UPDATE_KEY_PEM (scripts/test.sh sets them)");
  }

  // An update folder under its own prefix; `extra` are more JSON members of the publication.
  std::string publish(const std::string& prefix, const std::string& version, const std::string& extra) {
    const HttpResult r = devserverRequest("POST", server_ + "/_control/update/publish",
                                          "{\"folder\": \"" + prefix + "/update/\", \"version\": \"" + version +
                                              "\", \"key\": \"" + key_ + "\", " + extra + "}");
    EXPECT_EQ(r.status, 200) << r.body;
    return server_ + prefix;
  }
  void fault(const std::string& path, const std::string& settings) {
    const HttpResult r = devserverRequest("POST", server_ + "/_control/faults",
                                          "{\"path\": \"" + path + "\", \"times\": 0, " + settings + "}");
    ASSERT_EQ(r.status, 200) << r.body;
  }

  // Runs update.exe of `folder` against `root` to its end; its exit code, -1 when it did not
  // end within `seconds`.
  static int runUpdater(const ProgramFolder& folder, const std::string& root, double seconds, double* took = nullptr) {
    const auto began = std::chrono::steady_clock::now();
    HANDLE process = folder.start("update.exe", {{"NIMBO_SERVER_ROOT", root},
                                                 {"NIMBO_UPDATE_DEADLINE_MS", kDeadlineMs},
                                                 {"NIMBO_UPDATE_BAR_WAIT_MS", kBarWaitMs}});
    if (!process) return -2;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process, static_cast<DWORD>(seconds * 1000)) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
    CloseHandle(process);
    if (took) *took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return static_cast<int>(code);
  }

  // Waits until nothing of the folder's update runs and the program file was not asked for in
  // the last few seconds: what a chain of starts comes to rest at.
  void settle(const ProgramFolder& folder, const std::string& programPath, double seconds) {
    std::size_t last = requestsFor(server_, programPath);
    int quiet = 0;
    waitUntil(seconds, [&] {
      const std::size_t now = requestsFor(server_, programPath);
      quiet = now == last && processesOf(folder.path("update.exe")).empty() ? quiet + 1 : 0;
      last = now;
      return quiet >= 40;  // 4 s
    });
  }

  std::string server_;
  std::string key_;
};

// Each hostile publication against one installed program that runs throughout: refused with an
// outcome of its own, twice (a second start does no better), in bounded time and disk.
TEST_F(HostileUpdate, RefusedPublicationsLeaveTheInstalledProgramAsItWas) {
  ProgramFolder folder("hostile");
  const std::string oldTarn = folder.read("tarn.exe");
  const std::string userIni = folder.read("user.ini");
  const std::string localManifest = folder.read("gengxin.xml");
  HANDLE tarn = folder.start("tarn.exe", {{"NIMBO_SERVER_ROOT", kClosedPort}});
  ASSERT_TRUE(tarn);
  ASSERT_TRUE(waitUntil(30, [&] { return folder.barShown(); })) << "the installed tarn.exe shows no bar";
  const std::string published = readAll(fs::path("Z:" + environment("NIMBO_DEVSERVER_ROOT")) / "update" / "tarn.exe");
  ASSERT_GT(published.size(), 100000u);

  struct Row {
    const char* what;
    const char* version;
    const char* publication;  // JSON members besides folder, version and key
    const char* fault;        // on the program file, for every request; null: none
    int exitCode;             // the updater's outcome
    bool fetchesProgram;      // whether the program file may be asked for at all
    std::size_t mostOnDisk;   // bytes the partial file may reach
  };
  const std::size_t size = published.size();
  const Row rows[] = {
      {"an older signed version replayed", "0.9", R"("source": "update/tarn.exe")", nullptr, 20, false, 0},
      {"an older version signed the old way", "0.9", R"("source": "update/tarn.exe", "signing": "file")", nullptr, 13,
       false, 0},
      {"the installed version again", "1.0.0", R"("source": "update/tarn.exe")", nullptr, 21, false, 0},
      {"Name user.ini", "2.0", R"("source": "update/tarn.exe", "name": "user.ini")", nullptr, 12, false, 0},
      {"Name user.ini signed the old way", "2.0", R"("source": "update/tarn.exe", "name": "user.ini", "signing": "file")",
       nullptr, 12, false, 0},
      {"signed with another key", "2.0", R"("source": "update/tarn.exe", "signing": "other_key")", nullptr, 16, false, 0},
      {"an answer longer than signed", "2.0", R"("source": "update/tarn.exe")", R"("oversize": 60000000)", 15, true, 0},
      {"an answer that says it is longer", "2.0", R"("source": "update/tarn.exe")", R"("length_delta": 1000)", 15, true,
       0},
      {"an answer shorter than signed", "2.0", R"("source": "update/tarn.exe")", R"("length_delta": -1000)", 15, true, 0},
      {"an endless answer", "2.0", R"("source": "update/tarn.exe")", R"("endless": true, "endless_seconds": 60)", 15,
       true, 0},
      {"a trickle", "2.0", R"("source": "update/tarn.exe")", R"("bytes_per_second": 20000)", 24, true, 6 * 20000},
      {"headers, then silence", "2.0", R"("source": "update/tarn.exe")", R"("stall": true, "stall_seconds": 60)", 24, true,
       0},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string prefix = "/hostile-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(index++);
    const std::string root = publish(prefix, row.version, row.publication);
    const std::string name = std::string(row.publication).find("user.ini") != std::string::npos ? "user.ini" : "tarn.exe";
    if (row.fault) fault(prefix + "/update/" + name, row.fault);

    // Watches the partial file while the updater runs: the disk it takes is bounded.
    std::atomic<bool> watching{true};
    std::atomic<std::uintmax_t> mostOnDisk{0};
    std::thread watcher([&] {
      while (watching) {
        std::error_code ec;
        const std::uintmax_t n = fs::file_size(folder.path("tarn.exe.tmp"), ec);
        if (!ec) mostOnDisk = std::max<std::uintmax_t>(mostOnDisk, n);
        Sleep(20);
      }
    });
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      double took = 0;
      EXPECT_EQ(runUpdater(folder, root, 30, &took), row.exitCode);
      EXPECT_LT(took, 15.0) << "the updater took " << took << " s";
      EXPECT_FALSE(folder.has("tarn.exe.tmp")) << "partial file left behind";
    }
    watching = false;
    watcher.join();
    EXPECT_LE(mostOnDisk.load(), std::min(row.mostOnDisk, size));
    const std::size_t asked = requestsFor(server_, prefix + "/update/" + name);
    if (row.fetchesProgram) {
      EXPECT_LE(asked, 2u);
    } else {
      EXPECT_EQ(asked, 0u) << "nothing beyond the manifest is fetched";
    }
    EXPECT_TRUE(folder.read("tarn.exe") == oldTarn) << "tarn.exe changed";
    EXPECT_TRUE(folder.read("user.ini") == userIni) << "user.ini changed";
    EXPECT_EQ(folder.read("gengxin.xml"), localManifest);
    EXPECT_FALSE(folder.has("tarn.exe.old"));
    EXPECT_FALSE(folder.has("update-failed.ini")) << "a refused publication is no failed install";
    EXPECT_EQ(WaitForSingleObject(tarn, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the installed tarn.exe was ended";
  }

  // One updater per folder: a second one ends at once while the first one works.
  const std::string root = publish("/hostile-busy-" + std::to_string(GetCurrentProcessId()), "2.0",
                                   R"("source": "update/tarn.exe")");
  fault("/hostile-busy-" + std::to_string(GetCurrentProcessId()) + "/update/tarn.exe", R"("bytes_per_second": 20000)");
  HANDLE first = folder.start("update.exe", {{"NIMBO_SERVER_ROOT", root}, {"NIMBO_UPDATE_DEADLINE_MS", kDeadlineMs}});
  ASSERT_TRUE(first);
  ASSERT_TRUE(waitUntil(10, [&] { return folder.has("tarn.exe.tmp"); })) << "the first updater does not download";
  double took = 0;
  EXPECT_EQ(runUpdater(folder, root, 30, &took), 25);
  EXPECT_LT(took, 5.0);
  EXPECT_EQ(WaitForSingleObject(first, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(first, &code);
  EXPECT_EQ(code, 24u);
  CloseHandle(first);
  EXPECT_EQ(WaitForSingleObject(tarn, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(tarn);
}

// While it lives, Wine loads these libraries for update.exe and tarn.exe from the first copy it
// finds, as Windows does for libraries that are not among its known ones; by default Wine prefers
// its own built-in ones, which would hide a planted copy. (Nothing to Windows itself.)
class NativeLibrariesFirst {
 public:
  explicit NativeLibrariesFirst(std::vector<std::wstring> names) : names_(std::move(names)) {
    for (const wchar_t* program : kPrograms) {
      HKEY key = nullptr;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, keyOf(program).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        continue;
      for (const std::wstring& name : names_) {
        static const wchar_t kOrder[] = L"native,builtin";
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kOrder), sizeof kOrder);
      }
      RegCloseKey(key);
    }
  }
  ~NativeLibrariesFirst() {
    for (const wchar_t* program : kPrograms) RegDeleteTreeW(HKEY_CURRENT_USER, keyOf(program).c_str());
  }
  NativeLibrariesFirst(const NativeLibrariesFirst&) = delete;
  NativeLibrariesFirst& operator=(const NativeLibrariesFirst&) = delete;

 private:
  static constexpr const wchar_t* kPrograms[] = {L"update.exe", L"tarn.exe"};
  static std::wstring keyOf(const wchar_t* program) {
    return std::wstring(L"Software\\Wine\\AppDefaults\\") + program + L"\\DllOverrides";
  }
  std::vector<std::wstring> names_;
};

// Copies of a library planted in the program folder under the names of system libraries the
// programs load on first use are never loaded: both programs look in System32 only.
TEST_F(HostileUpdate, LibrariesPlantedInTheProgramFolderAreNeverLoaded) {
  ProgramFolder folder("planted");
  // (Not version.dll: under Wine a system library the programs import loads it while the program
  // starts, before any code of ours runs.)
  for (const char* name : {"wininet.dll", "bcrypt.dll", "crypt32.dll", "gdiplus.dll"})
    ASSERT_TRUE(CopyFileW((exeFolder() / "planted.dll").c_str(), folder.path(name).c_str(), FALSE)) << name;
  const NativeLibrariesFirst nativeFirst({L"wininet", L"bcrypt", L"crypt32", L"gdiplus"});
  const std::string prefix = "/planted-" + std::to_string(GetCurrentProcessId());
  // The installed version again: the updater fetches the manifest, verifies its signature, reads
  // the version resource and installs nothing.
  const std::string root = publish(prefix, "1.0.0", R"("source": "update/tarn.exe")");
  HANDLE updater = folder.start("update.exe", {{"NIMBO_SERVER_ROOT", root}});
  ASSERT_TRUE(updater);
  EXPECT_EQ(WaitForSingleObject(updater, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(updater, &code);
  CloseHandle(updater);
  EXPECT_EQ(code, 21u);
  // The bar's own update check uses the Internet library too, and starts the updater again.
  HANDLE tarn = folder.start("tarn.exe", {{"NIMBO_SERVER_ROOT", root}});
  ASSERT_TRUE(tarn);
  CloseHandle(tarn);
  EXPECT_TRUE(waitUntil(30, [&] { return folder.barShown(); }));
  EXPECT_TRUE(waitUntil(30, [&] { return requestsFor(server_, prefix + "/update/gengxin.xml") >= 3; }))
      << "the bar's check and the updater it starts did not fetch the manifest";
  settle(folder, prefix + "/update/gengxin.xml", 30);
  EXPECT_FALSE(folder.has("planted-loaded.txt")) << "a library planted in the program folder was loaded";
}

// A tarn.exe held open without delete sharing cannot be swapped: the old program runs on, and the
// chain tarn → update.exe → restart stops after two tries instead of going on at every start.
TEST_F(HostileUpdate, ALockedProgramIsTriedTwiceThenLeftAlone) {
  ProgramFolder folder("locked");
  const std::string oldTarn = folder.read("tarn.exe");
  const std::string prefix = "/locked-" + std::to_string(GetCurrentProcessId());
  const std::string root = publish(prefix, "2.0", R"("source": "update/tarn.exe")");
  HANDLE lock = CreateFileW(folder.path("tarn.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  // tarn.exe's own check starts the updater, as at every start of the bar.
  HANDLE tarn = folder.start("tarn.exe", {{"NIMBO_SERVER_ROOT", root},
                                          {"NIMBO_UPDATE_DEADLINE_MS", kDeadlineMs},
                                          {"NIMBO_UPDATE_BAR_WAIT_MS", kBarWaitMs}});
  ASSERT_TRUE(tarn);
  CloseHandle(tarn);
  ASSERT_TRUE(waitUntil(60, [&] { return requestsFor(server_, prefix + "/update/tarn.exe") >= 1; }));
  settle(folder, prefix + "/update/tarn.exe", 120);
  EXPECT_EQ(requestsFor(server_, prefix + "/update/tarn.exe"), 2u) << "downloads of a version that cannot be installed";
  EXPECT_EQ(folder.read("update-failed.ini"), "[update]\r\nversion=2.0\r\ntries=2\r\n");
  EXPECT_TRUE(folder.read("tarn.exe") == oldTarn);
  EXPECT_FALSE(folder.has("tarn.exe.tmp"));
  EXPECT_FALSE(folder.has("tarn.exe.old"));
  EXPECT_TRUE(waitUntil(30, [&] { return folder.barShown(); })) << "the old tarn.exe does not run";
  // Another start of the bar reads the manifest and leaves it at that.
  EXPECT_EQ(runUpdater(folder, root, 30), 27);
  EXPECT_EQ(requestsFor(server_, prefix + "/update/tarn.exe"), 2u);
  CloseHandle(lock);
}

// A newer signed program that never shows the bar is ended, the old bytes go back in place and
// the old program starts again; the manifest stays, and the version is not tried for ever.
TEST_F(HostileUpdate, ANewProgramWithoutItsBarIsRolledBack) {
  ProgramFolder folder("rollback");
  const std::string oldTarn = folder.read("tarn.exe");
  const std::string localManifest = folder.read("gengxin.xml");
  const std::string silent = readAll(exeFolder() / "silent_tarn.exe");
  ASSERT_FALSE(silent.empty());
  const std::string prefix = "/rollback-" + std::to_string(GetCurrentProcessId());
  const std::string root = publish(prefix, "3.0", "\"body_base64\": \"" + base64(silent) + "\"");
  HANDLE tarn = folder.start("tarn.exe", {{"NIMBO_SERVER_ROOT", kClosedPort}});
  ASSERT_TRUE(tarn);
  ASSERT_TRUE(waitUntil(30, [&] { return folder.barShown(); }));

  EXPECT_EQ(runUpdater(folder, root, 60), 26);
  EXPECT_EQ(WaitForSingleObject(tarn, 0), WAIT_OBJECT_0) << "the old tarn.exe was not ended for the swap";
  CloseHandle(tarn);
  EXPECT_TRUE(folder.read("tarn.exe") == oldTarn) << "the old bytes are not back";
  EXPECT_EQ(folder.read("gengxin.xml"), localManifest);
  EXPECT_FALSE(folder.has("tarn.exe.old"));
  EXPECT_FALSE(folder.has("tarn.exe.tmp"));
  // The old program runs again. It inherited the updater's server, so its own check tries the
  // version once more, and then no more.
  EXPECT_TRUE(waitUntil(30, [&] { return folder.barShown(); })) << "the old tarn.exe was not started again";
  settle(folder, prefix + "/update/tarn.exe", 120);
  EXPECT_EQ(requestsFor(server_, prefix + "/update/tarn.exe"), 2u);
  EXPECT_EQ(folder.read("update-failed.ini"), "[update]\r\nversion=3.0\r\ntries=2\r\n");
  EXPECT_TRUE(folder.read("tarn.exe") == oldTarn);
  EXPECT_TRUE(waitUntil(30, [&] { return folder.barShown(); }));
  EXPECT_EQ(runUpdater(folder, root, 30), 27);
}

}  // namespace
