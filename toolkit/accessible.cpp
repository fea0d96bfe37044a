/*
 * Keeps a per-window table of accessibility descriptions and hooks each described window with a
 * subclass. When a tool sends WM_GETOBJECT for the client object, the hook wraps the system's
 * standard accessible object in NamedAccessible, which answers name, role and state from the table
 * and passes everything else to the standard object. makeAccessible stores the record before
 * installing the hook; WM_NCDESTROY erases the record and removes the hook. The table is an
 * unlocked static map keyed by HWND, so every call belongs on the window's thread.
 */
#include "toolkit/accessible.h"

#include <commctrl.h>
#include <oleacc.h>

#include <unordered_map>

namespace nimbo::toolkit {
namespace {

constexpr UINT_PTR kSubclassId = 0x4E4B;  // apart from the front's own subclass (id 0)

// Built on first use. Pointers to values stay valid while other windows are added, because
// rehashing an unordered_map does not move its elements; erasing the entry on WM_NCDESTROY ends
// them.
std::unordered_map<HWND, AccessibleDescription>& records() {
  static std::unordered_map<HWND, AccessibleDescription> map;
  return map;
}

// Length plus one leaves room for the terminating null GetWindowTextW writes. Resizing to its
// return value drops that null: for "Hello" the buffer holds 6, the call returns 5, and the string
// keeps 5.
std::wstring windowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// With followsText and an empty name, the result is the bare window text, the same as the other
// branch gives.
std::wstring nameOf(HWND window, const AccessibleDescription& d) {
  if (d.followsText) return d.name + windowText(window);
  return d.name.empty() ? windowText(window) : d.name;
}

// Only the control itself, CHILDID_SELF in a VT_I4 variant, is overridden; any child id or other
// variant type goes to the standard object.
bool isSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The system's standard object of the window with the name, role and state of its record. It
// asks the record each time, so a changed text or checked state is read as it is now; once the
// window is gone it answers as the standard object does for a dead window.
class NamedAccessible final : public IAccessible {
 public:
  // Takes over one reference to `standard`, which the destructor releases.
  NamedAccessible(HWND window, IAccessible* standard) : window_(window), inner_(standard) {}
  ~NamedAccessible() { inner_->Release(); }
  NamedAccessible(const NamedAccessible&) = delete;
  NamedAccessible& operator=(const NamedAccessible&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    // These three are answered with this object, so a tool's name, role and state calls reach the
    // overrides; any other interface is the standard object's own.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, __uuidof(IAccessible))) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    // IOleWindow, IEnumVARIANT: the standard object's own.
    return inner_->QueryInterface(riid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  // At zero the object deletes itself, and its destructor releases the standard object.
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return inner_->GetTypeInfoCount(count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override { return inner_->GetTypeInfo(i, l, t); }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID r, LPOLESTR* n, UINT c, LCID l, DISPID* d) override {
    return inner_->GetIDsOfNames(r, n, c, l, d);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID d, REFIID r, LCID l, WORD f, DISPPARAMS* p, VARIANT* v, EXCEPINFO* e,
                                   UINT* a) override {
    return inner_->Invoke(d, r, l, f, p, v, e, a);
  }

  // IAccessible: name, role and state of the control itself are the record's.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    // The record is looked up on every call, so it is null once WM_NCDESTROY has erased it and the
    // call goes to the standard object.
    const AccessibleDescription* d = accessibleDescription(window_);
    if (!d || !isSelf(child)) return inner_->get_accName(child, name);
    if (!name) return E_POINTER;
    const std::wstring text = nameOf(window_, *d);
    *name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    const AccessibleDescription* d = accessibleDescription(window_);
    // A role of 0 in the record keeps the standard object's role.
    if (!d || !isSelf(child) || d->role == 0) return inner_->get_accRole(child, role);
    if (!role) return E_POINTER;
    VariantInit(role);
    role->vt = VT_I4;
    role->lVal = d->role;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    // Starts from the standard object's state (focused, invisible and so on) and changes only some
    // bits: a checkable record with checked false clears STATE_SYSTEM_CHECKED even when the
    // standard state had it.
    const HRESULT hr = inner_->get_accState(child, state);
    const AccessibleDescription* d = accessibleDescription(window_);
    if (FAILED(hr) || !d || !isSelf(child) || !state || state->vt != VT_I4) return hr;
    if (d->checkable) {
      state->lVal &= ~static_cast<LONG>(STATE_SYSTEM_CHECKED);
      if (d->checked) state->lVal |= STATE_SYSTEM_CHECKED;
    }
    // These three roles are also reported as focusable.
    if (d->role == ROLE_SYSTEM_PUSHBUTTON || d->role == ROLE_SYSTEM_CHECKBUTTON || d->role == ROLE_SYSTEM_LINK)
      state->lVal |= STATE_SYSTEM_FOCUSABLE;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** p) override { return inner_->get_accParent(p); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* c) override { return inner_->get_accChildCount(c); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT c, IDispatch** d) override { return inner_->get_accChild(c, d); }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT c, BSTR* v) override { return inner_->get_accValue(c, v); }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT c, BSTR* d) override { return inner_->get_accDescription(c, d); }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT c, BSTR* h) override { return inner_->get_accHelp(c, h); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* f, VARIANT c, LONG* t) override {
    return inner_->get_accHelpTopic(f, c, t);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT c, BSTR* k) override {
    return inner_->get_accKeyboardShortcut(c, k);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* c) override { return inner_->get_accFocus(c); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* c) override { return inner_->get_accSelection(c); }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT c, BSTR* a) override {
    return inner_->get_accDefaultAction(c, a);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG f, VARIANT c) override { return inner_->accSelect(f, c); }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* l, LONG* t, LONG* w, LONG* h, VARIANT c) override {
    return inner_->accLocation(l, t, w, h, c);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG n, VARIANT s, VARIANT* e) override { return inner_->accNavigate(n, s, e); }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* c) override { return inner_->accHitTest(x, y, c); }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT c) override { return inner_->accDoDefaultAction(c); }
  // Setting a name goes to the standard object; the record's name is not changed.
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT c, BSTR n) override { return inner_->put_accName(c, n); }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT c, BSTR v) override { return inner_->put_accValue(c, v); }

 private:
  // Starts at 1: the creator's reference, which answerGetObject releases after LresultFromObject
  // has taken its own.
  LONG refs_ = 1;
  HWND window_;
  IAccessible* inner_;
};

