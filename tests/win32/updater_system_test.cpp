// The updater's Win32 system seam against the real system: WinINet against devserver (with its
// faults), the file functions in a temporary program folder, the verified file's locked handle,
// BCrypt with a signature made by OpenSSL, version resources, the per-folder claim, and processes
// started from copies of this very executable (ended by full path only, watched for their bar).
//
// devserver is found through two environment variables; the tests that need it are skipped
// without them (and fail under CI=true):
//   NIMBO_DEVSERVER       its address, for example http://127.0.0.1:8123
//   NIMBO_DEVSERVER_ROOT  the folder it serves (a Linux path is reached through Wine's Z: drive);
//                         the tests publish their files under "updater-system-test/" there.
#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "shell/win32/win32_ui.h"
#include "tests/win32/devserver_client.h"
#include "updater/http_answer.h"
#include "updater/win32/download_exchange.h"
#include "updater/win32/win32_updater_system.h"

namespace {

using nimbo::updater::Answer;
using nimbo::updater::DownloadEnd;
using nimbo::updater::FileDigest;
using nimbo::updater::parseContentLength;
using nimbo::updater::parseContentRange;
using nimbo::updater::Sha256;
using nimbo::updater::Signature;
using nimbo::updater::win32::kDownloadReadSize;
using nimbo::updater::win32::PublicKey;
using nimbo::updater::win32::UniqueFile;
using nimbo::updater::win32::UniqueKernelHandle;
using nimbo::updater::win32::Win32UpdaterSystem;
namespace fs = std::filesystem;

// Prefix of a child's gtest filter: with a child's name appended it selects one of the disabled
// UpdaterSystemChild tests below, which run only because the child is also told to run disabled
// tests.
constexpr char kChildFilter[] = "UpdaterSystemChild.DISABLED_";
// Subfolder of devserver's root where publish() writes and whose name path() puts in front of
// every file name.
constexpr char kPublishFolder[] = "updater-system-test";

// GetEnvironmentVariableW returns 0 when the variable is unset and the needed size when the buffer
// is too small, so both an unset variable and a value of 1024 characters or more come back as an
// empty string.
std::wstring environment(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD n = GetEnvironmentVariableW(name, value, 1024);
  return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

// Each wchar_t is copied into a char16_t, which holds UTF-16 as is because wchar_t is 16 bits on
// Windows.
std::string narrow(const std::wstring& text) {
  return nimbo::codepage::utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

std::wstring widen(const std::string& utf8) {
  const std::u16string text = nimbo::codepage::utf8ToUtf16(utf8);
  return std::wstring(text.begin(), text.end());
}

// Opens with read, write and delete sharing, so it can read files that another handle holds open,
// such as the verified file.
std::string readAll(const fs::path& path) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  // A missing file reads as "<missing>", not as an empty string, so comparing it with expected
  // content fails with a readable value and an empty file stays distinguishable.
  if (!file) return "<missing>";
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

void writeAll(const fs::path& path, const std::string& bytes) {
  // ASSERT_TRUE in a void helper returns only from this helper; the calling test goes on after a
  // failed write.
  ASSERT_TRUE(nimbo::files::replaceFileContents(path, bytes)) << path;
}

// Bytes that differ from their neighbours and from a shifted copy of themselves, so that a
// piece out of place shows.
std::string pattern(std::size_t size) {
  // Byte i is (31·i + i/256) mod 256: i = 0 gives 0, i = 1 gives 31, and i = 256 gives 1, because
  // the i/256 term keeps the bytes from repeating every 256 positions.
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + (i >> 8)) & 0xFF);
  return bytes;
}

Sha256 fromHex(const char* hex) {
  Sha256 out{};
  // Two hex digits per byte for all of the digest's bytes, so `hex` must hold at least twice that
  // many characters; std::stoi throws on anything that is not hex.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
  return out;
}

std::wstring ownExecutable() {
  wchar_t path[MAX_PATH];
  // `n` is the number of characters written, so the wstring holds the path without its terminating
  // null.
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, n);
}

// A fresh program folder per test, removed afterwards.
class ProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter gives each test in this process its own folder, and the process id keeps
    // separate runs apart; remove_all clears a folder left over from an earlier process with the
    // same id.
    static std::atomic<int> counter{0};
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = fs::path(temp) / (L"nimbo-updater-system-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(counter++));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Manual reset, initially unset: once set, the event stays set, so stopRequested() keeps
    // answering true until a test calls ResetEvent.
    stop_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(stop_);
    // The system is built only after the folder exists, and gets the stop event that the tests set
    // from their own threads.
    system_.emplace(folder_, nullptr, stop_.get(), PublicKey{});
  }
  void TearDown() override {
    // The system is destroyed first so that its open handles are closed; files it still held open
    // could keep the folder from being removed.
    system_.reset();
    std::error_code ignored;
    // The error_code overload makes a failed removal quiet instead of throwing out of TearDown.
    fs::remove_all(folder_, ignored);
  }

  fs::path folder_;
  UniqueKernelHandle stop_;
  std::optional<Win32UpdaterSystem> system_;
};

// --- devserver -------------------------------------------------------------------------------

using nimbo::test::HttpResult;
using nimbo::test::jsonStrings;

HttpResult httpRequest(const std::string& base, const wchar_t* method, const std::string& path,
                       const std::string& body = {}) {
  // The method name is narrowed by copying each wchar_t into a char, which is right only for ASCII
  // names such as GET and POST.
  return nimbo::test::devserverRequest(std::string(method, method + wcslen(method)), base + path, body);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Splits on CRLF and skips empty lines; text after the last CRLF is dropped, so "A: 1\r\n\r\nB"
  // gives only "A: 1".
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    if (end > start) out.push_back(text.substr(start, end - start));
  return out;
}

struct Received {
  // Stays NoAnswer unless download() assigns the end that the system reports.
  DownloadEnd end = DownloadEnd::NoAnswer;
  std::vector<Answer> answers;
  std::string body;
  // How many times the body callback was called, and the size of its largest call, checked against
  // the read buffer.
  std::size_t pieces = 0;
  std::size_t largestPiece = 0;
};

