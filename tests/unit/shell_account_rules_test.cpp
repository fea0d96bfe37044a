// The account corner's window-free rules: the login hand-off address, the placeholder avatar,
// the count colours and the unread announcements with their exact notice texts.
#include <gtest/gtest.h>

#include "shell/account_rules.h"
#include "shell/gbk.h"

namespace nimbo::shell {
namespace {

// Only the product server's own hand-off page hands a token over: the same scheme, host and
// port as the root, the exact path under the root's own path, a plain "token||secret" query.
TEST(LoginHandOff, OnlyTheProductServersHandOffPage) {
  struct Row {
    const char* root;
    const char* address;
    bool handed;
    const char* token;
    const char* secret;
  };
  const char* https = "https://www.nimbo.com.cn";
  const Row rows[] = {
      {https, "https://www.nimbo.com.cn/sina1/put.php?abc||def", true, "abc", "def"},
      {https, "HTTPS://WWW.Nimbo.com.cn:443/sina1/put.php?abc||def", true, "abc", "def"},  // same place
      {"http://127.0.0.1:8", "http://127.0.0.1:8/sina1/put.php?||def", true, "", "def"},  // no sign-in
      {https, "https://www.nimbo.com.cn/sina1/put.php?abc||", true, "abc", ""},
      {"https://www.nimbo.com.cn/app/", "https://www.nimbo.com.cn/app/sina1/put.php?a1||b2", true, "a1", "b2"},
      {"http://127.0.0.1:8", "http://127.0.0.1:8/sina1/put.php?0123abcdef||fedcba3210", true, "0123abcdef",
       "fedcba3210"},
      // The text around the pair.
      {https, "https://www.nimbo.com.cn/sina1/put.php?abc||def?x=1", false, "", ""},  // two "?"
      {https, "https://www.nimbo.com.cn/sina1/put.php?abc||d||ef", false, "", ""},
      {https, "https://www.nimbo.com.cn/sina1/put.php?abcdef", false, "", ""},
      {https, "https://www.nimbo.com.cn/sina1/put.php", false, "", ""},
      {https, "https://www.nimbo.com.cn/sina1/put.php?abc||def#x", false, "", ""},
      {https, "https://www.nimbo.com.cn/sina1/put.php?abc||de&f=1", false, "", ""},
      {https, "https://www.nimbo.com.cn/sina1/put.php?a%20c||def", false, "", ""},
      {https, "https://www.nimbo.com.cn/sina1/put.php?\xb0\x7c||def", false, "", ""},
      // Somewhere else.
      {https, "https://evil.test/sina1/put.php?abc||def", false, "", ""},
      {https, "https://www.nimbo.com.cn.evil.test/sina1/put.php?abc||def", false, "", ""},
      {https, "https://www.nimbo.com.cn:8443/sina1/put.php?abc||def", false, "", ""},
      {https, "http://www.nimbo.com.cn/sina1/put.php?abc||def", false, "", ""},  // plain http
      {"http://127.0.0.1:8", "http://127.0.0.1:9/sina1/put.php?abc||def", false, "", ""},
      {"http://127.0.0.1:8", "http://127.0.0.1/sina1/put.php?abc||def", false, "", ""},
      {https, "https://www.nimbo.com.cn@evil.test/sina1/put.php?abc||def", false, "", ""},
      {https, "https://user@www.nimbo.com.cn/sina1/put.php?abc||def", false, "", ""},
      {https, "ftp://www.nimbo.com.cn/sina1/put.php?abc||def", false, "", ""},
      {https, "https://evil.test/?https://www.nimbo.com.cn/sina1/put.php?abc||def", false, "", ""},
      // Another path.
      {https, "https://www.nimbo.com.cn/sina1/put.php.evil/?abc||def", false, "", ""},
      {https, "https://www.nimbo.com.cn/x/sina1/put.php?abc||def", false, "", ""},
      {https, "https://www.nimbo.com.cn/sina1/put.phpx?abc||def", false, "", ""},
      {https, "https://www.nimbo.com.cn/SINA1/put.php?abc||def", false, "", ""},  // case counts
      {https, "https://www.nimbo.com.cn/sina1/put%2Ephp?abc||def", false, "", ""},
      {https, "https://www.nimbo.com.cn//sina1/put.php?abc||def", false, "", ""},
      {https, "https://www.nimbo.com.cn/sina1/index.html", false, "", ""},
      {"https://www.nimbo.com.cn/app", "https://www.nimbo.com.cn/sina1/put.php?abc||def", false, "", ""},
      {https, "https://www.nimbo.com.cn\\sina1/put.php?abc||def", false, "", ""},
      {https, "", false, "", ""},
      {"", "https://www.nimbo.com.cn/sina1/put.php?abc||def", false, "", ""},
  };
  for (const Row& row : rows) {
    const std::optional<LoginHandOff> handOff = parseLoginHandOff(row.address, row.root);
    ASSERT_EQ(handOff.has_value(), row.handed) << row.address;
    if (!handOff) continue;
    EXPECT_TRUE(isLoginHandOffPage(row.address, row.root)) << row.address;
    EXPECT_EQ(handOff->token, row.token) << row.address;
    EXPECT_EQ(handOff->secret, row.secret) << row.address;
  }
  // The page itself, whatever it carries, is what a browser window must not send out.
  EXPECT_TRUE(isLoginHandOffPage("https://www.nimbo.com.cn/sina1/put.php?abc||def?x=1", https));
  EXPECT_TRUE(isLoginHandOffPage("https://www.nimbo.com.cn/sina1/put.php", https));
  EXPECT_FALSE(isLoginHandOffPage("https://evil.test/sina1/put.php?abc||def", https));
}

// A stored sign-in is forgotten for a refusal of the credentials only.
TEST(CredentialsRejected, OnlyTheServicesNoToTheToken) {
  struct Row {
    const char* answer;
    bool rejected;
  };
  const Row rows[] = {
      {"<hash><request>/account/verify_credentials.xml</request><error_code>401</error_code>"
       "<error>40105:token unknown</error></hash>", true},
      {"<hash><error_code>403</error_code><error>40302:forbidden</error></hash>", true},
      {"<hash><error_code>400</error_code><error>40111:token expired</error></hash>", true},
      {"<hash><error_code>500</error_code><error>50001:busy</error></hash>", false},
      {"<hash><error_code>400</error_code><error>40013:picture</error></hash>", false},
      {"<user><id>1</id></user>", false},
      {"<html>maintenance</html>", false},
      {"", false},
  };
  for (const Row& row : rows) EXPECT_EQ(credentialsRejected(row.answer), row.rejected) << row.answer;
}

TEST(PlaceholderAvatar, OnlyAFiftyPixelGif89a) {
  EXPECT_TRUE(isPlaceholderAvatar(std::string("GIF89a2\0" "2\0\x80", 11)));
  EXPECT_FALSE(isPlaceholderAvatar(std::string("GIF89a\x64\0\x64\0", 10)));  // 100 pixels wide
  EXPECT_FALSE(isPlaceholderAvatar(std::string("GIF87a2\0" "2\0", 10)));
  EXPECT_FALSE(isPlaceholderAvatar("\xFF\xD8\xFF\xE0"));  // a 50-pixel JPEG is shown as it is
  EXPECT_FALSE(isPlaceholderAvatar(""));
}

TEST(CountColour, ZeroWhiteOtherRedEmptyUnchanged) {
  EXPECT_EQ(countColour("0"), kWhite);
  EXPECT_EQ(countColour("12"), kRed);
  EXPECT_EQ(countColour("00"), kRed);
  EXPECT_EQ(countColour(""), std::nullopt);
}

TEST(UnreadNotices, TextsWithTheirSpaces) {
  EXPECT_EQ(noticeText(Counter::Followers, "3"), std::string(16, ' ') + gbk("增加3位新粉丝") + std::string(11, ' '));
  EXPECT_EQ(noticeText(Counter::Comments, "12"), std::string(17, ' ') + gbk("有12条新评论") + std::string(11, ' '));
  EXPECT_EQ(noticeText(Counter::DirectMessages, "2"), std::string(17, ' ') + gbk("有2条新私信") + std::string(11, ' '));
  EXPECT_EQ(noticeText(Counter::Mentions, "5"), std::string(17, ' ') + "5  " + gbk("条微博提到我") + std::string(11, ' '));
}

TEST(UnreadNotices, AnnouncedOncePerNewValue) {
  std::array<Text, 4> lastSeen{};
  struct Poll {
    std::array<Text, 4> polled;  // followers, comments, direct messages, mentions
    std::vector<Text> want;
  };
  const Poll polls[] = {
      {{"3", "0", "0", "0"}, {noticeText(Counter::Followers, "3")}},
      {{"3", "0", "0", "0"}, {}},  // the same 3 again
      {{"0", "0", "0", "0"}, {}},  // 0 is never announced and keeps the 3
      {{"3", "0", "0", "0"}, {}},  // equal to what was announced
      {{"4", "1", "2", ""}, {noticeText(Counter::Followers, "4"), noticeText(Counter::Comments, "1"),
                              noticeText(Counter::DirectMessages, "2")}},  // in order; the last stays visible
      {{"", "", "", "7"}, {noticeText(Counter::Mentions, "7")}},  // a partial answer still announces
  };
  for (size_t i = 0; i < std::size(polls); ++i) EXPECT_EQ(announcements(lastSeen, polls[i].polled), polls[i].want) << i;
  EXPECT_EQ(lastSeen, (std::array<Text, 4>{"4", "1", "2", "7"}));

  // A click on a row sets its entry to "0": the next poll reporting the same count announces it.
  lastSeen[2] = "0";
  EXPECT_EQ(announcements(lastSeen, {"4", "1", "2", "7"}), std::vector<Text>{noticeText(Counter::DirectMessages, "2")});
}

}  // namespace
}  // namespace nimbo::shell