LRESULT answerGetObject(HWND window, WPARAM wParam, LPARAM lParam, bool& answered) {
  answered = false;
  // Only the client object is replaced. The id is compared as a 32-bit LONG, so it matches whether
  // lParam carries it sign-extended or zero-extended on 64-bit.
  if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT)) return 0;
  IAccessible* standard = nullptr;
  if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&standard))) ||
      !standard)
    return 0;
  // With nothrow, a failed allocation gives null; the standard object is then released and the
  // message goes to default processing.
  auto* named = new (std::nothrow) NamedAccessible(window, standard);
  if (!named) {
    standard->Release();
    return 0;
  }
  const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, named);
  named->Release();  // the result holds its own reference
  answered = result > 0;  // an error is a negative HRESULT
  return result;
}

LRESULT CALLBACK accessibleSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR) noexcept {
  try {
    // The catch-all keeps exceptions from leaving the window procedure. Messages for windows
    // without a record, and unanswered requests, fall through to DefSubclassProc.
    if (message == WM_GETOBJECT && records().count(window)) {
      bool answered = false;
      const LRESULT result = answerGetObject(window, wParam, lParam, answered);
      if (answered) return result;
    } else if (message == WM_NCDESTROY) {
      records().erase(window);
      // Removing the hook from inside its own callback is allowed; DefSubclassProc below still
      // passes WM_NCDESTROY on.
      RemoveWindowSubclass(window, &accessibleSubclass, kSubclassId);
    }
  } catch (...) {
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

// A repeat call replaces the record, and SetWindowSubclass with the same callback and id updates
// the existing hook instead of adding a second. If installing the hook fails, the record is
// erased, including one left by an earlier call.
bool makeAccessible(HWND control, const AccessibleDescription& description) {
  if (!IsWindow(control)) return false;
  try {
    // operator[] can throw on allocation; this is caught and reported as false.
    records()[control] = description;
  } catch (...) {
    return false;
  }
  if (!SetWindowSubclass(control, &accessibleSubclass, kSubclassId, 0)) {
    records().erase(control);
    return false;
  }
  return true;
}

// Does nothing for a window without a record, and sends no event: a tool reads the new state the
// next time it asks.
void setAccessibleChecked(HWND control, bool checked) {
  auto found = records().find(control);
  if (found != records().end()) found->second.checked = checked;
}

const AccessibleDescription* accessibleDescription(HWND control) {
  auto found = records().find(control);
  // The pointer points into the table and lasts until the window's entry is erased.
  return found == records().end() ? nullptr : &found->second;
}

std::wstring accessibleName(HWND control) {
  const AccessibleDescription* d = accessibleDescription(control);
  return d ? nameOf(control, *d) : windowText(control);
}

}  // namespace nimbo::toolkit