const char* endName(DownloadEnd end) {
  switch (end) {
    case DownloadEnd::NoAnswer: return "NoAnswer";
    case DownloadEnd::Refused: return "Refused";
    case DownloadEnd::Broken: return "Broken";
    case DownloadEnd::Complete: return "Complete";
    case DownloadEnd::TimedOut: return "TimedOut";
  }
  // Reached only for a value outside the enumerators listed above.
  return "?";
}

class DevserverTest : public ProgramFolder {
 protected:
  void SetUp() override {
    server_ = narrow(environment(L"NIMBO_DEVSERVER"));
    std::wstring root = environment(L"NIMBO_DEVSERVER_ROOT");
    if (server_.empty() || root.empty())
      NIMBO_SKIP_OR_FAIL_IN_CI("set NIMBO_DEVSERVER (http://127.0.0.1:PORT) and NIMBO_DEVSERVER_ROOT (its --root folder)");
    // A Linux path such as /srv/root becomes Z:\srv\root, the drive under which Wine shows the
    // Linux file system.
    if (root.front() == L'/') {
      std::replace(root.begin(), root.end(), L'/', L'\\');
      root = L"Z:" + root;
    }
    publishRoot_ = fs::path(root) / kPublishFolder;
    fs::create_directories(publishRoot_);
    // The base SetUp runs last, once the publish folder exists.
    ProgramFolder::SetUp();
  }

  // Puts `bytes` where devserver serves them, under a name no other test or run uses.
  std::string publish(const std::string& bytes) {
    static std::atomic<int> counter{0};
    // Process id, tick count and a counter together keep names apart between tests, between runs
    // sharing one server root and within one millisecond.
    const std::string name = "file-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()) +
                             "-" + std::to_string(counter++) + ".bin";
    writeAll(publishRoot_ / name, bytes);
    // Recorded so that TearDown removes every published file.
    published_.push_back(publishRoot_ / name);
    return name;
  }
  std::string path(const std::string& name) const { return std::string("/") + kPublishFolder + "/" + name; }
  std::string url(const std::string& name) const { return server_ + path(name); }

  void fault(const std::string& name, const std::string& settings) {
    const HttpResult r = httpRequest(server_, L"POST", "/_control/faults",
                                     "{\"path\": \"" + path(name) + "\", " + settings + "}");
    ASSERT_EQ(r.status, 200) << r.body;
  }
  // The raw header lines of every request devserver saw for `name`, oldest first.
  std::vector<std::vector<std::string>> requestHeaders(const std::string& name) {
    // Every request devserver logged under this file's path; each entry's raw_headers string is
    // split into its lines.
    const HttpResult r = httpRequest(server_, L"GET", "/_control/requests?prefix=" + path(name));
    EXPECT_EQ(r.status, 200);
    std::vector<std::vector<std::string>> out;
    for (const std::string& raw : jsonStrings(r.body, "raw_headers")) out.push_back(lines(raw));
    return out;
  }

  Received download(const std::string& name, std::uint64_t offset, bool acceptAnswer = true,
                    std::uint64_t timeoutMs = 120000) {
    Received r;
    r.end = system_->download(
        url(name), offset, timeoutMs,
        [&](const Answer& a) {
          r.answers.push_back(a);
          return acceptAnswer;
        },
        [&](std::string_view piece) {
          r.body.append(piece);
          ++r.pieces;
          r.largestPiece = std::max(r.largestPiece, piece.size());
          return true;
        });
    return r;
  }

  void TearDown() override {
    // The base TearDown closes the system and removes the program folder before the published
    // files go.
    ProgramFolder::TearDown();
    std::error_code ignored;
    for (const fs::path& p : published_) fs::remove(p, ignored);
  }

  std::string server_;
  fs::path publishRoot_;
  std::vector<fs::path> published_;
};

// Both fixtures are DevserverTest under another name, which only groups the tests in the output.
class UpdaterSystemDownload : public DevserverTest {};
class UpdaterSystemFetch : public DevserverTest {};

