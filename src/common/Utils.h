// General utilities of the foundation library: the program's message box with its replaceable hook and
// resource-string variants, system error texts, path and file helpers, the shell's pickers, lenient number
// parsing and the process-wide default texts.
//
// Paths are this platform's: folders are separated by "/" (PathSeparator), an absolute path starts with
// "/", and the "read-only attribute" of a file or folder is the lack of its owner's write permission.
#pragma once

#include "platform/rtl/Types.h"
#include "platform/win32/WinTypes.h"

#include <QString>

// --- Message boxes -----------------------------------------------------------------------------------

// The message-box hook has the arguments and result of the system box: owner, text, caption, MB_* flags;
// it returns the button pressed (IDOK, IDYES, ...).
using TMessageBoxProc = int (*)(HWND owner, const QString& text, const QString& caption, UINT flags);

// Installs the hook; null restores the system box.
void SetMessageBoxProc(TMessageBoxProc proc);
TMessageBoxProc GetMessageBoxProc();

// What the message box needs of the application's windows. The window layer installs its own host;
// the defaults describe an application without windows, for which the box only calls the hook.
// Rectangles are in screen pixels.
class TApplicationHost {
 public:
  virtual ~TApplicationHost();
  // The active form's window, or null.
  virtual HWND ActiveFormWindow();
  // The application's own (hidden, zero-sized) window, or null.
  virtual HWND ApplicationWindow();
  // The rectangle of the monitor nearest to the window; false when unknown.
  virtual bool NearestMonitorRect(HWND window, TRect& rect);
  virtual bool WindowRect(HWND window, TRect& rect);
  // Moves the window's top-left corner, without resizing, activating, redrawing or changing its z-order.
  virtual void MoveWindowTo(HWND window, int x, int y);
  // Disables the application's other top-level windows for the time of a box; the result is handed back
  // to EnableTaskWindows, which enables them again.
  virtual void* DisableTaskWindows(HWND activeWindow);
  virtual void EnableTaskWindows(void* windows);
  // Saves the focus state before a box; the result is handed back to RestoreFocusState after it.
  virtual void* SaveFocusState();
  virtual void RestoreFocusState(void* state);
  virtual void ActivateWindow(HWND window);
  // True when the application reads right to left.
  virtual bool RightToLeftReading();
  // The application's title, the caption of system error boxes.
  virtual QString ApplicationTitle();
};

// Installs the host (not owned; it must outlive its use); null restores the default host.
void SetApplicationHost(TApplicationHost* host);
TApplicationHost& ApplicationHost();

// The program's message box; every variant returns the button pressed. Called on another thread than the
// user-interface thread, the box is handed to that thread and shown there by its event loop; the call
// returns 0 at once (no button pressed), so AskYesNo is false there.
int ShowMessageBox(const QString& text, const QString& caption, UINT flags);
bool AskYesNo(const QString& text, const QString& caption);
int ShowMessageBoxResCaption(const QString& text, int captionId, UINT flags);
int ShowMessageBoxResText(int textId, const QString& caption, UINT flags);
int ShowMessageBoxRes(int textId, int captionId, UINT flags);
// The text is the resource string of formatId with its "%s" replaced by the argument.
int ShowMessageBoxFmt(int formatId, int captionId, const QString& argument, UINT flags);

// The class library's plain message: the text with the application's title as caption and an OK button.
int ShowMessage(const QString& text);
// ShowMessage from the user-interface thread's event loop, once the message being handled now has ended
// (a paint, inside which a modal box would let the next paint run nested); at once without an application
// object.
void ShowMessageLater(const QString& text);

// Replaces each "%s" of a resource-style format with the argument (other text is kept as it is).
QString FormatResText(const QString& format, const QString& argument);

// The system's text for an error code (an errno value); 0 means the calling thread's last error.
QString GetSystemErrorText(int code);
// A message box with that text, the application's title as caption and the error icon.
void ShowSystemError(int code);

// --- Paths and files ---------------------------------------------------------------------------------

// The folder separator, "/".
const QString& PathSeparator();

// The full path of a path taken relative to the base folder, with "." and ".." resolved; an absolute path
// stays absolute. When the base folder does not exist, the path is taken relative to the current folder.
// An empty path stays empty. The current folder of the process is never changed.
QString ExpandRelativePath(const QString& baseFolder, const QString& path);
// ExpandRelativePath with the running program's folder as base.
QString ExpandExeRelativePath(const QString& path);
// The folder of the running program.
QString ExeFolder();

// Folder and name joined by exactly one separator; an empty part gives the other.
QString JoinPath(const QString& folder, const QString& name);
// Creates every missing folder along the path, stopping at the first that cannot be made; true when all
// exist afterwards. The folders made before a failure remain.
bool CreateFolderPath(const QString& path);
// A text usable as a file name: blanks and periods trimmed at both ends, the double quote and U+00B4
// become an apostrophe, each of * / : < > ? \ | an underscore, and with foldAccents the accented letters
// of the folding table their plain letters.
QString MakeValidFileName(const QString& text, bool foldAccents);
// The text with the letters of the accent folding table replaced by their plain letters.
QString FoldAccents(const QString& text);
// Gives the file or folder back its owner's write permission when it lacks it.
void ClearReadOnly(const QString& path);
// Deletes the folder's files (when deleteFiles) and subfolders (when intoSubfolders, recursively), then
// the folder itself. Only plain files and symbolic links count as deletable files (other kinds of entry
// stay, and keep their folder); links are removed, never followed, and a folder that is itself a link is
// left alone. Failures are ignored.
void DeleteFolderTree(const QString& folder, bool intoSubfolders, bool deleteFiles);
// The current path of a special folder by its shell folder id (CSIDL_*), or empty.
QString GetSpecialFolderPath(int folderId);

// The version of a file: version[0] holds release (high 16 bits) and build (low), version[1] major
// (high) and minor (low). Status: S_OK; E_INVALIDARG for a null path or output; E_FAIL when the file
// carries no version (only the running program does, with the version compiled into it).
HRESULT GetFileVersionFromPath(const char16_t* path, DWORD* version);
HRESULT GetFileVersion(const QString& path, DWORD* version);

// --- Shell dialogs -----------------------------------------------------------------------------------

// The folder picker owned by the window (the owner form's window, or null): the path given is selected at
// start; on success the chosen folder replaces it and the result is true.
bool BrowseForFolder(HWND owner, const QString& title, QString& path);
// The computer picker: the name given is the initial text; on success the chosen name replaces it.
bool BrowseForComputer(HWND owner, const QString& title, QString& name);

// --- Numbers -----------------------------------------------------------------------------------------

// A number with any of apostrophe, comma or period as its decimal separator; blank, "-" and "+" give 0.
// A text that is not a number raises EConvertError.
double StrToFloatLoose(const QString& text);
// The value 0-15 of a hexadecimal digit, 0 for any other character.
int HexDigitValue(QChar c);
// The hexadecimal value of the text from the 1-based start position to its end (32-bit, wrapping).
int HexToInt(const QString& text, int start);
// Blank gives 0, "$" starts a hexadecimal number, anything else goes through StrToInt (EConvertError).
int StrToIntHexOrDec(const QString& text);

// --- Process-wide default texts ----------------------------------------------------------------------

// The default font face of controls, page elements and paragraph formats; "Verdana" at start.
const QString& DefaultFontFace();
void SetDefaultFontFace(const QString& face);
// The initial text of label controls; empty at start.
const QString& DefaultLabelText();
void SetDefaultLabelText(const QString& text);
