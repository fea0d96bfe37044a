// Token-exchange answers: the "data" section they are read as, and the check.
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "weibo/token_answer.h"

namespace nimbo::weibo {
namespace {

TEST(SettingsText, ReadsSectionsLikeASettingsFile) {
  const SettingsText s(
      "[data]\r\n  a=1  \r\n\r\nb = two=2\r\n\xA1\xA1" "c=3\xA1\xA1\r\nnoequals\r\n=empty\r\na=later\r\n[ other ]\r\na=x\r\n");
  EXPECT_EQ(s.value("data", "a"), "later");     // the later line wins
  EXPECT_EQ(s.value("data", "b"), " two=2");    // name stripped, value kept as written
  EXPECT_EQ(s.value("data", "c"), "3");         // the full-width blank around the line goes
  EXPECT_EQ(s.value(" data ", " a "), "later"); // lookups are stripped too
  EXPECT_EQ(s.value("other", "a"), "x");
  EXPECT_EQ(s.value("Data", "a"), "");          // exact, with case
  EXPECT_EQ(s.value("data", ""), "");
  EXPECT_EQ(s.value("data", "noequals"), "");
  EXPECT_EQ(SettingsText("a=1\r\n").value("", "a"), "");  // no section: not stored
  // A section line's last character goes whole: here one whose trail byte is "]" (81 5D).
  EXPECT_EQ(SettingsText("[a\x81\x5D\r\nk=v\r\n").value("a", "k"), "v");
  EXPECT_EQ(SettingsText("[\xCA\xFD\xBE\xDD]\r\nk=v\r\n").value("\xCA\xFD\xBE\xDD", "k"), "v");
}

TEST(TokenAnswer, SectionAndCheck) {
  EXPECT_EQ(tokenAnswerSection("oauth_token=t%20k&oauth_token_secret=s"), "[data]\r\noauth_token=t k\r\noauth_token_secret=s");

  struct Row {
    const char* what;
    std::string answer;
    bool ok;
    std::string error;
    std::string token, secret;
  } rows[] = {
      {"tokens", "oauth_token=abc&oauth_token_secret=def&user_id=42", true, "", "abc", "def"},
      {"a wrong verifier", "error_code=401&error=40112:Error: verifier wrong&error_CN=x", false,
       codepage::utf8ToGbk("授权码错误"), "", ""},
      {"another refusal: the whole section", "error_code=401&error=40107:bad&error_CN=y", false,
       "[data]\r\nerror_code=401\r\nerror=40107:bad\r\nerror_CN=y", "", ""},
      {"no secret", "oauth_token=abc", false, codepage::utf8ToGbk("无法接收数据"), "", ""},
      {"not a token answer", "<html>502</html>", false, codepage::utf8ToGbk("无法接收数据"), "", ""},
      {"nothing", "", false, codepage::utf8ToGbk("无法接收数据"), "", ""},
  };
  for (const Row& r : rows) {
    const TokenAnswer a = checkTokenAnswer(r.answer);
    EXPECT_EQ(a.ok, r.ok) << r.what;
    EXPECT_EQ(a.error, r.error) << r.what;
    EXPECT_EQ(a.token, r.token) << r.what;
    EXPECT_EQ(a.tokenSecret, r.secret) << r.what;
  }
}

}  // namespace
}  // namespace nimbo::weibo
