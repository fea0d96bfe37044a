// The Windows side of what the account and settings keep: secrets protected for the current
// user, and the start-at-log-on entry with its fall-back to the user's own Run key.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/codepage.h"
#include "platform/user_secret.h"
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

TEST_F(RunEntry, MachineKeyWhenItMayBeWrittenAndRemovedFromEverywhere) {
  EXPECT_EQ(win32::addRunEntry(L"tarn", program_, machine_.get(), user_.get()), win32::RunEntryPlace::Machine);
  // The folder has a blank: the path is quoted, so it is not read as a program and arguments.
  EXPECT_EQ(valueIn(machine_.get()), L"\"" + program_.wstring() + L"\"");
  EXPECT_EQ(valueIn(user_.get()), L"");
  EXPECT_EQ(win32::findRunEntry(L"tarn", machine_.get(), user_.get()), win32::RunEntryPlace::Machine);

  std::ofstream(folder_ / L"Startup" / L"tarn.lnk") << "shortcut";
  EXPECT_TRUE(win32::removeRunEntry(L"tarn", machine_.get(), user_.get(), folder_ / L"Startup"));
  EXPECT_EQ(win32::findRunEntry(L"tarn", machine_.get(), user_.get()), win32::RunEntryPlace::None);
  EXPECT_FALSE(std::filesystem::exists(folder_ / L"Startup" / L"tarn.lnk"));
  EXPECT_TRUE(win32::removeRunEntry(L"tarn", machine_.get(), user_.get(), folder_ / L"Startup")) << "twice is fine";
}

TEST_F(RunEntry, UserKeyWhenTheMachineRefuses) {
  EXPECT_EQ(win32::addRunEntry(L"tarn", program_, refusingRoot(), user_.get()), win32::RunEntryPlace::User);
  EXPECT_EQ(valueIn(user_.get()), L"\"" + program_.wstring() + L"\"");
  EXPECT_EQ(win32::findRunEntry(L"tarn", refusingRoot(), user_.get()), win32::RunEntryPlace::User);
  EXPECT_TRUE(win32::removeRunEntry(L"tarn", refusingRoot(), user_.get(), folder_ / L"Startup"));
  EXPECT_EQ(valueIn(user_.get()), L"");
}

TEST_F(RunEntry, NothingWrittenWithoutTheProgramOrAnyWritableKey) {
  EXPECT_EQ(win32::addRunEntry(L"tarn", folder_ / L"missing.exe", machine_.get(), user_.get()),
            win32::RunEntryPlace::None);
  EXPECT_EQ(win32::addRunEntry(L"tarn", program_, refusingRoot(), refusingRoot()), win32::RunEntryPlace::None);
  EXPECT_EQ(win32::findRunEntry(L"tarn", machine_.get(), user_.get()), win32::RunEntryPlace::None);
}

}  // namespace
}  // namespace nimbo
