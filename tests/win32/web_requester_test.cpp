// The requester over WinINet against devserver's Weibo stand-in: what comes back, what went out
// (as devserver logged it), and that a hung exchange ends on time or on cancel while the window
// messages of the sending thread keep flowing.
//
// devserver is found through NIMBO_DEVSERVER (for example http://127.0.0.1:8123); without it the
// tests are skipped, and fail under CI=true.
#include <windows.h>
#include <wininet.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "tests/win32/devserver_client.h"
#include "weibo/web_requester.h"
#include "weibo/win32/web_exchange_win32.h"

namespace nimbo::weibo {
namespace {

std::string devserver() { return nimbo::test::devserverUrl(); }

// devserver's control interface, reached apart from the code under test.
std::string control(const char* verb, const std::string& path, const std::string& json = {}) {
  return nimbo::test::devserverRequest(verb, devserver() + path, json).body;
}

// The raw header lines and body of the one logged request whose path (query included) is `path`.
struct Logged {
  std::vector<std::string> lines;
  std::string body;
  std::string method;
};
// Pulls one JSON string value, undoing the escapes devserver writes for the ASCII we send.
std::string jsonValue(const std::string& json, const std::string& key) {
  const std::vector<std::string> values = nimbo::test::jsonStrings(json, key);
  return values.empty() ? "<missing>" : values.front();
}
Logged logged(const std::string& path) {
  std::string query = path;
  for (std::string::size_type at; (at = query.find_first_of("?&=")) != std::string::npos;) {
    static const char* const kHex = "0123456789ABCDEF";
    const unsigned char c = static_cast<unsigned char>(query[at]);
    query.replace(at, 1, std::string("%") + kHex[c >> 4] + kHex[c & 15]);
  }
  const std::string json = control("GET", "/_control/requests?prefix=" + query);
  Logged out;
  out.method = jsonValue(json, "method");
  out.body = jsonValue(json, "body");
  const std::string raw = jsonValue(json, "raw_headers");
  for (std::size_t start = 0, end; (end = raw.find("\r\n", start)) != std::string::npos; start = end + 2)
    if (end > start) out.lines.push_back(raw.substr(start, end - start));
  return out;
}

std::string withoutBlankAfterColon(const std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return line;
  const std::size_t value = line.find_first_not_of(' ', colon + 1);
  return line.substr(0, colon + 1) + (value == std::string::npos ? "" : line.substr(value));
}

std::string uniquePath(const char* base) {
  static int counter = 0;
  return std::string(base) + "?n=" + std::to_string(GetCurrentProcessId()) + "x" + std::to_string(GetTickCount64()) +
         "x" + std::to_string(++counter);
}

class WebRequesterWinInet : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = devserver();
    if (server_.empty()) NIMBO_SKIP_OR_FAIL_IN_CI("NIMBO_DEVSERVER is not set");
  }
  void TearDown() override {
    if (!server_.empty()) control("POST", "/_control/faults/clear", "{}");
  }
  std::string server_;
  WebRequester requester_;
};

TEST_F(WebRequesterWinInet, RoundTripGivesBodyAndText) {
  const WebResponse r = requester_.send(server_ + "/weibo/help/test.json", "GET", "", false, "", 10);
  EXPECT_EQ(r.body, "{\"result\":\"ok\"}");
  EXPECT_EQ(r.text, r.body);
}

