// The Windows side of what the account and settings keep: secrets protected for the current
// user, and the start-at-log-on entry under the user's own Run key.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/codepage.h"
#include "platform/user_secret.h"
#include "platform/win32/ini_file.h"
#include "platform/win32/start_at_logon.h"
#include "platform/win32/unique_handle.h"

namespace nimbo {
namespace {

TEST(UserSecretWin32, ProtectedForThisUserAndTamperingIsRefused) {
  const Text secret = codepage::utf8ToGbk("令牌-secret-0123456789abcdef");
  const Text stored = secrets::toStored(secret);
  ASSERT_EQ(stored.rfind(secrets::kProtectedPrefix, 0), 0u) << stored;
  EXPECT_EQ(stored.find("secret-0123"), Text::npos);
  EXPECT_EQ(secrets::fromStored(stored), secret);
  EXPECT_NE(secrets::toStored(secret), stored) << "each protection is salted";

  // The protected blob changed: not the secret, and not anything else either.
  Text tampered = stored;
  char& c = tampered[tampered.size() - 12];  // inside the blob's signature
  c = c == 'A' ? 'B' : 'A';
  EXPECT_EQ(secrets::fromStored(tampered), "");
}

// Keys and folders of the test's own stand in for the machine's and the user's.
class RunEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = L"Software\\NimboTest\\RunEntry" + std::to_wstring(GetCurrentProcessId());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (base_ + L"\\machine").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr), ERROR_SUCCESS);
    machine_ = win32::UniqueKey(key);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (base_ + L"\\user").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr), ERROR_SUCCESS);
    user_ = win32::UniqueKey(key);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::filesystem::path(temp) / (L"nimbo run entry " + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::create_directories(folder_ / L"Startup");
    program_ = folder_ / L"tarn.exe";
    std::ofstream(program_) << "MZ";
  }
  void TearDown() override {
    machine_ = {};
    user_ = {};
    RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  std::wstring valueIn(HKEY root) {
    wchar_t data[MAX_PATH * 2] = {};
    DWORD size = sizeof data;
    if (RegGetValueW(root, win32::kRunSubkey, L"tarn", RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) return L"";
    return data;
  }

  std::wstring base_;
  win32::UniqueKey machine_;
  win32::UniqueKey user_;
  std::filesystem::path folder_;
  std::filesystem::path program_;
};

// A handle that is no key: the machine's key refusing the write, as it does for ordinary users.
HKEY refusingRoot() { return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x7ff0)); }

void setValue(HKEY root, const std::wstring& data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, win32::kRunSubkey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExW(key, L"tarn", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// The user's own key only: a machine-wide value would run a file the user may replace for every
// user of the machine.
TEST_F(RunEntry, TheUsersKeyOnlyAndAnOlderMachineValueGoes) {
  setValue(machine_.get(), L"C:\\old\\tarn.exe");  // left by an older version
  EXPECT_TRUE(win32::addRunEntry(L"tarn", program_, user_.get(), machine_.get()));
  // The folder has a blank: the path is quoted, so it is not read as a program and arguments.
  EXPECT_EQ(valueIn(user_.get()), L"\"" + program_.wstring() + L"\"");
  EXPECT_EQ(valueIn(machine_.get()), L"");
  EXPECT_TRUE(win32::hasRunEntry(L"tarn", user_.get()));

  setValue(machine_.get(), L"C:\\old\\tarn.exe");
  std::ofstream(folder_ / L"Startup" / L"tarn.lnk") << "shortcut";
  EXPECT_TRUE(win32::removeRunEntry(L"tarn", user_.get(), machine_.get(), folder_ / L"Startup"));
  EXPECT_FALSE(win32::hasRunEntry(L"tarn", user_.get()));
  EXPECT_EQ(valueIn(machine_.get()), L"");
  EXPECT_FALSE(std::filesystem::exists(folder_ / L"Startup" / L"tarn.lnk"));
  EXPECT_TRUE(win32::removeRunEntry(L"tarn", user_.get(), machine_.get(), folder_ / L"Startup")) << "twice is fine";
}

TEST_F(RunEntry, AMachineKeyThatRefusesChangesNothing) {
  EXPECT_TRUE(win32::addRunEntry(L"tarn", program_, user_.get(), refusingRoot()));
  EXPECT_TRUE(win32::hasRunEntry(L"tarn", user_.get()));
  EXPECT_TRUE(win32::removeRunEntry(L"tarn", user_.get(), refusingRoot(), folder_ / L"Startup"));
  EXPECT_EQ(valueIn(user_.get()), L"");
}

TEST_F(RunEntry, NothingWrittenWithoutTheProgramOrAWritableKey) {
  EXPECT_FALSE(win32::addRunEntry(L"tarn", folder_ / L"missing.exe", user_.get(), machine_.get()));
  EXPECT_FALSE(win32::addRunEntry(L"tarn", program_, refusingRoot(), machine_.get()));
  EXPECT_FALSE(win32::hasRunEntry(L"tarn", user_.get()));
  EXPECT_EQ(valueIn(machine_.get()), L"");
}

// The settings files written whole: what the profile functions wrote before is kept, what is
// written is what they read, and a file that cannot be written keeps its old text.
TEST(IniFileWin32, WholeFileWritesThatTheProfileFunctionsRead) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path dir = std::filesystem::path(temp) / (L"nimbo ini " + std::to_wstring(GetCurrentProcessId()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / L"config.ini";
  auto read = [&](const wchar_t* section, const wchar_t* key) {
    wchar_t value[256] = {};
    GetPrivateProfileStringW(section, key, L"", value, 256, file.c_str());
    return std::wstring(value);
  };
  // As an older version left it.
  WritePrivateProfileStringW(L"config", L"message", L"0", file.c_str());
  WritePrivateProfileStringW(L"other", L"x", L"y", file.c_str());
  EXPECT_TRUE(win32::writeIniValue(file, L"config", L"autorun", L"1"));
  EXPECT_TRUE(win32::writeIniValue(file, L"config", L"message", L"1"));
  EXPECT_EQ(read(L"config", L"autorun"), L"1");
  EXPECT_EQ(read(L"config", L"message"), L"1");
  EXPECT_EQ(read(L"other", L"x"), L"y");

  // A UTF-16 file stays one.
  const std::wstring unicode = L"\xFEFF[config]\r\nuid=1\r\n";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(unicode.data()),
                                              static_cast<std::streamsize>(unicode.size() * sizeof(wchar_t)));
  EXPECT_TRUE(win32::writeIniValue(file, L"config", L"uid", L"2"));
  EXPECT_EQ(read(L"config", L"uid"), L"2");
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(in.get(), 0xFF);
  in.close();

  // Read-only, or a value that would break the file: refused, the old text kept.
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(win32::writeIniValue(file, L"config", L"uid", L"3"));
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_FALSE(win32::writeIniValue(file, L"config", L"uid", L"3\r\n[evil]"));
  EXPECT_EQ(read(L"config", L"uid"), L"2");
  EXPECT_FALSE(win32::writeIniValue(dir / L"missing" / L"config.ini", L"config", L"uid", L"3"));
  std::error_code error;
  std::filesystem::remove_all(dir, error);
}

}  // namespace
}  // namespace nimbo
