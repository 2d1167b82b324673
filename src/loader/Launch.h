// Starting another program and waiting for it while the loader's windows stay responsive.
//
// Waits run the application's message loop: the loader's windows paint, and every key or mouse message
// that reaches them starts a timed wait over again. Times are milliseconds on the window layer's timer
// clock (the manual one in tests).
//
// User-interface thread only; the application object must exist.
#pragma once

#include "platform/win32/WinTypes.h"

#include <QString>

// Wait values: do not wait, and wait without a limit.
constexpr DWORD kNoWait = 0;
constexpr DWORD kWaitForever = 0xFFFFFFFF;

// How a wait ended.
enum class TWaitEnd {
  NotWaited,     // nothing was started, or the wait was kNoWait
  ProcessEnded,  // the program ended (it has been reaped)
  TimedOut,      // the time passed without input in between
  Failed,        // the program's end cannot be watched
  Terminated,    // the application was told to terminate
};

// A setting in milliseconds as a wait: the number's 32 bits, so that -1 waits without a limit.
DWORD WaitFromSetting(int ms);

// Starts the program file at the full path, with that path as its only argument, in the file's folder
// (platform/shell's TChildProcess), then waits for it: until it ends, until the wait passes without any
// key or mouse input in between (each input starts a new full wait), or until the wait fails. The program
// is never ended by the loader; one that ended is reaped. Waits of 0x7FFFFFFF ms and more have no limit.
//
// A missing file shows the error box "El archivo "<name>" no aparece en la carpeta "<folder>/"" and gives
// false; a file that cannot be started shows the system's reason in an error box and gives false. True
// when the program started. When end is given it receives how the wait ended.
bool RunAndWait(const QString& path, DWORD wait, TWaitEnd* end = nullptr);

// Runs the message loop for a fixed time (input does not extend it), or until the application is told to
// terminate.
void PauseProcessingMessages(DWORD ms);
