// The main program's update check: once per start, on a thread of its own that touches no
// window, compare the server's manifest version with the local one and start "update.exe"
// from the program folder when they differ. Silent on every failure; never waited for.
#pragma once

namespace nimbo::updater::win32 {

// Starts the check and returns at once. UI thread (any thread works).
void startUpdateCheck();

}  // namespace nimbo::updater::win32
