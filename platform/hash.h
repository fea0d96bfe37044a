// Hashing seam: MD5, SHA-1 and HMAC-SHA1 over raw bytes.
//
// Windows implements it with BCrypt, the POSIX build with OpenSSL's libcrypto; both give the
// standard digests (RFC 1321, FIPS 180, RFC 2104), which tests/unit/weibo_helpers_test.cpp holds
// to the published vectors in both builds. Input is bytes as they are: turning a text into the
// bytes to hash is the caller's business.
//
// Threads: every function may be called from any thread at the same time; nothing is shared.
// Failure: an empty result (a digest is never empty) when the platform's provider cannot be
// opened or refuses the input; nothing throws except std::bad_alloc.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text.h"

namespace nimbo::hash {

inline constexpr std::size_t kMd5Size = 16;
inline constexpr std::size_t kSha1Size = 20;

// The 16 digest bytes.
Bytes md5(std::string_view data);
// The 20 digest bytes.
Bytes sha1(std::string_view data);
// The 20 bytes of HMAC-SHA1; a key longer than SHA-1's 64-byte block is hashed first, as RFC 2104
// prescribes, and an empty key is a valid key.
Bytes hmacSha1(std::string_view key, std::string_view message);

}  // namespace nimbo::hash
