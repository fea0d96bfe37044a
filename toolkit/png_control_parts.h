// The image controls' own parts, shared by the files that implement them: the layered caret,
// the drawing steps and the window procedures. Private to the toolkit.
#pragma once

#include <windows.h>

#include "toolkit/gdiplus_api.h"
#include "toolkit/png_control.h"

namespace nimbo::toolkit {

// The caret of layered mode: the layered window whose text box has the focus, that text box, the
// window's last composed image (owned here) and the blink phase.
struct CaretRecord {
  HWND window = nullptr;
  HWND textBox = nullptr;
  GpImage* image = nullptr;
  int phase = 0;
};
CaretRecord& caret();

int controlType(HWND window);
SIZE clientSize(HWND window);
GpImage* stateImage(HWND button);
void drawPlaced(Gdiplus::GpGraphics* graphics, GpImage* image, int backType, int x, int y, int w, int h, bool crop);
void paintTextBoxFrame(HWND window);
void CALLBACK caretBlinkProc(HWND window, UINT, UINT_PTR, DWORD) noexcept;

// The procedures of the typed controls: drawn by themselves, and inside a layered window.
LRESULT buttonBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT textBoxBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT layeredButtonBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT layeredTextBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace nimbo::toolkit
