/*
 * Turns the service's XML answers into results: checkXmlAnswer loads into the caller's document
 * and reports an error text, while the two readers each load into a local document and copy
 * elements into fields by path. Every path ends in "/", the form GetText is given throughout. A
 * reader whose answer is empty or does not load returns its record untouched, so every field stays
 * empty.
 */
#include "weibo/response_documents.h"

#include "platform/codepage.h"

namespace nimbo::weibo {

// An empty serialised document counts as nothing parsed. Once error_code holds any text, the error
// element is returned even when it is empty or missing, so the caller still sees a failure.
std::optional<Text> checkXmlAnswer(std::string_view answer, XmlDocument& document) {
  document.Load(answer, true);
  if (document.ToBytes().empty()) return codepage::utf8ToGbk("无法接收数据");
  Text code;
  if (document.GetText("hash/error_code/", code) && !code.empty()) {
    Text error;
    document.GetText("hash/error/", error);
    return error;
  }
  return std::nullopt;
}

namespace {

// Loads the answer with both flags off; false when there is nothing to read.
bool load(std::string_view answer, XmlDocument& document) { return !answer.empty() && document.Load(answer); }

// GetText's result is dropped: a missing element reads as the empty text the local starts with.
Text field(const XmlDocument& document, std::string_view path) {
  Text text;
  document.GetText(path, text);
  return text;
}

}  // namespace

UserProfile readUserProfile(std::string_view answer) {
  UserProfile user;
  XmlDocument document;
  if (!load(answer, document)) return user;
  // Each entry pairs a member pointer with its element path, so one loop fills the whole record; a
  // new field needs only a new row here.
  const std::pair<Text UserProfile::*, const char*> fields[] = {
      {&UserProfile::id, "user/id/"},
      {&UserProfile::screen_name, "user/screen_name/"},
      {&UserProfile::name, "user/name/"},
      {&UserProfile::province, "user/province/"},
      {&UserProfile::city, "user/city/"},
      {&UserProfile::location, "user/location/"},
      {&UserProfile::description, "user/description/"},
      {&UserProfile::url, "user/url/"},
      {&UserProfile::profile_image_url, "user/profile_image_url/"},
      {&UserProfile::domain, "user/domain/"},
      {&UserProfile::gender, "user/gender/"},
      {&UserProfile::followers_count, "user/followers_count/"},
      {&UserProfile::friends_count, "user/friends_count/"},
      {&UserProfile::statuses_count, "user/statuses_count/"},
      {&UserProfile::favourites_count, "user/favourites_count/"},
      {&UserProfile::created_at, "user/created_at/"},
      {&UserProfile::following, "user/following/"},
      {&UserProfile::verified, "user/verified/"},
  };
  for (const auto& [member, path] : fields) user.*member = field(document, path);
  // Static, so the three GBK texts are converted once, on the first call.
  static const std::pair<const char*, Text> genders[] = {
      {"m", codepage::utf8ToGbk("男")}, {"f", codepage::utf8ToGbk("女")}, {"n", codepage::utf8ToGbk("未知")}};
  // Only the exact codes match: "f" becomes 女, while "F" or "x" is kept as read.
  for (const auto& [code, shown] : genders)
    if (user.gender == code) {
      user.gender = shown;
      break;
    }
  return user;
}

// Same scheme as the profile, field by field; new_status stays empty unless the answer carries it.
UnreadCounts readUnreadCounts(std::string_view answer) {
  UnreadCounts counts;
  XmlDocument document;
  if (!load(answer, document)) return counts;
  counts.status = field(document, "count/status/");
  counts.followers = field(document, "count/followers/");
  counts.comments = field(document, "count/comments/");
  counts.dm = field(document, "count/dm/");
  counts.mentions = field(document, "count/mentions/");
  counts.new_status = field(document, "count/new_status/");
  return counts;
}

}  // namespace nimbo::weibo
