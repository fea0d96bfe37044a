// The platform's exchanger: WinINet on a worker thread of its own, while the sending thread keeps
// dispatching its window messages until the reply is read, the deadline passes or the send is
// cancelled.
//
// WinINet has no way to end a blocked call that works everywhere: closing its handles does on
// Windows, but under Wine a blocked read goes on until the connection's own time-out. So on a
// time-out or a cancel the sender closes the handles the worker published and walks away; the
// worker finishes its call on state it shares, finds itself abandoned and ends. No thread is ever
// ended forcibly.
#include <windows.h>
#include <wininet.h>

#include <memory>
#include <mutex>
#include <thread>

#include "platform/win32/unique_internet.h"
#include "weibo/web_requester.h"

namespace nimbo::weibo {
namespace {

using nimbo::win32::NullableHandleTraits;
using nimbo::win32::UniqueHandle;
using nimbo::win32::UniqueKernelHandle;

using nimbo::win32::UniqueInternet;

constexpr char kAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr DWORD kChunk = 2048;

// What the worker shares with the sender. The handles are kept here, under the lock, so that the
// sender can close them while the worker is blocked in one of them.
struct Exchange {
  WireRequest request;
  UniqueKernelHandle finished;  // set when the worker has left the record alone for good
  std::mutex mutex;             // guards the handles and `abandoned`
  UniqueInternet session;
  UniqueInternet connection;
  UniqueInternet handle;
  bool abandoned = false;
  bool done = false;  // the reply was read to its end; `body` is whole
  Bytes body;

  // Keeps `opened` where the sender can close it; null when the sender has already left.
  HINTERNET keep(UniqueInternet& slot, HINTERNET opened) {
    UniqueInternet owned(opened);
    std::lock_guard lock(mutex);
    if (!owned || abandoned) return nullptr;
    slot = std::move(owned);
    return slot.get();
  }
  bool isAbandoned() {
    std::lock_guard lock(mutex);
    return abandoned;
  }
  // Request first, then connection, then session.
  void closeHandles() {
    handle.reset();
    connection.reset();
    session.reset();
  }
};

void run(Exchange& x) {
  const WireRequest& r = x.request;
  HINTERNET session = x.keep(x.session, InternetOpenA(kAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (session == nullptr) return;
  HINTERNET connection = x.keep(x.connection, InternetConnectA(session, r.url.host.c_str(),
                                                               static_cast<INTERNET_PORT>(r.url.port), "", "",
                                                               INTERNET_SERVICE_HTTP, 0, 0));
  if (connection == nullptr) return;
  HINTERNET request = x.keep(x.handle, HttpOpenRequestA(connection, r.method.c_str(), r.url.path.c_str(), "HTTP/1.1",
                                                        nullptr, nullptr, INTERNET_FLAG_RELOAD, 0));
  if (request == nullptr) return;
  // The plan leaves the body empty for GET, so what is planned is what is sent.
  if (!HttpSendRequestA(request, r.headers.c_str(), static_cast<DWORD>(r.headers.size()),
                        r.body.empty() ? nullptr : const_cast<char*>(r.body.data()), static_cast<DWORD>(r.body.size())))
    return;
  Bytes body;
  char chunk[kChunk];
  for (;;) {
    DWORD got = 0;
    // A read that fails (a reset connection, or handles closed by the sender) is a failed
    // exchange, not a shorter document.
    if (!InternetReadFile(request, chunk, kChunk, &got)) return;
    if (got == 0) break;
    body.append(chunk, got);
    if (x.isAbandoned()) return;
  }
  std::lock_guard lock(x.mutex);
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
    x->finished.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!x->finished) return std::nullopt;
    try {
      std::thread(&worker, x).detach();
    } catch (...) {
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

    std::optional<Bytes> body;
    {
      std::lock_guard lock(x->mutex);
      x->abandoned = true;
      if (finished && x->done && !cancel.cancelled()) body = std::move(x->body);
      x->closeHandles();
    }
    return body;
  }
};

}  // namespace

std::shared_ptr<HttpExchanger> defaultExchanger() { return std::make_shared<WinInetExchanger>(); }

}  // namespace nimbo::weibo
