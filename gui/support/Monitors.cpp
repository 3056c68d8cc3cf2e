/*
 * Builds the desktop's list of monitors from the screen object and answers queries on it.
 * TsgVirtualDesktop enumerates the screen, and its callback hands each handle to TsgMonitors::Add,
 * which makes a TsgMonitor that copies rectangles, name and primary flag through GetMonitorInfoW.
 * The copies are snapshots: a change of the screen stays out of the list until Refresh. Lookups
 * that find no monitor give -1 or the list's null monitor, so a returned reference is valid even
 * then.
 */
#include "gui/support/Monitors.h"

#include <cwchar>

#include "platform/vcl/Forms.h"

namespace app {

bool GetMonitorInfoW(HMONITOR monitor, MONITORINFOEXW* info) {
  // The caller must leave cbSize at the structure's size, as its initialiser does; a handle of 0
  // is refused before the subtraction below could wrap.
  if (!info || info->cbSize != sizeof(MONITORINFOEXW) || monitor == 0 || !Screen) return false;
  TMonitor* m = Screen->Monitors(static_cast<int>(monitor - 1));
  if (!m) return false;
  info->rcMonitor = m->BoundsRect;
  info->rcWork = m->WorkareaRect;
  info->dwFlags = m->Primary ? MONITORINFOF_PRIMARY : 0;
  // At most 31 characters are copied into the zeroed 32, so the name always ends in a NUL.
  const std::wstring name = m->DeviceName.substr(0, 31);
  std::wmemset(info->szDevice, 0, 32);
  std::wmemcpy(info->szDevice, name.data(), name.size());
  return true;
}

bool EnumDisplayMonitors(MonitorEnumProc callback, void* data) {
  if (!callback || !Screen) return false;
  const int count = Screen->MonitorCount();
  for (int i = 0; i < count; ++i)
    if (!callback(static_cast<HMONITOR>(i + 1), data)) return false;
  return true;
}

bool TsgMonitor::Attach(HMONITOR monitor) {
  handle_ = monitor;
  // A fresh structure brings back the cbSize that GetMonitorInfoW demands and drops a former
  // monitor's data.
  info_ = MONITORINFOEXW();
  if (monitor != 0 && GetMonitorInfoW(monitor, &info_)) return true;
  // With these empty rectangles GetMonitorRect and GetWorkRect return false, so IndexFromPoint
  // passes over such a monitor.
  info_.rcMonitor = TRect();
  info_.rcWork = TRect();
  info_.dwFlags = 0;
  std::wmemset(info_.szDevice, 0, 32);
  std::wmemcpy(info_.szDevice, L"NULL_MONITOR", 12);
  return false;
}

std::wstring TsgMonitor::GetDeviceName() const {
  return std::wstring(info_.szDevice, wcsnlen(info_.szDevice, 32));
}

bool TsgMonitor::CopyRect(const TRect& from, TRect* to) {
  if (!to || from.Left >= from.Right || from.Top >= from.Bottom) return false;
  *to = from;
  return true;
}

int TsgMonitors::IndexOfDevice(const std::wstring& name) const {
  for (size_t i = 0; i < monitors_.size(); ++i)
    if (monitors_[i]->GetDeviceName() == name) return static_cast<int>(i);
  return -1;
}

iMONITOR& TsgMonitors::GetMonitor(int index) {
  if (index < 0 || index >= GetCount()) return null_;
  return *monitors_[static_cast<size_t>(index)];
}

bool TsgMonitors::ComesBefore(const iMONITOR& a, const iMONITOR& b) {
  // Two 1920 by 1080 monitors side by side, at left 0 and 1920: 0 + 1920 <= 1920 puts the first
  // before the second, while the reverse, 3840 <= 0, fails.
  return a.GetTop() + a.GetHeight() <= b.GetTop() || a.GetLeft() + a.GetWidth() <= b.GetLeft();
}

void TsgMonitors::Add(HMONITOR monitor) {
  monitors_.push_back(std::make_unique<TsgMonitor>(monitor));
  // Insertion sort: the relation is not a strict weak order for monitors placed diagonally,
  // so each element moves toward the front only while it comes before its neighbour, and
  // jumps to the front when it comes before the first element.
  for (size_t i = 1; i < monitors_.size(); ++i) {
    if (ComesBefore(*monitors_[i], *monitors_[0])) {
      auto moved = std::move(monitors_[i]);
      monitors_.erase(monitors_.begin() + static_cast<std::ptrdiff_t>(i));
      monitors_.insert(monitors_.begin(), std::move(moved));
      continue;
    }
    for (size_t j = i; j > 0 && ComesBefore(*monitors_[j], *monitors_[j - 1]); --j)
      std::swap(monitors_[j], monitors_[j - 1]);
  }
}

iMONITOR& TsgMonitors::GetPrimary() {
  for (auto& m : monitors_)
    if (m->IsPrimary()) return *m;
  return null_;
}

int TsgMonitors::IndexFromPoint(const TPoint& point) const {
  for (size_t i = 0; i < monitors_.size(); ++i) {
    TRect r;
    if (monitors_[i]->GetMonitorRect(&r) && PtInRect(r, point)) return static_cast<int>(i);
  }
  return -1;
}

TsgVirtualDesktop::TsgVirtualDesktop() { EnumDisplayMonitors(&TsgVirtualDesktop::EnumProc, this); }

int TsgVirtualDesktop::GetTop() const { return GetSystemMetrics(SM_YVIRTUALSCREEN); }
int TsgVirtualDesktop::GetLeft() const { return GetSystemMetrics(SM_XVIRTUALSCREEN); }
int TsgVirtualDesktop::GetWidth() const { return GetSystemMetrics(SM_CXVIRTUALSCREEN); }
int TsgVirtualDesktop::GetHeight() const { return GetSystemMetrics(SM_CYVIRTUALSCREEN); }

bool TsgVirtualDesktop::Refresh() {
  // Add keeps what is already there, so the old monitors must go first; references taken from the
  // list earlier end here.
  monitors_.Clear();
  return EnumDisplayMonitors(&TsgVirtualDesktop::EnumProc, this);
}

bool TsgVirtualDesktop::EnumProc(HMONITOR monitor, void* data) {
  if (!data) return false;
  static_cast<TsgVirtualDesktop*>(data)->monitors_.Add(monitor);
  return true;
}

}  // namespace app
