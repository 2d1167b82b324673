// TWndBasic: a thin object over one native window of the class "__WINDOW_BASIC__", so that an object that
// is not a window can receive window messages (a graph's event notices) and timer ticks. It paints
// nothing and has no drawn controls.
//
// Lifetime: freeing the object destroys its window without running the window's self-free. A window
// destroyed from outside runs the destroy callback first (its owner forgets the object) and frees the
// object once the message is handled; the owner must not free it again.
//
// Coordinates: the parent's client pixels for a child window, screen pixels otherwise. User-interface
// thread only.
#pragma once

#include "platform/win32/Window.h"

#include <functional>

// Runs the task from the event loop, after the message being handled now has returned: how an object
// frees itself from inside its own notice without any of its code running afterwards. A task whose
// message never arrives (the queue is discarded) runs when it is dropped.
void PostDeferredTask(std::function<void()> task);

// Registers and unregisters the window class (program start and end; both are idempotent).
void RegisterWndBasicClass();
void UnregisterWndBasicClass();
extern const QString WndBasicClassName;

class TWndBasic {
 public:
  using TTimerEvent = std::function<void(int value)>;
  using TDestroyEvent = std::function<void()>;
  // (object, message, lParam, wParam) → non-zero when handled.
  using TMessageHook = std::function<LRESULT(TWndBasic* sender, UINT message, LPARAM lParam, WPARAM wParam)>;

  TWndBasic();
  virtual ~TWndBasic();
  TWndBasic(const TWndBasic&) = delete;
  TWndBasic& operator=(const TWndBasic&) = delete;

  virtual void SetLeft(int value);
  virtual void SetTop(int value);
  virtual void SetWidth(int value);
  virtual void SetHeight(int value);
  virtual void SetParentWindow(HWND parent);
  virtual void SetEnabled(bool value);
  virtual void SetVisible(bool value);
  virtual void SetTopMost(bool value);
  // The window, made on first use.
  virtual HWND GetHandle();
  virtual void CreateParams(DWORD& style, DWORD& exStyle);
  virtual void TimerTick(WPARAM timerId);
  virtual void Created();
  virtual int DestroyHandle();
  virtual void Resized(int width, int height);
  virtual void SetPosition(int left, int top);
  virtual void SetSize(int width, int height);
  virtual void SetBounds(int left, int top, int width, int height);
  virtual LRESULT WindowProc(HWND hwnd, UINT message, LPARAM lParam, WPARAM wParam);

  // Timer 1001 on the window (made if needed), calling the callback with the value; replaces a running one.
  UINT_PTR StartTimer(UINT intervalMs, int value, TTimerEvent callback);
  void StopTimer();

  HWND Handle() const { return FHandle; }
  HWND ParentWindow() const { return FParentWindow; }
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Enabled() const { return FEnabled; }
  bool Visible() const { return FVisible; }
  bool TopMost() const { return FTopMost; }
  bool CreatedHere() const { return FCreatedHere; }
  UINT_PTR TimerHandle() const { return FTimerHandle; }

  TDestroyEvent OnDestroy;
  TMessageHook MessageHook;

  static constexpr UINT_PTR TimerId = 1001;

 public:
  // The class's window procedure: hands each message to the object in the window's user data.
  static LRESULT SharedWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:

  TTimerEvent FOnTimer;
  int FTimerValue = 0;
  UINT_PTR FTimerHandle = 0;
  bool FCreatedHere = false;
  HWND FHandle = nullptr;
  HWND FParentWindow = nullptr;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 128;
  int FHeight = 48;
  bool FEnabled = true;
  bool FVisible = true;
  bool FTopMost = false;
  // Set while an outside WM_DESTROY is handled: the shared procedure frees the object afterwards.
  bool FFreeAfterMessage = false;
};
