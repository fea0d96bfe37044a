// Hashing seam over OpenSSL's libcrypto (one-shot EVP_Digest and HMAC).
#include "platform/hash.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>

namespace nimbo::hash {
namespace {

// OpenSSL wants a pointer even for zero bytes; a view of nothing may carry nullptr.
const unsigned char* bytesOf(std::string_view s) {
  static const unsigned char kNothing = 0;
  return s.empty() ? &kNothing : reinterpret_cast<const unsigned char*>(s.data());
}

Bytes digest(const EVP_MD* md, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (md == nullptr || EVP_Digest(bytesOf(data), data.size(), out, &size, md, nullptr) != 1) return {};
  return Bytes(reinterpret_cast<const char*>(out), size);
}

}  // namespace

Bytes md5(std::string_view data) { return digest(EVP_md5(), data); }

Bytes sha1(std::string_view data) { return digest(EVP_sha1(), data); }

Bytes hmacSha1(std::string_view key, std::string_view message) {
  if (key.size() > INT_MAX) return {};  // HMAC() takes the key length as int
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (HMAC(EVP_sha1(), bytesOf(key), static_cast<int>(key.size()), bytesOf(message), message.size(), out,
           &size) == nullptr)
    return {};
  return Bytes(reinterpret_cast<const char*>(out), size);
}

}  // namespace nimbo::hash
