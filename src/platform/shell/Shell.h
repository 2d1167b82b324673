// The desktop shell and process services that the foundation library asks of the operating system.
//
// On the platform the system was designed for these were shell and kernel calls: the module file name of the
// running program, the shell's special folders, a file's version resource, the system's error texts, the
// shell's "execute" of a document, starting a program and waiting for it, loading a library by name and the
// shell's folder and computer pickers.
// Here each is a small function over its Linux counterpart: /proc/self/exe, the XDG user and data folders,
// the version compiled into the program, strerror, the desktop's opener (xdg-open, started from an argument
// vector, never through a shell), programs started by path (posix_spawn) and watched through a process
// descriptor, dlopen by absolute path, and Qt dialogs. Nothing here shows a message:
// failures come back as results and errno codes, and the callers in the foundation library report them.
#pragma once

#include "platform/win32/WinTypes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// --- The running program -----------------------------------------------------------------------------

// The absolute path of the running executable, symbolic links resolved; empty when it cannot be read.
QString ProgramFilePath();
// The folder of the running executable, without a trailing separator.
QString ProgramFolder();

// The version compiled into the program: major, minor, release, build.
struct TProgramVersion {
  uint16_t Major = 0;
  uint16_t Minor = 0;
  uint16_t Release = 0;
  uint16_t Build = 0;
};
TProgramVersion ProgramVersion();
// True when the path names the running executable itself (compared by device and inode, so any link or
// relative spelling of it counts). Only that file carries a version on this platform.
bool IsProgramFile(const QString& path);

// --- Special folders ---------------------------------------------------------------------------------

// Shell folder ids, with the platform's own numbers because the design passes them around by value.
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;  // the user's documents
constexpr int CSIDL_MYMUSIC = 0x000D;
constexpr int CSIDL_MYVIDEO = 0x000E;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_MYPICTURES = 0x0027;
constexpr int CSIDL_PROFILE = 0x0028;
constexpr int CSIDL_COMMON_DOCUMENTS = 0x002E;

// The current path of a special folder, read at every call (the user may move a folder at any time):
// - the user's folders (desktop, documents, music, videos, pictures) from $XDG_CONFIG_HOME/user-dirs.dirs,
//   falling back to $HOME/Desktop, $HOME/Documents, $HOME/Music, $HOME/Videos and $HOME/Pictures;
// - application data from $XDG_CONFIG_HOME (default ~/.config), local application data from
//   $XDG_DATA_HOME (default ~/.local/share), the profile from $HOME;
// - the folders shared by all users under the first system data folder of $XDG_DATA_DIRS (default
//   /usr/local/share): "<data>/voziv" for common application data, "<data>/voziv/Documents" and
//   "<data>/voziv/Desktop" for the common documents and desktop.
// Empty for an id this platform has no folder for, or when $HOME is unset.
QString SpecialFolderPath(int csidl);

// --- Errors ------------------------------------------------------------------------------------------

// The system's text for an errno code; 0 means the calling thread's current errno.
QString SystemErrorText(int code);

// --- Opening documents -------------------------------------------------------------------------------

// Opens a file or an address with the desktop's default application: runs "xdg-open" (found on PATH) with
// the target as its only argument, in the working folder when one is given. The target is never parsed by
// a shell, so any character in it is safe. Returns 0 on success or an errno code: ENOENT for a missing
// local file or a missing opener, EIO when the opener reports that no application could open it.
// Waits for the opener a short while only; an opener that is still running then counts as a success and
// is reaped in the background.
int ShellOpenTarget(const QString& target, const QString& workingFolder);

// --- Child programs ----------------------------------------------------------------------------------

// A program started from its executable file and watched, from the event loop of the user-interface
// thread, until it ends. The child is never ended from here: freeing the object while the program runs
// only stops watching it, and the program runs on.
class TChildProcess {
 public:
  // Starts the executable at the absolute path with that path as its only argument (argv[0]; no command
  // line is parsed, so blanks and quotes in the path are safe), in the working folder, with this process's
  // environment. Only the standard descriptors 0-2 pass to the program, and it starts with no signal
  // blocked. Null when it cannot start, with the errno code in error: ENOENT, EACCES (no permission to run
  // the file or to enter the folder), ENOEXEC, ...; the exec's own failure is reported, not a child that
  // ends at once.
  static std::unique_ptr<TChildProcess> Start(const QString& path, const QString& workingFolder, int& error);
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  int Pid() const { return FPid; }
  // False when the program's end cannot be watched (the system gave no process descriptor for it).
  bool Watched() const;
  // True once the program has ended and has been reaped.
  bool Ended() const { return FEnded; }
  // Called once, from the event loop, when the program has ended; it has been reaped by then. The handler
  // must not free this object (the watch that calls it belongs to it).
  void SetOnEnded(std::function<void()> handler) { FOnEnded = std::move(handler); }

 private:
  TChildProcess() = default;
  void Reap();

  struct TWatch;
  int FPid = 0;
  bool FEnded = false;
  std::function<void()> FOnEnded;
  std::unique_ptr<TWatch> FWatch;
};

// --- Libraries ---------------------------------------------------------------------------------------

// An opaque handle of a loaded shared library; null is "none".
using TLibraryHandle = void*;
// Loads a library by absolute path (a relative name is refused, so the library search path never decides
// which file runs). Null on failure, with the reason in error when given.
TLibraryHandle LoadLibraryFromPath(const QString& absolutePath, QString* error = nullptr);
// Loads a system library by its soname ("libavcodec.so.59") through the system's library search path, as
// the program's own linked libraries are found; a name with a folder in it is refused. Null on failure,
// with the reason in error when given.
TLibraryHandle LoadSystemLibrary(const QString& soname, QString* error = nullptr);
// The address of an exported symbol, or null.
void* GetLibraryProc(TLibraryHandle library, const char* name);
void FreeLibraryHandle(TLibraryHandle library);

// --- Pickers -----------------------------------------------------------------------------------------

// The folder picker: a modal dialog of folders only, centred on the screen, with the given path selected
// at start. True, with the chosen folder in path, when the user accepted.
bool ShellBrowseForFolder(HWND owner, const QString& title, QString& path);
// The computer picker: a modal dialog asking for a computer's name, with the given name at start. True,
// with the name entered (trimmed, not empty), when the user accepted.
bool ShellBrowseForComputer(HWND owner, const QString& title, QString& name);

// The window layer maps its window handles to the toolkit's widgets, returned as an opaque pointer (a
// QWidget*); the pickers use it to parent their dialogs. Without one, or for a null owner, the dialogs
// are parented to the application's active window.
using TDialogOwnerLookup = void* (*)(HWND owner);
void SetDialogOwnerLookup(TDialogOwnerLookup lookup);

// --- Termination signals ------------------------------------------------------------------------------

// SIGTERM, SIGINT and SIGHUP reach the program as a call of the handler on the user-interface thread, from
// its event loop, never inside the signal handler itself (the signals are caught by platform/rtl/Signals.h,
// which hands them on). A null handler gives them back to that layer's default: the database attachments
// are shut down and the process ends with status 128 + the signal.
using TTerminationHandler = std::function<void(int signal)>;
void SetTerminationHandler(TTerminationHandler handler);
// Hands a termination signal to the handler as if it had arrived; safe inside a signal handler (another
// layer's own handler of the signal passes it on this way).
void RaiseTerminationSignal(int signal);