TEST_F(WebRequesterWinInet, ErrorDocumentOfA401IsAResult) {
  const WebResponse r = requester_.send(server_ + "/weibo/account/verify_credentials.xml", "GET",
                                        "OAuth oauth_consumer_key=\"nobody\"", false, "", 10);
  EXPECT_NE(r.body.find("<error_code>401</error_code>"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("<request>/account/verify_credentials.xml</request>"), std::string::npos) << r.body;
  EXPECT_EQ(r.text, r.body);
}

TEST_F(WebRequesterWinInet, WireHeadersAsTheServerSawThem) {
  const std::string accept =
      "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
      "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";
  struct Row {
    const char* method;
    std::string body;
    std::string wantMethod;
    std::vector<std::string> wantTail;  // the lines after Referer and Accept-Language
    std::string wantBody;
  };
  const Row rows[] = {
      {"GET", "a=1", "GET", {}, ""},  // a GET sends no body, so no length either
      {"POST", "a=1&b=2", "POST", {"Content-Length:7"}, "a=1&b=2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    const std::string path = uniquePath("/weibo/help/test.json");
    const std::string url = server_ + path;
    requester_.send(url, row.method, "OAuth x=\"1\"", false, row.body, 10);
    const Logged seen = logged(path);
    EXPECT_EQ(seen.method, row.wantMethod);
    EXPECT_EQ(seen.body, row.wantBody);
    // WinINet keeps one line per name and writes each as "Name: value": under Wine the client's
    // "Content-Type:..." line goes out once, with a blank, where the last line of that name
    // stood. So lines are compared without the blanks after the colon, and Content-Type apart.
    std::vector<std::string> want = {"Accept-Languge:zh-CN", "Authorization:OAuth x=\"1\"", accept,
                                     "Referer:" + url, "Accept-Language:zh-cn"};
    want.insert(want.end(), row.wantTail.begin(), row.wantTail.end());
    for (std::string& line : want) line = withoutBlankAfterColon(line);
    std::vector<std::string> types;
    std::size_t next = 0;
    for (const std::string& line : seen.lines) {
      const std::string tight = withoutBlankAfterColon(line);
      if (tight.rfind("Content-Type:", 0) == 0)
        types.push_back(tight);
      else if (next < want.size() && tight == want[next])
        ++next;
    }
    EXPECT_EQ(next, want.size()) << "missing or out of order: " << (next < want.size() ? want[next] : "");
    ASSERT_FALSE(types.empty());
    for (const std::string& type : types) EXPECT_EQ(type, "Content-Type:application/x-www-form-urlencoded");
    int lengths = 0;
    bool agent = false;
    for (const std::string& line : seen.lines) {
      lengths += line.rfind("Content-Length:", 0) == 0;
      agent = agent || line == "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
    }
    EXPECT_EQ(lengths, row.wantBody.empty() ? 0 : 1);
    EXPECT_TRUE(agent);
  }
}

// The most this process has ever held in memory (its peak working set), in bytes.
std::size_t peakMemory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
}

// True once every worker of the transport has ended, abandoned ones included, within `ms`.
bool workersEndWithin(ULONGLONG ms) {
  const ULONGLONG until = GetTickCount64() + ms;
  while (runningExchangeWorkers() != 0 && GetTickCount64() < until) Sleep(20);
  return runningExchangeWorkers() == 0;
}

// Hostile answers: each ends the exchange with an empty result, holds no more memory than the
// cap, and leaves no worker behind for longer than the exchange's time-out.
TEST_F(WebRequesterWinInet, HostileAnswersFailWithinTheCapAndTheTimeOut) {
  struct Row {
    const char* what;
    std::string fault;
    int timeoutSeconds;
    ULONGLONG returnsWithinMs;  // the sender's wait
    ULONGLONG workerEndsWithinMs;  // from the send, the worker's own end
  };
  const Row rows[] = {
      // Announced past the cap: refused before a byte of the body is read.
      {"oversize", "\"oversize\": 9437184", 20, 5000, 5000},
      // Never announced, never ending: reading stops at the cap.
      {"endless", "\"endless\": true", 20, 15000, 15000},
      // Headers, then silence; silence before the headers: the receive time-out ends the worker
      // soon after the sender's own time-out, not when the server gives up.
      {"stall after the headers", "\"stall\": true, \"stall_seconds\": 60", 2, 3500, 8000},
      {"silence before the headers", "\"delay_seconds\": 30", 2, 3500, 8000},
      // A dropped line is a failure, not a shorter document.
      {"reset after part of the body", "\"drop_after_bytes\": 5", 20, 5000, 5000},
  };
  ASSERT_TRUE(workersEndWithin(30000)) << "workers of earlier tests still run";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    control("POST", "/_control/faults", "{\"path\": \"/weibo/help/test.json\", " + row.fault + "}");
    const std::size_t peakBefore = peakMemory();
    const ULONGLONG began = GetTickCount64();
    const WebResponse r = requester_.send(server_ + "/weibo/help/test.json", "GET", "", false, "", row.timeoutSeconds);
    const ULONGLONG took = GetTickCount64() - began;
    EXPECT_TRUE(r.body.empty() && r.text.empty()) << r.body.size() << " bytes came back";
    EXPECT_LT(took, row.returnsWithinMs);
    EXPECT_TRUE(workersEndWithin(row.workerEndsWithinMs > took ? row.workerEndsWithinMs - took : 0))
        << "the worker lived on past its time-out";
    // The cap plus the read buffer and what the exchange needs besides.
    EXPECT_LT(peakMemory() - peakBefore, kApiBodyLimit + (6u << 20)) << "memory grew past the cap";
    control("POST", "/_control/faults/clear", "{}");
    // The service answers again, and the transport is whole.
    EXPECT_EQ(requester_.send(server_ + "/weibo/help/test.json", "GET", "", false, "", 10).body, "{\"result\":\"ok\"}");
  }
}

