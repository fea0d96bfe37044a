// The skinned frame: an ordinary top-level window loses its system caption and border and gets a
// drawn one — a banner with title icon, title text and frame buttons, an optional status strip,
// an outline with slightly rounded corners — with its own hit testing for dragging, double-click
// maximising and edge sizing. All skinned windows share one appearance (a skin picture or a plain
// colour) and the frame atlas, a picture built into the program.
//
// Per-window settings are window properties ("Orbit_...", "SmartSkin_WndProc"); the clickable
// areas live in a process-wide table of skinned windows. UI thread only. The frame is composed
// into a memory context once per size or state change; painting only copies it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/gdiplus_api.h"

namespace nimbo::toolkit {

inline constexpr wchar_t kPropSkinWndProc[] = L"SmartSkin_WndProc";
inline constexpr wchar_t kPropBannerHeight[] = L"Orbit_BannerHeight";
inline constexpr wchar_t kPropStatusHeight[] = L"Orbit_StatusHeight";
inline constexpr wchar_t kPropMaximizeBox[] = L"Orbit_MaximizeBox";
inline constexpr wchar_t kPropSizeBox[] = L"Orbit_bSizeBox";
inline constexpr wchar_t kPropMinWidth[] = L"Orbit_MinWidth";
inline constexpr wchar_t kPropMinHeight[] = L"Orbit_MinHeight";
inline constexpr wchar_t kPropDuiIndex[] = L"Orbit_DUIIndex";
inline constexpr wchar_t kPropMaximize[] = L"Orbit_Maximize";
inline constexpr wchar_t kPropMinimize[] = L"Orbit_bMinimize";
inline constexpr wchar_t kPropTracking[] = L"Orbit_bTracking";
inline constexpr wchar_t kPropBufferWidth[] = L"Orbit_nWidth";
inline constexpr wchar_t kPropBufferHeight[] = L"Orbit_nHeight";
inline constexpr wchar_t kPropCacheDc[] = L"OrbitCacheDC";
inline constexpr wchar_t kPropBackDc[] = L"OrbitBackDC";
inline constexpr wchar_t kPropCacheBitmapFrame[] = L"OrbitCacheBitmap";
inline constexpr wchar_t kPropCacheOldBitmap[] = L"OrbitCacheOldBitmap";
inline constexpr wchar_t kPropBackBitmap[] = L"OrbitBackBitmap";
inline constexpr wchar_t kPropBackOldBitmap[] = L"OrbitBackOldBitmap";
inline constexpr wchar_t kPropHostedChild[] = L"Orbit_hWndChild";
inline constexpr wchar_t kPropHelpClick[] = L"Orbit_Event_HelpClick";
inline constexpr wchar_t kPropMainMenuClick[] = L"Orbit_Event_MainMenuClick";

// The one-shot repaint of the side strips after activation changes.
inline constexpr UINT_PTR kSideStripTimerId = 5566;

// A routine of the application bound to the help or main-menu button.
using FrameRoutine = void (*)();

// One clickable area of a skinned window's frame.
struct FrameElement {
  int left = 0, top = 0, width = 0, height = 0;
  int kind = 0;  // 1 frame button, 2 tab, 0 plain
  int id = 0;
  int number = 0;  // running number within the window's record
  std::wstring text;
  INT_PTR extra = 0;  // a tab's icon
  RECT rect{};
  bool hover = false, pressed = false, selected = false, visible = true;
  HWND hosted = nullptr;  // a tab's window
};

class SkinFrame {
 public:
  // The default appearance and the frame atlas (PNG bytes of the atlas picture; empty: frames are
  // drawn without atlas pieces). Call once at program start, before any attach.
  static bool startModule(std::string_view atlasPng);

  // Skin picture: the banner shows its right part; the base colour becomes its average colour.
  // 1 on success; a picture that does not load keeps the previous appearance and gives 0.
  int setSkinImageFromBytes(std::string_view bytes);
  int setSkinImageFromFile(const std::wstring& path);
  void refreshAppearance();
  static COLORREF averageColour(GpImage* image);
  // Drops the skin picture; the base colour becomes `colour`. All skinned windows repaint.
  void setSkinColour(COLORREF colour);

  // Skins a window; 1, or 0 for a dead window. Omitted values: banner 80 (never below 26),
  // status 26 (0: none), minimize/maximize from the window's style and system menu, help and
  // main menu off, no edge sizing, minimum tracking size 150 x 100.
  int attach(HWND window, std::optional<int> bannerHeight = std::nullopt, std::optional<int> statusHeight = std::nullopt,
             std::optional<bool> minimize = std::nullopt, std::optional<bool> maximize = std::nullopt,
             std::optional<bool> help = std::nullopt, std::optional<bool> mainMenu = std::nullopt,
             std::optional<bool> sizeBox = std::nullopt, std::optional<int> minWidth = std::nullopt,
             std::optional<int> minHeight = std::nullopt);
  // Rebuilds every skinned window's frame and repaints it.
  static void repaintAll();
  // Appends an element to the record (1-based) and gives it the next running number; its index
  // in the record, or -1 when there is no such record.
  int addFrameElement(int record, bool visible, int id, int left, int top, int width, int height, std::wstring text,
                      INT_PTR extra);
  // Tabs: an element of the banner that hosts a window in the client area. addTab gives the
  // tab's index among the window's elements (-1 when the window is not skinned); selectTab shows
  // the tab's window (made a child of the frame when it is not one) and hides the other tabs'
  // windows; the others give 0 or null for an index that is not a tab.
  int addTab(HWND window, int left, int top, int width, int height, std::wstring text, HICON icon, HWND hosted);
  BOOL selectTab(HWND window, int index);
  BOOL setTabWindow(HWND window, int index, HWND hosted);
  HWND tabWindow(HWND window, int index) const;
  BOOL setHelpRoutine(HWND window, FrameRoutine routine);
  BOOL setMainMenuRoutine(HWND window, FrameRoutine routine);
  // Switches edge sizing on; 0 when the window is not skinned.
  int setSizeBox(HWND window, std::optional<int> minWidth = std::nullopt, std::optional<int> minHeight = std::nullopt);
  // The client-area colour; none: the system's 3-D face colour.
  void setBackgroundColour(std::optional<COLORREF> colour);
  COLORREF backgroundColour() const;

  // For tests and the program's own checks: the elements of a skinned window (empty when it is
  // not skinned).
  static std::vector<FrameElement> elements(HWND window);
  // The number of windows in the skinned-window table.
  static int skinnedCount();
};

}  // namespace nimbo::toolkit
