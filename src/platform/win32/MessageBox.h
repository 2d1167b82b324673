// The system message box: a modal box with a text, a caption, the buttons and icon that the flags name,
// returning the button pressed (IDOK, IDYES, ...). It stands in for the platform's own box and is what the
// program shows while no styled box of its own is installed.
#pragma once

#include "platform/win32/WinTypes.h"

#include <QString>

int MessageBoxW(HWND owner, const QString& text, const QString& caption, UINT flags);
