// The account corner's window-free rules: the login hand-off address, the placeholder avatar,
// the count colours and the unread announcements with their exact notice texts.
#include <gtest/gtest.h>

#include "shell/account_rules.h"
#include "shell/gbk.h"

namespace nimbo::shell {
namespace {

TEST(LoginHandOff, SplitRules) {
  struct Row {
    const char* address;
    bool handed;
    const char* token;
    const char* secret;
  };
  const Row rows[] = {
      {"http://www.nimbo.com.cn/sina1/put.php?abc||def", true, "abc", "def"},
      {"http://127.0.0.1:8/sina1/put.php?||def", true, "", "def"},  // handed over, but no sign-in
      {"http://www.nimbo.com.cn/sina1/put.php?abc||", true, "abc", ""},
      {"http://www.nimbo.com.cn/sina1/put.php?abc||def?x=1", false, "", ""},  // two "?"
      {"http://www.nimbo.com.cn/sina1/put.php?abc||d||ef", false, "", ""},
      {"http://www.nimbo.com.cn/sina1/put.php?abcdef", false, "", ""},
      {"http://www.nimbo.com.cn/SINA1/put.php?abc||def", false, "", ""},  // case counts
      {"http://www.nimbo.com.cn/sina1/index.html", false, "", ""},
  };
  for (const Row& row : rows) {
    const std::optional<LoginHandOff> handOff = parseLoginHandOff(row.address);
    ASSERT_EQ(handOff.has_value(), row.handed) << row.address;
    if (!handOff) continue;
    EXPECT_EQ(handOff->token, row.token) << row.address;
    EXPECT_EQ(handOff->secret, row.secret) << row.address;
  }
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
