// A shell on the real Win32 front, the real settings files (in a folder of the test's own) and
// devserver's Weibo stand-in, whose access token "acctok"/"accsecret" belongs to user 1904178193.
// The product server is devserver too; the default browser is a recorder behind the real gate.
// Skips without devserver (fails under CI=true).
#pragma once

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "shell/win32/win32_services.h"
#include "shell/win32/win32_ui.h"
#include "tests/unit/shell_fake_ui.h"
#include "tests/win32/devserver_client.h"
#include "tests/win32/message_pump.h"

namespace nimbo::shell::win32 {

class ShellFrontFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = nimbo::test::devserverUrl();
    if (server_.empty()) NIMBO_SKIP_OR_FAIL_IN_CI("NIMBO_DEVSERVER is not set");
    control("reset", "{}");
    control("tokens", "{\"token\": \"acctok\", \"secret\": \"accsecret\", \"kind\": \"access\"}");
    api_.emplace(server_ + "/weibo/");
    OleInitialize(nullptr);
    Win32Ui::startToolkit();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::filesystem::path(temp) / (L"nimbo-front-" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::create_directories(folder_);
    ini_ = std::make_unique<IniSettings>(folder_);
    ui_ = std::make_unique<Win32Ui>(GetModuleHandleW(nullptr));
    ShellConfig config = shell::test::testConfig();
    config.usagePingUrl = "http://127.0.0.1:9/tongji.html";
    config.serverRoot = server_;  // the login hand-off is taken from the product server only
    config.loginPageUrl = server_ + "/sina1/";
    shell_ = std::make_unique<Shell>(*ui_, *ini_, desktop_, config);
    ui_->setShell(shell_.get());
    ASSERT_TRUE(ui_->createMainBar());
    shell_->onCreated();
  }
  void TearDown() override {
    if (server_.empty()) return;
    if (ui_) ui_->setShell(nullptr);
    ui_.reset();
    shell_.reset();
    nimbo::test::pump(50);
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
    OleUninitialize();
  }
  void control(const std::string& name, const std::string& json) {
    nimbo::test::devserverRequest("POST", server_ + "/_control/" + name, json);
  }
  // The text a label shows on the screen.
  Text labelText(const Control& c) {
    HWND h = ui_->controlHwnd(c);
    wchar_t text[256] = {};
    if (h) GetWindowTextW(h, text, 256);
    return narrow(text);
  }
  // Whether the product server was asked for `path` (part of an address) at all.
  bool serverSaw(const std::string& path) {
    return nimbo::test::devserverRequest("GET", server_ + "/_control/hits").body.find(path) != std::string::npos;
  }

  std::string server_;
  std::optional<nimbo::test::WeiboApiRoot> api_;
  std::filesystem::path folder_;
  std::unique_ptr<IniSettings> ini_;
  std::vector<std::wstring> opened_;  // what passed the gate to the system's "open"
  Win32Desktop desktop_{nullptr, [this](const std::wstring& url) { opened_.push_back(url); }};
  std::unique_ptr<Win32Ui> ui_;
  std::unique_ptr<Shell> shell_;
};

}  // namespace nimbo::shell::win32
