// The query text of an endpoint call: name=value pairs joined by "&", in the order they are
// added, each kept or left out by the rule of its argument kind. Pure; any thread.
#pragma once

#include <string_view>

#include "platform/text.h"
#include "weibo/script_helpers.h"

namespace nimbo::weibo {

class QueryText {
 public:
  // Always included, even when empty.
  QueryText& fixed(std::string_view name, std::string_view value) { return pair(name, value); }
  QueryText& fixedEnc(std::string_view name, std::string_view value) { return pair(name, urlEncode(value)); }
  // Included when not empty.
  QueryText& text(std::string_view name, std::string_view value) { return value.empty() ? *this : pair(name, value); }
  QueryText& textEnc(std::string_view name, std::string_view value) {
    return value.empty() ? *this : pair(name, urlEncode(value));
  }
  // Included when above 0, in decimal.
  QueryText& count(std::string_view name, int value) { return value > 0 ? pair(name, decimal(value)) : *this; }
  // The fixed pair ("base_app=1") only when the argument is 1.
  QueryText& flag(std::string_view fixedPair, int value) { return value == 1 ? raw(fixedPair) : *this; }
  // Included only inside [low, high].
  QueryText& range(std::string_view name, int value, int low, int high) {
    return value >= low && value <= high ? pair(name, decimal(value)) : *this;
  }
  // "user_id" when the id is given, else the encoded "screen_name" when that is given.
  QueryText& user(std::string_view userId, std::string_view screenName) {
    return userId.empty() ? textEnc("screen_name", screenName) : pair("user_id", userId);
  }
  // From here on every pair carries its "&", even the first: the query text may begin with "&".
  QueryText& ampersandAlways() {
    ampersandAlways_ = true;
    return *this;
  }
  QueryText& raw(std::string_view wholePair) {
    if (!text_.empty() || ampersandAlways_) text_ += '&';
    text_ += wholePair;
    return *this;
  }

  const Text& str() const { return text_; }

 private:
  QueryText& pair(std::string_view name, std::string_view value) { return raw(Text(name) + "=" + Text(value)); }
  static Text decimal(int value) { return std::to_string(value); }

  Text text_;
  bool ampersandAlways_ = false;
};

}  // namespace nimbo::weibo
