/*
 * Builds API addresses from the built-in root or a non-empty NIMBO_WEIBO_API_ROOT, trimming
 * trailing slashes and appending exactly one.
 */
#include "weibo/weibo_hosts.h"

#include <cstdlib>

namespace nimbo::weibo {

Text apiRoot() {
  Text root(kBuiltInApiRoot);
  if (const char* env = std::getenv("NIMBO_WEIBO_API_ROOT"); env && *env) root = env;
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root + "/";
}

Text apiUrl(std::string_view path) { return apiRoot() + Text(path); }

}  // namespace nimbo::weibo
