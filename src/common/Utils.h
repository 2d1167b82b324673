// General utilities of the foundation library: the program's message box with its replaceable hook and
// resource-string variants, and the process-wide default texts.
#pragma once

#include "platform/win32/WinTypes.h"

#include <QString>

// The message-box hook has the arguments and result of the system box: owner, text, caption, MB_* flags;
// it returns the button pressed (IDOK, IDYES, ...).
using TMessageBoxProc = int (*)(HWND owner, const QString& text, const QString& caption, UINT flags);

// Installs the hook; null restores the system box.
void SetMessageBoxProc(TMessageBoxProc proc);
TMessageBoxProc GetMessageBoxProc();

// The program's message box; every variant returns the button pressed.
int ShowMessageBox(const QString& text, const QString& caption, UINT flags);
bool AskYesNo(const QString& text, const QString& caption);
int ShowMessageBoxResCaption(const QString& text, int captionId, UINT flags);
int ShowMessageBoxResText(int textId, const QString& caption, UINT flags);
int ShowMessageBoxRes(int textId, int captionId, UINT flags);
// The text is the resource string of formatId with its "%s" replaced by the argument.
int ShowMessageBoxFmt(int formatId, int captionId, const QString& argument, UINT flags);

// Replaces each "%s" of a resource-style format with the argument (other text is kept as it is).
QString FormatResText(const QString& format, const QString& argument);
