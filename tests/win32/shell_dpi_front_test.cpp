// The front at another DPI, in this process: the pictures' sets (each picture in every set at its
// scaled size, the set picked for a DPI, resampled between sets), and the bar re-laid when its
// monitor's DPI changes (WM_DPICHANGED, as the system sends it when the bar is dragged to another
// monitor or the scale is changed in Settings): window, controls, fonts, pictures and the pixels
// on the screen follow, the shell still sees its 96-DPI numbers, and back at 96 DPI every pixel
// is where it was.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell/shell.h"
#include "shell/win32/tarn_artwork.h"
#include "shell/win32/win32_ui.h"
#include "tests/unit/shell_fake_ui.h"
#include "tests/win32/message_pump.h"
#include "toolkit/artwork_set.h"
#include "toolkit/dpi_scale.h"
#include "toolkit/image_loader.h"
#include "toolkit/properties.h"

namespace nimbo::shell::win32 {
namespace {

using nimbo::test::pump;
using toolkit::kArtworkSetStride;
using toolkit::scaleToDpi;

SIZE imageSize(toolkit::GpImage* image) { return toolkit::ImageLoader::size(image); }
SIZE resourceSize(int id) { return imageSize(toolkit::ImageLoader::load(toolkit::ImageLoader::resource(id)).get()); }

// The DPI each set is drawn for.
constexpr unsigned kSetDpi[] = {96, 120, 144, 192};

TEST(ArtworkSets, ADpiTakesTheNearestSetAtLeastAsLargeOrTheLargest) {
  const struct {
    unsigned dpi;
    int set;
  } cases[] = {{72, 0}, {96, 0}, {97, 1}, {120, 1}, {121, 2}, {144, 2}, {168, 3}, {192, 3}, {288, 3}};
  for (const auto& c : cases) EXPECT_EQ(toolkit::artworkSetFor(c.dpi), c.set) << c.dpi;
}

// Every picture of the program is embedded in every set, drawn at its 96-DPI size scaled by the
// rule the windows are scaled by: a control shows its picture pixel for pixel.
TEST(ArtworkSets, EveryPictureIsInEverySetAtItsScaledSize) {
  int pictures = 0;
  for (int id = IDR_BAR_HIDE; !toolkit::ImageLoader::resource(id).empty(); ++id, ++pictures) {
    const SIZE base = resourceSize(id);
    ASSERT_GT(base.cx, 0) << id;
    for (int set = 1; set < toolkit::kArtworkSetCount; ++set) {
      const SIZE drawn = resourceSize(id + set * kArtworkSetStride);
      EXPECT_EQ(drawn.cx, scaleToDpi(base.cx, kSetDpi[set])) << id << " set " << set;
      EXPECT_EQ(drawn.cy, scaleToDpi(base.cy, kSetDpi[set])) << id << " set " << set;
    }
  }
  EXPECT_GT(pictures, IDR_PROFILE_LOGOUT_HOVER - IDR_BAR_HIDE);
}

TEST(ArtworkSets, PicturesComeAtTheDpisSizeFromTheSetForIt) {
  const struct {
    unsigned dpi;
    int width;  // of the 56 x 56 music button
    int set;    // whose bytes are read
  } cases[] = {{96, 56, 0}, {120, 70, 1}, {144, 84, 2}, {168, 98, 3}, {192, 112, 3}, {288, 168, 3}};
  for (const auto& c : cases) {
    const toolkit::UniqueImage image = toolkit::loadArtwork(IDR_BAR_MUSIC, c.dpi);
    EXPECT_EQ(imageSize(image.get()).cx, c.width) << c.dpi;
    EXPECT_EQ(imageSize(image.get()).cy, c.width) << c.dpi;
    EXPECT_EQ(toolkit::artworkBytes(IDR_BAR_MUSIC, c.dpi).set, c.set) << c.dpi;
  }
  // A picture missing from the larger sets comes from the next smaller one that has it.
  EXPECT_EQ(toolkit::artworkBytes(IDR_BAR_MUSIC, 144, nullptr).bytes.data(),
            toolkit::ImageLoader::resource(IDR_BAR_MUSIC + 2 * kArtworkSetStride).data());
  EXPECT_TRUE(toolkit::artworkBytes(999, 144).bytes.empty());
  EXPECT_EQ(toolkit::loadArtwork(999, 144), nullptr);
}

// ---- the bar at another DPI ----

RECT clientRect(HWND control) {
  RECT rc{};
  GetWindowRect(control, &rc);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

int fontPixels(HWND h) {
  LOGFONTW lf{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)), sizeof lf, &lf);
  return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
}

SIZE propertyImageSize(HWND h, const wchar_t* name) {
  return imageSize(toolkit::getPointer<toolkit::GpImage>(h, name));
}

using Rgb = std::uint32_t;
Rgb screenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
// A pixel of a picture over `under`, as a layered window shows it over black.
Rgb over(toolkit::GpImage* image, int x, int y, Rgb under) {
  Gdiplus::ARGB argb = 0;
  if (!image || toolkit::GdipBitmapGetPixel(reinterpret_cast<toolkit::GpBitmap*>(image), x, y, &argb) != Gdiplus::Ok)
    return 0xFFFFFFFF;
  const unsigned a = argb >> 24;
  auto channel = [&](int shift) {
    return ((((argb >> shift) & 0xFF) * a + ((under >> shift) & 0xFF) * (255 - a)) / 255) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}
int distance(Rgb a, Rgb b) {
  int worst = 0;
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    worst = std::max(worst, d < 0 ? -d : d);
  }
  return worst;
}

class ShellFrontDpi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OleInitialize(nullptr);
    Win32Ui::startToolkit();
  }
  static void TearDownTestSuite() { OleUninitialize(); }

  void SetUp() override {
    SetCursorPos(30, 75 + 450);
    ui = std::make_unique<Win32Ui>(GetModuleHandleW(nullptr));
    ShellConfig config = test::testConfig();
    config.usagePingUrl = "http://127.0.0.1:9/tongji.html";
    shell = std::make_unique<Shell>(*ui, settings, desktop, config);
    ui->setShell(shell.get());
    ASSERT_TRUE(ui->createMainBar());
    shell->onCreated();
    bar = ui->hwnd(Window::MainBar);
    ASSERT_NE(bar, nullptr);
  }
  void TearDown() override {
    ui->setShell(nullptr);
    ui.reset();
    shell.reset();
    pump(50);
  }
  // What the system sends: the new DPI and the place it suggests, in pixels.
  void changeDpi(HWND window, unsigned dpi) {
    RECT now{};
    GetWindowRect(window, &now);
    RECT suggested{now.left, now.top, now.left + 10, now.top + 10};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  }
  void expectBarLaidOutAt(unsigned dpi) {
    auto px = [dpi](int v) { return scaleToDpi(v, dpi); };
    RECT rc{};
    GetWindowRect(bar, &rc);
    EXPECT_EQ(rc.right - rc.left, px(64));
    EXPECT_EQ(rc.bottom - rc.top, px(571));
    for (const ControlDesign& design : controlDesigns(Window::MainBar)) {
      const RECT c = clientRect(ui->controlHwnd(design.control));
      EXPECT_EQ(c.left, px(design.place.left)) << design.designerName << " at " << dpi;
      EXPECT_EQ(c.top, px(design.place.top)) << design.designerName << " at " << dpi;
      EXPECT_EQ(c.right - c.left, px(design.place.width)) << design.designerName << " at " << dpi;
      EXPECT_EQ(c.bottom - c.top, px(design.place.height)) << design.designerName << " at " << dpi;
    }
    EXPECT_EQ(propertyImageSize(bar, toolkit::kPropBackImage).cy, px(571));
    HWND music = ui->controlHwnd({Window::MainBar, Role::MusicButton});
    EXPECT_EQ(propertyImageSize(music, toolkit::kPropNormalImage).cx, px(56));
    EXPECT_EQ(fontPixels(ui->controlHwnd({Window::MainBar, Role::ChannelLabel})), px(12));
  }

  test::FakeSettings settings;
  test::FakeDesktop desktop;
  std::unique_ptr<Win32Ui> ui;
  std::unique_ptr<Shell> shell;
  HWND bar = nullptr;
};

