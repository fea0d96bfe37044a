#include "shell/win32/win32_monitors.h"

#include "shell/win32/win32_ui.h"

namespace nimbo::shell::win32 {
namespace {

Rect toRect(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

}  // namespace

std::optional<Monitor> monitorInfo(HMONITOR handle) {
  if (!handle) return std::nullopt;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(handle, &info)) return std::nullopt;
  Monitor monitor{toRect(info.rcMonitor), toRect(info.rcWork)};
  // The primary monitor's work area is also the system's own SPI_GETWORKAREA, the one that
  // SPI_SETWORKAREA sets. Windows keeps the two equal; Wine changes only the latter, so that one
  // is asked where it lies on the monitor.
  RECT work{};
  if ((info.dwFlags & MONITORINFOF_PRIMARY) && SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) &&
      work.left >= info.rcMonitor.left && work.top >= info.rcMonitor.top && work.right <= info.rcMonitor.right &&
      work.bottom <= info.rcMonitor.bottom && work.left < work.right && work.top < work.bottom)
    monitor.work = toRect(work);
  return monitor;
}

bool dockingChanged(UINT message, WPARAM wParam) {
  return message == WM_DISPLAYCHANGE || (message == WM_SETTINGCHANGE && wParam == SPI_SETWORKAREA);
}

// The shell places its windows in the layouts' 96-DPI units: the monitors are told in those
// units too, at the bar's DPI (every window of the bar's opens on its monitor).
std::optional<Monitor> Win32Ui::monitorAt(Point point) const {
  const toolkit::DpiScale scale = barScale();
  const std::optional<Monitor> monitor =
      monitorInfo(MonitorFromPoint(POINT{scale.px(point.x), scale.px(point.y)}, MONITOR_DEFAULTTONULL));
  if (!monitor) return std::nullopt;
  return Monitor{toLayout(scale, monitor->area), toLayout(scale, monitor->work)};
}

Monitor Win32Ui::primaryMonitor() const {
  const toolkit::DpiScale scale = barScale();
  // The primary monitor is the one that holds the origin.
  if (const std::optional<Monitor> primary = monitorInfo(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)))
    return {toLayout(scale, primary->area), toLayout(scale, primary->work)};
  // No answer from the system at all: the screen, less nothing.
  const Rect screen = toLayout(scale, {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  return {screen, screen};
}

}  // namespace nimbo::shell::win32
