// Base64 carries the protected secrets of user.ini, a file anyone with the user's rights may have
// edited: decoding never crashes, accepts only the canonical text, and round-trips.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Whatever decodes is the one canonical encoding of what it decodes to.
  if (const std::optional<std::string> decoded = nimbo::base64::decode(input))
    if (nimbo::base64::encode(*decoded) != input) std::abort();
  // Every byte string survives the way there and back.
  if (nimbo::base64::decode(nimbo::base64::encode(input)) != std::optional<std::string>(input)) std::abort();
  const std::string unpadded = nimbo::base64::encode(input, false);
  if (unpadded.find('=') != std::string::npos) std::abort();
  return 0;
}
