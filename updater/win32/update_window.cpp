#include "updater/win32/update_window.h"

#include <cwchar>
#include <filesystem>
#include <string>

#include "updater/win32/update_artwork.h"
#include "nimbo_update_key.h"
#include "platform/product_server.h"
#include "toolkit/artwork_set.h"
#include "toolkit/dpi_scale.h"
#include "toolkit/image_loader.h"
#include "toolkit/png_control.h"
#include "toolkit/window_dpi.h"
#include "updater/manifest.h"
#include "updater/updater.h"
#include "updater/win32/update_messages.h"
#include "updater/win32/win32_updater_system.h"

namespace nimbo::updater::win32 {
namespace {

// At 96 DPI; scaled to the window's DPI.
constexpr int kLeft = 50, kTop = 50, kWidth = 375, kHeight = 38;
constexpr RECT kMessagePlace{79, 2, 79 + 212, 2 + 38};
constexpr RECT kPercentPlace{7, 7, 7 + 289, 7 + 24};
constexpr int kTextPixels = 12;
constexpr wchar_t kUpdatingText[] = L"Nimbo有最新版本，正在更新...";
constexpr wchar_t kRestartingText[] = L"更新成功，即将重新启动Nimbo";
constexpr COLORREF kBackground = RGB(0x1E, 0x2A, 0x3A);

// The key built in at compile time; all zero (nothing verifies) when the build was given none.
std::array<unsigned char, 64> builtInKey() {
  std::array<unsigned char, 64> key{};
  if (const auto decoded = parseSignature(NIMBO_UPDATE_PUBLIC_KEY)) std::copy(decoded->begin(), decoded->end(), key.begin());
  return key;
}

// A number of milliseconds from the environment, taken only when it shortens `builtIn`: tests
// shorten the waits, and nothing can make the updater wait longer than it is built to.
int shortenedBy(const wchar_t* variable, int builtIn) {
  wchar_t text[16];
  const DWORD n = GetEnvironmentVariableW(variable, text, 16);
  if (n == 0 || n >= 16) return builtIn;
  const unsigned long value = std::wcstoul(text, nullptr, 10);
  return value > 0 && value < static_cast<unsigned long>(builtIn) ? static_cast<int>(value) : builtIn;
}

RetryPolicy policyFromEnvironment() {
  RetryPolicy policy;
  policy.downloadDeadlineMs = shortenedBy(L"NIMBO_UPDATE_DEADLINE_MS", policy.downloadDeadlineMs);
  policy.mainWindowWaitMs = shortenedBy(L"NIMBO_UPDATE_BAR_WAIT_MS", policy.mainWindowWaitMs);
  return policy;
}

}  // namespace

UpdateWindow::UpdateWindow() : exitCode_(static_cast<int>(Outcome::Stopped)) {}

UpdateWindow::~UpdateWindow() {
  stopWorker();
  if (stopEvent_) CloseHandle(stopEvent_);
  if (font_) DeleteObject(font_);
  // The background brush belongs to the window class, which lives as long as the process.
}

bool UpdateWindow::create(HINSTANCE instance) {
  stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!stopEvent_) return false;
  background_ = CreateSolidBrush(kBackground);
  if (!registerClass(instance, kUpdateWindowClass, background_)) return false;
  const unsigned dpi = toolkit::systemDpi();
  if (!createWindow(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kUpdateWindowClass, L"Nimbo", WS_POPUP | WS_CLIPCHILDREN,
                    toolkit::scaleToDpi(kLeft, dpi), toolkit::scaleToDpi(kTop, dpi), toolkit::scaleToDpi(kWidth, dpi),
                    toolkit::scaleToDpi(kHeight, dpi), nullptr, instance))
    return false;
  messageBox_ = CreateWindowExW(0, L"EDIT", kUpdatingText, WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, 0, 0,
                                0, 0, hwnd(), nullptr, instance, nullptr);
  // The percentage is a read-only text box like the message: a plain static on a layered window
  // is never drawn, and only the toolkit's text boxes put their text into the composed picture.
  percentLabel_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_READONLY | ES_LEFT, 0, 0, 0, 0,
                                  hwnd(), nullptr, instance, nullptr);
  layOut(toolkit::windowDpi(hwnd()), nullptr);
  // The message sits over the label's empty right part.
  SetWindowPos(messageBox_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // The message box is image-drawn before the window turns layered, so that applying the toolkit
  // to the children moves it into the layered mode: every later text change is composed into the
  // window's picture. (Attached afterwards, it would never show on the layered window.)
  for (HWND box : {messageBox_, percentLabel_}) {
    toolkit::PngTextBox text;
    text.attach(box);
    text.setFillColour(1, 0);
    text.setBorderColour(1, 0);
    text.setTextColour(0xFFFFFF);
  }
  toolkit::PngWindow layered;
  layered.bind(hwnd());
  layered.adoptBackgroundImage(toolkit::loadArtwork(IDR_UPDATE_BACKGROUND, dpi_).release());
  layered.applyToChildren();
  startWorker();
  return true;
}