// The first attempt and resumed ones: the answer as WinINet reports it, every byte in its
// place, pieces within the buffer, and exactly the request lines the server expects.
TEST_F(UpdaterSystemDownload, AnswersBytesAndRequestLinesForEachOffset) {
  constexpr std::size_t kSize = 100000;
  const std::string file = pattern(kSize);
  const std::string name = publish(file);
  struct Row {
    std::uint64_t offset;
  };
  // Offsets 0 (the whole file), 1, 10240 (the largest piece size allowed below), one in the
  // middle, and the last byte alone.
  const Row rows[] = {{0}, {1}, {10240}, {54321}, {kSize - 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE("offset " + std::to_string(row.offset));
    // The request count before the download, so that exactly one new request can be checked
    // afterwards.
    const std::size_t seen = requestHeaders(name).size();
    const Received r = download(name, row.offset);
    EXPECT_EQ(r.end, DownloadEnd::Complete) << endName(r.end);
    ASSERT_EQ(r.answers.size(), 1u);
    const Answer& a = r.answers[0];
    EXPECT_EQ(a.status, row.offset == 0 ? 200 : 206);
    // A 206 states only the rest as its length: offset 54321 of 100000 bytes gives 45679.
    EXPECT_EQ(parseContentLength(a.contentLength.value_or("")), kSize - row.offset);
    EXPECT_EQ(a.contentRange.has_value(), row.offset > 0);
    if (row.offset > 0) {
      const auto range = parseContentRange(a.contentRange.value_or(""));
      ASSERT_TRUE(range) << *a.contentRange;
      EXPECT_EQ(range->first, row.offset);
      EXPECT_EQ(range->last, kSize - 1);
      EXPECT_EQ(range->total, kSize);
    }
    EXPECT_TRUE(r.body == file.substr(row.offset)) << "got " << r.body.size() << " bytes";
    EXPECT_LE(r.largestPiece, 10240u);
    // At least ceil(rest / 10240) pieces: for offset 0 that is (100000 + 10239) / 10240 = 10.
    EXPECT_GE(r.pieces, (kSize - row.offset + 10239) / 10240);

    const auto requests = requestHeaders(name);
    ASSERT_EQ(requests.size(), seen + 1);
    // WinINet keeps added headers as name and value and writes each line as "Name: value", so
    // the line given as "Range:bytes=N-" goes out with a blank after the colon; compare
    // headers, not bytes. Wine's WinINet also sends InternetOpenUrl's own "Accept: */*" besides
    // ours, hence "at least once" for that one.
    std::vector<std::pair<std::string, std::string>> sent;
    for (const std::string& line : requests.back()) {
      const std::size_t colon = line.find(':');
      ASSERT_NE(colon, std::string::npos) << line;
      // The value starts at the first non-blank after the colon, so "Range:bytes=1-" and "Range:
      // bytes=1-" both give "bytes=1-".
      sent.emplace_back(line.substr(0, colon), line.substr(line.find_first_not_of(' ', colon + 1)));
    }
    struct Header {
      const char* name;
      std::string value;
      bool once;
    };
    std::vector<Header> expected = {
        {"Accept", "*/*", false},
        {"Accept-Language", "zh-cn", true},
        {"Accept-Encoding", "gzip, deflate", true},
        {"User-Agent", "Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)", true},
    };
    // Only a resumed attempt names its start, as "bytes=N-" without an end.
    if (row.offset > 0) expected.push_back({"Range", "bytes=" + std::to_string(row.offset) + "-", true});
    for (const Header& h : expected) {
      std::vector<std::string> values;
      for (const auto& [name, value] : sent)
        if (_stricmp(name.c_str(), h.name) == 0) values.push_back(value);
      ASSERT_FALSE(values.empty()) << h.name << " not sent";
      if (h.once) {
        EXPECT_EQ(values.size(), 1u) << h.name << " sent more than once";
      }
      for (const std::string& value : values) EXPECT_EQ(value, h.value) << h.name;
    }
    if (row.offset == 0) {
      EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [](const auto& h) { return _stricmp(h.first.c_str(), "Range") == 0; }))
          << "a first attempt asks for the whole file";
    }
  }
}

TEST_F(UpdaterSystemDownload, OffsetAtOrPastTheEndIs416AndARefusedAnswerEndsTheExchange) {
  const std::string name = publish(pattern(5000));
  // 5000 is exactly the file's size; 5001 and 900000 lie beyond it, and all three must be answered
  // with 416.
  for (std::uint64_t offset : {5000u, 5001u, 900000u}) {
    SCOPED_TRACE("offset " + std::to_string(offset));
    const Received r = download(name, offset, false);
    EXPECT_EQ(r.end, DownloadEnd::Refused) << endName(r.end);
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_EQ(r.answers[0].status, 416);
    // A 416 reports the total length after "*", and parseContentRange accepts no such value
    // because it has no first byte.
    EXPECT_EQ(r.answers[0].contentRange, std::optional<std::string>("bytes */5000"));
    EXPECT_FALSE(parseContentRange(r.answers[0].contentRange.value_or("")));  // names no start
    EXPECT_EQ(r.pieces, 0u);
  }
}

// A connection that breaks mid-body never passes for a whole body, and what it hands on is the
// file's own bytes from the offset, ending no later than the break and at most one read before
// it: the read that fails keeps what it gathered, so the resumed attempt fetches that again.
TEST_F(UpdaterSystemDownload, DroppedConnectionLosesAtMostTheReadThatFailed) {
  constexpr std::size_t kRead = kDownloadReadSize;
  // Three full reads and 12345 more bytes, so the body spans four reads and a drop can be put
  // inside any of them.
  constexpr std::size_t kSize = 3 * kRead + 12345;
  const std::string file = pattern(kSize);
  struct Row {
    std::uint64_t offset;
    std::size_t dropAfter;
    bool reset;  // TCP reset, else a plain close
  };
  // drop_after_bytes counts bytes of this answer's body, which is why a row with offset 40000
  // compares it with the body's size.
  const Row rows[] = {
      {0, 2 * kRead + kRead / 2, true},  // in the middle of the third read
      {0, 2 * kRead + kRead / 2, false},
      {0, 2 * kRead, true},  // right after a read filled up
      {0, kRead - 1, true},  // one byte short of the first read
      {0, 0, true},
      {40000, kRead + 20000, true},
      {40000, kRead + 20000, false},
  };
  for (const Row& row : rows) {
    const std::string name = publish(file);
    SCOPED_TRACE("offset " + std::to_string(row.offset) + ", drop after " + std::to_string(row.dropAfter) +
                 (row.reset ? " with a reset" : " with a close"));
    fault(name, "\"drop_after_bytes\": " + std::to_string(row.dropAfter) + ", \"abort\": " + (row.reset ? "true" : "false"));
    const Received r = download(name, row.offset);
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_EQ(parseContentLength(r.answers[0].contentLength.value_or("")), kSize - row.offset);
    // Never more than was sent before the drop, and at most one read less: a drop after 2.5 reads
    // may hand on 2 reads, never 1.
    EXPECT_LE(r.body.size(), row.dropAfter);
    EXPECT_LE(row.dropAfter - std::min(r.body.size(), row.dropAfter), kRead) << "more than one read lost";
    EXPECT_TRUE(r.body == file.substr(row.offset, r.body.size())) << "the bytes handed on are not the file's";
    EXPECT_LE(r.largestPiece, 10240u);
    // A plain close can end as Complete, but then the body is shorter than the rest of the file,
    // so a caller comparing sizes sees it is not whole.
    EXPECT_TRUE(r.end == DownloadEnd::Broken || (r.end == DownloadEnd::Complete && r.body.size() < kSize - row.offset))
        << endName(r.end);
    // Written to the test output for each row so that the log shows how WinINet under Wine ended
    // each kind of drop.
    std::printf("[ wine     ] drop after %zu bytes (%s): %s with %zu bytes\n", row.dropAfter,
                row.reset ? "reset" : "close", endName(r.end), r.body.size());
  }
}

