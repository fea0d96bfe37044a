// The skinned frame's own parts, shared by the files that implement it: the look every frame
// shares, the table of framed windows, and the steps that draw a frame and answer its messages.
// Private to the toolkit.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "toolkit/gdiplus_api.h"
#include "toolkit/image_loader.h"
#include "toolkit/properties.h"
#include "toolkit/skin_frame.h"

namespace nimbo::toolkit {

inline constexpr COLORREF kDefaultBase = 0xD2B30E;  // RGB(14, 179, 210)
inline constexpr int kDefaultBanner = 80, kMinBanner = 26, kDefaultStatus = 26, kDefaultMinWidth = 150,
                     kDefaultMinHeight = 100;
inline constexpr int kButtonHeight = 19;
inline constexpr LANGID kChinese = 2052;

struct Appearance {
  UniqueImage skinImage;
  int skinWidth = 0, skinHeight = 0;
  COLORREF base = kDefaultBase;
  UniqueBrush baseBrush;
  UniqueImage atlas;
  HICON defaultIcon = nullptr;
  UniqueFont titleFont, regularFont;
  std::unique_ptr<TextFormat> centred, nearCentred;
  UniqueBrush black90, white;
  UniquePen outlinePen;
  COLORREF background = 0;
  HBRUSH backgroundBrush = nullptr;
  UniqueBrush backgroundFill;
  HBRUSH childBrushes[3] = {};
};
Appearance& look();

struct Record {
  HWND window = nullptr;
  int flags = 0;
  std::vector<FrameElement> elements;
};
// The framed windows, in the order they were framed; a window's index in it (from 1) is its
// kPropDuiIndex property.
std::vector<Record>& table();
Record* recordOf(HWND window);

Gdiplus::ARGB argbOf(COLORREF colour, int opacity);
int propInt(HWND window, const wchar_t* name);
SIZE windowSize(HWND window);

// Drawing (skin_frame_paint.cpp).
void drawElement(HDC dc, const FrameElement& e);
void rebuildBuffers(HWND window, bool force);
void releaseBuffers(HWND window);
void repaintSideStrips(HWND window);
void redrawElement(HWND window, const FrameElement& e);

// The frame's procedure and its elements (skin_frame_messages.cpp).
void setMaximized(HWND window, bool maximized);
FrameElement* tabAt(HWND window, int index);
bool selectTabAt(HWND window, int index);
LRESULT frameBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace nimbo::toolkit
