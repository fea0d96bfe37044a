#include "shell/win32/ping.h"

#include <windows.h>
#include <wininet.h>

#include <exception>
#include <thread>

#include "platform/win32/unique_internet.h"

namespace nimbo::shell::win32 {
namespace {

void ping(const std::wstring& url) noexcept {
  nimbo::win32::UniqueInternet session(InternetOpenW(L"Mozilla/4.0 (compatible; Nimbo)", INTERNET_OPEN_TYPE_PRECONFIG,
                                                      nullptr, nullptr, 0));
  if (!session) return;
  nimbo::win32::UniqueInternet request(InternetOpenUrlW(
      session.get(), url.c_str(), nullptr, 0,
      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES, 0));
  if (!request) return;
  char buffer[4096];
  DWORD got = 0;
  while (InternetReadFile(request.get(), buffer, sizeof buffer, &got) && got > 0) {
  }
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
