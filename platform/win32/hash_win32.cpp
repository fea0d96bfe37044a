// Hashing seam over BCrypt (CNG). A provider is opened per call: the calls are rare (one request
// signature, one nonce) and a handle of our own needs no lock between threads.
#include "platform/hash.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <climits>

#ifndef BCRYPT_ALG_HANDLE_HMAC_FLAG
#define BCRYPT_ALG_HANDLE_HMAC_FLAG 0x00000008
#endif
#ifndef BCRYPT_SUCCESS
#define BCRYPT_SUCCESS(status) (((NTSTATUS)(status)) >= 0)
#endif

namespace nimbo::hash {
namespace {

class Provider {
 public:
  Provider(const wchar_t* algorithm, ULONG flags) {
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, flags))) handle_ = nullptr;
  }
  ~Provider() {
    if (handle_ != nullptr) BCryptCloseAlgorithmProvider(handle_, 0);
  }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

class HashObject {
 public:
  HashObject(BCRYPT_ALG_HANDLE provider, std::string_view secret) {
    // The object buffer is left to BCrypt (allowed since Windows 7). The secret is not modified.
    // An empty HMAC key still gets a valid pointer: a null one reads as "no key" to some versions.
    static UCHAR nothing = 0;
    auto* key = secret.empty() ? &nothing : reinterpret_cast<PUCHAR>(const_cast<char*>(secret.data()));
    if (secret.size() > ULONG_MAX ||
        !BCRYPT_SUCCESS(BCryptCreateHash(provider, &handle_, nullptr, 0, key, static_cast<ULONG>(secret.size()), 0)))
      handle_ = nullptr;
  }
  ~HashObject() {
    if (handle_ != nullptr) BCryptDestroyHash(handle_);
  }
  HashObject(const HashObject&) = delete;
  HashObject& operator=(const HashObject&) = delete;
  BCRYPT_HASH_HANDLE get() const { return handle_; }

 private:
  BCRYPT_HASH_HANDLE handle_ = nullptr;
};

Bytes compute(const wchar_t* algorithm, bool hmac, std::string_view key, std::string_view data) {
  Provider provider(algorithm, hmac ? BCRYPT_ALG_HANDLE_HMAC_FLAG : 0);
  if (provider.get() == nullptr) return {};
  HashObject hash(provider.get(), key);
  if (hash.get() == nullptr) return {};
  // BCryptHashData counts in ULONG: feed larger input in pieces.
  constexpr std::size_t kChunk = 1u << 30;
  for (std::size_t at = 0; at < data.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, data.size() - at);
    auto* piece = reinterpret_cast<PUCHAR>(const_cast<char*>(data.data() + at));
    if (!BCRYPT_SUCCESS(BCryptHashData(hash.get(), piece, static_cast<ULONG>(n), 0))) return {};
  }
  DWORD size = 0;
  ULONG got = 0;
  if (!BCRYPT_SUCCESS(BCryptGetProperty(hash.get(), BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&size),
                                        sizeof size, &got, 0)) ||
      size == 0 || size > 64)
    return {};
  Bytes out(size, '\0');
  if (!BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), reinterpret_cast<PUCHAR>(out.data()), size, 0))) return {};
  return out;
}

}  // namespace

Bytes md5(std::string_view data) { return compute(BCRYPT_MD5_ALGORITHM, false, {}, data); }

Bytes sha1(std::string_view data) { return compute(BCRYPT_SHA1_ALGORITHM, false, {}, data); }

Bytes hmacSha1(std::string_view key, std::string_view message) {
  return compute(BCRYPT_SHA1_ALGORITHM, true, key, message);
}

}  // namespace nimbo::hash