// A stop from another thread ends an exchange that waits on the server, before or after the
// status line; a stop already requested sends nothing.
TEST_F(UpdaterSystemDownload, StopEndsABlockedExchangeWithinMoments) {
  const std::string file = pattern(2 * kDownloadReadSize + 50000);
  const std::string kStallAfterOneRead =
      "\"drop_after_bytes\": " + std::to_string(kDownloadReadSize + 5000) + ", \"stall\": true";
  struct Row {
    const char* what;
    const char* fault;
    int stopAfterMs;  // -1: stopped before the call
    DownloadEnd end;
    std::size_t bytes;
  };
  const Row rows[] = {
      // The first read is handed on whole while the second waits for bytes that never come.
      {"body stalls a little into the second read", kStallAfterOneRead.c_str(), 700, DownloadEnd::Broken, kDownloadReadSize},
      {"body stalls at once", "\"stall\": true", 700, DownloadEnd::Broken, 0},
      {"no status line for 30 s", "\"delay_seconds\": 30", 700, DownloadEnd::NoAnswer, 0},
      {"stopped before the call", "\"delay_seconds\": 30", -1, DownloadEnd::NoAnswer, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string name = publish(file);
    fault(name, row.fault);
    // The event is manual reset, so the stop set by the previous row must be cleared first.
    ResetEvent(stop_.get());
    if (row.stopAfterMs < 0) SetEvent(stop_.get());
    std::atomic<ULONGLONG> stoppedAt{0};
    std::thread stopper([&] {
      if (row.stopAfterMs < 0) return;
      Sleep(static_cast<DWORD>(row.stopAfterMs));
      // The time is taken just before the stop is set, so the delay checked below is measured from
      // the stop itself.
      stoppedAt = GetTickCount64();
      SetEvent(stop_.get());
    });
    const ULONGLONG began = GetTickCount64();
    const Received r = download(name, 0);
    const ULONGLONG ended = GetTickCount64();
    stopper.join();
    EXPECT_EQ(r.end, row.end) << endName(r.end);
    EXPECT_EQ(r.body.size(), row.bytes);
    EXPECT_TRUE(r.body == file.substr(0, r.body.size()));
    if (row.stopAfterMs >= 0) {
      EXPECT_LT(ended - stoppedAt, 2000u) << "ended " << ended - stoppedAt << " ms after the stop";
    } else {
      // A stop set before the call must end it almost at once, without waiting on the server's 30
      // s delay.
      EXPECT_LT(ended - began, 500u);
    }
    // The stop event stays set after the exchange, so the system keeps seeing it.
    EXPECT_TRUE(system_->stopRequested());
    if (row.stopAfterMs < 0) {
      EXPECT_TRUE(requestHeaders(name).empty()) << "a stopped updater sends nothing";
    }
  }
}

// The time given to an exchange ends it, whether the server trickles, stalls or never answers.
TEST_F(UpdaterSystemDownload, TimeRunningOutEndsTheExchange) {
  struct Row {
    const char* what;
    const char* fault;
    DownloadEnd end;
  };
  const Row rows[] = {
      {"trickle of 2000 bytes a second", "\"bytes_per_second\": 2000", DownloadEnd::TimedOut},
      {"stall after the headers", "\"stall\": true", DownloadEnd::TimedOut},
      {"no status line for 30 s", "\"delay_seconds\": 30", DownloadEnd::TimedOut},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string name = publish(pattern(200000));
    fault(name, row.fault);
    const ULONGLONG began = GetTickCount64();
    // 1.5 s given to the exchange: the time taken must lie between 1.4 and 3 s, whichever way the
    // server holds it up.
    const Received r = download(name, 0, true, 1500);
    const ULONGLONG took = GetTickCount64() - began;
    EXPECT_EQ(r.end, row.end) << endName(r.end);
    EXPECT_GE(took, 1400u);
    EXPECT_LT(took, 3000u);
    // At 2000 bytes a second the trickle sends about 3000 bytes in 1.5 s, far short of the
    // 200000-byte file.
    EXPECT_LT(r.body.size(), 200000u);
  }
}

TEST_F(UpdaterSystemDownload, PauseReturnsEarlyOnStop) {
  const ULONGLONG began = GetTickCount64();
  system_->pause(200);
  // 150 rather than 200 ms leaves room for the timer's granularity.
  EXPECT_GE(GetTickCount64() - began, 150u);
  EXPECT_FALSE(system_->stopRequested());
  SetEvent(stop_.get());
  const ULONGLONG stopped = GetTickCount64();
  system_->pause(30000);
  // With the stop set, a 30 s pause returns within a second.
  EXPECT_LT(GetTickCount64() - stopped, 1000u);
  EXPECT_TRUE(system_->stopRequested());
}

TEST_F(UpdaterSystemFetch, GivesTheWholeBodyOfA200AndNothingElse) {
  struct Row {
    const char* what;
    std::size_t size;
    const char* fault;  // null: none
    bool missing;
    bool body;
  };
  // Only a complete 200 of at most 1 MiB gives its body; an empty file, a 404, a 500, a drop or 1
  // MiB and one byte all give empty bytes.
  const Row rows[] = {
      {"plain file", 2000, nullptr, false, true},
      {"empty file", 0, nullptr, false, false},
      {"404", 2000, nullptr, true, false},
      {"500", 2000, "\"status\": 500", false, false},
      {"dropped after 100 bytes, closed", 2000, "\"drop_after_bytes\": 100, \"abort\": false", false, false},
      {"dropped after 100 bytes, reset", 2000, "\"drop_after_bytes\": 100", false, false},
      {"over 1 MiB", (1u << 20) + 1, nullptr, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string file = pattern(row.size);
    const std::string name = publish(file);
    if (row.fault) fault(name, row.fault);
    // The ".missing" suffix names a file that was never published, which devserver answers with
    // 404.
    const nimbo::Bytes got = system_->fetch(url(row.missing ? name + ".missing" : name));
    if (row.body) {
      EXPECT_TRUE(got == file) << "got " << got.size() << " bytes";
    } else {
      EXPECT_TRUE(got.empty()) << "got " << got.size() << " bytes";
    }
  }
}

// --- files -------------------------------------------------------------------------------------

class UpdaterSystemFiles : public ProgramFolder {};

TEST_F(UpdaterSystemFiles, ReplaceFileLeavesEitherTheOldOrTheNewFile) {
  struct Row {
    const char* what;
    std::optional<std::string> from, to;
    bool ok;
    std::string target;
  };
  const Row rows[] = {
      {"over an existing file", "new", "old", true, "new"},
      {"no target yet", "new", std::nullopt, true, "new"},
      {"source missing", std::nullopt, "old", false, "old"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Both files are removed first so that no row sees what an earlier row left.
    fs::remove(folder_ / "tarn.exe.tmp");
    fs::remove(folder_ / "tarn.exe");
    if (row.from) writeAll(folder_ / "tarn.exe.tmp", *row.from);
    if (row.to) writeAll(folder_ / "tarn.exe", *row.to);
    EXPECT_EQ(system_->replaceFile("tarn.exe.tmp", "tarn.exe"), row.ok);
    EXPECT_EQ(readAll(folder_ / "tarn.exe"), row.target);
    // In every row the temporary name no longer exists afterwards.
    EXPECT_FALSE(fs::exists(folder_ / "tarn.exe.tmp"));
  }
}

TEST_F(UpdaterSystemFiles, RenameFileNeverReplaces) {
  writeAll(folder_ / "a", "a");
  writeAll(folder_ / "b", "b");
  // An existing target makes the rename fail and leaves both files as they were.
  EXPECT_FALSE(system_->renameFile("a", "b"));
  EXPECT_EQ(readAll(folder_ / "b"), "b");
  EXPECT_TRUE(system_->renameFile("a", "c"));
  EXPECT_EQ(readAll(folder_ / "c"), "a");
  EXPECT_FALSE(fs::exists(folder_ / "a"));
  EXPECT_FALSE(system_->renameFile("missing", "d"));
}

// Between the hash and the rename nobody can write, delete or move the file, and the rename moves
// the very file that was hashed. (Under Wine as on Windows.)
TEST_F(UpdaterSystemFiles, TheVerifiedFileIsLockedAndRenamedThroughItsHandle) {
  const std::string content = pattern(200000);
  writeAll(folder_ / "tarn.exe.tmp", content);
  // Hashes the file and keeps it open; the checks below show which access that handle still allows
  // others.
  const std::optional<FileDigest> digest = system_->openVerified("tarn.exe.tmp");
  ASSERT_TRUE(digest);
  EXPECT_EQ(digest->size, content.size());
  EXPECT_TRUE(digest->sha256 == fromHex("9dd3bc1b9376015e4c5c149f6321984ccf13f551f9263d22edcd3b2670baa25a"));
  const fs::path partial = folder_ / "tarn.exe.tmp";
  UniqueFile writer(CreateFileW(partial.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
  // Opening for writing fails even with full sharing asked for, because the verified handle does
  // not share writing.
  EXPECT_FALSE(writer) << "opened for writing while verified";
  UniqueFile reader(CreateFileW(partial.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
  // The verified handle shares reading, so this open succeeds.
  EXPECT_TRUE(reader) << "others may still read it";
  reader.reset();
  // Moving and deleting by name fail because the verified handle does not share deletion.
  EXPECT_FALSE(MoveFileExW(partial.c_str(), (folder_ / L"elsewhere").c_str(), 0)) << "moved by name while verified";
  EXPECT_FALSE(DeleteFileW(partial.c_str())) << "deleted while verified";
  writeAll(folder_ / "tarn.exe", "in the way");
  // A rename through the handle fails when the target exists; the handle stays open, so the rename
  // can be tried again once the target is gone.
  EXPECT_FALSE(system_->renameVerified("tarn.exe")) << "a rename through the handle never replaces";
  fs::remove(folder_ / "tarn.exe");
  ASSERT_TRUE(system_->renameVerified("tarn.exe"));
  // Closing after the rename leaves the hashed bytes under the new name and nothing under the old
  // one.
  system_->closeVerified();
  EXPECT_TRUE(readAll(folder_ / "tarn.exe") == content);
  EXPECT_FALSE(fs::exists(partial));
  // A missing file gives no digest; after closeVerified there is no handle, so renameVerified
  // fails.
  EXPECT_FALSE(system_->openVerified("missing"));
  EXPECT_FALSE(system_->renameVerified("x")) << "nothing open";
}

TEST_F(UpdaterSystemFiles, ProgramVersionIsTheVersionResource) {
  // NIMBO_TARN_EXE names the tarn build that lies next to this test executable; its version
  // resource reads as four numbers.
  ASSERT_TRUE(CopyFileW((fs::path(ownExecutable()).parent_path() / NIMBO_TARN_EXE).c_str(), (folder_ / L"tarn.exe").c_str(),
                        FALSE));
  EXPECT_EQ(system_->programVersion("tarn.exe"), std::optional<std::string>("1.0.0.0"));
  // Starts like a program but has no version resource, so it has no version.
  writeAll(folder_ / "plain.exe", "MZ not a program");
  EXPECT_FALSE(system_->programVersion("plain.exe"));
  EXPECT_FALSE(system_->programVersion("missing.exe"));
}

TEST_F(UpdaterSystemFiles, OneUpdaterPerFolder) {
  ASSERT_TRUE(system_->claimUpdater());
  // Claiming again through the object that holds the claim succeeds.
  EXPECT_TRUE(system_->claimUpdater()) << "a claim it holds";
  Win32UpdaterSystem second(folder_, nullptr, nullptr, PublicKey{});
  EXPECT_FALSE(second.claimUpdater());
  // "sub\.." names the same folder; "sub" is created before the claim, so this spelling goes
  // through an existing folder and must still be refused.
  Win32UpdaterSystem sameFolderOtherSpelling(folder_ / L"sub" / L"..", nullptr, nullptr, PublicKey{});
  fs::create_directory(folder_ / "sub");
  EXPECT_FALSE(sameFolderOtherSpelling.claimUpdater());
  Win32UpdaterSystem otherFolder(folder_ / L"sub", nullptr, nullptr, PublicKey{});
  EXPECT_TRUE(otherFolder.claimUpdater());
  system_.reset();
  // Destroying the first system frees its claim, so the system refused earlier can claim now.
  EXPECT_TRUE(second.claimUpdater()) << "free again once the first one is gone";
}

TEST_F(UpdaterSystemFiles, OpenPartialCutsOrAppends) {
  struct Row {
    std::optional<std::string> before;
    bool truncate;
    std::string after;
  };
  // Truncation cuts an existing file and appending keeps it; a missing file is created either way.
  const Row rows[] = {
      {"abc", true, "xy"},
      {"abc", false, "abcxy"},
      {std::nullopt, false, "xy"},
      {std::nullopt, true, "xy"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.before ? "existing" : "missing") + (row.truncate ? ", truncate" : ", append"));
    fs::remove(folder_ / "a.tmp");
    if (row.before) writeAll(folder_ / "a.tmp", *row.before);
    ASSERT_TRUE(system_->openPartial("a.tmp", row.truncate));
    EXPECT_TRUE(system_->appendPartial("x"));
    // Appending nothing still succeeds.
    EXPECT_TRUE(system_->appendPartial(""));
    EXPECT_TRUE(system_->appendPartial("y"));
    // Written straight through: the content is there before the file is closed.
    EXPECT_EQ(readAll(folder_ / "a.tmp"), row.after);
    system_->closePartial();
    // The size after closing matches the content, e.g. "abc" then "x" and "y" appended give 5.
    EXPECT_EQ(system_->fileSize("a.tmp"), row.after.size());
  }
  // Nothing is open after closePartial, so appends fail; a second closePartial is harmless.
  EXPECT_FALSE(system_->appendPartial("z")) << "nothing open";
  system_->closePartial();
  // A partial file in a missing folder cannot be opened, and the appends that follow fail.
  EXPECT_FALSE(system_->openPartial("no-such-folder\\a.tmp", true));
  EXPECT_FALSE(system_->appendPartial("z"));
}

// Names are GBK texts; on disk they are the same characters, whatever the ANSI code page.
TEST_F(UpdaterSystemFiles, GbkNamesAreFilesInTheProgramFolder) {
  // The name as GBK bytes, as the system's callers pass it.
  const std::string gbkName = nimbo::codepage::utf8ToGbk("更新说明.txt");
  // The same characters as UTF-16, the name the file has on disk.
  const fs::path onDisk = folder_ / L"\u66F4\u65B0\u8BF4\u660E.txt";
  EXPECT_FALSE(system_->fileSize(gbkName));
  EXPECT_FALSE(system_->readFile(gbkName));
  ASSERT_TRUE(system_->writeFile(gbkName, "first"));
  // A second write replaces the first content completely.
  ASSERT_TRUE(system_->writeFile(gbkName, "second"));
  EXPECT_EQ(readAll(onDisk), "second");
  EXPECT_EQ(system_->fileSize(gbkName), 6u);
  EXPECT_EQ(system_->readFile(gbkName), std::optional<nimbo::Bytes>("second"));
  EXPECT_TRUE(system_->removeFile(gbkName));
  EXPECT_FALSE(fs::exists(onDisk));
  // Removing a file that is already gone still succeeds.
  EXPECT_TRUE(system_->removeFile(gbkName)) << "already gone counts as removed";

  fs::create_directory(folder_ / "sub");
  EXPECT_FALSE(system_->fileSize("sub")) << "a folder is no file";
  writeAll(folder_ / "empty", "");
  EXPECT_EQ(system_->fileSize("empty"), 0u);
  // An empty file reads as empty bytes, not as no file, so empty and missing stay distinguishable.
  EXPECT_EQ(system_->readFile("empty"), std::optional<nimbo::Bytes>(""));
}

// Vectors from sha256sum; the long file spans several read chunks.
TEST_F(UpdaterSystemFiles, VerifiedDigestOfKnownFiles) {
  struct Row {
    std::string content;
    const char* hex;
  };
  const Row rows[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {pattern(200000), "9dd3bc1b9376015e4c5c149f6321984ccf13f551f9263d22edcd3b2670baa25a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.content.size()) + " bytes");
    writeAll(folder_ / "f.bin", row.content);
    const std::optional<FileDigest> digest = system_->openVerified("f.bin");
    // Closed at once so that the next row can overwrite the file the verified handle would hold.
    system_->closeVerified();
    ASSERT_TRUE(digest);
    EXPECT_TRUE(digest->sha256 == fromHex(row.hex));
    EXPECT_EQ(digest->size, row.content.size());
  }
}

// --- signature ---------------------------------------------------------------------------------

// A throwaway key: the signature was made with `openssl dgst -sha256 -sign` over the message
// "Nimbo update signature test" and turned from DER into raw r || s.
constexpr PublicKey kKey = {
    0x4e, 0x41, 0x42, 0x22, 0xfb, 0x3f, 0xaa, 0x8f, 0x14, 0xd2, 0x19, 0x85, 0xf7, 0x19, 0x5a, 0xdc,
    0x74, 0x50, 0x06, 0x99, 0x2a, 0x48, 0xac, 0x24, 0x57, 0xc4, 0x9d, 0xed, 0x55, 0x3b, 0x59, 0x9c,
    0x32, 0xba, 0x56, 0xe9, 0x12, 0x26, 0x9b, 0x14, 0xdf, 0x44, 0x63, 0x5b, 0x47, 0xc3, 0xe4, 0xa2,
    0x01, 0x35, 0x20, 0x31, 0x96, 0xe1, 0x25, 0x31, 0xb9, 0xfc, 0xf5, 0x13, 0x5d, 0x38, 0xe4, 0x6b};
constexpr char kMessage[] = "Nimbo update signature test";
constexpr Signature kSignature = {
    0x01, 0xb3, 0xbd, 0xeb, 0x04, 0xf4, 0x9f, 0xbc, 0x12, 0xc8, 0x09, 0xec, 0x6e, 0xfe, 0xb9, 0x06,
    0x22, 0xe9, 0x5f, 0x5b, 0x40, 0xa7, 0x5d, 0xb1, 0xef, 0xf2, 0x8f, 0x2a, 0xc7, 0x6d, 0x1e, 0xf2,
    0x8c, 0x13, 0xf8, 0x44, 0x61, 0xf6, 0xf7, 0x44, 0x6b, 0x6c, 0x9b, 0x6b, 0xbc, 0x4d, 0x9b, 0x39,
    0x98, 0xad, 0x0e, 0x27, 0xcf, 0xf2, 0xad, 0x1b, 0xb3, 0x9a, 0x12, 0xda, 0xab, 0xbb, 0xa9, 0x92};

// Each row builds its own system with the row's key and checks verifySignature on the row's
// message and signature.
TEST(UpdaterSystemSignature, AcceptsTheSignerAndNothingTampered) {
  struct Row {
    const char* what;
    PublicKey key;
    std::string message;
    Signature signature;
    bool valid;
  };
  std::vector<Row> rows = {{"as signed", kKey, kMessage, kSignature, true}};
  rows.push_back({"message with one bit flipped", kKey, kMessage, kSignature, false});
  // One bit of the message flipped.
  rows.back().message[3] ^= 0x01;
  rows.push_back({"message one byte longer", kKey, std::string(kMessage) + "\n", kSignature, false});
  rows.push_back({"r with one bit flipped", kKey, kMessage, kSignature, false});
  // Index 5 lies in the first 32 bytes, r.
  rows.back().signature[5] ^= 0x80;
  rows.push_back({"s with one bit flipped", kKey, kMessage, kSignature, false});
  // Index 40 lies in the second 32 bytes, s.
  rows.back().signature[40] ^= 0x02;
  rows.push_back({"r and s swapped", kKey, kMessage, kSignature, false});
  // Rotating by 32 bytes turns r || s into s || r.
  std::rotate(rows.back().signature.begin(), rows.back().signature.begin() + 32, rows.back().signature.end());
  rows.push_back({"all-zero signature", kKey, kMessage, Signature{}, false});
  rows.push_back({"another key (X changed)", kKey, kMessage, kSignature, false});
  // One bit of the key's first byte changed, which makes it another key.
  rows.back().key[0] ^= 0x01;
  rows.push_back({"no key", PublicKey{}, kMessage, kSignature, false});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Win32UpdaterSystem system(fs::current_path(), nullptr, nullptr, row.key);
    EXPECT_EQ(system.verifySignature(row.message, row.signature), row.valid);
  }
}

// --- processes ---------------------------------------------------------------------------------

// Run only as a child, started from a copy of this executable by the tests below.
TEST(UpdaterSystemChild, DISABLED_WaitsToBeEnded) { Sleep(60000); }

// Exits without a window, so waitForMainWindow must see the process end and answer false long
// before its timeout.
TEST(UpdaterSystemChild, DISABLED_EndsAtOnce) {}

// A stand-in for the bar: a visible top-level window of the bar's class, after a moment.
TEST(UpdaterSystemChild, DISABLED_ShowsTheBar) {
  // The window comes only after a moment, so waitForMainWindow has to wait for it instead of
  // finding it at once.
  Sleep(300);
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = nimbo::updater::win32::kMainBarWindowClass;
  RegisterClassW(&wc);
  // The window is never kept: it is found by its class and its process alone.
  CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 200, nullptr, nullptr,
                  wc.hInstance, nullptr);
  const ULONGLONG until = GetTickCount64() + 60000;
  MSG msg;
  // Messages are pumped for 60 s so that the window stays up and answers while the parent looks
  // for it.
  while (GetTickCount64() < until) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(20);
  }
}

TEST(UpdaterSystemBar, TheBarsClassIsTheShellsOwn) {
  // Checked at compile time: the class the updater waits for must be the class the shell registers
  // for its bar.
  static_assert(std::wstring_view(nimbo::updater::win32::kMainBarWindowClass) ==
                std::wstring_view(nimbo::shell::win32::kMainBarClass));
}

TEST(UpdaterSystemChild, DISABLED_RecordsHowItWasStarted) {
  wchar_t directory[MAX_PATH];
  // The child's working folder, where it writes its record.
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, directory);
  // The command line and the working folder on two lines, read back by
  // StartProgramRunsTheFileFromTheProgramFolder.
  nimbo::files::replaceFileContents(fs::path(directory, directory + n) / "started.txt",
                                    narrow(GetCommandLineW()) + "\n" + narrow(std::wstring(directory, n)));
}

class UpdaterSystemProcess : public ProgramFolder {
 protected:
  void TearDown() override {
    // Every child still running is ended and then waited for, so that no copy of this executable
    // holds a file of the folder that the base TearDown removes.
    for (UniqueKernelHandle& child : children_) TerminateProcess(child.get(), 99);
    for (UniqueKernelHandle& child : children_) WaitForSingleObject(child.get(), 5000);
    children_.clear();
    ProgramFolder::TearDown();
  }
  fs::path copyOfThisProgram(const wchar_t* name) {
    const fs::path copy = folder_ / name;
    // FALSE lets the copy overwrite a file of the same name.
    EXPECT_TRUE(CopyFileW(ownExecutable().c_str(), copy.c_str(), FALSE));
    return copy;
  }
  HANDLE startChild(const wchar_t* name, const char* test, const fs::path& subfolder = {}) {
    fs::create_directories(folder_ / subfolder);
    const fs::path exe = copyOfThisProgram((subfolder / name).c_str());
    // The path is quoted so that blanks in it survive; the filter picks the one child test that
    // the copy runs.
    std::wstring commandLine = L"\"" + exe.wstring() + L"\" --gtest_also_run_disabled_tests --gtest_filter=" +
                               widen(std::string(kChildFilter) + test);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // Every child runs with the program folder as its working folder, also those copied into a
    // subfolder.
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(), &startup,
                        &info))
      return nullptr;
    // The thread handle is not needed and is closed when this scope ends.
    UniqueKernelHandle thread(info.hThread);
    children_.emplace_back(info.hProcess);
    // The raw handle belongs to children_, which closes it; callers must not close it.
    return info.hProcess;
  }
  // A zero wait tells whether the process is still running.
  static bool running(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

  std::vector<UniqueKernelHandle> children_;
};

// Only the copy in the updater's own folder ends: the same name elsewhere, another name, or the
// updater itself never do.
TEST_F(UpdaterSystemProcess, EndProgramEndsOnlyThisFoldersCopy) {
  HANDLE victim = startChild(L"tarn.exe", "WaitsToBeEnded");
  HANDLE sameNameElsewhere = startChild(L"tarn.exe", "WaitsToBeEnded", L"other");
  HANDLE bystander = startChild(L"bystander.exe", "WaitsToBeEnded");
  ASSERT_TRUE(victim && sameNameElsewhere && bystander);
  // Half a second for all three children to be up before they are checked.
  Sleep(500);
  ASSERT_TRUE(running(victim) && running(sameNameElsewhere) && running(bystander));

  // A name with no running process, this executable's own name and a part of a name must all leave
  // the victim running.
  system_->endProgram("no-such-program.exe");
  system_->endProgram(narrow(fs::path(ownExecutable()).filename().wstring()));  // never itself
  system_->endProgram("tarn");                                                  // whole names only
  EXPECT_TRUE(running(victim));

  // The name matches in another case.
  system_->endProgram("TARN.EXE");
  // Ended and gone by the time the call returns, so its file could be renamed now.
  EXPECT_FALSE(running(victim));
  EXPECT_TRUE(running(sameNameElsewhere));
  EXPECT_TRUE(running(bystander));
  // The file can be deleted because no process runs from it any more.
  EXPECT_TRUE(DeleteFileW((folder_ / L"tarn.exe").c_str())) << GetLastError();
}

// Whether a started program shows the bar: its own window within the time, nothing else.
TEST_F(UpdaterSystemProcess, WaitForMainWindowSeesOnlyTheStartedProgramsBar) {
  struct Row {
    const char* child;
    int timeoutMs;
    bool shown;
    ULONGLONG atMostMs;
  };
  // A child with the bar is seen within its 20 s; one that never shows it is refused after 1.5 s;
  // one that exits is refused well before its 20 s.
  const Row rows[] = {
      {"ShowsTheBar", 20000, true, 15000},
      {"WaitsToBeEnded", 1500, false, 4000},
      {"EndsAtOnce", 20000, false, 15000},
  };
  // Another process's bar does not count.
  HANDLE other = startChild(L"other.exe", "ShowsTheBar");
  // Its window has the bar's class but belongs to another process; it must not count for any row
  // and must still be running at the end.
  ASSERT_TRUE(other);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.child);
    // A fresh copy for each row, since the end of each row deletes it.
    copyOfThisProgram(L"tarn.exe");
    // A started program inherits this environment, so these variables make it run only the chosen
    // child test; they are cleared right after so later children are not affected.
    SetEnvironmentVariableW(L"GTEST_ALSO_RUN_DISABLED_TESTS", L"1");
    SetEnvironmentVariableW(L"GTEST_FILTER", widen(std::string(kChildFilter) + row.child).c_str());
    const bool started = system_->startProgram("tarn.exe");
    SetEnvironmentVariableW(L"GTEST_ALSO_RUN_DISABLED_TESTS", nullptr);
    SetEnvironmentVariableW(L"GTEST_FILTER", nullptr);
    ASSERT_TRUE(started);
    const ULONGLONG began = GetTickCount64();
    EXPECT_EQ(system_->waitForMainWindow(row.timeoutMs), row.shown);
    EXPECT_LT(GetTickCount64() - began, row.atMostMs);
    system_->endStartedProgram();
    // A moment for the ended program to let go of its file before it is deleted.
    Sleep(200);
    EXPECT_TRUE(DeleteFileW((folder_ / L"tarn.exe").c_str())) << "the started program has ended";
  }
  EXPECT_TRUE(running(other));
}

