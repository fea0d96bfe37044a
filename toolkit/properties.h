// The names of the window properties that hold the toolkit's state, and typed access to them.
// Every per-window setting lives on the window itself, so any code holding the handle reads the
// same values the window procedures use. A missing property reads as 0.
#pragma once

#include <windows.h>

#include <cstdint>

namespace nimbo::toolkit {

inline constexpr wchar_t kPropType[] = L"PngControl_Type";
inline constexpr wchar_t kPropNormalImage[] = L"PngControl_NormalImage";
inline constexpr wchar_t kPropOverImage[] = L"PngControl_OverlImage";
inline constexpr wchar_t kPropDownImage[] = L"PngControl_DownImage";
inline constexpr wchar_t kPropDisableImage[] = L"PngControl_DisableImage";
inline constexpr wchar_t kPropDrawState[] = L"Orbit_DrawState";
inline constexpr wchar_t kPropIsFocus[] = L"PngControl_IsFoucs";
inline constexpr wchar_t kPropBackType[] = L"PngControl_BackType";
inline constexpr wchar_t kPropBackImage[] = L"PngControl_BackImage";
inline constexpr wchar_t kPropBackColor[] = L"PngControl_BackColor";
inline constexpr wchar_t kPropBackAlpha[] = L"PngControl_BackAlpha";
inline constexpr wchar_t kPropOrderColor[] = L"PngControl_OrderColor";
inline constexpr wchar_t kPropOrderAlpha[] = L"PngControl_OrderAlpha";
inline constexpr wchar_t kPropTextColor[] = L"PngControl_TextColor";
inline constexpr wchar_t kPropCacheBitmap[] = L"PngControl_CacheBitmap";
inline constexpr wchar_t kPropWndProc[] = L"PngControl_WndProc";
inline constexpr wchar_t kPropChildWndProc[] = L"PngControl_ChildWndProc";
inline constexpr wchar_t kPropToolTips[] = L"Orbit_ToolTips";
inline constexpr wchar_t kPropTime[] = L"PngControl_Time";

// Control types ("PngControl_Type").
inline constexpr int kTypePictureBox = 2;
inline constexpr int kTypeButton = 3;
inline constexpr int kTypeTextBox = 4;

// The caret blink timer of layered windows.
inline constexpr UINT_PTR kCaretTimerId = 64;

inline INT_PTR getProp(HWND window, const wchar_t* name) {
  return reinterpret_cast<INT_PTR>(GetPropW(window, name));
}
inline BOOL setProp(HWND window, const wchar_t* name, INT_PTR value) {
  return SetPropW(window, name, reinterpret_cast<HANDLE>(value));
}
// Colours keep their sign: -1 means "none".
inline std::int32_t getColour(HWND window, const wchar_t* name) {
  return static_cast<std::int32_t>(getProp(window, name));
}
template <typename T>
T* getPointer(HWND window, const wchar_t* name) {
  return reinterpret_cast<T*>(GetPropW(window, name));
}

}  // namespace nimbo::toolkit
