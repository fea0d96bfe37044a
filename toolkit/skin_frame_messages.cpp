// The skinned frame's window procedure, and what it does with the mouse: hover, press and click of
// its buttons and tabs, dragging by the banner, maximising on a double click.
#include "toolkit/skin_frame_parts.h"

#include <windowsx.h>

#include "toolkit/toolkit_logic.h"

namespace nimbo::toolkit {

namespace {

// The change applies to every frame button carrying that id.
void setButtonVisible(Record& record, int id, bool visible) {
  for (FrameElement& e : record.elements)
    if (e.kind == 1 && e.id == id) e.visible = visible;
}

}  // namespace

// This is a no-op for an unskinned window or one without a maximize button. Otherwise exactly one
// of maximize and restore stays visible. For example, maximized = true hides maximize and shows
// restore.
void setMaximized(HWND window, bool maximized) {
  Record* record = recordOf(window);
  if (!record || getProp(window, kPropMaximizeBox) != 1) return;
  setProp(window, kPropMaximize, maximized ? 1 : 0);
  setButtonVisible(*record, kFrameMaximize, !maximized);
  setButtonVisible(*record, kFrameRestore, maximized);
}

namespace {

// It returns the first visible element, in table order, whose rectangle holds the point, or -1.
// Hidden buttons, such as a hidden maximize, never match.
int elementAt(const Record& record, POINT point) {
  for (size_t i = 0; i < record.elements.size(); ++i) {
    const FrameElement& e = record.elements[i];
    if (e.visible && PtInRect(&e.rect, point)) return static_cast<int>(i);
  }
  return -1;
}

// y is in client coordinates. Example: with banner 80, status 26 and a client height of 400, y =
// 79 and y = 375 are drag areas, but y = 200 is not.
bool inDragArea(HWND window, int y) {
  RECT client{};
  GetClientRect(window, &client);
  const int status = propInt(window, kPropStatusHeight);
  return y < propInt(window, kPropBannerHeight) || (status > 0 && y > client.bottom - status);
}

}  // namespace

// It gives null for an unskinned window, an out-of-range index, or an element that is not a tab.
FrameElement* tabAt(HWND window, int index) {
  Record* record = recordOf(window);
  if (!record || index < 0 || index >= static_cast<int>(record->elements.size())) return nullptr;
  FrameElement& e = record->elements[static_cast<size_t>(index)];
  return e.kind == 2 ? &e : nullptr;
}

namespace {

void placeHosted(HWND window);

}  // namespace

// Shows the tab's window in the client area and hides the other tabs' windows.
bool selectTabAt(HWND window, int index) {
  FrameElement* tab = tabAt(window, index);
  if (!tab) return false;
  // Every other tab's window is hidden. The selected flag is redrawn only where it actually
  // changes.
  for (FrameElement& e : recordOf(window)->elements) {
    if (e.kind != 2) continue;
    const bool selected = &e == tab;
    if (!selected && e.hosted) ShowWindow(e.hosted, SW_HIDE);
    if (e.selected != selected) {
      e.selected = selected;
      redrawElement(window, e);
    }
  }
  // The property is what placeHosted reads on each WM_SIZE. A tab without a window stores null, so
  // nothing gets placed.
  setProp(window, kPropHostedChild, reinterpret_cast<INT_PTR>(tab->hosted));
  if (HWND hosted = tab->hosted) {
    // A popup or captioned window is turned into a plain child before it is reparented into the
    // frame.
    if (GetParent(hosted) != window) {
      const LONG_PTR style = GetWindowLongPtrW(hosted, GWL_STYLE);
      SetWindowLongPtrW(hosted, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_POPUP | WS_CAPTION)) | WS_CHILD);
      SetParent(hosted, window);
    }
    placeHosted(window);
    ShowWindow(hosted, SW_SHOW);
  }
  return true;
}

