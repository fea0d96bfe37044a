#include "platform/user_secret.h"

#include "platform/base64.h"

namespace nimbo::secrets {

Text toStored(std::string_view secret, const Transform& protect) {
  if (secret.empty()) return {};
  const std::optional<Bytes> sealed = protect(secret);
  if (!sealed || sealed->empty()) return {};
  return Text(kProtectedPrefix) + base64::encode(*sealed);
}

Text fromStored(std::string_view stored, const Transform& unprotect) {
  if (stored.substr(0, kProtectedPrefix.size()) != kProtectedPrefix) return Text(stored);
  const std::optional<std::string> sealed = base64::decode(stored.substr(kProtectedPrefix.size()));
  if (!sealed) return {};
  return unprotect(*sealed).value_or(Text());
}

}  // namespace nimbo::secrets