TEST_F(ShellFrontDpi, TheBarFollowsItsMonitorsDpiAndComesBackPixelExact) {
  ASSERT_EQ(ui->windowDpi(Window::MainBar), 96u) << "the suite runs at 96 DPI";
  const Rect before = ui->windowRect(Window::MainBar);
  for (unsigned dpi : {144u, 120u, 192u, 168u}) {
    changeDpi(bar, dpi);
    EXPECT_EQ(ui->windowDpi(Window::MainBar), dpi);
    expectBarLaidOutAt(dpi);
    // The shell still sees its own numbers.
    const Rect seen = ui->windowRect(Window::MainBar);
    EXPECT_EQ(seen.width, 64) << dpi;
    EXPECT_EQ(seen.height, 571) << dpi;
    EXPECT_EQ(ui->controlRect({Window::MainBar, Role::MusicButton}).top, 92);
  }
  changeDpi(bar, 96);
  expectBarLaidOutAt(96);
  EXPECT_EQ(ui->windowRect(Window::MainBar).width, before.width);
  EXPECT_EQ(ui->windowRect(Window::MainBar).height, before.height);
}

// On the screen at 144 DPI the bar shows the 150 % set as drawn, not the 96-DPI pictures
// stretched: the music button's pixels over the background match that set's.
TEST_F(ShellFrontDpi, AtOneAndAHalfTheScreenShowsTheSetDrawnForIt) {
  changeDpi(bar, 144);
  pump(100);
  RECT rc{};
  GetWindowRect(bar, &rc);
  const toolkit::UniqueImage background = toolkit::ImageLoader::load(
      toolkit::ImageLoader::resource(IDR_BAR_BACKGROUND + 2 * kArtworkSetStride));
  const toolkit::UniqueImage drawn =
      toolkit::ImageLoader::load(toolkit::ImageLoader::resource(IDR_BAR_MUSIC + 2 * kArtworkSetStride));
  const toolkit::UniqueImage stretched = toolkit::loadArtwork(IDR_BAR_MUSIC, 96);
  const POINT origin{scaleToDpi(4, 144), scaleToDpi(92, 144)};
  int same = 0, total = 0, unlikeStretched = 0;
  POINT firstUnlike{-1, -1};
  for (int y = 0; y < 84; y += 3)
    for (int x = 0; x < 84; x += 3) {
      const Rgb under = over(background.get(), origin.x + x, origin.y + y, 0);
      const Rgb shown = screenPixel(rc.left + origin.x + x, rc.top + origin.y + y);
      ++total;
      if (distance(shown, over(drawn.get(), x, y, under)) <= 3) ++same;
      else if (firstUnlike.x < 0) firstUnlike = {x, y};
      // The 96-DPI picture stretched 1.5 times (nearest pixel) is clearly different in places.
      if (distance(shown, over(stretched.get(), x * 2 / 3, y * 2 / 3, under)) > 24) ++unlikeStretched;
    }
  EXPECT_GE(same * 100, total * 98) << same << " of " << total << " pixels match the 150 % set; the first that does not at "
                                   << firstUnlike.x << "," << firstUnlike.y;
  EXPECT_GT(unlikeStretched, 0);
}