TEST_F(UpdaterSystemProcess, StartProgramRunsTheFileFromTheProgramFolder) {
  copyOfThisProgram(L"started.exe");
  SetEnvironmentVariableW(L"GTEST_ALSO_RUN_DISABLED_TESTS", L"1");
  SetEnvironmentVariableW(L"GTEST_FILTER", widen(std::string(kChildFilter) + "RecordsHowItWasStarted").c_str());
  // Started from elsewhere, so the working folder is the program's own doing.
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  // Moved to another folder, so that a working folder equal to the program folder can only come
  // from startProgram.
  SetCurrentDirectoryW(fs::temp_directory_path().c_str());
  const bool started = system_->startProgram("started.exe");
  SetCurrentDirectoryW(before);
  SetEnvironmentVariableW(L"GTEST_ALSO_RUN_DISABLED_TESTS", nullptr);
  SetEnvironmentVariableW(L"GTEST_FILTER", nullptr);
  ASSERT_TRUE(started);

  const fs::path record = folder_ / "started.txt";
  // Waits up to 30 s, in steps of 100 ms, for the child to write its record.
  for (int i = 0; i < 300 && !fs::exists(record); ++i) Sleep(100);
  const std::string text = readAll(record);
  const std::size_t newline = text.find('\n');
  ASSERT_NE(newline, std::string::npos) << text;
  // The child's command line is the full path of the file in the program folder, in quotes.
  EXPECT_EQ(text.substr(0, newline), "\"" + narrow((folder_ / L"started.exe").wstring()) + "\"");
  // The working folder is compared without regard to case.
  EXPECT_EQ(CompareStringOrdinal(widen(text.substr(newline + 1)).c_str(), -1, folder_.wstring().c_str(), -1, TRUE),
            CSTR_EQUAL)
      << text.substr(newline + 1);

  // A program that does not exist cannot be started.
  EXPECT_FALSE(system_->startProgram("missing.exe"));
}

}  // namespace
