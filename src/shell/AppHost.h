// What the program's message box needs of the windows, answered by the window layer: the active form's
// window as the box's owner, the application window, monitors, disabling the other top-level windows for
// the time of a box, and giving back the focus afterwards.
#pragma once

#include "common/Utils.h"

class TWindowApplicationHost : public TApplicationHost {
 public:
  HWND ActiveFormWindow() override;
  HWND ApplicationWindow() override;
  bool NearestMonitorRect(HWND window, TRect& rect) override;
  bool WindowRect(HWND window, TRect& rect) override;
  void MoveWindowTo(HWND window, int x, int y) override;
  void* DisableTaskWindows(HWND activeWindow) override;
  void EnableTaskWindows(void* windows) override;
  void* SaveFocusState() override;
  void RestoreFocusState(void* state) override;
  void ActivateWindow(HWND window) override;
  bool RightToLeftReading() override;
  QString ApplicationTitle() override;
};

// Installs one process-wide window host for the message box (idempotent).
void InstallWindowApplicationHost();
