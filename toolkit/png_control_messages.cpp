// The window procedures of the image controls: the buttons' state machine, the text boxes'
// repaints, the parent hook that colours them, and the same controls inside a layered window.
#include "toolkit/png_control_parts.h"

#include <commctrl.h>

#include "toolkit/toolkit_logic.h"

namespace nimbo::toolkit {

namespace {

// Sets a button's draw state; redraws when it changed or when forced.
void setButtonState(HWND button, int state, bool force) {
  // Only a changed state is written back, but every caller in this file passes force as true, so
  // the button is redrawn from its cache even when the state stayed the same.
  const bool changed = getProp(button, kPropDrawState) != state;
  if (changed) setProp(button, kPropDrawState, state);
  if (changed || force) detail::drawCached(button, stateImage(button), nullptr);
}

// Asks for one WM_MOUSELEAVE when the pointer leaves the window; the request ends once that notice
// is sent, so buttonStep asks for it again through trackLeave.
void requestLeaveNotice(HWND window) {
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, window, 0};
  TrackMouseEvent(&tme);
}

// The message a button procedure turns into a state-machine input; false for other messages.
bool buttonInputOf(UINT message, WPARAM wParam, ButtonInput& input) {
  switch (message) {
    case WM_MOUSEMOVE: input = ButtonInput::MouseMove; return true;
    case WM_MOUSELEAVE: input = ButtonInput::MouseLeave; return true;
    case WM_LBUTTONDOWN: input = ButtonInput::LeftDown; return true;
    case WM_LBUTTONUP: input = ButtonInput::LeftUp; return true;
    // WM_ENABLE carries a nonzero wParam when the window is being enabled and zero when it is
    // being disabled.
    case WM_ENABLE: input = wParam ? ButtonInput::Enabled : ButtonInput::Disabled; return true;
    default: return false;
  }
}

// Runs on the parent of typed controls. It redraws buttons on custom draw, refreshes text boxes
// after scrolling or edits, and answers colour requests for typed children; every other path ends
// in the parent's saved procedure.
LRESULT parentHookBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // The button's state image is drawn over its cached backdrop, and the notice still goes on
      // to the saved procedure below.
      if (header && controlType(header->hwndFrom) == kTypeButton && header->code == static_cast<UINT>(NM_CUSTOMDRAW))
        detail::drawCached(header->hwndFrom, stateImage(header->hwndFrom), nullptr);
      break;
    }
    case WM_COMMAND: {
      const HWND control = reinterpret_cast<HWND>(lParam);
      const WORD code = HIWORD(wParam);
      // Scrolling or edited text moves the content, so the box is invalidated with erasing; its
      // WM_ERASEBKGND then restores the cached backdrop under the new text.
      if (controlType(control) == kTypeTextBox && (code == EN_VSCROLL || code == EN_HSCROLL || code == EN_CHANGE))
        InvalidateRect(control, nullptr, TRUE);
      break;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
      const HWND control = reinterpret_cast<HWND>(lParam);
      const int type = controlType(control);
      // A control without a toolkit type keeps the parent's usual colouring.
      if (!type) break;
      const HDC dc = reinterpret_cast<HDC>(wParam);
      if (type == kTypeTextBox) SetTextColor(dc, static_cast<COLORREF>(getColour(control, kPropTextColor)));
      SetBkMode(dc, TRANSPARENT);
      // A null brush and a transparent text background leave the control's backdrop showing behind
      // the text; only text boxes also get their own text colour.
      return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    }
    default:
      break;
  }
  return detail::callSaved(window, kPropWndProc, message, wParam, lParam);
}

}  // namespace

// Procedure of a typed button in an ordinary window. It paints its image over the captured
// backdrop, and it turns mouse, enable, focus and BM_SETSTATE messages into buttonStep inputs,
// redrawing with the state that comes out.
LRESULT buttonBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(window, &ps)) {
        // The pixels already in the paint context become the backdrop, so later state changes can
        // redraw the button without the parent painting again.
        detail::captureCache(window, dc);
        detail::drawCached(window, stateImage(window), dc);
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Reporting the background as erased keeps it untouched until WM_PAINT captures it.
      return 1;
    case WM_NCPAINT:
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      const bool gained = message == WM_SETFOCUS;
      // The focus flag is stored before the step, so later inputs see the new focus.
      setProp(window, kPropIsFocus, gained ? 1 : 0);
      const ButtonStep step = buttonStep(gained ? ButtonInput::SetFocus : ButtonInput::KillFocus,
                                         static_cast<int>(getProp(window, kPropDrawState)), gained);
      if (step.state) setButtonState(window, *step.state, true);
      return 0;
    }
    case BM_SETSTATE: {
      const LRESULT result = detail::callSaved(window, kPropWndProc, message, wParam, lParam);
      // A wParam of exactly 1 counts as pressed, and any other value counts as released.
      const ButtonStep step = buttonStep(wParam == 1 ? ButtonInput::SetStatePressed : ButtonInput::SetStateReleased,
                                         static_cast<int>(getProp(window, kPropDrawState)),
                                         getProp(window, kPropIsFocus) != 0);
      setButtonState(window, *step.state, true);
      return result;
    }
    case WM_NCDESTROY: {
      // The saved procedure runs first, and the properties are released only afterwards.
      const LRESULT result = detail::callSaved(window, kPropWndProc, message, wParam, lParam);
      detail::releaseControl(window);
      return result;
    }
    default: {
      ButtonInput input;
      if (!buttonInputOf(message, wParam, input)) break;
      // The state is read before the saved procedure runs, so the step starts from the state this
      // input found.
      const int before = static_cast<int>(getProp(window, kPropDrawState));
      const LRESULT result = detail::callSaved(window, kPropWndProc, message, wParam, lParam);
      const ButtonStep step = buttonStep(input, before, getProp(window, kPropIsFocus) != 0);
      if (step.trackLeave) requestLeaveNotice(window);
      if (step.state) setButtonState(window, *step.state, true);
      return result;
    }
  }
  return detail::callSaved(window, kPropWndProc, message, wParam, lParam);
}

