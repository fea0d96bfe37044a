// Standard base64 (RFC 4648 alphabet). Pure; any thread; nothing throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nimbo::base64 {

// `pad`: "=" fills the last group to four characters.
std::string encode(std::string_view bytes, bool pad = true);
// Canonical padded base64 only: a length that is a multiple of four, "=" only at the end, and
// zero in the unused bits of the last character; anything else gives nothing.
std::optional<std::string> decode(std::string_view text);

}  // namespace nimbo::base64
