/*
 * Answers the message box's questions about windows with window-layer calls. Two pairs of methods
 * bracket a box: DisableTaskWindows with EnableTaskWindows, and SaveFocusState with
 * RestoreFocusState. The first of each pair allocates a record and returns it as an opaque
 * pointer; the second takes ownership and frees it, so each pointer must go back exactly once, to
 * its own partner. Null is accepted there and does nothing.
 */
#include "shell/AppHost.h"

#include "platform/vcl/Forms.h"
#include "platform/win32/Window.h"

#include <memory>
#include <vector>

namespace {

struct FocusState {
  HWND focus;
  HWND active;
};

}  // namespace

HWND TWindowApplicationHost::ActiveFormWindow() { return GetActiveWindow(); }

HWND TWindowApplicationHost::ApplicationWindow() {
  HWND main = Application()->MainWindow();
  return IsWindow(main) ? main : nullptr;
}

bool TWindowApplicationHost::NearestMonitorRect(HWND window, TRect& rect) {
  if (!IsWindow(window)) return false;
  rect = GetMonitorRect(window);
  return true;
}

bool TWindowApplicationHost::WindowRect(HWND window, TRect& rect) { return GetWindowRect(window, &rect) != FALSE; }

void TWindowApplicationHost::MoveWindowTo(HWND window, int x, int y) {
  // The zero width and height are ignored because of SWP_NOSIZE; only the position changes.
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void* TWindowApplicationHost::DisableTaskWindows(HWND activeWindow) {
  auto disabled = std::make_unique<std::vector<HWND>>();
  for (HWND h : GetTopLevelWindows()) {
    // Windows already disabled are left out of the list, so they stay disabled when the box
    // closes.
    if (h == activeWindow || !IsWindowVisible(h) || !IsWindowEnabled(h)) continue;
    EnableWindow(h, FALSE);
    disabled->push_back(h);
  }
  return disabled.release();  // handed back to EnableTaskWindows, which frees it
}

void TWindowApplicationHost::EnableTaskWindows(void* windows) {
  std::unique_ptr<std::vector<HWND>> disabled(static_cast<std::vector<HWND>*>(windows));
  if (!disabled) return;
  for (HWND h : *disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
}

void* TWindowApplicationHost::SaveFocusState() { return new FocusState{GetFocus(), GetActiveWindow()}; }

void TWindowApplicationHost::RestoreFocusState(void* state) {
  std::unique_ptr<FocusState> saved(static_cast<FocusState*>(state));
  if (!saved) return;
  // Activation can move the focus itself, so the saved focus is set last.
  if (IsWindow(saved->active)) SetActiveWindow(saved->active);
  if (IsWindow(saved->focus)) SetFocus(saved->focus);
}

void TWindowApplicationHost::ActivateWindow(HWND window) {
  if (IsWindow(window)) SetActiveWindow(window);
}

bool TWindowApplicationHost::RightToLeftReading() { return false; }

QString TWindowApplicationHost::ApplicationTitle() { return Application()->Title(); }

void InstallWindowApplicationHost() {
  static TWindowApplicationHost host;
  SetApplicationHost(&host);
}
