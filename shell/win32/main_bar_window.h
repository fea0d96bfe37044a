// The main bar's window: a narrow borderless tool window at the left screen edge. Until the
// image toolkit draws it, it keeps a plain painted background. UI thread only.
#pragma once

#include "platform/win32/window_base.h"

namespace nimbo::shell::win32 {

inline constexpr wchar_t kMainBarClass[] = L"NimboMainBar";

class MainBarWindow : public nimbo::win32::WindowBase {
 public:
  // Creates the bar at its start place, hidden; false when the window cannot be created.
  bool create(HINSTANCE instance);
  void show();

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept override;
};

}  // namespace nimbo::shell::win32
