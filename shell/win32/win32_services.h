// The shell's other seams on Win32: the two INI files in the program's run directory (profile
// strings, GBK texts through the W functions with an explicit code page), and the desktop
// services (the default browser's "open", the update check). UI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "shell/ui.h"

namespace nimbo::shell::win32 {

// The folder of the running program (where config.ini, user.ini and update.exe live).
std::filesystem::path runDirectory();

class IniSettings final : public SettingsFiles {
 public:
  explicit IniSettings(std::filesystem::path directory) : directory_(std::move(directory)) {}
  Text read(std::string_view file, std::string_view section, std::string_view key) override;
  bool write(std::string_view file, std::string_view section, std::string_view key, const Text& value) override;
  bool remove(std::string_view file) override;
  // config.ini as run directory + "\config.ini", user.ini as run directory + "/user.ini"
  // (written differently of old; both name the same folder).
  std::wstring pathOf(std::string_view file) const;

 private:
  std::filesystem::path directory_;
};

class Win32Desktop final : public Desktop {
 public:
  // The system's "open" of an address that passed the gate (tests record it instead).
  using OpenAction = std::function<void(const std::wstring& url)>;
  static void shellOpen(const std::wstring& url);

  explicit Win32Desktop(void (*startUpdateCheck)(), OpenAction open = shellOpen)
      : startUpdateCheck_(startUpdateCheck), open_(std::move(open)) {}
  void openUrl(const Text& url) override;
  void startUpdateCheck() override {
    if (startUpdateCheck_) startUpdateCheck_();
  }
  Bytes download(const Text& url) override;
  bool setStartAtLogon(bool on) override;

 private:
  void (*startUpdateCheck_)();
  OpenAction open_;
};

}  // namespace nimbo::shell::win32
