#include "shell/win32/browser_host.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <ole2.h>
#include <oleidl.h>

#include <string>
#include <utility>

#include "platform/web_address.h"
#include "platform/win32/wide_text.h"

namespace nimbo::shell::win32 {

// The site the control talks to: client site, in-place site and frame, and the event sink.
// Reference-counted; the host holds one reference until close().
class BrowserSite final : public IOleClientSite,
                          public IOleInPlaceSite,
                          public IOleInPlaceFrame,
                          public IDispatch {
 public:
  BrowserSite(HWND container, BrowserHost* host) : container_(container), host_(host) {}

  void detach() {
    host_ = nullptr;
    container_ = nullptr;
  }
  void setObject(IOleObject* object) { object_ = object; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite) *out = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleInPlaceFrame || riid == IID_IOleInPlaceUIWindow)
      *out = static_cast<IOleInPlaceFrame*>(this);
    else if (riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2) *out = static_cast<IDispatch*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** m) override {
    if (m) *m = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** c) override {
    if (c) *c = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (shared by the in-place site and the frame)
  STDMETHODIMP GetWindow(HWND* hwnd) override {
    if (!hwnd) return E_POINTER;
    *hwnd = container_;
    return container_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip,
                                LPOLEINPLACEFRAMEINFO info) override {
    if (frame) {
      *frame = static_cast<IOleInPlaceFrame*>(this);
      AddRef();
    }
    if (doc) *doc = nullptr;
    RECT rc{};
    if (container_) GetClientRect(container_, &rc);
    if (pos) *pos = rc;
    if (clip) *clip = rc;
    if (info) {
      info->fMDIApp = FALSE;
      info->hwndFrame = container_ ? GetAncestor(container_, GA_ROOT) : nullptr;
      info->haccel = nullptr;
      info->cAccelEntries = 0;
    }
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow / IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDispatch: DWebBrowserEvents2
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (!params || !host_) return S_OK;
    try {
      const UINT n = params->cArgs;
      VARIANT* a = params->rgvarg;  // the arguments in reverse order
      switch (id) {
        case DISPID_STATUSTEXTCHANGE:
          if (n >= 1) host_->onStatusText(text(a[0]));
          break;
        case DISPID_BEFORENAVIGATE2:  // pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel
          if (n >= 7 && host_->onBeforeNavigate(text(a[5]), host_->isTopLevel(dispatch(a[6])))) cancel(a[0]);
          break;
        case DISPID_NAVIGATECOMPLETE2:
          if (n >= 2) host_->onNavigateComplete(text(a[0]), host_->isTopLevel(dispatch(a[1])));
          break;
        case DISPID_DOCUMENTCOMPLETE:
          if (n >= 2) host_->onDocumentComplete(text(a[0]));
          break;
        case DISPID_NEWWINDOW3:  // ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl
          if (n >= 5 && host_->onNewWindow(text(a[0]))) cancel(a[3]);
          break;
        case DISPID_NAVIGATEERROR:
          if (n >= 5) {
            long status = 0;
            const VARIANT& code = a[1];
            if (code.vt == (VT_BYREF | VT_VARIANT) && code.pvarVal && code.pvarVal->vt == VT_I4)
              status = code.pvarVal->lVal;
            else if (code.vt == VT_I4)
              status = code.lVal;
            host_->onNavigateError(text(a[3]), status);
          }
          break;
        default: break;
      }
    } catch (...) {
      // No exception crosses into the control.
    }
    return S_OK;
  }

 private:
  ~BrowserSite() = default;

  static void cancel(VARIANT& v) {
    if (v.vt == (VT_BYREF | VT_BOOL) && v.pboolVal) *v.pboolVal = VARIANT_TRUE;
  }
  static IDispatch* dispatch(const VARIANT& v) {
    if (v.vt == VT_DISPATCH) return v.pdispVal;
    if (v.vt == (VT_BYREF | VT_DISPATCH) && v.ppdispVal) return *v.ppdispVal;
    return nullptr;
  }

  // The text of an event argument: a BSTR, or a VARIANT* holding one.
  static std::wstring text(const VARIANT& v) {
    const VARIANT* p = &v;
    if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) p = v.pvarVal;
    if (p->vt == VT_BSTR && p->bstrVal) return std::wstring(p->bstrVal, SysStringLen(p->bstrVal));
    if (p->vt == (VT_BYREF | VT_BSTR) && p->pbstrVal && *p->pbstrVal)
      return std::wstring(*p->pbstrVal, SysStringLen(*p->pbstrVal));
    return {};
  }

  LONG refs_ = 1;
  HWND container_;
  BrowserHost* host_;
  IOleObject* object_ = nullptr;
};

BrowserHost::~BrowserHost() { close(); }

namespace {
// The UI thread's OLE: 0 not tried, 1 started here, -1 not usable.
int& oleState() {
  static int state = 0;
  return state;
}
}  // namespace

