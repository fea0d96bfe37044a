#include "weibo/web_requester.h"

#include <cstdint>
#include <map>
#include <utility>

namespace nimbo::weibo {
namespace {

constexpr int kDefaultTimeoutSeconds = 30;

// The running sends of this thread: keys in the order they were tagged, and the cancel token of
// each running send by its number. Only the sending thread ever touches them.
struct RunningRequests {
  RequestRegistry registry;
  std::map<std::uint64_t, CancelToken*> tokens;
  std::uint64_t next = 1;
};

RunningRequests& running() {
  thread_local RunningRequests requests;
  return requests;
}

// Ends the registration of one send however it returns (exchangers do not throw, but a nested
// send inside a window message might).
class Registration {
 public:
  Registration(Text key, CancelToken& token) : key_(std::move(key)), id_(running().next++) {
    running().tokens.emplace(id_, &token);
    if (!key_.empty()) running().registry.add(key_, id_);
  }
  ~Registration() {
    running().tokens.erase(id_);
    if (!key_.empty()) running().registry.remove(key_, id_);
  }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  Text key_;
  std::uint64_t id_;
};

}  // namespace

WebRequester::WebRequester(std::shared_ptr<HttpExchanger> exchanger) : exchanger_(std::move(exchanger)) {}

bool WebRequester::cancel(std::string_view key) {
  const std::optional<std::uint64_t> id = running().registry.take(key);
  if (!id) return false;
  const auto it = running().tokens.find(*id);
  if (it != running().tokens.end()) it->second->cancel();
  return true;
}

WebResponse WebRequester::send(std::string_view url, std::string_view method, std::string_view authorization,
                               bool multipart, const Bytes& body, int timeoutSeconds) {
  // The key tags this send alone, whatever happens below.
  const Text key = std::exchange(requestKey_, Text());
  std::optional<WireRequest> wire = planRequest(url, method, authorization, multipart, body);
  if (!wire || !exchanger_) return {};
  wire->bodyLimit = bodyLimit_;
  const int seconds = timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds;
  CancelToken token;
  std::optional<Bytes> reply;
  {
    Registration registration(key, token);
    reply = exchanger_->exchange(*wire, std::chrono::seconds(seconds), token);
  }
  // The exchanger stops reading at the limit; this holds the rule for any exchanger.
  if (!reply || token.cancelled() || reply->size() > bodyLimit_) return {};
  WebResponse response;
  response.text = replyText(*reply);
  response.body = std::move(*reply);
  return response;
}

}  // namespace nimbo::weibo
