#include "shell/win32/ping.h"

#include <windows.h>
#include <wininet.h>

#include <exception>
#include <iterator>
#include <string>
#include <thread>

#include "platform/win32/unique_internet.h"

namespace nimbo::shell::win32 {
namespace {

// The page's contents do not matter; reading stops here and at the time-outs, so that a server
// that answers without end cannot keep the thread busy.
constexpr DWORD kPingReadLimit = 1u << 20;
constexpr DWORD kPingTimeoutMs = 30000;

void ping(const std::wstring& url) noexcept {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  wchar_t host[256] = {};
  wchar_t path[2048] = {};
  wchar_t extra[2048] = {};
  parts.lpszHostName = host;
  parts.dwHostNameLength = static_cast<DWORD>(std::size(host));
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = static_cast<DWORD>(std::size(path));
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = static_cast<DWORD>(std::size(extra));
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts)) return;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return;
  const std::wstring target = std::wstring(*path ? path : L"/") + extra;

  // Connection and request made one by one, so that every handle gets the time-outs (a request
  // opened by URL in one call has already waited for its answer before it could get them).
  nimbo::win32::UniqueInternet session(InternetOpenW(L"Mozilla/4.0 (compatible; Nimbo)", INTERNET_OPEN_TYPE_PRECONFIG,
                                                      nullptr, nullptr, 0));
  if (!session) return;
  nimbo::win32::setInternetTimeouts(session.get(), kPingTimeoutMs);
  nimbo::win32::UniqueInternet connection(
      InternetConnectW(session.get(), host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return;
  nimbo::win32::setInternetTimeouts(connection.get(), kPingTimeoutMs);
  const DWORD flags = nimbo::win32::kNoCacheFlags | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES |
                      (parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0);
  nimbo::win32::UniqueInternet request(
      HttpOpenRequestW(connection.get(), L"GET", target.c_str(), nullptr, nullptr, nullptr, flags, 0));
  if (!request) return;
  nimbo::win32::setInternetTimeouts(request.get(), kPingTimeoutMs);
  if (!HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) return;
  char buffer[4096];
  DWORD got = 0;
  for (DWORD total = 0; total < kPingReadLimit && InternetReadFile(request.get(), buffer, sizeof buffer, &got) && got > 0;)
    total += got;
}

}  // namespace

void pingInBackground(std::wstring url) {
  try {
    std::thread([u = std::move(url)] { ping(u); }).detach();
  } catch (const std::exception&) {
    // No thread, no ping: it fails silently like every ping.
  }
}

}  // namespace nimbo::shell::win32
