// The handle owner for WinINet handles (sessions, connections, requests).
#pragma once

#include <windows.h>
#include <wininet.h>

#include "platform/win32/unique_handle.h"

namespace nimbo::win32 {

inline void closeInternetHandle(HINTERNET handle) noexcept { InternetCloseHandle(handle); }
using UniqueInternet = UniqueHandle<NullableHandleTraits<HINTERNET, &closeInternetHandle>>;

}  // namespace nimbo::win32
