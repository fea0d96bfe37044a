// A look at the toolkit with the program's own artwork, for screenshots: the bar and the music
// panel as layered windows with image buttons and labels, a browser window in its skinned frame
// with the loading spinner over it, and the settings, exit, profile and notice pop-ups.
// It also shows the shell's windows how the toolkit is put on them. Ends by itself after the
// number of seconds given as its argument (8 by default) or when its frame is closed.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/win32/tarn_artwork.h"
#include "toolkit/image_loader.h"
#include "toolkit/picture.h"
#include "toolkit/png_control.h"
#include "toolkit/skin_frame.h"

namespace {

using namespace nimbo::toolkit;

std::string_view art(int id) { return ImageLoader::resource(id); }

LRESULT CALLBACK demoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY && GetWindowLongPtrW(window, GWLP_USERDATA) == 1) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND topLevel(const wchar_t* title, int x, int y, int w, int h, DWORD style = WS_POPUP) {
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, L"NimboToolkitDemo", title, style, x, y, w, h, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  return window;
}

HWND child(HWND parent, const wchar_t* cls, const wchar_t* text, int x, int y, int w, int h, HFONT font) {
  HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | (lstrcmpW(cls, L"EDIT") == 0 ? ES_READONLY : 0), x,
                           y, w, h, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return c;
}

void imageButton(HWND parent, int x, int y, int w, int h, int normal, int hover) {
  PngButton button;
  button.create(parent, x, y, w, h, L"");
  button.setImagesFromBytes(art(normal), art(hover));
}

void label(HWND parent, const wchar_t* text, int x, int y, int w, int h, HFONT font) {
  PngTextBox box;
  box.attach(child(parent, L"EDIT", text, x, y, w, h, font));
  box.setFillColour(-1);
  box.setBorderColour(-1);
  box.setTextColour(RGB(255, 255, 255));
}

// Binds a pop-up as a layered window over its background and shows it.
void layered(HWND window, int background) {
  PngWindow png;
  png.bind(window);
  png.setBackgroundFromBytes(art(background));
  png.applyToChildren();
  ShowWindow(window, SW_SHOWNOACTIVATE);
}

HWND makeBar(HFONT font) {
  HWND bar = topLevel(L"MainBar", 0, 15, 64, 571);
  struct B {
    int x, y, w, h, normal, hover;
  } buttons[] = {
      {1, -1, 20, 18, IDR_BAR_HIDE, IDR_BAR_HIDE_HOVER},       {21, 2, 20, 18, IDR_BAR_PIN, IDR_BAR_PIN_HOVER},
      {42, 2, 20, 18, IDR_BAR_CLOSE, IDR_BAR_CLOSE_HOVER},     {7, 28, 48, 48, IDR_BAR_LOGIN, IDR_BAR_LOGIN_HOVER},
      {4, 92, 56, 56, IDR_BAR_MUSIC, IDR_BAR_MUSIC_HOVER},     {4, 147, 56, 56, IDR_BAR_VIDEO, IDR_BAR_VIDEO_HOVER},
      {4, 202, 56, 56, IDR_BAR_SHOPPING, IDR_BAR_SHOPPING_HOVER}, {4, 257, 56, 56, IDR_BAR_LIFE, IDR_BAR_LIFE_HOVER},
      {1, 321, 60, 60, IDR_BAR_PLAYER, IDR_BAR_PLAYER_HOVER},  {4, 402, 20, 18, IDR_BAR_PREVIOUS, IDR_BAR_PREVIOUS_HOVER},
      {23, 402, 20, 18, IDR_BAR_PLAY, IDR_BAR_PLAY_HOVER},     {43, 402, 20, 18, IDR_BAR_NEXT, IDR_BAR_NEXT_HOVER},
      {0, 512, 56, 56, IDR_BAR_SETTINGS, IDR_BAR_SETTINGS_HOVER},
  };
  for (const B& b : buttons) imageButton(bar, b.x, b.y, b.w, b.h, b.normal, b.hover);
  label(bar, L"当前频道", 2, 373, 64, 24, font);
  label(bar, L"", 4, 528, 64, 22, font);
  layered(bar, IDR_BAR_BACKGROUND);
  return bar;
}

