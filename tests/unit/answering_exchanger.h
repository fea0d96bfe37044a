// An exchanger for client tests: records every request and answers from a table of
// path prefixes (the longest matching prefix wins); no matching row, or a row without bytes,
// is a failed exchange, as when the network is down.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "weibo/web_requester.h"

namespace nimbo::test {

class AnsweringExchanger : public weibo::HttpExchanger {
 public:
  std::map<std::string, std::optional<Bytes>> answers;  // path prefix ("/oauth/request_token") -> body
  std::vector<weibo::WireRequest> sent;
  std::function<void()> during;  // runs while the sender waits, as a window message would

  std::optional<Bytes> exchange(const weibo::WireRequest& request, std::chrono::milliseconds,
                                weibo::CancelToken& cancel) override {
    sent.push_back(request);
    if (during) during();
    if (cancel.cancelled()) return std::nullopt;
    const std::optional<Bytes>* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [prefix, body] : answers) {
      if (request.url.path.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLength) {
        best = &body;
        bestLength = prefix.size();
      }
    }
    return best ? *best : std::nullopt;
  }

  // The path of the last request without its query, and one query value of it.
  std::string lastPath() const {
    if (sent.empty()) return {};
    const std::string& path = sent.back().url.path;
    return path.substr(0, path.find('?'));
  }
  std::string lastQueryValue(const std::string& name) const {
    if (sent.empty()) return {};
    const std::string& path = sent.back().url.path;
    for (const char separator : {'?', '&'}) {
      const std::size_t at = path.find(std::string(1, separator) + name + "=");
      if (at != std::string::npos) {
        const std::size_t from = at + name.size() + 2;
        return path.substr(from, path.find('&', from) - from);
      }
    }
    return {};
  }
};

}  // namespace nimbo::test
