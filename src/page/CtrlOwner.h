// The native window that hosts drawn controls, as the page model sees it.
//
// Drawn controls are registered with a native window object (the shell's window base), which paints them,
// routes the mouse to them and carries out the commands they raise. The page model must not depend on the
// shell, so it talks to that window only through this interface; the shell's window base implements it.
// All calls happen on the user-interface thread.
#pragma once

#include "common/ActionBase.h"

#include <cstdint>

class TCtrlObject;

// The callback of a control's timer: the data given when the timer was started.
using TCtrlTimerProc = void (*)(void* data);

class TCtrlOwnerWindow {
 public:
  virtual ~TCtrlOwnerWindow() = default;

  // Adds the control to the window's own control register unless it is there already (then returns its
  // index). A window whose register is a control list sets the control's List link only when it has none.
  virtual int InsertControl(TCtrlObject* control) = 0;
  // Removes the control from the register (clearing a List link that names the register) and frees it only
  // when asked.
  virtual void RemoveControl(TCtrlObject* control, bool free) = 0;

  // Raises a command record {sender, code, parameter, value}. Dispatch hands it to the window's command
  // handler at once (it bubbles up the parent windows); post queues it as the window's command message and
  // it is handled later. The window creates and frees the record. The parameter is pointer-sized because a
  // few commands carry the address of a text in it.
  virtual void DispatchControlCommand(void* sender, int code, intptr_t parameter, int value) = 0;
  virtual void PostControlCommand(void* sender, int code, intptr_t parameter, int value) = 0;
  // Dispatches a record made by the control (a subclass with a text or an anchor, as paragraph nodes make
  // them) at once; the window takes the record and frees it. A window without its own records hands the
  // four plain fields on.
  virtual void DispatchControlAction(TActionBase* action) {
    DispatchControlCommand(action->Sender, action->Code, action->Param, action->Value);
    delete action;
  }
  // The window's one user timer, as drawn controls use it for hover delays: starting replaces a running
  // timer, and the callback runs on every tick until the timer is stopped. Stop answers whether a timer
  // ran. A window without timers never calls back.
  virtual void StartControlTimer(unsigned intervalMs, TCtrlTimerProc callback, void* data) {}
  virtual bool StopControlTimer() { return false; }
  // Repaints the whole window (later, from the message loop); a window without a picture does nothing.
  virtual void InvalidateWindow() {}
};
