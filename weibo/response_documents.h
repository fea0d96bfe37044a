// Reading the service's XML answers.
//
// Pure functions on the caller's own XmlDocument; any thread. Nothing throws; an answer that is
// not XML reads as an error (the check) or as an empty record (the readers).
#pragma once

#include <optional>
#include <string_view>

#include "platform/text.h"
#include "xml/xml_document.h"

namespace nimbo::weibo {

// Loads `answer` into `document` (other encodings converted) and says whether it is an error:
// the text to record ("无法接收数据" when nothing could be parsed, else the error element of an
// error document with a non-empty error code), or nothing when the answer is no error.
std::optional<Text> checkXmlAnswer(std::string_view answer, nimbo::XmlDocument& document);

// The user document (root "user"), field by field as the document carries it (GBK); gender made
// readable ("m" 男, "f" 女, "n" 未知, anything else kept).
struct UserProfile {
  Text id;  // empty: no user was read
  Text screen_name;
  Text name;
  Text province;
  Text city;
  Text location;
  Text description;
  Text url;
  Text profile_image_url;
  Text domain;
  Text gender;
  Text followers_count;
  Text friends_count;
  Text statuses_count;
  Text favourites_count;
  Text created_at;
  Text following;
  Text verified;

  bool read() const { return !id.empty(); }
};

// The unread-count document (root "count"). new_status is "1" when a new status exists, and only
// there when the call asked for it.
struct UnreadCounts {
  Text status;
  Text followers;
  Text comments;
  Text dm;
  Text mentions;
  Text new_status;
};

// Empty records for an empty answer or one that does not load; a missing element leaves its
// field empty.
UserProfile readUserProfile(std::string_view answer);
UnreadCounts readUnreadCounts(std::string_view answer);

}  // namespace nimbo::weibo
