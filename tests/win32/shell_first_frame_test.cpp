// MainBar's kept first picture: the file that carries it from one start to the next, and the
// picture on the screen, which must be the bar's live composition pixel for pixel.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/main_bar_layout.h"
#include "shell/shell.h"
#include "shell/win32/first_frame.h"
#include "shell/win32/win32_ui.h"
#include "tests/unit/shell_fake_ui.h"
#include "tests/win32/message_pump.h"

namespace nimbo::shell::win32 {
namespace {

using nimbo::test::pump;

std::filesystem::path tempFile(const wchar_t* name) {
  wchar_t dir[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, dir);
  return std::filesystem::path(dir) / name;
}

FirstFrame patterned(int width, int height) {
  FirstFrame f{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  for (std::size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
  return f;
}

std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// ---- the file ----

TEST(FirstFrameFile, ReadsBackWhatWasWritten) {
  const auto file = tempFile(L"nimbo-frame-roundtrip.frame");
  const FirstFrame frame = patterned(7, 5);
  ASSERT_TRUE(writeFirstFrame(file, 42, frame));
  const std::optional<FirstFrame> read = readFirstFrame(file, 42, 7, 5);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 7);
  EXPECT_EQ(read->height, 5);
  EXPECT_EQ(read->pixels, frame.pixels);
  EXPECT_FALSE(std::filesystem::exists(file.wstring() + L".new")) << "the temporary file stays behind";
  std::filesystem::remove(file);
}

// Whatever is wrong with the file, it is no picture: the bar then starts without one.
TEST(FirstFrameFile, RefusesEveryPictureThatDoesNotFit) {
  const auto file = tempFile(L"nimbo-frame-damaged.frame");
  ASSERT_TRUE(writeFirstFrame(file, 42, patterned(7, 5)));
  const std::string good = readBytes(file);
  const std::size_t header = good.size() - 7 * 5 * 4;
  struct Row {
    const char* what;
    std::function<std::string(std::string)> damage;
    std::uint64_t stamp;
    int width, height;
  };
  const Row rows[] = {
      {"another program's picture", [](std::string b) { return b; }, 43, 7, 5},
      {"a bar of another width", [](std::string b) { return b; }, 42, 8, 5},
      {"a bar of another height", [](std::string b) { return b; }, 42, 7, 4},
      {"no stamp (the program file unknown)", [](std::string b) { return b; }, 0, 7, 5},
      {"an empty file", [](std::string) { return std::string(); }, 42, 7, 5},
      {"the header only", [&](std::string b) { return b.substr(0, header); }, 42, 7, 5},
      {"the last pixel cut", [](std::string b) { return b.substr(0, b.size() - 1); }, 42, 7, 5},
      {"bytes after the pixels", [](std::string b) { return b + "x"; }, 42, 7, 5},
      {"a pixel changed", [](std::string b) { b[b.size() - 9] ^= 0x10; return b; }, 42, 7, 5},
      {"another kind of file", [](std::string b) { b[0] = 'P'; return b; }, 42, 7, 5},
      {"a newer format", [](std::string b) { b[4] = 2; return b; }, 42, 7, 5},
  };
  for (const Row& row : rows) {
    writeBytes(file, row.damage(good));
    EXPECT_FALSE(readFirstFrame(file, row.stamp, row.width, row.height)) << row.what;
  }
  std::filesystem::remove(file);
  EXPECT_FALSE(readFirstFrame(file, 42, 7, 5)) << "no file";
}

TEST(FirstFrameFile, AFailedWriteLeavesTheKeptPictureWhole) {
  const auto file = tempFile(L"nimbo-frame-kept.frame");
  const FirstFrame kept = patterned(4, 3);
  ASSERT_TRUE(writeFirstFrame(file, 7, kept));
  FirstFrame wrong = patterned(4, 3);
  wrong.pixels.pop_back();  // fewer pixels than its size says
  EXPECT_FALSE(writeFirstFrame(file, 7, wrong));
  EXPECT_FALSE(writeFirstFrame(file, 0, patterned(4, 3))) << "written without a stamp";
  // The folder of the temporary file is taken by a folder of that name: nothing can be written.
  std::filesystem::create_directory(file.wstring() + L".new");
  EXPECT_FALSE(writeFirstFrame(file, 7, patterned(4, 3)));
  std::filesystem::remove(file.wstring() + L".new");
  const std::optional<FirstFrame> read = readFirstFrame(file, 7, 4, 3);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->pixels, kept.pixels);
  EXPECT_FALSE(writeFirstFrame(tempFile(L"no-such-folder-for-nimbo") / L"bar.frame", 7, kept));
  std::filesystem::remove(file);
}

TEST(FirstFrameFile, TheProgramStampIsKnownAndSteady) {
  const std::uint64_t stamp = programStamp();
  EXPECT_NE(stamp, 0u);
  EXPECT_EQ(programStamp(), stamp);
}

// ---- on the screen ----

// The screen's pixels under the bar's start place, 0x00RRGGBB, top row first.
std::vector<std::uint32_t> screenUnderBar() {
  const int w = kMainBarWidth, h = kMainBarHeight;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<std::uint32_t> pixels;
  if (dib && bits) {
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, w, h, screen, kMainBarStartLeft, kMainBarStartTop, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    pixels.assign(p, p + static_cast<std::size_t>(w) * h);
    for (auto& px : pixels) px &= 0x00FFFFFF;
    SelectObject(mem, old);
  }
  if (dib) DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Hides this thread's windows other than the bar (CountBadge and the greeting lie over it): the
// bar's own pixels are compared.
void onlyTheBar() {
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM) -> BOOL {
        wchar_t cls[64] = {};
        GetClassNameW(h, cls, 64);
        if (IsWindowVisible(h) && std::wstring(cls) != kMainBarClass) ShowWindow(h, SW_HIDE);
        return TRUE;
      },
      0);
}

// The screen once it has settled (two reads alike), so that a picture on its way is not read.
std::vector<std::uint32_t> settledScreenUnderBar() {
  onlyTheBar();
  pump(50);
  std::vector<std::uint32_t> last = screenUnderBar();
  for (int i = 0; i < 20; ++i) {
    onlyTheBar();
    pump(50);
    std::vector<std::uint32_t> now = screenUnderBar();
    if (now == last) return now;
    last = std::move(now);
  }
  return last;
}

std::size_t differingPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

std::size_t childCount(HWND h) {
  std::size_t n = 0;
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
  return n;
}

class ShellFirstFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Win32Ui::startToolkit(); }

  void SetUp() override {
    // Over an empty part of the bar: it stays docked, and no pop-up shows.
    SetCursorPos(30, kMainBarStartTop + 450);
    std::filesystem::remove(file);
  }
  void TearDown() override {
    end();
    std::filesystem::remove(file);
  }

  // A Ui that keeps its first picture in `file`.
  void begin() {
    ui = std::make_unique<Win32Ui>(GetModuleHandleW(nullptr));
    ui->keepFirstFrame(file, kStamp);
    shell = std::make_unique<Shell>(*ui, settings, desktop, test::testConfig());
    ui->setShell(shell.get());
  }
  // The rest of the start: MainBar's controls and the start-up sequence.
  void startUp() {
    ASSERT_TRUE(ui->createMainBar());
    shell->onCreated();
  }
  void end() {
    if (ui) ui->setShell(nullptr);
    ui.reset();
    shell.reset();
    pump(50);
  }

  static constexpr std::uint64_t kStamp = 0x5EED;
  const std::filesystem::path file = tempFile(L"nimbo-first-frame-test.frame");
  test::FakeSettings settings;
  test::FakeDesktop desktop;
  std::unique_ptr<Win32Ui> ui;
  std::unique_ptr<Shell> shell;
};

