// Termination requests from outside the program: SIGINT and SIGTERM.
//
// No library decides for the program what such a request means. Once WatchTerminationSignals() has run (the
// database layer runs it before its first attachment), the two signals are caught; a watcher thread takes
// each one and calls the program's termination handler on that thread, never inside the signal handler.
// Without a handler of the program's own, the default ends the program as a command-line tool must: the
// exit hooks run (the database layer shuts its attachments down there), then the process ends with status
// 128 + the signal. A program with a user interface sets a handler that asks its main window to close, for
// instance by posting WM_CLOSE to it (PostMessageW may be called from any thread).
#pragma once

#include <functional>

using TTerminationHandler = std::function<void(int signal)>;

// Catches SIGINT and SIGTERM from now on and starts the watcher thread (once). Later calls put the catching
// back in place, for a library that put handlers of its own in meanwhile.
void WatchTerminationSignals();

// What a termination request does, called on the watcher thread with the signal number; an empty handler
// restores the default (ExitOnTerminationSignal). Starts watching when that has not happened yet.
void SetTerminationHandler(TTerminationHandler handler);

// A function the default runs before the process ends, in the order they were added.
void AddTerminationExitHook(void (*hook)());

// The default: runs the exit hooks and ends the process at once with status 128 + signal, without running
// the program's destructors or exit handlers (other threads may be using what they would free). Hooks that
// have not finished after three seconds are abandoned.
[[noreturn]] void ExitOnTerminationSignal(int signal);
