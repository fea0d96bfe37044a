#include "updater/win32/download_exchange.h"

#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "platform/win32/unique_handle.h"
#include "platform/win32/unique_internet.h"
#include "updater/http_answer.h"

namespace nimbo::updater::win32 {
namespace {

using nimbo::win32::UniqueInternet;
using nimbo::win32::UniqueKernelHandle;

// Without these a server that accepts and then says nothing keeps a read blocked for as long as
// the system's default allows; with them an attempt fails and the retry policy takes over.
constexpr DWORD kConnectTimeoutMs = 30000;
constexpr DWORD kReceiveTimeoutMs = 60000;
constexpr DWORD kCacheFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;
constexpr DWORD kReadSize = kDownloadReadSize;
constexpr DWORD kPieceSize = kDownloadPieceSize;

bool signalled(HANDLE event) { return event != nullptr && WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// Whether the system's connection goes through a proxy does not change in the minute an update
// takes, and asking is the slowest step of opening a session under Wine (tens of milliseconds on
// a busy machine): the first exchange of the process asks, the resumed attempts reuse the answer.
bool throughProxy() {
  static std::atomic<int> known{-1};
  int value = known.load();
  if (value < 0) {
    DWORD state = 0;
    InternetGetConnectedState(&state, 0);
    value = (state & INTERNET_CONNECTION_PROXY) != 0 ? 1 : 0;
    known = value;
  }
  return value == 1;
}

// The system's configured access; automatic proxy discovery only when it says a proxy is in use.
HINTERNET openSession() {
  const std::wstring agent = L"Agent" + std::to_wstring(GetTickCount64());
  const DWORD access = throughProxy() ? INTERNET_OPEN_TYPE_PRECONFIG : INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY;
  HINTERNET session = InternetOpenW(agent.c_str(), access, nullptr, nullptr, 0);
  if (session != nullptr) {
    DWORD connect = kConnectTimeoutMs;
    DWORD receive = kReceiveTimeoutMs;
    InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
  }
  return session;
}

std::optional<std::wstring> queryText(HINTERNET request, DWORD what) {
  std::wstring value(64, L'\0');
  for (int tries = 0; tries < 2; ++tries) {
    DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (HttpQueryInfoW(request, what, value.data(), &bytes, nullptr)) {
      value.resize(bytes / sizeof(wchar_t));
      return value;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
    value.resize(bytes / sizeof(wchar_t) + 1);
  }
  return std::nullopt;
}

// Header values are ASCII; anything else cannot be a number the rules accept anyway.
std::string narrowAscii(std::wstring_view text) {
  std::string out;
  for (wchar_t c : text) out += c > 0 && c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

Answer readAnswer(HINTERNET request) {
  Answer answer;
  if (auto status = queryText(request, HTTP_QUERY_STATUS_CODE)) {
    const std::string text = narrowAscii(*status);
    answer.status = static_cast<int>(parseContentLength(text).value_or(0) % 1000);
  }
  if (auto length = queryText(request, HTTP_QUERY_CONTENT_LENGTH)) answer.contentLength = narrowAscii(*length);
  if (auto range = queryText(request, HTTP_QUERY_CONTENT_RANGE)) answer.contentRange = narrowAscii(*range);
  return answer;
}

// WinINet has no way to end a blocked call that works everywhere and is safe: closing a handle
// from another thread does on Windows, but races with the call that uses it, and under Wine the
// call goes on until its time-out anyway. So on a stop the caller leaves; the reading thread
// finishes its call on state it shares, sees it is abandoned, closes its handles and ends.
class Exchange {
 public:
  static DownloadEnd run(HANDLE stop, std::wstring url, std::wstring headers, Reads reads, std::uint64_t timeoutMs,
                         const std::function<bool(const Answer&)>& onAnswer,
                         const std::function<bool(std::string_view)>& onPiece) {
    if (signalled(stop)) return DownloadEnd::NoAnswer;
    auto shared = std::make_shared<Shared>();
    shared->url = std::move(url);
    shared->headers = std::move(headers);
    shared->reads = reads;
    shared->answered.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    // Counts of halves: filled ones the caller may hand on, free ones the reading thread may fill.
    // Never more than two of either, and two more free when the exchange lets the thread go.
    shared->filled.reset(CreateSemaphoreW(nullptr, 0, 4, nullptr));
    shared->free.reset(CreateSemaphoreW(nullptr, 0, 4, nullptr));
    if (!shared->answered || !shared->filled || !shared->free) return DownloadEnd::NoAnswer;
    try {
      std::thread(&Exchange::readingThread, shared).detach();
    } catch (...) {
      return DownloadEnd::NoAnswer;
    }
    Exchange exchange(shared);  // from here on the reading thread is let go of on every way out
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;

    if (const Step step = waitStep(shared->answered.get(), stop, deadline); step != Step::Done || !shared->opened)
      return step == Step::TimedOut ? DownloadEnd::TimedOut : DownloadEnd::NoAnswer;
    if (!onAnswer(shared->answer)) return DownloadEnd::Refused;
    // The body is not read before the answer is taken: a refused one costs no read.
    ReleaseSemaphore(shared->free.get(), 2, nullptr);
    for (int half = 0;; half ^= 1) {
      const Step step = waitStep(shared->filled.get(), stop, deadline);
      const Read& read = shared->halves[half];
      if (step != Step::Done || !read.ok) return step == Step::TimedOut ? DownloadEnd::TimedOut : DownloadEnd::Broken;
      if (read.got == 0) return DownloadEnd::Complete;
      const char* bytes = shared->buffer.get() + half * kReadSize;
      for (DWORD at = 0; at < read.got; at += kPieceSize)
        if (!onPiece(std::string_view(bytes + at, std::min(kPieceSize, read.got - at)))) return DownloadEnd::Broken;
      ReleaseSemaphore(shared->free.get(), 1, nullptr);
    }
  }

 private:
  struct Read {
    bool ok = false;
    DWORD got = 0;
  };
  struct Shared {
    std::wstring url;
    std::wstring headers;
    Reads reads = Reads::Whole;
    UniqueKernelHandle answered;  // the answer below may be read
    UniqueKernelHandle filled;
    UniqueKernelHandle free;
    std::atomic<bool> abandoned{false};
    bool opened = false;
    Answer answer;
    // Each half's last read: written by the reading thread before it counts the half filled,
    // read by the caller after it has taken that count.
    Read halves[2];
    std::unique_ptr<char[]> buffer{new char[2 * kReadSize]};
  };

  explicit Exchange(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  // Closed from here, a handle could be inside the reading thread's call, or its value handed out
  // again to another thread before that thread's next call used it; so the caller only lets go,
  // and the thread ends after its current call, which the time-outs on its handles bound.
  ~Exchange() {
    shared_->abandoned = true;
    ReleaseSemaphore(shared_->free.get(), 2, nullptr);
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  enum class Step { Done, Stopped, TimedOut };
  static Step waitStep(HANDLE step, HANDLE stop, ULONGLONG deadline) {
    const HANDLE events[2] = {step, stop};
    const ULONGLONG now = GetTickCount64();
    const DWORD wait = now >= deadline ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, INFINITE - 1));
    switch (WaitForMultipleObjects(stop != nullptr ? 2 : 1, events, FALSE, wait)) {
      case WAIT_OBJECT_0: return Step::Done;
      case WAIT_TIMEOUT: return Step::TimedOut;
      default: return Step::Stopped;
    }
  }

  static void readingThread(std::shared_ptr<Shared> shared) noexcept {
    const UniqueInternet session(openSession());
    UniqueInternet owned;
    if (session && !shared->abandoned) {
      const wchar_t* headers = shared->headers.empty() ? nullptr : shared->headers.c_str();
      owned.reset(InternetOpenUrlW(session.get(), shared->url.c_str(), headers,
                                   static_cast<DWORD>(shared->headers.size()), kCacheFlags, 0));
    }
    const HINTERNET request = owned.get();
    if (request != nullptr) {
      // Wine takes the receive time-out for the body's reads from the request only.
      nimbo::win32::setInternetTimeouts(request, kReceiveTimeoutMs);
      shared->answer = readAnswer(request);
      shared->opened = true;
    }
    SetEvent(shared->answered.get());
    if (request == nullptr) return;
    for (int half = 0;; half ^= 1) {
      WaitForSingleObject(shared->free.get(), INFINITE);
      if (shared->abandoned) return;
      Read& read = shared->halves[half];
      DWORD size = kReadSize;
      read.got = 0;
      read.ok = true;
      if (shared->reads == Reads::Arrived) {
        DWORD available = 0;
        read.ok = InternetQueryDataAvailable(request, &available, 0, 0) != FALSE;
        size = std::min(available, kReadSize);
      }
      if (read.ok && size > 0)
        read.ok = InternetReadFile(request, shared->buffer.get() + half * kReadSize, size, &read.got) != FALSE;
      if (!read.ok) read.got = 0;
      const bool last = !read.ok || read.got == 0;
      ReleaseSemaphore(shared->filled.get(), 1, nullptr);
      if (last) return;
    }
  }

  std::shared_ptr<Shared> shared_;
};

}  // namespace

DownloadEnd runExchange(HANDLE stop, std::wstring url, std::wstring headers, Reads reads, std::uint64_t timeoutMs,
                        const std::function<bool(const Answer&)>& onAnswer,
                        const std::function<bool(std::string_view)>& onPiece) {
  return Exchange::run(stop, std::move(url), std::move(headers), reads, timeoutMs, onAnswer, onPiece);
}

}  // namespace nimbo::updater::win32