TEST_F(ShellFirstFrame, TheKeptPictureIsTheLiveBarPixelForPixel) {
  // A first start has no picture: the bar comes as it always did, and its picture is kept.
  begin();
  EXPECT_FALSE(ui->showFirstFrame());
  EXPECT_EQ(ui->hwnd(Window::MainBar), nullptr) << "no window is made without a picture";
  startUp();
  const std::vector<std::uint32_t> firstLive = settledScreenUnderBar();
  end();
  const std::string kept = readBytes(file);
  ASSERT_FALSE(kept.empty()) << "the first start kept no picture";

  // The next start shows that picture before the bar has any control ...
  begin();
  ASSERT_TRUE(ui->showFirstFrame());
  HWND bar = ui->hwnd(Window::MainBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_EQ(childCount(bar), 0u);
  EXPECT_FALSE(ui->isWindowVisible(Window::MainBar)) << "to the shell the bar is shown by its start-up sequence";
  RECT rc{};
  GetWindowRect(bar, &rc);
  EXPECT_EQ(rc.left, kMainBarStartLeft);
  EXPECT_EQ(rc.top, kMainBarStartTop);
  const std::vector<std::uint32_t> picture = settledScreenUnderBar();

  // ... and the live composition that replaces it is the same, pixel for pixel.
  startUp();
  EXPECT_EQ(ui->hwnd(Window::MainBar), bar) << "the picture's window is the bar";
  EXPECT_TRUE(ui->isWindowVisible(Window::MainBar));
  EXPECT_GT(childCount(bar), 10u);
  const std::vector<std::uint32_t> live = settledScreenUnderBar();
  ASSERT_EQ(picture.size(), static_cast<std::size_t>(kMainBarWidth) * kMainBarHeight);
  EXPECT_EQ(differingPixels(picture, live), 0u) << "pixels of the kept picture that the live bar does not show";
  EXPECT_EQ(differingPixels(firstLive, live), 0u) << "the bar differs from one start to the next";
  EXPECT_EQ(readBytes(file), kept) << "a picture that still fits is not written again";
}

TEST_F(ShellFirstFrame, AStalePictureIsReplacedByTheLiveOneAndKeptAnew) {
  // A picture of this program's stamp that is not the bar (the system's fonts changed, say).
  FirstFrame stale{kMainBarWidth, kMainBarHeight,
                   std::vector<std::uint32_t>(static_cast<std::size_t>(kMainBarWidth) * kMainBarHeight, 0xFFFF0000u)};
  ASSERT_TRUE(writeFirstFrame(file, kStamp, stale));
  begin();
  ASSERT_TRUE(ui->showFirstFrame());
  const std::vector<std::uint32_t> shown = settledScreenUnderBar();
  EXPECT_EQ(shown[static_cast<std::size_t>(kMainBarWidth) * 300 + 30], 0xFF0000u) << "the kept picture was not shown";
  startUp();
  const std::vector<std::uint32_t> live = settledScreenUnderBar();
  EXPECT_GT(differingPixels(shown, live), 1000u) << "the live bar did not replace the picture";
  end();
  // Kept anew: the next start shows the live bar.
  const std::optional<FirstFrame> renewed = readFirstFrame(file, kStamp, kMainBarWidth, kMainBarHeight);
  ASSERT_TRUE(renewed);
  EXPECT_NE(renewed->pixels, stale.pixels);
  begin();
  ASSERT_TRUE(ui->showFirstFrame());
  EXPECT_EQ(differingPixels(settledScreenUnderBar(), live), 0u);
}

TEST_F(ShellFirstFrame, APictureOfAnotherBuildIsNotShown) {
  FirstFrame other{kMainBarWidth, kMainBarHeight,
                   std::vector<std::uint32_t>(static_cast<std::size_t>(kMainBarWidth) * kMainBarHeight, 0xFF00FF00u)};
  ASSERT_TRUE(writeFirstFrame(file, kStamp + 1, other));
  begin();
  EXPECT_FALSE(ui->showFirstFrame());
  EXPECT_EQ(ui->hwnd(Window::MainBar), nullptr);
  startUp();
  EXPECT_TRUE(ui->isWindowVisible(Window::MainBar));
  end();
  EXPECT_TRUE(readFirstFrame(file, kStamp, kMainBarWidth, kMainBarHeight)) << "this build's picture was not kept";
}

}  // namespace
}  // namespace nimbo::shell::win32
