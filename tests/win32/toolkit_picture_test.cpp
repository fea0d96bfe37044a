// The picture box and the animated pop-up: still and animated pictures, frame delays from a
// generated GIF, closing during the animation, one window per object, placement.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <set>

#include "tests/win32/toolkit_support.h"
#include "toolkit/picture.h"
#include "toolkit/toolkit_logic.h"

namespace nimbo::toolkit {
namespace {

using test::Rgb;

// The snapshot lists threads of every process, so the loop keeps only those owned by this process.
// The count shows whether an animation thread is still alive.
int threadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL ok = Thread32First(snapshot, &entry); ok; ok = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

// Reads the screen at the centre of the picture window.
Rgb centrePixel(const AnimatedPicture& picture) {
  RECT rc{};
  GetWindowRect(picture.handle(), &rc);
  return test::screenPixel((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

class AnimatedPictureTest : public ::testing::Test {
 protected:
  // The module is started once for the whole suite. A failure there fails every test of the suite.
  static void SetUpTestSuite() { ASSERT_TRUE(AnimatedPicture::startModule()); }
  // Each test's window is closed, and messages are pumped so the closing is processed before the
  // next test.
  void TearDown() override {
    picture_.close();
    test::pump(20);
  }
  AnimatedPicture picture_;
};

TEST_F(AnimatedPictureTest, AStillPictureRunsNoThread) {
  UniqueImage red = test::solidImage(30, 20, 0xFFFF0000);
  const std::string png = test::pngBytes(red.get());
  ASSERT_EQ(picture_.show(png), 1);
  test::pump(30);
  HWND window = picture_.handle();
  // One frame means no animation thread, but the image and its stream are still attached to the
  // window.
  EXPECT_EQ(GetPropW(window, L"Orbit_FrameCount"), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(GetPropW(window, L"Orbit_Thread"), nullptr);
  EXPECT_NE(GetPropW(window, L"Orbit_Image"), nullptr);
  EXPECT_NE(GetPropW(window, L"Orbit_Stream"), nullptr);
  EXPECT_EQ(picture_.width(), 30);
  EXPECT_EQ(picture_.height(), 20);
  wchar_t cls[32] = {};
  GetClassNameW(window, cls, 32);
  EXPECT_EQ(std::wstring(cls), L"OrbitLoadDialog");
  EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) << "no owner: top-most";
  EXPECT_EQ(centrePixel(picture_), 0xFF0000u);
  // Centred on the screen.
  RECT rc{};
  GetWindowRect(window, &rc);
  // Half the leftover space rounded up, like the 80.5 to 181 case of the centring logic test.
  EXPECT_EQ(rc.left, (GetSystemMetrics(SM_CXSCREEN) - 30 + 1) / 2);
  EXPECT_EQ(rc.top, (GetSystemMetrics(SM_CYSCREEN) - 20 + 1) / 2);

  // A second show on the same object returns 0 and leaves the first window in place.
  EXPECT_EQ(picture_.show(png), 0) << "one window per object";
  EXPECT_EQ(picture_.handle(), window);
  EXPECT_TRUE(IsWindow(window));
}

TEST_F(AnimatedPictureTest, BadBytesShowNothing) {
  EXPECT_EQ(picture_.show({}), 0);
  // Neither empty bytes nor a GIF header without data create a window of the class.
  EXPECT_EQ(picture_.show("GIF89a and nothing more"), 0);
  EXPECT_FALSE(picture_.isWindow());
  EXPECT_EQ(FindWindowW(L"OrbitLoadDialog", nullptr), nullptr);
}

TEST_F(AnimatedPictureTest, DelaysComeFromTheGifAndZeroMeansSeventyMilliseconds) {
  UniqueImage gif = ImageLoader::load(test::gifBytes(4, 4, {0, 5, 20}));
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(frameCount(gif.get()), 3u);
  // Delays of 0, 5 and 20 hundredths become 70, 50 and 200 ms, the 0 taking the default.
  EXPECT_EQ(readFrameDelays(gif.get()), (std::vector<int>{70, 50, 200}));
  UniqueImage still = test::solidImage(4, 4, 0xFF000000);
  EXPECT_EQ(frameCount(still.get()), 1u);
  EXPECT_EQ(readFrameDelays(still.get()), (std::vector<int>{70}));
}

TEST_F(AnimatedPictureTest, AnimatesAndClosingStopsTheThreadFirst) {
  test::HostWindow owner(100, 600, 200, 120, RGB(0, 0, 0));
  const int threadsBefore = threadsOfThisProcess();
  ASSERT_EQ(picture_.show(test::gifBytes(24, 24, {5, 5, 5}), owner.hwnd(), kCentreOwner), 1);
  HWND window = picture_.handle();
  EXPECT_FALSE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) << "owned: not top-most";
  EXPECT_EQ(GetPropW(window, L"Orbit_FrameCount"), reinterpret_cast<HANDLE>(3));
  EXPECT_NE(GetPropW(window, L"Orbit_Thread"), nullptr);
  RECT rc{};
  GetWindowRect(window, &rc);
  // The owner is 200 x 120 and the picture 24 x 24, so it sits (200 - 24) / 2 = 88 and (120 - 24)
  // / 2 = 48 inside the owner.
  EXPECT_EQ(rc.left, 100 + 88);
  EXPECT_EQ(rc.top, 600 + 48);
  std::set<Rgb> seen;
  // Frames last 50 ms each. Sampling every 20 ms for up to 150 rounds (about 3 s) stops once three
  // distinct centre colours have been seen.
  for (int i = 0; i < 150 && seen.size() < 3; ++i) {
    test::pump(20);
    seen.insert(centrePixel(picture_));
  }
  EXPECT_EQ(seen, (std::set<Rgb>{0xFF0000, 0x00FF00, 0x0000FF})) << "all three frames were shown";
  // The thread count is read right after close with no pump, so close must return only after the
  // animation thread has ended.
  picture_.close();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(threadsOfThisProcess(), threadsBefore) << "the animation thread has ended";
  // The object is empty again and can show once more.
  EXPECT_EQ(picture_.show(test::gifBytes(8, 8, {1, 1})), 1);
  // Destroying the owner takes the pop-up with it, thread included.
  picture_.close();
  ASSERT_EQ(picture_.show(test::gifBytes(8, 8, {1, 1}), owner.hwnd()), 1);
  // Destroying the owner also destroys the owned pop-up.
  DestroyWindow(owner.hwnd());
  EXPECT_FALSE(picture_.isWindow());
  EXPECT_EQ(threadsOfThisProcess(), threadsBefore);
}

TEST_F(AnimatedPictureTest, PlacementMoveAndDrag) {
  UniqueImage image = test::solidImage(40, 40, 0xFF00FF00);
  ASSERT_EQ(picture_.show(test::pngBytes(image.get()), nullptr, kCentreWorkArea), 1);
  RECT work{}, rc{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(picture_.handle(), &rc);
  // Centring on the work area uses plain integer halving of the leftover width.
  EXPECT_EQ(rc.left, work.left + (work.right - work.left - 40) / 2);
  EXPECT_FALSE(picture_.centre(5)) << "an unknown placement moves nothing";
  EXPECT_FALSE(picture_.centre(kCentreOwner)) << "no owner";
  // move changes the position only: the width stays 40.
  picture_.move(11, 32);
  GetWindowRect(picture_.handle(), &rc);
  EXPECT_EQ(rc.left, 11);
  EXPECT_EQ(rc.top, 32);
  EXPECT_EQ(rc.right - rc.left, 40);
  // Called without an argument it returns false here. Called with an argument it returns that
  // argument.
  EXPECT_FALSE(picture_.dragToMove());
  EXPECT_TRUE(picture_.dragToMove(true));
  EXPECT_FALSE(picture_.dragToMove(false));
}

TEST(PictureBox, ShowsItsPictureByBackTypeOverTheParent) {
  ensureGdiplus();
  test::HostWindow host(400, 500, 200, 150, RGB(255, 255, 255));
  // Red left half and blue right half. Fitted into 100 x 100 the picture becomes 100 x 50 at y
  // 25..74, so client x 20 shows red, x 80 shows blue, and y 10 above it shows the white parent.
  UniqueImage wide = test::splitImage(200, 100, 0xFFFF0000, 0xFF0000FF);
  PngPictureBox box;
  HWND window = box.create(host.hwnd(), 10, 10, 100, 100);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(box.property(kPropType), kTypePictureBox);
  wchar_t text[32] = {};
  GetWindowTextW(window, text, 32);
  EXPECT_EQ(std::wstring(text), L"Orbit真彩控件.图片框");
  box.setBackType(kBackFit);
  box.setImage(wide.get());
  RedrawWindow(host.hwnd(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  test::pump(30);
  EXPECT_EQ(test::clientPixel(window, 20, 50), 0xFF0000u);
  EXPECT_EQ(test::clientPixel(window, 80, 50), 0x0000FFu);
  EXPECT_EQ(test::clientPixel(window, 50, 10), 0xFFFFFFu) << "the parent above the fitted picture";
  // Bytes that do not decode leave the box with no back image.
  box.setImageFromBytes("no picture");
  EXPECT_EQ(box.property(kPropBackImage), 0);
  EXPECT_EQ(box.attach(nullptr), 0);
}

}  // namespace
}  // namespace nimbo::toolkit
