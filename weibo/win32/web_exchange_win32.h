// What the WinINet exchanger lets a test see of itself: how many of its workers are still running,
// abandoned ones included (a worker that outlives its sender ends on its own within the
// exchange's time-out).
#pragma once

#include <cstddef>

namespace nimbo::weibo {

std::size_t runningExchangeWorkers() noexcept;

}  // namespace nimbo::weibo