bool ensureOle() {
  int& state = oleState();
  if (state == 0) {
    const HRESULT hr = OleInitialize(nullptr);
    // S_FALSE: already started on this thread, by us or our host; it still needs its end.
    state = SUCCEEDED(hr) ? 1 : -1;
  }
  return state == 1;
}

void endOle() {
  if (std::exchange(oleState(), 0) == 1) OleUninitialize();
}

bool BrowserHost::create(HWND container, BrowserEvents events) {
  close();
  ensureOle();  // without it the control is not made, and that is the answer
  container_ = container;
  IOleObject* object = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              reinterpret_cast<void**>(&object))) ||
      !object)
    return false;
  events_ = std::move(events);
  site_ = new BrowserSite(container, this);
  object_ = object;
  site_->setObject(object);
  RECT rc{};
  GetClientRect(container, &rc);
  if (FAILED(object_->SetClientSite(static_cast<IOleClientSite*>(site_))) ||
      FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(site_), 0, container,
                             &rc)) ||
      FAILED(object_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_))) || !browser_) {
    close();
    return false;
  }
  browser_->put_Silent(VARIANT_TRUE);  // script errors and the like never open a dialog
  IConnectionPointContainer* points = nullptr;
  if (SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points))) &&
      points) {
    if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point_)) && point_) {
      if (FAILED(point_->Advise(static_cast<IDispatch*>(site_), &cookie_))) {
        point_->Release();
        point_ = nullptr;
      }
    }
    points->Release();
  }
  resize();
  return true;
}

bool BrowserHost::navigate(const std::wstring& url) {
  if (!browser_) return false;
  VARIANT target;
  VariantInit(&target);
  target.vt = VT_BSTR;
  target.bstrVal = SysAllocString(url.c_str());
  VARIANT empty;
  VariantInit(&empty);
  const HRESULT hr = browser_->Navigate2(&target, &empty, &empty, &empty, &empty);
  VariantClear(&target);
  return SUCCEEDED(hr);
}

bool BrowserHost::goBack() { return browser_ && SUCCEEDED(browser_->GoBack()); }

void BrowserHost::resize() {
  if (!object_ || !container_) return;
  RECT rc{};
  GetClientRect(container_, &rc);
  IOleInPlaceObject* inPlace = nullptr;
  if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) && inPlace) {
    inPlace->SetObjectRects(&rc, &rc);
    inPlace->Release();
  }
}

bool BrowserHost::translateAccelerator(MSG* msg) {
  if (!browser_ || !msg) return false;
  IOleInPlaceActiveObject* active = nullptr;
  if (FAILED(browser_->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active))) || !active)
    return false;
  const bool handled = active->TranslateAccelerator(msg) == S_OK;
  active->Release();
  return handled;
}

void BrowserHost::close() {
  if (point_) {
    point_->Unadvise(cookie_);
    point_->Release();
    point_ = nullptr;
  }
  if (browser_) {
    browser_->Stop();
    browser_->Release();
    browser_ = nullptr;
  }
  if (object_) {
    object_->Close(OLECLOSE_NOSAVE);
    object_->SetClientSite(nullptr);
    object_->Release();
    object_ = nullptr;
  }
  if (site_) {
    site_->detach();
    site_->Release();
    site_ = nullptr;
  }
  events_ = {};
  container_ = nullptr;
}

void BrowserHost::onStatusText(const std::wstring& text) {
  if (events_.statusText) events_.statusText(text);
}

bool BrowserHost::onNewWindow(const std::wstring& url) { return events_.newWindow ? events_.newWindow(url) : true; }

bool BrowserHost::onBeforeNavigate(const std::wstring& url, bool topLevel) {
  if (!web::mayNavigate(nimbo::win32::gbkFromWide(url))) {
    OutputDebugStringW((L"tarn: navigation refused: " + url + L"\n").c_str());
    return true;
  }
  return events_.navigation && events_.navigation(url, true, topLevel);
}

void BrowserHost::onNavigateComplete(const std::wstring& url, bool topLevel) {
  if (events_.navigation) events_.navigation(url, false, topLevel);
}

void BrowserHost::onDocumentComplete(const std::wstring& url) {
  if (events_.documentComplete) events_.documentComplete(url);
}

void BrowserHost::onNavigateError(const std::wstring& url, long status) {
  if (events_.navigateError) events_.navigateError(url, status);
}

bool BrowserHost::isTopLevel(IDispatch* frame) const {
  if (!frame || !browser_) return false;
  // COM identity: the same object answers IUnknown with the same pointer.
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  const bool same = SUCCEEDED(frame->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a))) &&
                    SUCCEEDED(browser_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b))) && a == b;
  if (a) a->Release();
  if (b) b->Release();
  return same;
}

bool setBrowserEmulation() {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/') name = p + 1;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION", 0,
                      nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const DWORD mode = 11001;  // IE11, edge mode, whatever the page's DOCTYPE says
  const bool ok = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode), sizeof mode) ==
                  ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

}  // namespace nimbo::shell::win32
