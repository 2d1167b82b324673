#include "platform/vcl/ExtCtrls.h"

namespace {

const QString kTimerClass = QStringLiteral("TTimerWindow");
constexpr UINT_PTR kTimerId = 1;

void RegisterTimerClass() {
  WNDCLASSEXW wc;
  if (GetClassInfoExW(nullptr, kTimerClass, &wc)) return;
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = kTimerClass;
  RegisterClassExW(&wc);
}

}  // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
  if (FWindow != nullptr) {
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    DestroyWindow(FWindow);
  }
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned ms) {
  if (ms == FInterval) return;
  FInterval = ms;
  UpdateTimer();
}

void TTimer::SetOnTimer(std::function<void(TTimer*)> handler) {
  FOnTimer = std::move(handler);
  UpdateTimer();
}

LRESULT TTimer::TimerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == kTimerId) {
    auto* timer = reinterpret_cast<TTimer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (timer != nullptr && timer->FEnabled && timer->FOnTimer) {
      auto handler = timer->FOnTimer;  // the handler may free the timer or replace its event
      handler(timer);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void TTimer::UpdateTimer() {
  if (FWindow != nullptr && FTimerSet) {
    KillTimer(FWindow, kTimerId);
    FTimerSet = false;
  }
  if (!FEnabled || FInterval == 0 || !FOnTimer) return;
  if (FWindow == nullptr) {
    RegisterTimerClass();
    FWindow = CreateWindowExW(0, kTimerClass, QString(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (FWindow == nullptr) return;
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TimerProc));
  }
  FTimerSet = SetTimer(FWindow, kTimerId, FInterval, nullptr) != 0;
}
