// What the shell's end-to-end test cannot read off X: the texts of tarn's windows, in UTF-8.
//   shell_probe windows   one line per visible Nimbo window: class, left, top, width, height, title
//   shell_probe label     the text of MainBar's "当前频道" label (the control at 2, 373)
//   shell_probe close     posts WM_CLOSE to MainBar
//   shell_probe answers   whether MainBar's thread answers a message within 2 s (exit code 3 if not)
//   shell_probe counts    the five count labels of CountBadge, separated by blanks
// Exit code 0 on success, 2 when no bar is found.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring textOf(HWND h) {
  wchar_t buffer[512] = {};
  // WM_GETTEXT reaches another process's standard controls.
  SendMessageTimeoutW(h, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000, nullptr);
  return buffer;
}

std::wstring classOf(HWND h) {
  wchar_t name[128] = {};
  GetClassNameW(h, name, 128);
  return name;
}

BOOL CALLBACK listWindow(HWND h, LPARAM) {
  const std::wstring cls = classOf(h);
  if (cls.rfind(L"Nimbo", 0) != 0 || !IsWindowVisible(h)) return TRUE;
  RECT rc{};
  GetWindowRect(h, &rc);
  std::printf("%s %ld %ld %ld %ld %s\n", utf8(cls).c_str(), rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
              utf8(textOf(h)).c_str());
  return TRUE;
}

struct Find {
  POINT at;
  HWND found;
};

BOOL CALLBACK findChild(HWND h, LPARAM lp) {
  auto* f = reinterpret_cast<Find*>(lp);
  RECT rc{};
  GetWindowRect(h, &rc);
  MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&rc), 2);
  if (rc.left == f->at.x && rc.top == f->at.y) {
    f->found = h;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"windows";
  if (command == L"windows") {
    EnumWindows(&listWindow, 0);
    return 0;
  }
  HWND bar = FindWindowW(L"NimboMainBar", nullptr);
  if (!bar) return 2;
  if (command == L"label") {
    Find f{{2, 373}, nullptr};
    EnumChildWindows(bar, &findChild, reinterpret_cast<LPARAM>(&f));
    if (!f.found) return 2;
    std::printf("%s\n", utf8(textOf(f.found)).c_str());
    return 0;
  }
  if (command == L"close") return PostMessageW(bar, WM_CLOSE, 0, 0) ? 0 : 1;
  if (command == L"answers") {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(bar, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 2000, &result) != 0 ? 0 : 3;
  }
  if (command == L"counts") {
    HWND badge = FindWindowW(L"NimboCountBadge", nullptr);
    if (!badge) return 2;
    for (int row = 0; row < 5; ++row) {
      Find f{{37, 2 + 17 * row}, nullptr};  // the count labels, right of their captions
      EnumChildWindows(badge, &findChild, reinterpret_cast<LPARAM>(&f));
      std::printf("%s%s", row > 0 ? " " : "", f.found ? utf8(textOf(f.found)).c_str() : "?");
    }
    std::printf("\n");
    return 0;
  }
  return 1;
}