HWND makeMusicPanel(HFONT font, HFONT titleFont) {
  HWND panel = topLevel(L"MusicPanel", 64, 55, 370, 333);
  const int columns[] = {35, 112, 194, 277}, rows[] = {52, 135, 224};
  for (int i = 0; i < 12; ++i)
    imageButton(panel, columns[i % 4], rows[i / 4], 56, 56, IDR_CHANNEL_MUSIC_1 + 2 * i, IDR_CHANNEL_MUSIC_1_HOVER + 2 * i);
  label(panel, L"音乐电台", 19, 4, 93, 34, titleFont);
  const wchar_t* names[] = {L"  酷狗音乐     一听音乐盒     虾米音乐盒     QQ音乐",
                            L"  ting!电台      酷我电台       酷狗电台       虾米电台",
                            L"  豆瓣电台       音悦TV          酷我音乐       多米音乐"};
  for (int r = 0; r < 3; ++r) label(panel, names[r], 24, rows[r] + 58, 304, 24, font);
  layered(panel, IDR_PANEL_BACKGROUND);
  return panel;
}

HWND makePopup(int background, int x, int y, int w, int h) {
  HWND popup = topLevel(L"", x, y, w, h);
  if (background == IDR_SETTINGS_WINDOW) {
    imageButton(popup, 15, 20, 111, 26, IDR_SETTINGS_AUTORUN_OFF, IDR_SETTINGS_AUTORUN_OFF_HOVER);
    imageButton(popup, 139, 20, 130, 26, IDR_SETTINGS_NOTICE_ON, IDR_SETTINGS_NOTICE_ON_HOVER);
    imageButton(popup, 279, 20, 70, 26, IDR_SETTINGS_FOLLOW, IDR_SETTINGS_FOLLOW_HOVER);
  }
  if (background == IDR_EXIT_CONFIRM) {
    imageButton(popup, 98, 31, 50, 25, IDR_EXIT_OK, IDR_EXIT_OK_HOVER);
    imageButton(popup, 215, 31, 50, 25, IDR_EXIT_CANCEL, IDR_EXIT_CANCEL_HOVER);
  }
  layered(popup, background);
  return popup;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int) {
  const int seconds = arguments && *arguments ? _wtoi(arguments) : 8;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = demoProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
  wc.lpszClassName = L"NimboToolkitDemo";
  RegisterClassExW(&wc);
  AnimatedPicture::startModule();
  SkinFrame::startModule(art(IDR_FRAME_ATLAS));
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, L"SimSun");
  HFONT titleFont = CreateFontW(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, L"SimSun");

  HWND bar = makeBar(font);
  HWND panel = makeMusicPanel(font, titleFont);
  // The second channel button as the mouse passes over it.
  for (HWND c = GetWindow(panel, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT rc;
    GetWindowRect(c, &rc);
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&rc), 2);
    if (rc.left == 112 && rc.top == 52) SetPropW(c, kPropDrawState, reinterpret_cast<HANDLE>(1));
  }
  composeLayeredWindow(panel);
  makePopup(IDR_SETTINGS_WINDOW, 480, 420, 350, 65);
  makePopup(IDR_EXIT_CONFIRM, 480, 500, 350, 65);
  makePopup(IDR_PROFILE_FRAME, 480, 580, 350, 65);
  HWND toast = makePopup(IDR_TOAST_WINDOW, 480, 660, 350, 38);
  (void)toast;

  // A browser window as the shell frames it: banner 26, no status strip, minimise, maximise and
  // restore, help and main menu, no edge sizing, black skin; the spinner over it while it loads.
  HWND browser = topLevel(L"酷狗音乐", 480, 60, 380, 250, WS_OVERLAPPEDWINDOW);
  SetWindowLongPtrW(browser, GWLP_USERDATA, 1);
  CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_WHITERECT, 5, 30, 370, 215, browser, nullptr, instance,
                  nullptr);
  SkinFrame frame;
  frame.setSkinColour(0);
  frame.attach(browser, 10, 0, true, true, true, true, false);
  ShowWindow(browser, SW_SHOWNOACTIVATE);
  AnimatedPicture spinner;
  spinner.show(art(IDR_SPINNER_LARGE), browser, kCentreOwner);
  // The sign-in spinner centred on the bar's login button.
  AnimatedPicture signIn;
  signIn.show(art(IDR_SPINNER), bar);
  signIn.move(11, 15 + 32);

  SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && msg.hwnd == nullptr) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  signIn.close();
  spinner.close();
  DeleteObject(font);
  DeleteObject(titleFont);
  return 0;
}
