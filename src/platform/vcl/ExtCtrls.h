// The class library's timer component: calls its OnTimer event every Interval milliseconds while it is
// enabled. It runs on the window layer's timers (through a hidden window of its own), so it fires on the
// user-interface thread from the message loop, and on the manual timer clock in tests.
#pragma once

#include "platform/vcl/Controls.h"

#include <functional>

class TTimer : public TComponent {
 public:
  // Enabled, 1000 ms, no event.
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  unsigned Interval() const { return FInterval; }
  // A change restarts a running timer; 0 stops it.
  void SetInterval(unsigned ms);
  // Called on every tick; setting it restarts a running timer.
  void SetOnTimer(std::function<void(TTimer* sender)> handler);
  // True while ticks are due: enabled, a non-zero interval and an event.
  bool Running() const { return FWindow != nullptr && FTimerSet; }

 private:
  static LRESULT TimerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void UpdateTimer();

  bool FEnabled = true;
  unsigned FInterval = 1000;
  std::function<void(TTimer*)> FOnTimer;
  HWND FWindow = nullptr;
  bool FTimerSet = false;
};