namespace {

// A child of a layered window is shown only through its parent's composed picture, so a change is
// made visible by composing the parent again.
void composeParent(HWND child) {
  if (HWND parent = GetParent(child)) composeLayeredWindow(parent);
}

}  // namespace

// Procedure of a typed text box in an ordinary window. It paints the frame on non-client paint,
// restores the cached backdrop on erase, and invalidates after input that can scroll or change the
// text.
LRESULT textBoxBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCPAINT:
      paintTextBoxFrame(window);
      // Returning without the default non-client paint keeps the system frame from covering the
      // drawn one.
      return 1;
    case WM_ERASEBKGND: {
      const HDC dc = reinterpret_cast<HDC>(wParam);
      if (HBITMAP cache = reinterpret_cast<HBITMAP>(getProp(window, kPropCacheBitmap))) {
        const SIZE client = clientSize(window);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, cache);
        BitBlt(dc, 0, 0, client.cx, client.cy, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
      }
      // Invalidating without erasing after the backdrop copy makes the edit paint its text over it
      // in the next WM_PAINT.
      InvalidateRect(window, nullptr, FALSE);
      return 1;
    }
    case WM_GETDLGCODE:
    case WM_KEYDOWN:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_LBUTTONDOWN:
    case WM_CUT:
    case WM_PASTE:
      // Each of these can scroll or change the visible text, so the box is invalidated with
      // erasing and the backdrop replaces the old glyphs.
      InvalidateRect(window, nullptr, TRUE);
      break;
    case WM_NCDESTROY: {
      const LRESULT result = detail::callSaved(window, kPropWndProc, message, wParam, lParam);
      detail::releaseControl(window);
      return result;
    }
    default:
      break;
  }
  return detail::callSaved(window, kPropWndProc, message, wParam, lParam);
}

// Inside a layered window the draw state lives only in the property. A new state recomposes the
// parent instead of drawing, and buttonStep always receives false for focus here.
LRESULT layeredButtonBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ButtonInput input;
  if (buttonInputOf(message, wParam, input)) {
    const ButtonStep step = buttonStep(input, static_cast<int>(getProp(window, kPropDrawState)), false);
    if (step.trackLeave) requestLeaveNotice(window);
    if (step.state) {
      setProp(window, kPropDrawState, *step.state);
      composeParent(window);
    }
  } else if (message == WM_NCDESTROY) {
    // Layered children keep their earlier procedure under kPropChildWndProc rather than
    // kPropWndProc.
    const LRESULT result = detail::callSaved(window, kPropChildWndProc, message, wParam, lParam);
    detail::releaseControl(window);
    return result;
  }
  return detail::callSaved(window, kPropChildWndProc, message, wParam, lParam);
}

LRESULT layeredTextBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_CHAR:
    case WM_IME_CHAR:
    case WM_SETTEXT:
    case WM_CUT:
    case WM_PASTE:
    case WM_KEYDOWN:
    case WM_LBUTTONUP: {
      // The edit handles the message first, so the recomposed picture shows its new text.
      const LRESULT result = detail::callSaved(window, kPropChildWndProc, message, wParam, lParam);
      CaretRecord& record = caret();
      if (message == WM_SETFOCUS) {
        record.window = GetParent(window);
        record.textBox = window;
        // Phase 0 means the next blink tick flips to 1 and draws the caret.
        record.phase = 0;
      } else if (message == WM_KILLFOCUS && record.textBox == window) {
        record.window = nullptr;
        record.textBox = nullptr;
      }
      composeParent(window);
      return result;
    }
    case WM_NCDESTROY: {
      const LRESULT result = detail::callSaved(window, kPropChildWndProc, message, wParam, lParam);
      detail::releaseControl(window);
      return result;
    }
    default:
      return detail::callSaved(window, kPropChildWndProc, message, wParam, lParam);
  }
}

namespace detail {

void hookParent(HWND parent) {
  // A typed control is not hooked, and neither is a window that already has a procedure saved
  // under kPropWndProc, so that saved procedure is not overwritten.
  if (!parent || getProp(parent, kPropType) || getProp(parent, kPropWndProc)) return;
  // If the body throws, the guarded wrapper passes the message to the procedure saved under
  // kPropWndProc.
  subclass(parent, &guarded<parentHookBody, kPropWndProc>, kPropWndProc);
}

}  // namespace detail

}  // namespace nimbo::toolkit
