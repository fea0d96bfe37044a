// Base64 against the RFC 4648 vectors, and the decoder's refusals of anything not canonical.
#include <gtest/gtest.h>

#include "platform/base64.h"

namespace nimbo {
namespace {

// The rows cover two, one and no padding characters, and each row is checked both ways; encode
// with false drops the padding, and all 256 byte values survive a round trip.
TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> rows[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                      {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                      {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : rows) {
    EXPECT_EQ(base64::encode(plain), encoded) << plain;
    EXPECT_EQ(base64::decode(encoded), std::optional<std::string>(plain)) << encoded;
  }
  EXPECT_EQ(base64::encode("f", false), "Zg");
  const std::string allBytes = [] {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
  }();
  EXPECT_EQ(base64::decode(base64::encode(allBytes)), allBytes);
}

TEST(Base64, OnlyCanonicalTextDecodes) {
  // Refused: missing or excess padding, nonzero leftover bits ("Zh==", "Zm9="), blanks, a newline,
  // a character outside the alphabet, and padding at the start or in the middle.
  for (const char* bad : {"Zg", "Zg=", "Zh==", "Zm9=", "Z===", "Zm 9v", "Zm9v\n", "Zm-v", "=Zm9", "Zg==Zg=="}) {
    EXPECT_EQ(base64::decode(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace nimbo
