// The Weibo helpers must give exactly the texts the signer and the service expect, in both
// builds. Published vectors (RFC 1321, FIPS 180, RFC 2202, RFC 5849) pin the hashing seam and
// the encoding; every value for Chinese text was computed independently in Python from the
// one-byte-per-UTF-16-unit rule (bytes(ord(c) & 0xFF for c in s)), never taken from this code.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/hash.h"
#include "weibo/script_helpers.h"

namespace {

using namespace std::string_view_literals;
namespace hash = nimbo::hash;
using nimbo::Text;
using namespace nimbo::weibo;

// Lower-case hex, the form the published vectors are written in.
std::string hexOf(std::string_view bytes) {
  std::ostringstream out;
  out << std::hex << std::setfill('0');
  for (unsigned char c : bytes) out << std::setw(2) << static_cast<unsigned>(c);
  return out.str();
}

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// --- Hashing seam -------------------------------------------------------------------------

struct DigestRow {
  const char* what;
  std::string data;
  const char* md5;   // RFC 1321 appendix A.5, or nullptr
  const char* sha1;  // FIPS 180 examples, or nullptr
};

TEST(HashSeam, PublishedDigests) {
  const DigestRow rows[] = {
      {"empty", "", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"a", "a", "0cc175b9c0f1b6a831c399e269772661", nullptr},
      {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"message digest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0", nullptr},
      {"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", nullptr},
      {"alphanumerics", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f", nullptr},
      {"eight times 1234567890", repeat("1234567890", 8), "57edf4a22be3c955ac49da2e2107b67a", nullptr},
      {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", nullptr,
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"million a", std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21",
       "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      // Zero bytes are data, not an end.
      {"one zero byte", std::string(1, '\0'), "93b885adfe0da089cdf634904fd59f71",
       "5ba93c9db0cff93f52b521d7420e43f6eda2784f"},
  };
  for (const DigestRow& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.md5) {
      EXPECT_EQ(hexOf(hash::md5(row.data)), row.md5);
    }
    if (row.sha1) {
      EXPECT_EQ(hexOf(hash::sha1(row.data)), row.sha1);
    }
  }
}

struct HmacRow {
  const char* what;
  std::string key;
  std::string message;
  const char* mac;
};

TEST(HashSeam, HmacSha1Rfc2202) {
  std::string key4;
  for (char c = 1; c <= 25; ++c) key4 += c;
  const HmacRow rows[] = {
      {"1", std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"2", "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {"3", std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {"4", key4, std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {"5", std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {"6: key longer than a block", std::string(80, '\xaa'),
       "Test Using Larger Than Block-Size Key - Hash Key First", "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {"7: key and data longer than a block", std::string(80, '\xaa'),
       "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
      {"empty key and message", "", "", "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},
  };
  for (const HmacRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(hexOf(hash::hmacSha1(row.key, row.message)), row.mac);
  }
}

// --- urlEncode / urlDecode -----------------------------------------------------------------

struct CodingRow {
  std::string_view text;  // GBK
  std::string_view encoded;
};

// RFC 5849 section 3.6 and its well-known test vectors, plus the script helper's departures from
// encodeURIComponent ("!'()*" encoded, blank never "+").
const CodingRow kEncodingRows[] = {
    {""sv, ""sv},
    {"abcABC123"sv, "abcABC123"sv},
    {"-._~"sv, "-._~"sv},
    {" "sv, "%20"sv},
    {"+"sv, "%2B"sv},
    {"*"sv, "%2A"sv},
    {"%"sv, "%25"sv},
    {"&=*"sv, "%26%3D%2A"sv},
    {"!'()"sv, "%21%27%28%29"sv},
    {"\n"sv, "%0A"sv},
    {"\x7F"sv, "%7F"sv},
    {"Ladies + Gentlemen"sv, "Ladies%20%2B%20Gentlemen"sv},
    {"Dogs, Cats & Mice"sv, "Dogs%2C%20Cats%20%26%20Mice"sv},
    {"http://photos.example.net/photos"sv, "http%3A%2F%2Fphotos.example.net%2Fphotos"sv},
    {"\xC4\xE3"sv, "%E4%BD%A0"sv},                       // 你
    {"\xA1\xA2"sv, "%E3%80%81"sv},                       // 、 (U+3001, the RFC vector)
    {"\x80"sv, "%E2%82%AC"sv},                           // the euro sign, one byte in GBK
    {"\xCE\xA2\xB2\xA9 a+b"sv, "%E5%BE%AE%E5%8D%9A%20a%2Bb"sv},  // 微博 a+b
};

TEST(UrlEncode, EncodesUtf8FormLikeOAuth) {
  for (const CodingRow& row : kEncodingRows) {
    SCOPED_TRACE(hexOf(row.text));
    EXPECT_EQ(urlEncode(row.text), row.encoded);
  }
}

TEST(UrlDecode, UndoesUrlEncode) {
  for (const CodingRow& row : kEncodingRows) {
    SCOPED_TRACE(hexOf(row.text));
    EXPECT_EQ(hexOf(urlDecode(row.encoded)), hexOf(row.text));
  }
}

TEST(UrlDecode, Table) {
  const CodingRow rows[] = {
      {"a b"sv, "a+b"sv},
      {"\xC4\xE3"sv, "%E4%BD%A0"sv},  // 你
      {"\xC4\xE3"sv, "%e4%bd%a0"sv},  // lower-case hex digits are escapes too
      {"&=/?"sv, "%26%3D%2F%3F"sv},   // reserved characters are decoded as well
      {"+"sv, "%2B"sv},
      {"\xC4\xE3!"sv, "\xC4\xE3!"sv},  // GBK text without escapes stays as it is
      {"?"sv, "%E2%98%83"sv},          // a snowman GBK does not have
      {"??"sv, "%F0%9F%98%80"sv},      // beyond the BMP: one "?" per UTF-16 unit
      {"a"sv, "a%00b"sv},              // a text ends at a zero byte
  };
  for (const CodingRow& row : rows) {
    SCOPED_TRACE(row.encoded);
    EXPECT_EQ(hexOf(urlDecode(row.encoded)), hexOf(row.text));
  }
}

TEST(UrlDecode, MalformedEscapeGivesEmptyText) {
  const std::string_view rows[] = {
      "%"sv,          "abc%"sv,        "%4"sv,        "%G1"sv,          "%4G"sv,
      "%80"sv,        "%BF"sv,         "%E4%BD"sv,    "%E4%BDA0"sv,     "%E4%BD%41"sv,
      "%C0%80"sv,     "%E0%80%80"sv,   "%ED%A0%80"sv, "%F4%90%80%80"sv, "%F8%88%80%80%80"sv,
      "%FF"sv,        "ok%E4%BD%A0%"sv,
  };
  for (std::string_view row : rows) {
    SCOPED_TRACE(row);
    EXPECT_EQ(urlDecode(row), "");
  }
}

// --- unixTime --------------------------------------------------------------------------------

TEST(UnixTime, RoundsToTheNearestSecondHalfUp) {
  struct Row {
    std::int64_t microseconds;
    const char* expected;
  };
  const Row rows[] = {
      {1300000000'000000, "1300000000"}, {1300000000'499000, "1300000000"}, {1300000000'499999, "1300000000"},
      {1300000000'500000, "1300000001"}, {1300000000'999999, "1300000001"}, {0, "0"},
      {-500000, "0"},                    {-501000, "-1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.microseconds);
    const std::chrono::system_clock::time_point at{
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(row.microseconds))};
    EXPECT_EQ(unixTime(at), row.expected);
  }
}

TEST(UnixTime, ReadsTheSystemClock) {
  const std::time_t before = std::time(nullptr);
  const long long stamp = std::atoll(unixTime().c_str());
  const std::time_t after = std::time(nullptr);
  EXPECT_GE(stamp, static_cast<long long>(before));
  EXPECT_LE(stamp, static_cast<long long>(after) + 1);
}

// --- md5Text ---------------------------------------------------------------------------------

TEST(Md5Text, Forms) {
  struct Row {
    std::string_view text;  // GBK
    int form;
    std::string_view expected;
  };
  const Row rows[] = {
      {"abc"sv, 0, "900150983cd24fb0d6963f7d28e17f72"sv},
      {"abc"sv, 1, "kAFQmDzST7DWlj99KOF/cg"sv},
      {""sv, 0, "d41d8cd98f00b204e9800998ecf8427e"sv},
      {""sv, 1, "1B2M2Y8AsgTpgAmY7PhCfg"sv},
      // One byte per UTF-16 unit: 你好 is U+4F60 U+597D, hashed as the bytes 60 7D.
      {"\xC4\xE3\xBA\xC3"sv, 0, "52a90a58a24523da1b9d09124b1f3861"sv},
      {"\xC4\xE3\xBA\xC3"sv, 1, "UqkKWKJFI9obnQkSSx84YQ"sv},
      {"\xD6\xD0\xCE\xC4 \xCE\xA2\xB2\xA9 \xD0\xC2\xC0\xCB"sv, 0, "44b91f4e21dc9d8c919e4926f3fc9b94"sv},  // 中文 微博 新浪
      // str_md5 narrowed to GBK: 90 01 50 98 3c d2 4f b0 d6 96 3f 7d 28 e1 7f 72; 0xB0 is
      // U+00B0 (A1 E3 in GBK), 0xE1 is U+00E1 (A8 A2); the other high codes have no GBK form.
      {"abc"sv, 2, "?\x01P?<?O\xA1\xE3???}(\xA8\xA2\x7Fr"sv},
      // The digest of "38" is a5 77 1b ce 93 e2 00 c3 ...: the text ends at the zero byte.
      {"38"sv, 2, "?w\x1B???"sv},
      {"\xC4\xE3\xBA\xC3"sv, 2, "R?\nX?E#?\x1B?\t\x12K\x1F" "8a"sv},
      {"abc"sv, 3, "Error"sv},
      {"abc"sv, -1, "Error"sv},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << hexOf(row.text) << " form " << row.form);
    EXPECT_EQ(hexOf(md5Text(row.text, row.form)), hexOf(row.expected));
  }
}

TEST(Md5Text, OneBytePerUnitIsNeitherGbkNorUtf8Md5) {
  const std::string_view niHao = "\xC4\xE3\xBA\xC3"sv;  // 你好
  const Text ours = md5Text(niHao, kMd5Hex);
  EXPECT_NE(ours, hexOf(hash::md5(niHao)));
  EXPECT_NE(ours, hexOf(hash::md5("\xE4\xBD\xA0\xE5\xA5\xBD"sv)));
  EXPECT_EQ(ours, hexOf(hash::md5("\x60\x7D"sv)));
}

// --- sortParams ------------------------------------------------------------------------------

TEST(SortParams, SortsByByteOrderAndJoinsWithEncodedAmpersand) {
  struct Row {
    const char* list;
    const char* sorted;    // stored back into the argument
    const char* returned;  // "," written "%26"
  };
  const Row rows[] = {
      {"b,a,c", "a,b,c", "a%26b%26c"},
      {"", "", ""},
      {"a", "a", "a"},
      {",b,,a", ",,a,b", "%26%26a%26b"},  // empty pieces first
      {"b,", ",b", "%26b"},
      // Byte order, not the user's locale: upper case before "_" before lower case.
      {"b,B,a,_,Z", "B,Z,_,a,b", "B%26Z%26_%26a%26b"},
      // The pair a locale-aware sort may turn around: "%" (of %3D) orders before "_".
      {"comment_ori%3D1,comment%3Dx", "comment%3Dx,comment_ori%3D1", "comment%3Dx%26comment_ori%3D1"},
      {"oauth_token%3Dt,count%3D5,oauth_consumer_key%3Dk,since_id%3D9,oauth_nonce%3Dn",
       "count%3D5,oauth_consumer_key%3Dk,oauth_nonce%3Dn,oauth_token%3Dt,since_id%3D9",
       "count%3D5%26oauth_consumer_key%3Dk%26oauth_nonce%3Dn%26oauth_token%3Dt%26since_id%3D9"},
      // Bytes compare unsigned: a GBK lead byte orders after every ASCII byte.
      {"\xC4\xE3,z", "z,\xC4\xE3", "z%26\xC4\xE3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.list);
    Text list = row.list;
    EXPECT_EQ(sortParams(list), row.returned);
    EXPECT_EQ(list, row.sorted);
  }
}

// --- signBaseString --------------------------------------------------------------------------

TEST(SignBaseString, Table) {
  struct Row {
    const char* what;
    std::string base;  // GBK
    std::string key;   // GBK
    const char* expected;
  };
  const Row rows[] = {
      // The photos.example.net request of the OAuth 1.0 documentation; checked with
      // `openssl dgst -sha1 -hmac ... -binary | base64`: tR3+Ty81lMeYAr/Fid0kMTYa/WM=
      {"photos example",
       "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%3Ddpf43f3p2l4k3l03"
       "%26oauth_nonce%3Dkllo9940pd9333jh%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1191242096"
       "%26oauth_token%3Dnnch734d00sl2jdk%26oauth_version%3D1.0%26size%3Doriginal",
       "kd94hf93k423kf44&pfkkdhi9sl3r4s00", "tR3%2BTy81lMeYAr%2FFid0kMTYa%2FWM%3D"},
      {"quick brown fox", "The quick brown fox jumps over the lazy dog", "key", "3nybhbi3iqa8ino29wqQcBydtNk%3D"},
      {"empty key and base", "", "", "%2B9sdGxiqbAgyS31ktx%2B3Y3BpDh0%3D"},
      // GET&中文&测试 under the key 新浪微博密钥, both one byte per UTF-16 unit.
      {"Chinese", "GET&\xD6\xD0\xCE\xC4&\xB2\xE2\xCA\xD4", "\xD0\xC2\xC0\xCB\xCE\xA2\xB2\xA9\xC3\xDC\xD4\xBF",
       "rkIoPdeA7m4OyWuaXCNUsbnrIqA%3D"},
      // 70 times 微: 70 key bytes after the one-byte rule, more than a block, so hashed first.
      {"Chinese key longer than a block", "GET&\xD6\xD0\xCE\xC4&\xB2\xE2\xCA\xD4", repeat("\xCE\xA2", 70),
       "51P6fI%2FhveBdZJ1BLqwmUJw%2Bt%2BI%3D"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(signBaseString(row.base, row.key), row.expected);
  }
}

}  // namespace
