// Termination requests from outside the program: SIGINT, SIGTERM and SIGHUP.
//
// No library decides for the program what such a request means. Once WatchTerminationSignals() has run (the
// database layer runs it before its first attachment, and again after each one, since the database client
// library puts handlers of its own in place), the three signals are caught here and nowhere else. Each goes
// to the forwarder when one is set: the shell layer's SetTerminationHandler sets one that delivers the signal
// from the event loop, and the viewer closes its main form there. Without a forwarder, the default ends the
// program as a command-line tool must, on a watcher thread: the exit hooks run (the database layer shuts its
// attachments down there), then the process ends with status 128 + the signal.
#pragma once

// Catches the three signals from now on and starts the watcher thread (once). Later calls put the catching
// back in place.
void WatchTerminationSignals();

// A function that takes the signals instead of the default; it runs inside the signal handler, so it may
// only do what is safe there (write to a pipe). Null gives the signals back to the default.
void SetTerminationSignalForwarder(void (*forward)(int signal));

// A function the default runs before the process ends, in the order they were added.
void AddTerminationExitHook(void (*hook)());

// The default: runs the exit hooks and ends the process at once with status 128 + signal, without running
// the program's destructors or exit handlers (other threads may be using what they would free). Hooks that
// have not finished after three seconds are abandoned.
[[noreturn]] void ExitOnTerminationSignal(int signal);
