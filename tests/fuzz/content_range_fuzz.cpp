// The length headers of a download answer, as a hostile server may send them: the readers never
// crash, and what they accept is a range inside its own total and a length below 2^63.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/http_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view header(reinterpret_cast<const char*>(data), size);
  if (const auto range = nimbo::updater::parseContentRange(header)) {
    if (range->first > range->last || range->last >= range->total) std::abort();
  }
  if (const auto length = nimbo::updater::parseContentLength(header)) {
    if (*length > (std::uint64_t{1} << 63)) std::abort();
  }
  return 0;
}
