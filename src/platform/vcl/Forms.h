// The application object of the class library: the program's message loop on the user-interface thread,
// the pre-dispatch message hook, termination, modal-loop bookkeeping and the error box for exceptions caught
// where a user action starts.
//
// One process-wide instance, reached through Application(). Every exception that a window procedure raises
// during dispatch from the event loop arrives at HandleException, which calls OnException when it is set
// and otherwise shows the exception's message (ShowException).
#pragma once

#include "platform/win32/Window.h"

#include <QString>

#include <exception>
#include <functional>

class TApplication {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Runs the message loop until Terminate.
  void Run();
  // Takes and dispatches the queued messages, waiting for one when none is queued.
  void HandleMessage();
  // Dispatches what is queued without waiting.
  void ProcessMessages();
  // Ends the message loop and every modal loop; safe to call from a message handler.
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Lets the loop run again after Terminate (a program that restarts its loop; the tests).
  void ClearTerminated() { FTerminated = false; }

  // The pre-dispatch hook: sees every message taken from the queue (keys, mouse, timers, posted messages)
  // before its window does; setting handled keeps the message from its window.
  std::function<void(MSG& msg, bool& handled)> OnMessage;
  // Replaces the error box for exceptions reaching HandleException.
  std::function<void(std::exception_ptr error)> OnException;
  // Called when a modal loop starts and when it ends.
  std::function<void()> OnModalBegin;
  std::function<void()> OnModalEnd;

  void HandleException(std::exception_ptr error);
  // Shows the exception's message in an error box (MB_OK | MB_ICONSTOP) captioned with the title. An EAbort
  // is silent.
  void ShowException(const std::exception& error);

  void ModalStarted();
  void ModalFinished();
  int ModalLevel() const { return FModalLevel; }

  const QString& Title() const { return FTitle; }
  void SetTitle(const QString& title) { FTitle = title; }
  // The picture file that becomes the icon of the program's windows; false, with the icon unchanged, when
  // the file holds no picture.
  bool LoadIconFile(const QString& path);
  // The window that owns the error boxes (the main form's window once it exists).
  HWND MainWindow() const { return FMainWindow; }
  void SetMainWindow(HWND window) { FMainWindow = window; }

  // The routine that shows the error box; the system box by default.
  using TMessageBoxRoutine = int (*)(HWND owner, const QString& text, const QString& caption, UINT flags);
  void SetMessageBoxRoutine(TMessageBoxRoutine routine);

 private:
  bool FTerminated = false;
  int FModalLevel = 0;
  QString FTitle;
  HWND FMainWindow = nullptr;
  TMessageBoxRoutine FMessageBox;
};

// The process-wide application object, created on first use (it needs the Qt application to exist).
TApplication* Application();
