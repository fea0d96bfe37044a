// The usage ping without a browser control: a plain WinINet GET of the address on a worker
// thread of its own, body read and dropped, nothing reported. Any thread may call; returns at
// once; the thread touches no window and is never waited for (a stalled server keeps it for the
// connection's time-outs, an endless page for the first mebibyte).
#pragma once

#include <string>

namespace nimbo::shell::win32 {

void pingInBackground(std::wstring url);

}  // namespace nimbo::shell::win32
