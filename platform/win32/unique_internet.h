// The handle owner for WinINet handles (sessions, connections, requests).
#pragma once

#include <windows.h>
#include <wininet.h>

#include "platform/win32/unique_handle.h"

namespace nimbo::win32 {

inline void closeInternetHandle(HINTERNET handle) noexcept { InternetCloseHandle(handle); }
using UniqueInternet = UniqueHandle<NullableHandleTraits<HINTERNET, &closeInternetHandle>>;

// Every request of the programs: answers are never written to the cache (tokens travel in URLs)
// and always come from the server.
inline constexpr DWORD kNoCacheFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;

// Connect, send and receive time-outs for what is done through `handle`: without them a server
// that accepts and then says nothing keeps a call blocked for as long as the system's default
// allows, and the thread that made it with it. Set them on every handle of an exchange (session,
// connection and request): Windows passes them down from the session, Wine takes the send and
// receive time-outs only from the connection or the request.
inline void setInternetTimeouts(HINTERNET handle, DWORD milliseconds) noexcept {
  for (const DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
    InternetSetOptionW(handle, option, &milliseconds, sizeof milliseconds);
}

}  // namespace nimbo::win32
