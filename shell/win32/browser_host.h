// A host for the system's WebBrowser control (CLSID_WebBrowser, IWebBrowser2), in-place
// activated in a child window of ours without ATL, with its DWebBrowserEvents2 sink.
//
// UI thread only, on a thread that called OleInitialize. The host owns the control and releases
// it in close() or its destructor; it never outlives the window it was created in (the owner
// closes it at WM_DESTROY of that window). Failure is a result: create() answers false when the
// control cannot be made (no HTML engine, no COM), and navigate() false when the control would
// not take the address; nothing ever shows a dialog. Under Wine without an HTML engine the
// control is created, BeforeNavigate2 and NavigateError fire, NavigateComplete2 and
// DocumentComplete never do.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

struct IWebBrowser2;
struct IOleObject;
struct IConnectionPoint;

namespace nimbo::shell::win32 {

class BrowserSite;

struct BrowserEvents {
  std::function<void(const std::wstring& text)> statusText;
  // Answer true to cancel the new window.
  std::function<bool()> newWindow;
  // BeforeNavigate2 (before = true) and NavigateComplete2 (before = false).
  std::function<void(const std::wstring& url, bool before)> navigation;
  std::function<void(const std::wstring& url)> documentComplete;
  // NavigateError: the status code (for example 0x800C0008 when nothing could be loaded).
  std::function<void(const std::wstring& url, long status)> navigateError;
};

class BrowserHost {
 public:
  BrowserHost() = default;
  BrowserHost(const BrowserHost&) = delete;
  BrowserHost& operator=(const BrowserHost&) = delete;
  ~BrowserHost();

  // Creates the control filling `container` (a child window of ours). False when it cannot.
  bool create(HWND container, BrowserEvents events);
  bool created() const { return browser_ != nullptr; }
  bool navigate(const std::wstring& url);
  bool goBack();
  // Gives the control the container's new client size.
  void resize();
  // Lets the control handle a keyboard message meant for it (Tab between fields, Backspace,
  // Ctrl+C, ...) before the message loop translates and dispatches it; true when it did.
  bool translateAccelerator(MSG* msg);
  // Disconnects the events and releases the control.
  void close();

 private:
  HWND container_ = nullptr;
  BrowserSite* site_ = nullptr;
  IOleObject* object_ = nullptr;
  IWebBrowser2* browser_ = nullptr;
  IConnectionPoint* point_ = nullptr;
  unsigned long cookie_ = 0;
};

// Sets the WebBrowser control's document mode for this program (per user, HKCU
// FEATURE_BROWSER_EMULATION, value named after the running program's file, 11001 = the
// newest engine in edge mode), so pages do not render in the old IE7 mode. False on failure.
bool setBrowserEmulation();

}  // namespace nimbo::shell::win32