namespace {

// The window commands are posted rather than sent, so the mouse handling finishes before the
// window closes or changes size. The help and main-menu buttons do nothing while no routine is
// set.
void clickElement(HWND window, const FrameElement& e, int index) {
  if (e.kind == 2) selectTabAt(window, index);
  if (e.kind != 1) return;
  switch (e.id) {
    case kFrameClose: PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case kFrameRestore: PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0); break;
    case kFrameMaximize: PostMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0); break;
    case kFrameMinimize: PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
    case kFrameMainMenu:
    case kFrameHelp: {
      auto routine = reinterpret_cast<FrameRoutine>(getProp(window, e.id == kFrameHelp ? kPropHelpClick : kPropMainMenuClick));
      if (routine) routine();
      break;
    }
    default: break;
  }
}

// This forwards to the procedure saved at attach, or to the default procedure when none was saved.
LRESULT passOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto saved = reinterpret_cast<WNDPROC>(getProp(window, kPropSkinWndProc));
  return saved ? CallWindowProcW(saved, window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

// Mouse messages in the client area: element hover, press and click, dragging, double click.
bool handleMouse(HWND window, UINT message, LPARAM lParam) {
  // A true result means frameBody swallows the message and returns 0. A false result passes it on.
  Record* record = recordOf(window);
  if (!record) return false;
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const bool maximized = getProp(window, kPropMaximize) == 1;
  switch (message) {
    case WM_MOUSEMOVE: {
      // A leave notification fires only once per TrackMouseEvent call. The flag asks for one per
      // entry, and WM_MOUSELEAVE clears it again.
      if (!getProp(window, kPropTracking)) {
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, window, 0};
        TrackMouseEvent(&tme);
        setProp(window, kPropTracking, 1);
      }
      const int at = elementAt(*record, point);
      for (size_t i = 0; i < record->elements.size(); ++i) {
        FrameElement& e = record->elements[i];
        const bool hover = static_cast<int>(i) == at;
        if (e.hover != hover) {
          e.hover = hover;
          redrawElement(window, e);
        }
      }
      // While the pointer is over an element, the move is not passed on.
      return at >= 0;
    }
    case WM_MOUSELEAVE:
      for (FrameElement& e : record->elements) {
        if (e.hover) {
          e.hover = false;
          redrawElement(window, e);
        }
      }
      setProp(window, kPropTracking, 0);
      return false;
    case WM_LBUTTONDOWN: {
      const int at = elementAt(*record, point);
      if (at >= 0) {
        record->elements[static_cast<size_t>(at)].pressed = true;
        redrawElement(window, record->elements[static_cast<size_t>(at)]);
        // Keeps the release coming here even outside the window, so the pressed look never sticks.
        SetCapture(window);
        return true;
      }
      // The capture is released and a caption press is faked, so the system's own move loop drags
      // the window. That message expects screen coordinates. A maximized window is not dragged.
      if (!maximized && inDragArea(window, point.y)) {
        ReleaseCapture();
        POINT screen = point;
        ClientToScreen(window, &screen);
        SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
        return true;
      }
      return false;
    }
    case WM_LBUTTONUP: {
      // Every pressed flag is cleared. The last pressed index found is the one whose click is
      // considered.
      int pressed = -1;
      for (size_t i = 0; i < record->elements.size(); ++i) {
        FrameElement& e = record->elements[i];
        if (!e.pressed) continue;
        pressed = static_cast<int>(i);
        e.pressed = false;
        redrawElement(window, e);
      }
      if (pressed < 0) return false;
      if (GetCapture() == window) ReleaseCapture();
      // The record may change while the click runs (a routine may destroy the window).
      const FrameElement clicked = record->elements[static_cast<size_t>(pressed)];
      // A press that is dragged off its element and released elsewhere clicks nothing.
      if (elementAt(*record, point) == pressed) clickElement(window, clicked, pressed);
      return true;
    }
    case WM_LBUTTONDBLCLK:
      // A double click on an empty drag area toggles maximize and restore, but only when the
      // window has a maximize button.
      if (getProp(window, kPropMaximizeBox) == 1 && elementAt(*record, point) < 0 && inDragArea(window, point.y)) {
        ReleaseCapture();
        PostMessageW(window, WM_SYSCOMMAND, maximized ? SC_RESTORE : SC_MAXIMIZE, 0);
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Example: with a client of 600 x 400, banner 80 and status 26, the hosted window goes to x 3, y
// 81, width 594, height 400 - 81 - 26 - 3 = 290.
void placeHosted(HWND window) {
  HWND hosted = reinterpret_cast<HWND>(getProp(window, kPropHostedChild));
  if (!hosted || !IsWindow(hosted)) return;
  RECT client{};
  GetClientRect(window, &client);
  const int banner = propInt(window, kPropBannerHeight), status = propInt(window, kPropStatusHeight);
  MoveWindow(hosted, 3, banner + 1, client.right - 6, client.bottom - (banner + 1) - status - 3, TRUE);
}

// The remaining windows are renumbered so that each kPropDuiIndex still matches its position and
// recordOf keeps finding them. Example: when 2 of 3 is removed, the old third window becomes 2.
void removeFromTable(HWND window) {
  auto& records = table();
  const INT_PTR index = getProp(window, kPropDuiIndex);
  if (index < 1 || index > static_cast<INT_PTR>(records.size())) return;
  records.erase(records.begin() + (index - 1));
  RemovePropW(window, kPropDuiIndex);
  for (size_t i = 0; i < records.size(); ++i) setProp(records[i].window, kPropDuiIndex, static_cast<INT_PTR>(i + 1));
}

}  // namespace

LRESULT frameBody(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The original procedure is put back first, so any later message skips the frame. The table
    // entry and buffers are then dropped, and the original procedure still sees WM_DESTROY.
    case WM_DESTROY: {
      const LRESULT saved = getProp(window, kPropSkinWndProc);
      SetWindowLongPtrW(window, GWLP_WNDPROC, saved);
      RemovePropW(window, kPropSkinWndProc);
      removeFromTable(window);
      releaseBuffers(window);
      return CallWindowProcW(reinterpret_cast<WNDPROC>(saved), window, message, wParam, lParam);
    }
    case WM_SIZE:
      // Rebuilding is skipped while the window is minimized, whether that is flagged by
      // SC_MINIMIZE or reported by the size type.
      if (getProp(window, kPropMinimize) != 1 && wParam != SIZE_MINIMIZED) {
        rebuildBuffers(window, false);
        InvalidateRect(window, nullptr, TRUE);
        placeHosted(window);
      }
      break;
    case WM_ACTIVATE: {
      // The system's activation handling runs first. The side strips are repainted now and again
      // after 100 ms.
      const LRESULT result = passOn(window, message, wParam, lParam);
      SetTimer(window, kSideStripTimerId, 100, nullptr);
      repaintSideStrips(window);
      return result;
    }
    case WM_KILLFOCUS:
    case WM_NCACTIVATE: {
      const LRESULT result = passOn(window, message, wParam, lParam);
      repaintSideStrips(window);
      SetTimer(window, kSideStripTimerId, 100, nullptr);
      return result;
    }
    // The timer is killed after one firing, which makes it a one-shot.
    case WM_TIMER:
      if (wParam != kSideStripTimerId) break;
      repaintSideStrips(window);
      KillTimer(window, kSideStripTimerId);
      return 0;
    case WM_PAINT: {
      // The buffers are built lazily if the cache is missing. The copy spans the whole window size
      // taken from the cache.
      if (!getProp(window, kPropCacheDc)) rebuildBuffers(window, true);
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      const SIZE size = windowSize(window);
      if (dc) BitBlt(dc, 0, 0, size.cx, size.cy, reinterpret_cast<HDC>(getProp(window, kPropCacheDc)), 0, 0, SRCCOPY);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      if (auto cacheDc = reinterpret_cast<HDC>(getProp(window, kPropCacheDc))) {
        RECT client{};
        GetClientRect(window, &client);
        BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, client.right, client.bottom, cacheDc, 0, 0, SRCCOPY);
      }
      // Returning 1 stops the default erase from painting over the cached frame.
      return 1;
    }
    case WM_SETCURSOR: {
      // The cursor is set only when it is over the frame window itself and the window is not
      // maximized. Hit codes that are not edges get the arrow.
      if (reinterpret_cast<HWND>(wParam) != window || getProp(window, kPropMaximize) == 1) break;
      const wchar_t* cursor = IDC_ARROW;
      switch (LOWORD(lParam)) {
        case kHitTop: case kHitBottom: cursor = IDC_SIZENS; break;
        case kHitLeft: case kHitRight: cursor = IDC_SIZEWE; break;
        case kHitTopLeft: case kHitBottomRight: cursor = IDC_SIZENWSE; break;
        case kHitTopRight: case kHitBottomLeft: cursor = IDC_SIZENESW; break;
        default: break;
      }
      SetCursor(LoadCursorW(nullptr, cursor));
      return 1;
    }
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      RECT work{};
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      // A maximized frame fills the primary work area, which keeps the task bar visible. The
      // minimum tracking size comes from the properties set at attach.
      info->ptMaxSize = {work.right - work.left, work.bottom - work.top};
      info->ptMaxPosition = {work.left, work.top};
      info->ptMinTrackSize = {propInt(window, kPropMinWidth), propInt(window, kPropMinHeight)};
      break;
    }
    case WM_NCCREATE:
      repaintSideStrips(window);
      return 1;
    case WM_NCCALCSIZE:
      // Returning with the proposed rectangle unchanged makes the client area cover the whole
      // window. That is how the system caption and border disappear.
      if (wParam == 1) {
        repaintSideStrips(window);
        return 1;
      }
      [[fallthrough]];
    case 0xAE: {  // the undocumented caption redraw of themed frames
      const LRESULT result = passOn(window, message, wParam, lParam);
      repaintSideStrips(window);
      return result;
    }
    case WM_NCHITTEST: {
      // Edge hit testing is used only with a size box. Points that frameHitTest does not claim go
      // to the default handling.
      if (getProp(window, kPropSizeBox) != 1) break;
      RECT rc{};
      GetWindowRect(window, &rc);
      const int hit = frameHitTest(rc.left, rc.top, rc.right, rc.bottom, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      if (hit) return hit;
      break;
    }
    case WM_NCPAINT:
      repaintSideStrips(window);
      return 0;
    // An edge press starts the system sizing loop by adding the edge to SC_SIZE. A maximized
    // window ignores it.
    case WM_NCLBUTTONDOWN:
      if (getProp(window, kPropMaximize) != 1) {
        if (const int edge = sizingEdge(static_cast<int>(wParam)))
          SendMessageW(window, WM_SYSCOMMAND, SC_SIZE + edge, lParam);
      }
      break;
    case WM_SYSCOMMAND: {
      // The low four bits of the command are reserved by the system, so they are masked off before
      // comparing.
      const WPARAM command = wParam & 0xFFF0;
      // The state is recorded before passing on, so the WM_SIZE sent while minimizing skips the
      // rebuild and the buttons are already right when the frame is redrawn.
      if (command == SC_MINIMIZE) setProp(window, kPropMinimize, 1);
      if (command == SC_RESTORE) setProp(window, kPropMinimize, 0);
      if (command == SC_MAXIMIZE) setMaximized(window, true);
      if (command == SC_RESTORE) setMaximized(window, false);
      const LRESULT result = passOn(window, message, wParam, lParam);
      if (command == SC_RESTORE) {
        // A window restored from the task bar comes back maximised when it was before.
        setMaximized(window, IsZoomed(window) != 0);
      }
      // Commands that change the window state rebuild the whole frame. Any other command only
      // refreshes the side strips.
      if (command == SC_MINIMIZE || command == SC_RESTORE || command == SC_MAXIMIZE) {
        rebuildBuffers(window, true);
        InvalidateRect(window, nullptr, FALSE);
      } else {
        repaintSideStrips(window);
      }
      return result;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      // Child controls and dialogs get the shared background brush.
      return reinterpret_cast<LRESULT>(look().backgroundBrush);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSELEAVE:
      // When handleMouse consumes a mouse message it returns 0 here. Everything else reaches the
      // saved procedure.
      if (handleMouse(window, message, lParam)) return 0;
      break;
    default:
      break;
  }
  return passOn(window, message, wParam, lParam);
}

}  // namespace nimbo::toolkit
