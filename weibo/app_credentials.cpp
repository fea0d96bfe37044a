/*
 * Returns the key and secret, each taken from its configured value when that is not empty and
 * otherwise from the built-in constant, so a configured secret with an empty key still gets the
 * default key.
 */
#include "weibo/app_credentials.h"

namespace nimbo::weibo {
namespace {

constexpr std::string_view kDefaultAppKey = "5120346987";
constexpr std::string_view kDefaultAppSecret = "7b30f3939ecb0cf674f6351925253fd6";

}  // namespace

AppCredentials appCredentials(std::string_view configuredKey, std::string_view configuredSecret) {
  return {Text(configuredKey.empty() ? kDefaultAppKey : configuredKey),
          Text(configuredSecret.empty() ? kDefaultAppSecret : configuredSecret)};
}

}  // namespace nimbo::weibo
