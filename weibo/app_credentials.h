// The application's consumer key and secret. They are settings, not literals spread through the
// code: config.ini may carry others (section "weibo", keys "app_key" and "app_secret"), and an
// empty or missing value falls back to the built-in default. Any thread; pure.
#pragma once

#include <string_view>

#include "platform/text.h"

namespace nimbo::weibo {

inline constexpr std::string_view kAppSettingsSection = "weibo";
inline constexpr std::string_view kAppKeySetting = "app_key";
inline constexpr std::string_view kAppSecretSetting = "app_secret";

struct AppCredentials {
  Text key;
  Text secret;
};

// The defaults, overridden one by one by the configured values that are not empty.
AppCredentials appCredentials(std::string_view configuredKey = {}, std::string_view configuredSecret = {});

}  // namespace nimbo::weibo
