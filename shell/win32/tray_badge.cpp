#include "shell/win32/tray_badge.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "shell/win32/win32_ui.h"

namespace nimbo::shell::win32 {
namespace {

constexpr COLORREF kBadgeFill = RGB(0xE8, 0x2B, 0x2B);
constexpr COLORREF kBadgeText = RGB(0xFF, 0xFF, 0xFF);

struct Dib {
  HBITMAP bitmap = nullptr;
  std::uint32_t* bits = nullptr;  // top-down rows of 0xAARRGGBB
};

Dib makeDib(HDC dc, int size) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  Dib dib;
  void* bits = nullptr;
  dib.bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  dib.bits = static_cast<std::uint32_t*>(bits);
  return dib;
}

}  // namespace

HICON makeBadgedIcon(HICON base, const std::wstring& badge, int size) {
  if (!base || size <= 0) return nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  const Dib dib = makeDib(screen, size);
  ReleaseDC(nullptr, screen);
  if (!dc || !dib.bitmap || !dib.bits) {
    if (dib.bitmap) DeleteObject(dib.bitmap);
    if (dc) DeleteDC(dc);
    return nullptr;
  }
  HGDIOBJ oldBitmap = SelectObject(dc, dib.bitmap);
  std::fill(dib.bits, dib.bits + size * size, 0u);
  DrawIconEx(dc, 0, 0, base, size, size, 0, nullptr, DI_NORMAL);
  GdiFlush();
  // An icon without any alpha drew through its mask: what it covered is opaque.
  const bool anyAlpha = std::any_of(dib.bits, dib.bits + size * size, [](std::uint32_t p) { return (p >> 24) != 0; });
  if (!anyAlpha)
    for (int i = 0; i < size * size; ++i)
      if (dib.bits[i]) dib.bits[i] |= 0xFF000000u;

  // The lozenge: the lower 5/8 of the height, as wide as the text needs, at the right edge.
  const int height = std::max(7, size * 5 / 8);
  // The largest font whose text fits the icon's width ("99+" takes a smaller one than "5").
  HFONT font = nullptr;
  HGDIOBJ oldFont = GetCurrentObject(dc, OBJ_FONT);
  SIZE text{};
  for (int px = height - 1; px >= 5; --px) {
    HFONT next = CreateFontW(-px, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
    if (!next) break;
    SelectObject(dc, next);
    if (font) DeleteObject(font);  // no longer selected
    font = next;
    GetTextExtentPoint32W(dc, badge.c_str(), static_cast<int>(badge.size()), &text);
    if (text.cx + 2 <= size) break;
  }
  const int width = std::clamp(static_cast<int>(text.cx) + 3, height, size);
  const RECT lozenge{size - width, size - height, size, size};
  HBRUSH fill = CreateSolidBrush(kBadgeFill);
  HPEN pen = CreatePen(PS_SOLID, 1, kBadgeFill);
  HGDIOBJ oldBrush = SelectObject(dc, fill);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  RoundRect(dc, lozenge.left, lozenge.top, lozenge.right, lozenge.bottom, 4, 4);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kBadgeText);
  RECT textPlace = lozenge;
  DrawTextW(dc, badge.c_str(), static_cast<int>(badge.size()), &textPlace,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  GdiFlush();
  // GDI leaves its own drawing without alpha: the lozenge is made opaque, its rounded corners
  // keep what the icon had there.
  for (int y = lozenge.top; y < lozenge.bottom; ++y)
    for (int x = lozenge.left; x < lozenge.right; ++x) {
      std::uint32_t& p = dib.bits[y * size + x];
      const std::uint32_t rgb = p & 0x00FFFFFFu;
      const bool corner = (x == lozenge.left || x == lozenge.right - 1) && (y == lozenge.top || y == lozenge.bottom - 1);
      if (!corner) p = rgb | 0xFF000000u;
    }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  if (oldFont) SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(fill);
  DeleteObject(pen);
  if (font) DeleteObject(font);
  DeleteDC(dc);

  // The mask is all "draw": the colour bitmap's alpha decides.
  std::vector<BYTE> zeros(static_cast<std::size_t>((size + 15) / 16 * 2 * size), 0);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, zeros.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = dib.bitmap;
  info.hbmMask = mask;
  HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
  if (mask) DeleteObject(mask);
  DeleteObject(dib.bitmap);
  return icon;
}

// ---- the tray's side of Win32Ui ----

void Win32Ui::setTrayStatus(const Text& badge, const Text& toolTip) {
  trayTip_ = wide(toolTip);
  HWND bar = hwnd(Window::MainBar);
  if (!bar) return;
  HICON base = smallIcon_ ? smallIcon_ : reinterpret_cast<HICON>(GetClassLongPtrW(bar, GCLP_HICON));
  if (!base) base = LoadIconW(nullptr, IDI_APPLICATION);
  HICON badged = badge.empty() ? nullptr : makeBadgedIcon(base, wide(badge), GetSystemMetrics(SM_CXSMICON));
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = bar;
  nid.uID = kTrayIconId;
  nid.uFlags = NIF_ICON | NIF_TIP;
  nid.hIcon = badged ? badged : base;
  lstrcpynW(nid.szTip, trayTip_.c_str(), static_cast<int>(std::size(nid.szTip)));
  if (trayShown_) Shell_NotifyIconW(NIM_MODIFY, &nid);
  // The old badge is let go only once the tray holds the new picture.
  if (trayBadgeIcon_) DestroyIcon(trayBadgeIcon_);
  trayBadgeIcon_ = badged;
}

}  // namespace nimbo::shell::win32
