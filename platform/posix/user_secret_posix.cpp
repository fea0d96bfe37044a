// Natively there is no user data protection: only tests run here, and they bring their own.
#include "platform/user_secret.h"

namespace nimbo::secrets {

std::optional<Bytes> protectForUser(std::string_view) { return std::nullopt; }
std::optional<Bytes> unprotectForUser(std::string_view) { return std::nullopt; }

}  // namespace nimbo::secrets
