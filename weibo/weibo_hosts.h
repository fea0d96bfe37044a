// Addresses of the Weibo service. The API host is a built-in value; the environment variable
// NIMBO_WEIBO_API_ROOT replaces it for development and tests (devserver's stand-in on 127.0.0.1),
// so that no test ever reaches the real service. Any thread may call; nothing fails.
#pragma once

#include <string_view>

#include "platform/text.h"

namespace nimbo::weibo {

inline constexpr std::string_view kBuiltInApiRoot = "http://api.t.sina.com.cn/";

// The API root, always with one trailing slash.
Text apiRoot();
// apiRoot() + path, where path has no leading slash ("oauth/request_token").
Text apiUrl(std::string_view path);

}  // namespace nimbo::weibo
