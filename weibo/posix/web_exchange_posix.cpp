// Natively there is no transport of the product's own: the programs that talk to the service are
// Windows programs, and native tests give the requester an exchanger of their own.
#include "weibo/web_requester.h"

namespace nimbo::weibo {
namespace {

class NoExchanger final : public HttpExchanger {
 public:
  std::optional<Bytes> exchange(const WireRequest&, std::chrono::milliseconds, CancelToken&) override {
    return std::nullopt;
  }
};

}  // namespace

std::shared_ptr<HttpExchanger> defaultExchanger() { return std::make_shared<NoExchanger>(); }

}  // namespace nimbo::weibo