TEST_F(WebRequesterWinInet, BodyLimitOfTheRequesterHoldsForAnAvatar) {
  const std::string avatar = server_ + "/weibo/avatar/1.png";
  WebRequester pictures;
  pictures.setBodyLimit(2u << 20);
  const WebResponse whole = pictures.send(avatar, "GET", "", false, "", 10);
  EXPECT_EQ(whole.body.substr(0, 4), "\x89PNG");
  control("POST", "/_control/faults", "{\"path\": \"/weibo/avatar/1.png\", \"oversize\": 3145728}");
  EXPECT_TRUE(pictures.send(avatar, "GET", "", false, "", 10).body.empty());
  // The API's own cap is larger: the same answer passes there.
  control("POST", "/_control/faults", "{\"path\": \"/weibo/avatar/1.png\", \"oversize\": 3145728}");
  EXPECT_EQ(requester_.send(avatar, "GET", "", false, "", 10).body.size(), 3145728u);
}

// Nothing is written to WinINet's cache: the second of two requests for one URL reaches the server.
TEST_F(WebRequesterWinInet, EveryRequestReachesTheServer) {
  const std::string path = uniquePath("/weibo/help/test.json");
  requester_.send(server_ + path, "GET", "", false, "", 10);
  requester_.send(server_ + path, "GET", "", false, "", 10);
  const std::string json = control("GET", "/_control/requests?prefix=" + path.substr(0, path.find('?')));
  int arrived = 0;
  for (const std::string& seen : nimbo::test::jsonStrings(json, "path")) arrived += seen == path;
  EXPECT_EQ(arrived, 2);
  bool noCache = false;
  for (const std::string& line : logged(path).lines) noCache = noCache || line == "Pragma: no-cache";
  EXPECT_TRUE(noCache) << "the request did not ask past any cache on the way";
}

// An https root is spoken to over TLS on the port it names: devserver, which speaks plain HTTP
// there, never sees the request (and its token) in the clear, and the exchange fails cleanly.
TEST_F(WebRequesterWinInet, HttpsRootNeverGoesOutInTheClear) {
  const std::string path = uniquePath("/weibo/help/test.json");
  const std::string secure = "https://" + server_.substr(server_.find("//") + 2) + path + "&oauth_token=secret";
  const WebResponse r = requester_.send(secure, "GET", "", false, "", 5);
  EXPECT_TRUE(r.body.empty() && r.text.empty());
  EXPECT_EQ(logged(path + "&oauth_token=secret").method, "<missing>");
  EXPECT_EQ(requester_.send(server_ + path, "GET", "", false, "", 10).body, "{\"result\":\"ok\"}");
}

// A window of the test's own with a timer, so that WM_TIMER keeps arriving during the wait.
class TimerWindow {
 public:
  explicit TimerWindow(TIMERPROC onTick, UINT periodMs) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NimboWebRequesterTestWindow";
    RegisterClassW(&wc);
    window_ = CreateWindowW(wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    SetTimer(window_, 1, periodMs, onTick);
  }
  ~TimerWindow() {
    KillTimer(window_, 1);
    DestroyWindow(window_);
  }
  TimerWindow(const TimerWindow&) = delete;
  TimerWindow& operator=(const TimerWindow&) = delete;

 private:
  HWND window_ = nullptr;
};

