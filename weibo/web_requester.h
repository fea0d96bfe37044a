// One Weibo API exchange as the client sees it: a request object that plans the wire form, runs
// the exchange through an HttpExchanger and hands the answer back as bytes and as GBK text. The
// HTTP status is not looked at: an error document is a result like any other. Only a failed
// exchange, a time-out or a cancel gives an empty WebResponse.
//
// Threads: a WebRequester, its `send` and `cancel`, and the registry of running requests belong
// to one thread (the program's window thread). `send` blocks that thread, but the exchanger keeps
// its window messages flowing, so a timer or a click may call `send` or `cancel` again in the
// middle of a send (nested sends each wait for their own exchange).
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "weibo/web_request.h"

namespace nimbo::weibo {

struct WebResponse {
  Bytes body;  // exactly as received
  Text text;   // the body up to its first zero byte, UTF-8 turned into GBK
};

// Set by `WebRequester::cancel` on the sending thread while an exchange waits; the exchanger looks
// at it whenever its wait wakes up (window messages are what can set it).
class CancelToken {
 public:
  void cancel() noexcept { cancelled_.store(true); }
  bool cancelled() const noexcept { return cancelled_.load(); }

 private:
  std::atomic<bool> cancelled_{false};
};

// The seam for one HTTP exchange. `exchange` is called on the sending thread and returns when the
// reply has been read (its body), or with nothing when the exchange failed, the reply passed
// `request.bodyLimit` (reading stops there), `timeout` (a deadline from the call) passed, or
// `cancel` was signalled. It never throws.
class HttpExchanger {
 public:
  virtual ~HttpExchanger() = default;
  virtual std::optional<Bytes> exchange(const WireRequest& request, std::chrono::milliseconds timeout,
                                        CancelToken& cancel) = 0;
};

// The platform's exchanger: WinINet on a worker thread on Windows (in nimbo_weibo_win32, which a
// Windows program links to use it); elsewhere one that always fails.
std::shared_ptr<HttpExchanger> defaultExchanger();

class WebRequester {
 public:
  explicit WebRequester(std::shared_ptr<HttpExchanger> exchanger = defaultExchanger());

  // Tags the next `send` only, so that `cancel(key)` can stop it; the tag is gone when that send
  // returns.
  void setRequestKey(std::string_view key) { requestKey_ = Text(key); }
  const Text& requestKey() const { return requestKey_; }

  // Stops the oldest running send tagged `key` (by any requester of this thread); that send then
  // returns empty. False when no running send carries the key.
  static bool cancel(std::string_view key);

  // The largest reply this requester accepts (kApiBodyLimit unless set); a longer one fails the
  // send like a broken connection. Applies to every later send.
  void setBodyLimit(std::size_t bytes) { bodyLimit_ = bytes; }
  std::size_t bodyLimit() const { return bodyLimit_; }

  static Text addHeaderLine(std::string_view headers, std::string_view line) {
    return weibo::addHeaderLine(headers, line);
  }

  // The whole exchange. Method: "GET" (or empty), "POST" or "DELETE"; any other gives an empty
  // result without sending anything, and so does a URL, method or Authorization value that holds
  // a line break. timeoutSeconds 0 (or less) means 30. A reply past the body limit is empty too.
  WebResponse send(std::string_view url, std::string_view method, std::string_view authorization, bool multipart,
                   const Bytes& body, int timeoutSeconds);

 private:
  std::shared_ptr<HttpExchanger> exchanger_;
  Text requestKey_;
  std::size_t bodyLimit_ = kApiBodyLimit;
};

}  // namespace nimbo::weibo
