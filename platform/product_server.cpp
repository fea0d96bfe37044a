#include "platform/product_server.h"

#include <cstdlib>

namespace nimbo::product {

std::string serverRoot() {
  std::string root(kBuiltInRoot);
  if (const char* env = std::getenv("NIMBO_SERVER_ROOT"); env && *env) root = env;
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}

std::string serverUrl(std::string_view path) { return serverRoot() + std::string(path); }

std::string updateFolderUrl() { return serverUrl("/update/"); }

std::string usagePingUrl() { return serverUrl("/tongji.html"); }

std::string loginPageUrl() { return serverUrl("/sina1/"); }

std::string sharePictureUrl(std::string_view path) { return serverUrl(path); }

std::string webSiteUrl() { return serverRoot(); }

}  // namespace nimbo::product
