// TModalDialog: the owner of one dialog that is shown modally and freed afterwards.
//
// A dialog's object is freed with its native window, and that window may go while the modal loop runs
// (its owner closes, the program ends). The guard tells a dialog that is gone from one that only hid, so
// that its result is read and it is freed only while it exists, and never twice.
#pragma once

#include "platform/win32/Window.h"

template <class T>
class TModalDialog {
 public:
  explicit TModalDialog(T* dialog) : FDialog(dialog) {}
  ~TModalDialog() {
    if (Alive()) delete FDialog;
  }
  TModalDialog(const TModalDialog&) = delete;
  TModalDialog& operator=(const TModalDialog&) = delete;

  T* operator->() const { return FDialog; }
  T* Get() const { return FDialog; }
  // The modal result; 2 when the dialog went during its loop (then Alive is false).
  int ShowModal() {
    FHandle = FDialog->GetHandle();
    return FDialog->ShowModal();
  }
  // False once the dialog's native window was destroyed under it, which freed the object.
  bool Alive() const { return FDialog != nullptr && (FHandle == nullptr || IsWindow(FHandle)); }

 private:
  T* FDialog;
  HWND FHandle = nullptr;
};