int g_ticks = 0;
bool g_cancelled = false;
ULONGLONG g_cancelledAt = 0;
void CALLBACK countTick(HWND, UINT, UINT_PTR, DWORD) { ++g_ticks; }
// Two sends under the same key, the second nested in the first's wait; a cancel stops the older.
struct NestedSend {
  std::string url;
  WebResponse inner;
  bool innerSent = false;
  bool cancelled = false;
};
NestedSend* g_nested = nullptr;
void CALLBACK nestSecondThenCancel(HWND, UINT, UINT_PTR, DWORD) {
  ++g_ticks;
  if (g_ticks == 3 && !g_nested->innerSent) {
    g_nested->innerSent = true;
    WebRequester second;
    second.setRequestKey("pair");
    g_nested->inner = second.send(g_nested->url, "GET", "", false, "", 10);
  } else if (g_ticks >= 4 && g_nested->innerSent && !g_nested->cancelled) {
    g_nested->cancelled = WebRequester::cancel("pair");
  }
}
void CALLBACK cancelOnThirdTick(HWND, UINT, UINT_PTR, DWORD) {
  if (++g_ticks == 3) {
    g_cancelled = WebRequester::cancel("stalled");
    g_cancelledAt = GetTickCount64();
  }
}

TEST_F(WebRequesterWinInet, StalledReplyTimesOutOnTimeWhileTimerMessagesFlow) {
  control("POST", "/_control/faults", "{\"path\": \"/weibo/help/test.json\", \"stall\": true, \"stall_seconds\": 20}");
  g_ticks = 0;
  TimerWindow window(countTick, 100);
  const ULONGLONG began = GetTickCount64();
  const WebResponse r = requester_.send(server_ + "/weibo/help/test.json", "GET", "", false, "", 2);
  const ULONGLONG took = GetTickCount64() - began;
  EXPECT_TRUE(r.body.empty() && r.text.empty());
  EXPECT_GE(took, 1900u);
  EXPECT_LT(took, 3500u);
  EXPECT_GE(g_ticks, 10) << "the timer's messages were not dispatched during the wait";
}

TEST_F(WebRequesterWinInet, CancelByKeyFromATimerEndsTheWaitPromptly) {
  control("POST", "/_control/faults", "{\"path\": \"/weibo/help/test.json\", \"stall\": true, \"stall_seconds\": 20}");
  g_ticks = 0;
  g_cancelled = false;
  TimerWindow window(cancelOnThirdTick, 100);
  requester_.setRequestKey("stalled");
  const WebResponse r = requester_.send(server_ + "/weibo/help/test.json", "GET", "", false, "", 30);
  const ULONGLONG ended = GetTickCount64();
  EXPECT_TRUE(g_cancelled);
  EXPECT_TRUE(r.body.empty() && r.text.empty());
  EXPECT_LT(ended - g_cancelledAt, 500u);
  EXPECT_FALSE(WebRequester::cancel("stalled"));
  EXPECT_TRUE(requester_.requestKey().empty());
}

TEST_F(WebRequesterWinInet, CancelStopsTheOlderOfTwoSendsUnderOneKey) {
  // The first send hangs; the second, sent from a timer tick during the first's wait, is answered
  // after a delay long enough for the cancel to come while both are running.
  control("POST", "/_control/faults",
          "[{\"path\": \"/weibo/help/test.json\", \"stall\": true, \"stall_seconds\": 20, \"times\": 1},"
          " {\"path\": \"/weibo/help/test.json\", \"delay_seconds\": 1.5, \"times\": 1}]");
  NestedSend nested;
  nested.url = server_ + "/weibo/help/test.json";
  g_nested = &nested;
  g_ticks = 0;
  TimerWindow window(nestSecondThenCancel, 100);
  requester_.setRequestKey("pair");
  const ULONGLONG began = GetTickCount64();
  const WebResponse outer = requester_.send(nested.url, "GET", "", false, "", 30);
  const ULONGLONG took = GetTickCount64() - began;
  g_nested = nullptr;
  EXPECT_TRUE(nested.innerSent);
  EXPECT_TRUE(nested.cancelled);
  EXPECT_EQ(nested.inner.body, "{\"result\":\"ok\"}") << "the cancel reached the newer send";
  EXPECT_TRUE(outer.body.empty() && outer.text.empty());
  EXPECT_LT(took, 10000u) << "the older send was not stopped";
  EXPECT_FALSE(WebRequester::cancel("pair"));
}

