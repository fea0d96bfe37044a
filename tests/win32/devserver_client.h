// Reaching devserver from the Win32 tests, apart from the code under test: its address (the
// environment variable NIMBO_DEVSERVER, which scripts/test.sh sets), plain requests to its control
// interface, and the string values of its JSON answers.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/unique_internet.h"

namespace nimbo::test {

// For example "http://127.0.0.1:8123"; empty when the tests run without devserver.
inline std::string devserverUrl() {
  char value[512] = {};
  const DWORD n = GetEnvironmentVariableA("NIMBO_DEVSERVER", value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// True when the run is a CI run (CI=true): there a missing server means a broken pipeline.
inline bool underCi() {
  char value[16] = {};
  const DWORD n = GetEnvironmentVariableA("CI", value, sizeof value);
  return n > 0 && n < sizeof value && lstrcmpiA(value, "true") == 0;
}

struct HttpResult {
  int status = 0;  // 0 when no answer arrived
  std::string body;
};

// One request to `url` ("http://host:port/path"), with `body` sent as JSON.
inline HttpResult devserverRequest(const std::string& method, const std::string& url, const std::string& body = {}) {
  HttpResult result;
  const std::string rest = url.substr(url.find("//") + 2);
  const std::string hostPort = rest.substr(0, rest.find('/'));
  const std::string path = rest.size() > hostPort.size() ? rest.substr(hostPort.size()) : "/";
  const std::size_t colon = hostPort.find(':');
  const auto port = static_cast<INTERNET_PORT>(colon == std::string::npos ? 80 : std::stoi(hostPort.substr(colon + 1)));
  win32::UniqueInternet session(InternetOpenA("nimbo-test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!session) return result;
  win32::UniqueInternet connection(InternetConnectA(session.get(), hostPort.substr(0, colon).c_str(), port, nullptr,
                                                    nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return result;
  win32::UniqueInternet request(HttpOpenRequestA(connection.get(), method.c_str(), path.c_str(), nullptr, nullptr,
                                                 nullptr, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
  if (!request) return result;
  const char* type = "Content-Type: application/json\r\n";
  if (!HttpSendRequestA(request.get(), type, static_cast<DWORD>(-1), const_cast<char*>(body.data()),
                        static_cast<DWORD>(body.size())))
    return result;
  DWORD status = 0;
  DWORD size = sizeof status;
  HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
  result.status = static_cast<int>(status);
  char buffer[8192];
  DWORD got = 0;
  while (InternetReadFile(request.get(), buffer, sizeof buffer, &got) && got > 0) result.body.append(buffer, got);
  return result;
}

// Every string value of `key` in devserver's JSON, in order (only the escapes JSON allows).
inline std::vector<std::string> jsonStrings(const std::string& json, const std::string& key) {
  std::vector<std::string> values;
  const std::string marker = "\"" + key + "\": \"";
  for (std::size_t at = json.find(marker); at != std::string::npos; at = json.find(marker, at)) {
    at += marker.size();
    std::string value;
    while (at < json.size() && json[at] != '"') {
      char c = json[at++];
      if (c == '\\' && at < json.size()) {
        const char e = json[at++];
        switch (e) {
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case 'u':
            c = static_cast<char>(std::stoi(json.substr(at, 4), nullptr, 16));  // ASCII is all we look at
            at += 4;
            break;
          default: c = e;
        }
      }
      value += c;
    }
    values.push_back(value);
  }
  return values;
}

// Points the Weibo client at `root` (devserver's stand-in) while it lives, and back afterwards.
class WeiboApiRoot {
 public:
  explicit WeiboApiRoot(const std::string& root) {
    if (const char* old = std::getenv("NIMBO_WEIBO_API_ROOT")) old_ = old;
    _putenv_s("NIMBO_WEIBO_API_ROOT", root.c_str());
  }
  ~WeiboApiRoot() { _putenv_s("NIMBO_WEIBO_API_ROOT", old_.c_str()); }
  WeiboApiRoot(const WeiboApiRoot&) = delete;
  WeiboApiRoot& operator=(const WeiboApiRoot&) = delete;

 private:
  std::string old_;
};

}  // namespace nimbo::test

// Skips a test whose server or variables are missing when it is run by hand, and fails it under
// CI=true, so that a pipeline that lost its server cannot look green.
#define NIMBO_SKIP_OR_FAIL_IN_CI(message)   \
  do {                                      \
    if (::nimbo::test::underCi()) {         \
      GTEST_FAIL() << message;              \
    } else {                                \
      GTEST_SKIP() << message;              \
    }                                       \
  } while (0)