// Hovering a button of the bar at 144 DPI reaches the shell in its own units, and the panel it
// opens is made at the bar's DPI beside it.
TEST_F(ShellFrontDpi, APopUpOpensAtTheBarsDpi) {
  changeDpi(bar, 144);
  HWND music = ui->controlHwnd({Window::MainBar, Role::MusicButton});
  SendMessageW(music, WM_MOUSEMOVE, 0, MAKELPARAM(scaleToDpi(5, 144), scaleToDpi(5, 144)));
  HWND panel = ui->hwnd(Window::MusicPanel);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(IsWindowVisible(panel));
  EXPECT_EQ(ui->windowDpi(Window::MusicPanel), 144u);
  RECT barRc{}, panelRc{};
  GetWindowRect(bar, &barRc);
  GetWindowRect(panel, &panelRc);
  EXPECT_EQ(panelRc.right - panelRc.left, scaleToDpi(370, 144));
  EXPECT_EQ(panelRc.bottom - panelRc.top, scaleToDpi(333, 144));
  EXPECT_EQ(panelRc.left, barRc.right) << "beside the bar";
  HWND channel = ui->controlHwnd({Window::MusicPanel, Role::ChannelButton, 0});
  EXPECT_EQ(propertyImageSize(channel, toolkit::kPropNormalImage).cx, scaleToDpi(56, 144));
}

}  // namespace
}  // namespace nimbo::shell::win32
