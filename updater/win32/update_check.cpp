#include "updater/win32/update_check.h"

#include <windows.h>

#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/product_server.h"
#include "updater/manifest.h"
#include "updater/updater.h"
#include "updater/win32/win32_updater_system.h"

namespace nimbo::updater::win32 {
namespace {

void check() noexcept {
  try {
    const std::filesystem::path folder = programFolder();
    // Never signalled: the check has nothing to stop and ends with the program at the latest.
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!never) return;
    Win32UpdaterSystem system(folder, nullptr, never, {});
    const Bytes server = system.fetch(product::updateFolderUrl() + kManifestName);
    const bool differs = serverVersionDiffers(server, system.readFile(kManifestName).value_or(Bytes()));
    CloseHandle(never);
    if (!differs) return;
    std::wstring updater = (folder / L"update.exe").wstring();
    std::wstring commandLine = L"\"" + updater + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(updater.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si,
                       &pi)) {
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
  } catch (const std::exception&) {
    // Out of memory: no update this time.
  }
}

}  // namespace

void startUpdateCheck() {
  try {
    std::thread(check).detach();
  } catch (const std::exception&) {
    // No thread, no check; the bar runs on.
  }
}

}  // namespace nimbo::updater::win32