void UpdateWindow::layOut(unsigned dpi, const RECT* at) {
  const bool again = dpi_ != 0;
  if (dpi == dpi_) return;
  dpi_ = dpi;
  auto px = [dpi](int value) { return toolkit::scaleToDpi(value, dpi); };
  RECT now{};
  GetWindowRect(hwnd(), &now);
  const POINT topLeft = at ? POINT{at->left, at->top} : POINT{now.left, now.top};
  SetWindowPos(hwnd(), nullptr, topLeft.x, topLeft.y, px(kWidth), px(kHeight), SWP_NOZORDER | SWP_NOACTIVATE);
  HFONT old = font_;
  font_ = CreateFontW(-px(kTextPixels), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"SimSun");
  for (const auto& [child, place] : {std::pair{messageBox_, kMessagePlace}, std::pair{percentLabel_, kPercentPlace}}) {
    SetWindowPos(child, nullptr, px(place.left), px(place.top), px(place.right - place.left),
                 px(place.bottom - place.top), SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  if (old) DeleteObject(old);
  // Made before the window turned layered, the picture comes with that step (create); later,
  // the window is composed again with the picture for the new DPI.
  if (again) {
    toolkit::PngWindow layered;
    layered.bind(hwnd());
    layered.adoptBackgroundImage(toolkit::loadArtwork(IDR_UPDATE_BACKGROUND, dpi).release());
  }
}

void UpdateWindow::startWorker() {
  const HWND window = hwnd();
  const HANDLE stop = stopEvent_;
  worker_ = std::thread([this, window, stop] {
    Win32UpdaterSystem system(programFolder(), window, stop, builtInKey());
    const Outcome outcome = runUpdate(system, product::updateFolderUrl(), policyFromEnvironment());
    exitCode_ = static_cast<int>(outcome);
    PostMessageW(window, kMsgDone, static_cast<WPARAM>(outcome), 0);
  });
}

void UpdateWindow::stopWorker() {
  if (stopEvent_) SetEvent(stopEvent_);
  if (worker_.joinable()) worker_.join();
}

LRESULT UpdateWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  switch (message) {
    case kMsgProgress: {
      const int percent = static_cast<int>(static_cast<INT_PTR>(wParam));
      SetWindowTextW(percentLabel_, percent < 0 ? L"" : (std::to_wstring(percent) + L"%").c_str());
      return 0;
    }
    case kMsgMessage:
      SetWindowTextW(messageBox_, static_cast<Message>(wParam) == Message::Restarting ? kRestartingText : kUpdatingText);
      return 0;
    case kMsgShow:
      ShowWindow(hwnd(), SW_SHOWNOACTIVATE);
      return 0;
    case kMsgDone:
      DestroyWindow(hwnd());
      return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
      SetBkColor(dc, kBackground);
      return reinterpret_cast<LRESULT>(background_);
    }
    case WM_DPICHANGED:
      layOut(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd());
      return 0;
    case WM_DESTROY:
      // The worker ends before the window does; its partial file is closed by then.
      stopWorker();
      PostQuitMessage(exitCode_.load());
      return 0;
    default:
      return WindowBase::handleMessage(message, wParam, lParam);
  }
}

}  // namespace nimbo::updater::win32
