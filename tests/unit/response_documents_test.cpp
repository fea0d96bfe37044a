// Reading the service's XML answers: the session's error check, the user document and the
// unread-count document, from the bytes the service sends (UTF-8) to GBK fields.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/codepage.h"
#include "weibo/response_documents.h"

namespace nimbo::weibo {
namespace {

// Expected text fields are given as UTF-8 literals and converted here, because the readers return
// GBK.
std::string gbk(const char* utf8) { return codepage::utf8ToGbk(utf8); }

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Gender is inserted exactly as given, so the mapping can be probed. withCity=false drops only
// <city>. The nested <status><id>99 checks that the reader takes the user's own id.
std::string userDocument(const std::string& gender, bool withCity = true) {
  return std::string(kDeclaration) +
         "<user><id>1404376560</id><screen_name>\xe5\xb0\x8f\xe6\x98\x8e</screen_name><name>xiaoming</name>"
         "<province>11</province>" + (withCity ? "<city>5</city>" : "") +
         "<location>\xe5\x8c\x97\xe4\xba\xac</location><description>a &amp; b</description><url>http://x.cn</url>"
         "<profile_image_url>http://tp1.example/1/50/1</profile_image_url><domain>xm</domain><gender>" + gender +
         "</gender><followers_count>12</followers_count><friends_count>34</friends_count>"
         "<statuses_count>56</statuses_count><favourites_count>7</favourites_count>"
         "<created_at>Fri Aug 28 00:00:00 +0800 2009</created_at><following>false</following>"
         "<verified>true</verified><status><id>99</id></status></user>";
}

// checkXmlAnswer yields nullopt when there is no error. Empty or non-XML bytes give one fixed
// receive-failure text. An error document gives its <error> content in GBK. An empty <error_code>
// counts as no error even when <error> has text.
TEST(XmlAnswerCheck, ErrorsAndTheirTexts) {
  struct Row {
    const char* what;
    std::string answer;
    std::optional<std::string> error;
  };
  const Row rows[] = {
      {"zero bytes", "", gbk("无法接收数据")},
      {"not XML", "<html><body>502 Bad Gateway", gbk("无法接收数据")},
      {"error document", std::string(kDeclaration) +
                             "<hash><request>/statuses/update.xml</request><error_code>400</error_code>"
                             "<error>40025:\xe4\xb8\x8d\xe8\x83\xbd\xe5\x8f\x91\xe5\xb8\x83\xe7\x9b\xb8\xe5\x90\x8c"
                             "</error></hash>",
       "40025:" + gbk("不能发布相同")},
      {"error code empty: no error", "<hash><error_code></error_code><error>x</error></hash>", std::nullopt},
      {"a user", userDocument("m"), std::nullopt},
  };
  // A fresh XmlDocument per row, so no row sees another's parse.
  for (const Row& row : rows) {
    XmlDocument document;
    EXPECT_EQ(checkXmlAnswer(row.answer, document), row.error) << row.what;
  }
}

TEST(UserDocument, EveryFieldInGbkAndTheGenderMadeReadable) {
  const UserProfile user = readUserProfile(userDocument("m"));
  ASSERT_TRUE(user.read());
  EXPECT_EQ(user.id, "1404376560");  // the user's own, not the nested status's
  EXPECT_EQ(user.screen_name, gbk("小明"));
  EXPECT_EQ(user.name, "xiaoming");
  EXPECT_EQ(user.province, "11");
  EXPECT_EQ(user.city, "5");
  EXPECT_EQ(user.location, gbk("北京"));
  EXPECT_EQ(user.description, "a &amp; b");  // the document module knows no entities
  EXPECT_EQ(user.url, "http://x.cn");
  EXPECT_EQ(user.profile_image_url, "http://tp1.example/1/50/1");
  EXPECT_EQ(user.domain, "xm");
  EXPECT_EQ(user.gender, gbk("男"));
  EXPECT_EQ(user.followers_count, "12");
  EXPECT_EQ(user.friends_count, "34");
  EXPECT_EQ(user.statuses_count, "56");
  EXPECT_EQ(user.favourites_count, "7");
  EXPECT_EQ(user.created_at, "Fri Aug 28 00:00:00 +0800 2009");
  EXPECT_EQ(user.following, "false");
  EXPECT_EQ(user.verified, "true");

  // Only the lowercase letters m, f and n are turned into words. Anything else, including "M" and
  // the empty string, is kept as it stands.
  const std::pair<const char*, std::string> genders[] = {
      {"m", gbk("男")}, {"f", gbk("女")}, {"n", gbk("未知")}, {"M", "M"}, {"", ""}, {"male", "male"}};
  for (const auto& [given, shown] : genders) EXPECT_EQ(readUserProfile(userDocument(given)).gender, shown) << given;
}

// A missing element leaves only its own field empty; the fields around it are still read.
TEST(UserDocument, AMissingElementLeavesOnlyItsField) {
  const UserProfile user = readUserProfile(userDocument("f", false));
  EXPECT_EQ(user.city, "");
  EXPECT_EQ(user.province, "11");
  EXPECT_EQ(user.location, gbk("北京"));
  EXPECT_EQ(user.gender, gbk("女"));
}

// Empty bytes, an unclosed element, JSON and an error document all give read() == false with every
// field empty.
TEST(UserDocument, NothingReadableGivesAnEmptyRecord) {
  for (const std::string& answer : {std::string(), std::string("<user><id>1</id"), std::string("{\"id\": 1}"),
                                   std::string("<hash><error_code>401</error_code></hash>")}) {
    const UserProfile user = readUserProfile(answer);
    EXPECT_FALSE(user.read()) << answer;
    EXPECT_EQ(user.screen_name, "") << answer;
  }
}

// Counts stay strings as sent; "0" and "12" are not parsed.
TEST(UnreadCountDocument, SixFieldsAsTheyStand) {
  const UnreadCounts counts = readUnreadCounts(std::string(kDeclaration) +
                                               "<count><status>3</status><followers>1</followers><comments>0"
                                               "</comments><dm>12</dm><mentions>2</mentions><new_status>1"
                                               "</new_status></count>");
  EXPECT_EQ(counts.status, "3");
  EXPECT_EQ(counts.followers, "1");
  EXPECT_EQ(counts.comments, "0");
  EXPECT_EQ(counts.dm, "12");
  EXPECT_EQ(counts.mentions, "2");
  EXPECT_EQ(counts.new_status, "1");

  // Elements that are absent come back as empty strings.
  const UnreadCounts without = readUnreadCounts("<count><status>0</status><followers>4</followers></count>");
  EXPECT_EQ(without.followers, "4");
  EXPECT_EQ(without.new_status, "");
  EXPECT_EQ(without.mentions, "");

  // Without a closing root tag nothing is read, not even the <followers> element that is present.
  const UnreadCounts broken = readUnreadCounts("<count><followers>4</followers>");
  EXPECT_EQ(broken.followers, "");
}

}  // namespace
}  // namespace nimbo::weibo