// Many exchanges cancelled or timed out in a row against a stalled answer, while other exchanges
// run inside their waits and the abandoned workers still wind down: no crash, every other
// exchange answered right, and no worker left once the time-outs have passed.
struct Stress {
  std::string avatarUrl;
  Bytes avatar;
  Text key;  // the stalled send to cancel, empty when it is left to time out
  bool cancelled = false;
  bool busy = false;
  int ticks = 0;
  int answered = 0;
  int wrong = 0;
};
Stress* g_stress = nullptr;
void CALLBACK stressTick(HWND, UINT, UINT_PTR, DWORD) {
  Stress& s = *g_stress;
  if (s.busy) return;  // a tick inside the nested send's own wait
  s.busy = true;
  ++s.ticks;
  WebRequester other;
  const WebResponse r = other.send(s.avatarUrl, "GET", "", false, "", 10);
  ++(r.body == s.avatar ? s.answered : s.wrong);
  if (!s.key.empty() && s.ticks >= 2) {
    s.cancelled = WebRequester::cancel(s.key);
    s.key.clear();
  }
  s.busy = false;
}

TEST_F(WebRequesterWinInet, CancelsAndTimeOutsInALoopLeaveTheTransportWhole) {
  ASSERT_TRUE(workersEndWithin(30000)) << "workers of earlier tests still run";
  Stress stress;
  stress.avatarUrl = server_ + "/weibo/avatar/1.png";
  stress.avatar = requester_.send(stress.avatarUrl, "GET", "", false, "", 10).body;
  ASSERT_FALSE(stress.avatar.empty());
  control("POST", "/_control/faults",
          "{\"path\": \"/weibo/help/test.json\", \"stall\": true, \"stall_seconds\": 60, \"times\": 0}");
  g_stress = &stress;
  {
    TimerWindow window(stressTick, 30);
    for (int round = 0; round < 24; ++round) {
      SCOPED_TRACE(round);
      const bool cancel = round % 2 == 0;
      stress.ticks = 0;
      stress.cancelled = false;
      if (cancel) {
        stress.key = "stress" + std::to_string(round);
        requester_.setRequestKey(stress.key);
      }
      const WebResponse r = requester_.send(server_ + "/weibo/help/test.json", "GET", "", false, "", cancel ? 3 : 1);
      EXPECT_TRUE(r.body.empty());
      EXPECT_EQ(stress.cancelled, cancel);
      stress.key.clear();
    }
  }
  g_stress = nullptr;
  control("POST", "/_control/faults/clear", "{}");
  EXPECT_EQ(stress.wrong, 0);
  EXPECT_GT(stress.answered, 24);
  EXPECT_TRUE(workersEndWithin(8000)) << runningExchangeWorkers() << " workers still run";
  EXPECT_EQ(requester_.send(server_ + "/weibo/help/test.json", "GET", "", false, "", 10).body, "{\"result\":\"ok\"}");
}

// A file of the product server's root, written by the test.
std::string publish(const std::string& name, const std::string& bytes) {
  char root[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA("NIMBO_DEVSERVER_ROOT", root, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  const std::string path = std::string(root) + "\\" + name;
  nimbo::win32::UniqueFile file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (!file || !WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return {};
  return "/" + name;
}

TEST_F(WebRequesterWinInet, ReplyWithAZeroByteKeepsTheBodyAndCutsTheText) {
  const std::string body("ab\0cd\xe4\xb8\xad", 8);
  const std::string path = publish("zero-byte.bin", body);
  if (path.empty()) NIMBO_SKIP_OR_FAIL_IN_CI("NIMBO_DEVSERVER_ROOT is not set");
  const WebResponse r = requester_.send(server_ + path, "GET", "", false, "", 10);
  EXPECT_EQ(r.body, body);
  EXPECT_EQ(r.text, "ab");
}

TEST_F(WebRequesterWinInet, PutSendsNothing) {
  const std::string path = uniquePath("/weibo/help/test.json");
  requester_.setRequestKey("put");
  const WebResponse r = requester_.send(server_ + path, "PUT", "", false, "a=1", 10);
  EXPECT_TRUE(r.body.empty() && r.text.empty());
  EXPECT_EQ(logged(path).method, "<missing>");
  EXPECT_TRUE(requester_.requestKey().empty());
}

}  // namespace
}  // namespace nimbo::weibo
