// The platform's exchanger: WinINet on a worker thread of its own, while the sending thread keeps
// dispatching its window messages until the reply is read, the deadline passes or the send is
// cancelled.
//
// The worker alone opens, uses and closes its WinINet handles. Another thread closing a handle to
// end a blocked call cannot be made safe: between the worker's last look at a shared flag and its
// next call the handle may be closed and its value handed out again by WinINet, and the worker's
// call would then act on a stranger's handle (and under Wine a close does not end a blocked read
// anyway). So a time-out or a cancel only raises the exchange's stop flag and the sender leaves at
// once with an empty result; the worker sees the flag after its current call, which the connect,
// send and receive time-outs of its handles (the exchange's own time-out) bound, closes its handles
// and ends. No thread is ever ended forcibly and none lives on past the time-out by more than one call.
#include "weibo/win32/web_exchange_win32.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "platform/win32/unique_internet.h"
#include "weibo/web_requester.h"

namespace nimbo::weibo {
namespace {

using nimbo::win32::UniqueInternet;
using nimbo::win32::UniqueKernelHandle;

constexpr char kAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr DWORD kChunk = 2048;

std::atomic<std::size_t> g_workers{0};

// What the worker shares with the sender: the request, the stop flag and, once `finished` is set,
// the result. The sender reads `done` and `body` only after `finished`, when the worker has let
// go of them.
struct Exchange {
  WireRequest request;
  DWORD timeoutMs = 0;
  UniqueKernelHandle finished;
  std::atomic<bool> stop{false};
  bool done = false;  // the reply was read to its end within the limit; `body` is whole
  Bytes body;
};

// False when the server announces a body past the limit: it is then not read at all.
bool announcedWithin(HINTERNET request, std::size_t limit) {
  DWORD length = 0;
  DWORD size = sizeof length;
  if (!HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr))
    return true;  // not announced: the reads below count
  return length <= limit;
}

void run(Exchange& x) {
  const WireRequest& r = x.request;
  // The system's proxy settings, as a user behind a company proxy expects.
  UniqueInternet session(InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session || x.stop) return;
  nimbo::win32::setInternetTimeouts(session.get(), x.timeoutMs);
  UniqueInternet connection(InternetConnectA(session.get(), r.url.host.c_str(), static_cast<INTERNET_PORT>(r.url.port),
                                             "", "", INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection || x.stop) return;
  nimbo::win32::setInternetTimeouts(connection.get(), x.timeoutMs);
  const DWORD flags = nimbo::win32::kNoCacheFlags | (r.url.secure ? INTERNET_FLAG_SECURE : 0);
  UniqueInternet request(
      HttpOpenRequestA(connection.get(), r.method.c_str(), r.url.path.c_str(), "HTTP/1.1", nullptr, nullptr, flags, 0));
  if (!request || x.stop) return;
  nimbo::win32::setInternetTimeouts(request.get(), x.timeoutMs);
  // The plan leaves the body empty for GET, so what is planned is what is sent.
  if (!HttpSendRequestA(request.get(), r.headers.c_str(), static_cast<DWORD>(r.headers.size()),
                        r.body.empty() ? nullptr : const_cast<char*>(r.body.data()), static_cast<DWORD>(r.body.size())))
    return;
  if (!announcedWithin(request.get(), r.bodyLimit)) return;
  Bytes body;
  char chunk[kChunk];
  for (;;) {
    if (x.stop) return;
    DWORD got = 0;
    // A read that fails (a reset connection, a receive time-out) is a failed exchange, not a
    // shorter document.
    if (!InternetReadFile(request.get(), chunk, kChunk, &got)) return;
    if (got == 0) break;
    // Past the limit the reply is refused whole and nothing more is read.
    if (!appendWithinLimit(body, std::string_view(chunk, got), r.bodyLimit)) return;
  }
  x.body = std::move(body);
  x.done = true;
}

void worker(std::shared_ptr<Exchange> x) noexcept {
  try {
    run(*x);
  } catch (...) {
    // Out of memory while gathering the body: the exchange fails.
  }
  SetEvent(x->finished.get());
  --g_workers;
}

// Dispatches what is waiting for this thread's windows. A quit request is kept for the thread's
// own message loop, which is where it belongs.
void dispatchPending(bool& quit, WPARAM& quitCode) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit = true;
      quitCode = msg.wParam;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

class WinInetExchanger final : public HttpExchanger {
 public:
  std::optional<Bytes> exchange(const WireRequest& request, std::chrono::milliseconds timeout,
                                CancelToken& cancel) override {
    if (cancel.cancelled()) return std::nullopt;
    auto x = std::make_shared<Exchange>();
    x->request = request;
    x->timeoutMs = static_cast<DWORD>(std::clamp<long long>(timeout.count(), 1, MAXDWORD));
    x->finished.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!x->finished) return std::nullopt;
    ++g_workers;
    try {
      std::thread(&worker, x).detach();
    } catch (...) {
      --g_workers;
      return std::nullopt;
    }

    // A deadline, not a time-out per wait: a window with a fast timer would otherwise keep a hung
    // exchange waiting for ever.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
    bool finished = false;
    bool quit = false;
    WPARAM quitCode = 0;
    for (;;) {
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline) break;
      const HANDLE finishedEvent = x->finished.get();
      const DWORD wait = MsgWaitForMultipleObjects(1, &finishedEvent, FALSE, static_cast<DWORD>(deadline - now),
                                                   QS_ALLEVENTS);
      if (wait == WAIT_OBJECT_0) {
        finished = true;
        break;
      }
      if (wait != WAIT_OBJECT_0 + 1 && wait != WAIT_TIMEOUT) break;  // the wait itself failed
      if (wait == WAIT_OBJECT_0 + 1) dispatchPending(quit, quitCode);
      if (cancel.cancelled()) break;
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));

    // A worker still running is let go of: it stops after its current call and closes its own
    // handles; the record stays alive with it.
    x->stop = true;
    if (!finished || !x->done || cancel.cancelled()) return std::nullopt;
    return std::move(x->body);
  }
};

}  // namespace

std::shared_ptr<HttpExchanger> defaultExchanger() { return std::make_shared<WinInetExchanger>(); }

std::size_t runningExchangeWorkers() noexcept { return g_workers.load(); }

}  // namespace nimbo::weibo
