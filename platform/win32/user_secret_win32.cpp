// The current user's data protection (DPAPI): only the same Windows account can open the value,
// and the fixed entropy ties it to this program's settings, not to every DPAPI blob of the user.
#include <windows.h>
#include <wincrypt.h>
#include <dpapi.h>

#include "platform/user_secret.h"

namespace nimbo::secrets {
namespace {

constexpr char kEntropy[] = "Nimbo user.ini";

std::optional<Bytes> transform(std::string_view in, bool protect) {
  DATA_BLOB input{static_cast<DWORD>(in.size()), reinterpret_cast<BYTE*>(const_cast<char*>(in.data()))};
  DATA_BLOB entropy{sizeof kEntropy - 1, reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
  DATA_BLOB output{};
  const BOOL ok = protect ? CryptProtectData(&input, L"Nimbo", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                                             &output)
                          : CryptUnprotectData(&input, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                                               &output);
  if (!ok) return std::nullopt;
  Bytes result(reinterpret_cast<const char*>(output.pbData), output.cbData);
  SecureZeroMemory(output.pbData, output.cbData);
  LocalFree(output.pbData);
  return result;
}

}  // namespace

std::optional<Bytes> protectForUser(std::string_view plain) {
  if (plain.size() > 0xFFFFFFFFu) return std::nullopt;
  return transform(plain, true);
}

std::optional<Bytes> unprotectForUser(std::string_view sealed) {
  if (sealed.size() > 0xFFFFFFFFu) return std::nullopt;
  return transform(sealed, false);
}

}  // namespace nimbo::secrets
