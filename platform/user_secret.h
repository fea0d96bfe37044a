// Secrets kept in the user's settings files (the Weibo access token and its secret) are stored
// protected for the current Windows user, never in the clear.
//
// A stored value is kProtectedPrefix + base64 of what the platform's user data protection made of
// the secret. A value without the prefix comes from an older file that kept it in the clear: it is
// read as it stands, and the caller writes it back protected the next time it stores it.
// Pure apart from the platform functions; any thread; nothing throws.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/text.h"

namespace nimbo::secrets {

inline constexpr std::string_view kProtectedPrefix = "dpapi1:";

using Transform = std::function<std::optional<Bytes>(std::string_view)>;

// The value to store; empty when the secret could not be protected (it is then not stored at all).
Text toStored(std::string_view secret, const Transform& protect);
// The secret in a stored value; empty when a protected value cannot be opened (another user's, or
// damaged).
Text fromStored(std::string_view stored, const Transform& unprotect);

// The platform's protection for the current user (Windows data protection); natively there is
// none, and both give nothing.
std::optional<Bytes> protectForUser(std::string_view plain);
std::optional<Bytes> unprotectForUser(std::string_view sealed);

inline Text toStored(std::string_view secret) { return toStored(secret, protectForUser); }
inline Text fromStored(std::string_view stored) { return fromStored(stored, unprotectForUser); }

}  // namespace nimbo::secrets
