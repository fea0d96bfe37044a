// How secrets are stored in the settings files: protected values with their prefix, older plain
// values read as they stand, and every failure giving nothing rather than the secret in the clear.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/user_secret.h"

namespace nimbo {
namespace {

// A stand-in protection that can be told to fail.
std::optional<Bytes> reversed(std::string_view s) { return Bytes(s.rbegin(), s.rend()); }
std::optional<Bytes> refused(std::string_view) { return std::nullopt; }

TEST(UserSecret, StoredProtectedAndReadBack) {
  const Text stored = secrets::toStored("acc-token-1", reversed);
  EXPECT_EQ(stored, Text(secrets::kProtectedPrefix) + "MS1uZWtvdC1jY2E=");  // base64 of the reversed text
  EXPECT_EQ(stored.find("acc-token-1"), Text::npos);
  EXPECT_EQ(secrets::fromStored(stored, reversed), "acc-token-1");
}

TEST(UserSecret, FailuresNeverGiveTheSecretInTheClear) {
  struct Row {
    const char* what;
    Text stored;
    secrets::Transform unprotect;
    Text want;
  };
  const Text prefix(secrets::kProtectedPrefix);
  const Row rows[] = {
      {"an older file's plain value is read as it stands", "plain-secret", reversed, "plain-secret"},
      {"empty", "", reversed, ""},
      {"protected but not base64", prefix + "**not base64**", reversed, ""},
      {"protected for someone else", prefix + "MS1uZWtvdC1jY2E=", refused, ""},
  };
  for (const Row& row : rows) EXPECT_EQ(secrets::fromStored(row.stored, row.unprotect), row.want) << row.what;
  EXPECT_EQ(secrets::toStored("secret", refused), "") << "a secret that cannot be protected is not stored";
  EXPECT_EQ(secrets::toStored("", reversed), "");
}

}  // namespace
}  // namespace nimbo
