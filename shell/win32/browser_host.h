// A host for the system's WebBrowser control (CLSID_WebBrowser, IWebBrowser2), in-place
// activated in a child window of ours without ATL, with its DWebBrowserEvents2 sink.
//
// UI thread only; the first create() starts OLE on that thread (ensureOle). The host owns the control and releases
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
struct IDispatch;
struct IOleObject;
struct IConnectionPoint;

namespace nimbo::shell::win32 {

class BrowserSite;

struct BrowserEvents {
  std::function<void(const std::wstring& text)> statusText;
  // A page asks for a new window; `url` is its target (NewWindow3). Answer true to cancel it.
  std::function<bool(const std::wstring& url)> newWindow;
  // BeforeNavigate2 (before = true; answer true to cancel) and NavigateComplete2 (before = false;
  // the answer is of no use then). `topLevel`: the control's own page, not one of its frames.
  std::function<bool(const std::wstring& url, bool before, bool topLevel)> navigation;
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

  // The control's events as its DWebBrowserEvents2 sink hands them on, after decoding; tests call
  // them with the addresses a hostile page would produce. A navigation to anything but a web
  // page or a script (platform/web_address.h, mayNavigate) is cancelled here, whoever listens:
  // a page never walks the user's disk or starts another program's protocol. NewWindow2 is not
  // handed on: every control fires NewWindow3 after it, with the target.
  void onStatusText(const std::wstring& text);
  bool onNewWindow(const std::wstring& url);
  bool onBeforeNavigate(const std::wstring& url, bool topLevel);
  void onNavigateComplete(const std::wstring& url, bool topLevel);
  void onDocumentComplete(const std::wstring& url);
  void onNavigateError(const std::wstring& url, long status);
  // Whether `frame` (an event's pDisp) is the control itself rather than a frame of its page.
  bool isTopLevel(IDispatch* frame) const;

 private:
  HWND container_ = nullptr;
  BrowserEvents events_;
  BrowserSite* site_ = nullptr;
  IOleObject* object_ = nullptr;
  IWebBrowser2* browser_ = nullptr;
  IConnectionPoint* point_ = nullptr;
  unsigned long cookie_ = 0;
};

// OLE on the UI thread, started by the first browser control rather than with the program: most
// of the bar's start needs none of it, and loading it costs the start its most expensive
// libraries. True when OLE is usable on this thread (also when someone else started it).
bool ensureOle();
// Ends what ensureOle started, after the last browser control is gone (the program's end).
void endOle();

// Sets the WebBrowser control's document mode for this program (per user, HKCU
// FEATURE_BROWSER_EMULATION, value named after the running program's file, 11001 = the
// newest engine in edge mode), so pages do not render in the old IE7 mode. False on failure.
bool setBrowserEmulation();

}  // namespace nimbo::shell::win32
