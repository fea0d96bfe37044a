// The skinned frame's look, shared by every frame, the table of framed windows, and the calls of
// SkinFrame.
#include "toolkit/skin_frame.h"

#include "toolkit/skin_frame_parts.h"

#include <shellapi.h>
#include <windowsx.h>

#include <memory>

#include "toolkit/image_loader.h"
#include "toolkit/png_control.h"
#include "toolkit/properties.h"
#include "toolkit/toolkit_logic.h"

namespace nimbo::toolkit {

// One Appearance is shared by every skinned frame. It is a function-local static, so it is built
// on the first call and lives for the whole process.
Appearance& look() {
  static Appearance appearance;
  return appearance;
}

// The records are reached through each window's kPropDuiIndex property, which holds a 1-based
// position. Erasing a record shifts the ones after it, so every removal must renumber those
// properties, as removeFromTable does.
std::vector<Record>& table() {
  static std::vector<Record> records;
  return records;
}

Gdiplus::ARGB argbOf(COLORREF colour, int opacity) { return argbFromColorRef(colour, opacity); }

namespace {

// The background is kept both as a GDI brush, which is handed out for WM_CTLCOLOR replies, and as
// a GDI+ fill. The old GDI brush is deleted before it is replaced, so repeated calls do not pile
// up brush handles.
void rebuildBackground(COLORREF colour) {
  Appearance& a = look();
  a.background = colour;
  if (a.backgroundBrush) DeleteObject(a.backgroundBrush);
  a.backgroundBrush = CreateSolidBrush(colour);
  a.backgroundFill = solidBrush(argbOf(colour, 255));
}

// The program's own icon resources are tried in order at 16 x 16: 129, then 128, then
// "DEFAULT_ICON". If none loads, the shell's small icon for ".exe" files is looked up by file
// attributes alone, so no real file is needed. The result is null only when both steps fail.
HICON loadDefaultIcon() {
  const HINSTANCE self = GetModuleHandleW(nullptr);
  const wchar_t* const names[] = {MAKEINTRESOURCEW(129), MAKEINTRESOURCEW(128), L"DEFAULT_ICON"};
  for (const wchar_t* name : names)
    if (HICON icon = static_cast<HICON>(LoadImageW(self, name, IMAGE_ICON, 16, 16, 0))) return icon;
  SHFILEINFOW info{};
  if (SHGetFileInfoW(L".exe", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                     SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
    return info.hIcon;
  return nullptr;
}

}  // namespace

// A missing property reads as 0 and is rejected like any out-of-range index. The window check
// means an index left stale by a table change gives null rather than another window's record.
Record* recordOf(HWND window) {
  const INT_PTR index = getProp(window, kPropDuiIndex);
  auto& records = table();
  if (index < 1 || index > static_cast<INT_PTR>(records.size())) return nullptr;
  Record& record = records[static_cast<size_t>(index - 1)];
  return record.window == window ? &record : nullptr;
}

int propInt(HWND window, const wchar_t* name) { return static_cast<int>(getProp(window, name)); }

// This is the whole window rectangle, not the client area. It is used as the size of the cached
// frame copy.
SIZE windowSize(HWND window) {
  RECT rc{};
  GetWindowRect(window, &rc);
  return {rc.right - rc.left, rc.bottom - rc.top};
}

// The defaults are built only once, keyed on baseBrush. Later calls only replace the atlas. It
// returns false only when GDI+ cannot be started.
bool SkinFrame::startModule(std::string_view atlasPng) {
  if (!ensureGdiplus()) return false;
  Appearance& a = look();
  if (!a.baseBrush) {
    a.base = kDefaultBase;
    a.baseBrush = solidBrush(argbOf(a.base, 255));
    a.defaultIcon = loadDefaultIcon();
    a.titleFont = ImageFont::fromFace(L"宋体", 12, Gdiplus::FontStyleBold);
    a.regularFont = ImageFont::fromFace(L"宋体", 12, Gdiplus::FontStyleRegular);
    a.centred = std::make_unique<TextFormat>(0, Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter, kChinese);
    a.nearCentred = std::make_unique<TextFormat>(0, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, kChinese);
    a.black90 = solidBrush(0x5A000000);
    a.white = solidBrush(0xFFFFFFFF);
    a.outlinePen = solidPen(0x96000000, 1.0f);
    rebuildBackground(GetSysColor(COLOR_3DFACE));
    a.childBrushes[0] = CreateSolidBrush(RGB(255, 255, 255));
    a.childBrushes[1] = CreateSolidBrush(RGB(78, 160, 209));
    a.childBrushes[2] = CreateSolidBrush(RGB(133, 228, 255));
  }
  // An empty argument keeps the current atlas. A non-empty one replaces it with whatever the load
  // returns.
  if (!atlasPng.empty()) a.atlas = ImageLoader::load(atlasPng);
  return true;
}

// A failed decode leaves the current skin picture and base colour untouched and returns 0.
int SkinFrame::setSkinImageFromBytes(std::string_view bytes) {
  UniqueImage image = ImageLoader::load(bytes);
  if (!image) return 0;
  look().skinImage = std::move(image);
  refreshAppearance();
  return 1;
}

int SkinFrame::setSkinImageFromFile(const std::wstring& path) {
  GpImage* raw = nullptr;
  // GDI+ is started here as well, because this can run before startModule. Ownership of the loaded
  // image passes to skinImage through reset.
  if (!ensureGdiplus() || GdipLoadImageFromFile(path.c_str(), &raw) != Gdiplus::Ok || !raw) return 0;
  look().skinImage.reset(raw);
  refreshAppearance();
  return 1;
}

void SkinFrame::refreshAppearance() {
  Appearance& a = look();
  const SIZE size = ImageLoader::size(a.skinImage.get());
  a.skinWidth = size.cx;
  a.skinHeight = size.cy;
  // Without a skin picture the base colour stays as it was, and only its brush is rebuilt.
  if (a.skinImage) a.base = averageColour(a.skinImage.get());
  a.baseBrush = solidBrush(argbOf(a.base, 255));
  repaintAll();
}

// The whole picture is drawn scaled into a single pixel with bilinear filtering, and that pixel is
// read back as an approximate average. The result is 0 (black) for a null image or a failed
// bitmap. Alpha is dropped. Example: ARGB 0xFF336699 gives RGB(0x33, 0x66, 0x99), i.e. COLORREF
// 0x00996633.
COLORREF SkinFrame::averageColour(GpImage* image) {
  GpBitmap* pixel = nullptr;
  if (!image || GdipCreateBitmapFromScan0(1, 1, 0, PixelFormat32bppARGB, nullptr, &pixel) != Gdiplus::Ok) return 0;
  UniqueImage owner(pixel);
  const SIZE size = ImageLoader::size(image);
  if (auto g = graphicsFromImage(pixel)) {
    GdipSetInterpolationMode(g.get(), Gdiplus::InterpolationModeHighQualityBilinear);
    GdipDrawImageRectRectI(g.get(), image, 0, 0, 1, 1, 0, 0, size.cx, size.cy, Gdiplus::UnitPixel, nullptr, nullptr, nullptr);
  }
  Gdiplus::ARGB argb = 0;
  GdipBitmapGetPixel(pixel, 0, 0, &argb);
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

void SkinFrame::setSkinColour(COLORREF colour) {
  Appearance& a = look();
  a.skinImage.reset();
  a.skinWidth = a.skinHeight = 0;
  a.base = colour;
  a.baseBrush = solidBrush(argbOf(colour, 255));
  repaintAll();
}

int SkinFrame::attach(HWND window, std::optional<int> bannerHeight, std::optional<int> statusHeight,
                      std::optional<bool> minimize, std::optional<bool> maximize, std::optional<bool> help,
                      std::optional<bool> mainMenu, std::optional<bool> sizeBox, std::optional<int> minWidth,
                      std::optional<int> minHeight) {
  if (!window || !IsWindow(window)) return 0;
  // If attach comes before startModule, the defaults are built without an atlas.
  if (!look().baseBrush) startModule({});
  // The window is subclassed only once. The saved property both records the original procedure and
  // marks the window as already hooked.
  if (!getProp(window, kPropSkinWndProc)) {
    setProp(window, kPropSkinWndProc, GetWindowLongPtrW(window, GWLP_WNDPROC));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&detail::guarded<frameBody, kPropSkinWndProc>));
  }
  bool heightsChanged = false;
  // Example: a banner of 10 is raised to kMinBanner. A negative status height becomes 0, which
  // means no status strip.
  const int banner = std::max(bannerHeight.value_or(kDefaultBanner), kMinBanner);
  const int status = std::max(statusHeight.value_or(kDefaultStatus), 0);
  if (getProp(window, kPropBannerHeight) != banner) {
    setProp(window, kPropBannerHeight, banner);
    heightsChanged = true;
  }
  if (getProp(window, kPropStatusHeight) != status) {
    setProp(window, kPropStatusHeight, status);
    heightsChanged = true;
  }
  LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  const bool withMinimize = minimize.value_or((style & WS_MINIMIZEBOX) != 0);
  bool withMaximize = false;
  if (maximize) {
    withMaximize = *maximize;
  } else if (style & WS_MAXIMIZEBOX) {
    const UINT state = GetMenuState(GetSystemMenu(window, FALSE), SC_MAXIMIZE, MF_BYCOMMAND);
    withMaximize = state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)) == 0;
  }
  // Buttons, style, size box and minimum size are set up only on the first attach. A repeated
  // attach only updates the heights and redraws.
  if (!recordOf(window)) {
    style = (style & ~static_cast<LONG_PTR>(WS_CAPTION)) | WS_SYSMENU | WS_MINIMIZEBOX;
    Record record;
    record.window = window;
    // Each button's running number is its 1-based position in the record.
    auto addButton = [&](int id) {
      FrameElement e;
      e.kind = 1;
      e.id = id;
      e.width = frameButtonWidth(id);
      e.height = kButtonHeight;
      e.top = 1;
      e.number = static_cast<int>(record.elements.size()) + 1;
      record.elements.push_back(e);
    };
    // Close is always added first. Maximize and restore are both added, and setMaximized then
    // hides whichever does not apply.
    addButton(kFrameClose);
    if (withMaximize) {
      addButton(kFrameMaximize);
      addButton(kFrameRestore);
      style |= WS_MAXIMIZEBOX;
      setProp(window, kPropMaximizeBox, 1);
    }
    if (withMinimize) addButton(kFrameMinimize);
    if (mainMenu.value_or(false)) addButton(kFrameMainMenu);
    if (help.value_or(false)) addButton(kFrameHelp);
    if (status > 0) {
      FrameElement plain;
      plain.width = 27;
      plain.height = kButtonHeight;
      plain.number = static_cast<int>(record.elements.size()) + 1;
      record.elements.push_back(plain);
    }
    setProp(window, kPropSizeBox, sizeBox.value_or(false) ? 1 : 0);
    // The thick frame is removed here, and setSizeBox puts it back.
    style &= ~static_cast<LONG_PTR>(WS_THICKFRAME);
    SetWindowLongPtrW(window, GWL_STYLE, style);
    setProp(window, kPropMinWidth, minWidth.value_or(kDefaultMinWidth));
    setProp(window, kPropMinHeight, minHeight.value_or(kDefaultMinHeight));
    table().push_back(std::move(record));
    // After the push, the table size is the 1-based position of the new record.
    setProp(window, kPropDuiIndex, static_cast<INT_PTR>(table().size()));
    // setMaximized does nothing unless kPropMaximizeBox was set above, so windows without a
    // maximize button are left alone.
    setMaximized(window, IsZoomed(window) != 0);
    // The caption and border are gone: let the system measure the frame again.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  rebuildBuffers(window, heightsChanged);
  InvalidateRect(window, nullptr, TRUE);
  return 1;
}

void SkinFrame::repaintAll() {
  for (const Record& record : table()) {
    rebuildBuffers(record.window, true);
    InvalidateRect(record.window, nullptr, TRUE);
  }
}

// record is 1-based, like kPropDuiIndex. The return value is 0-based while number is 1-based.
// Example: a third element gets number 3 and returns 2.
int SkinFrame::addFrameElement(int record, bool visible, int id, int left, int top, int width, int height,
                               std::wstring text, INT_PTR extra) {
  auto& records = table();
  if (record < 1 || record > static_cast<int>(records.size())) return -1;
  auto& elements = records[static_cast<size_t>(record - 1)].elements;
  FrameElement e;
  e.visible = visible;
  e.id = id;
  e.left = left;
  e.top = top;
  e.width = width;
  e.height = height;
  e.text = std::move(text);
  e.extra = extra;
  e.rect = {left, top, left + width, top + height};
  e.number = static_cast<int>(elements.size()) + 1;
  elements.push_back(std::move(e));
  return static_cast<int>(elements.size()) - 1;
}

int SkinFrame::addTab(HWND window, int left, int top, int width, int height, std::wstring text, HICON icon,
                      HWND hosted) {
  const INT_PTR record = getProp(window, kPropDuiIndex);
  if (!recordOf(window)) return -1;
  const int index = addFrameElement(static_cast<int>(record), true, 0, left, top, width, height, std::move(text),
                                    reinterpret_cast<INT_PTR>(icon));
  // The tab is drawn straight into the cache context, so it shows up without a full rebuild. The
  // window is invalidated without erasing.
  FrameElement& tab = recordOf(window)->elements[static_cast<size_t>(index)];
  tab.kind = 2;
  tab.hosted = hosted;
  drawElement(reinterpret_cast<HDC>(getProp(window, kPropCacheDc)), tab);
  InvalidateRect(window, nullptr, FALSE);
  return index;
}

BOOL SkinFrame::selectTab(HWND window, int index) { return selectTabAt(window, index); }

BOOL SkinFrame::setTabWindow(HWND window, int index, HWND hosted) {
  FrameElement* tab = tabAt(window, index);
  if (!tab) return FALSE;
  tab->hosted = hosted;
  // Selecting the tab again reparents, places and shows the new window at once.
  if (tab->selected) selectTabAt(window, index);
  return TRUE;
}

HWND SkinFrame::tabWindow(HWND window, int index) const {
  const FrameElement* tab = tabAt(window, index);
  return tab ? tab->hosted : nullptr;
}

// The routine is stored as a window property, and clickElement reads it when the help button is
// released.
BOOL SkinFrame::setHelpRoutine(HWND window, FrameRoutine routine) {
  return setProp(window, kPropHelpClick, reinterpret_cast<INT_PTR>(routine));
}

BOOL SkinFrame::setMainMenuRoutine(HWND window, FrameRoutine routine) {
  return setProp(window, kPropMainMenuClick, reinterpret_cast<INT_PTR>(routine));
}

// This turns WS_THICKFRAME back on. The edge hit testing in frameBody's WM_NCHITTEST depends on
// the kPropSizeBox flag set here.
int SkinFrame::setSizeBox(HWND window, std::optional<int> minWidth, std::optional<int> minHeight) {
  if (!recordOf(window)) return 0;
  setProp(window, kPropSizeBox, 1);
  setProp(window, kPropMinWidth, minWidth.value_or(kDefaultMinWidth));
  setProp(window, kPropMinHeight, minHeight.value_or(kDefaultMinHeight));
  SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | WS_THICKFRAME);
  rebuildBuffers(window, true);
  return 1;
}

void SkinFrame::setBackgroundColour(std::optional<COLORREF> colour) {
  rebuildBackground(colour.value_or(GetSysColor(COLOR_3DFACE)));
  repaintAll();
}

COLORREF SkinFrame::backgroundColour() const { return look().background; }

// The caller gets a copy, so changing it does not affect the frame.
std::vector<FrameElement> SkinFrame::elements(HWND window) {
  const Record* record = recordOf(window);
  return record ? record->elements : std::vector<FrameElement>{};
}

int SkinFrame::skinnedCount() { return static_cast<int>(table().size()); }

}  // namespace nimbo::toolkit
