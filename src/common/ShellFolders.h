// Opening files with the desktop's associated program, and the folder macros that let settings hold paths
// which follow the user from machine to machine: a path inside one of four special folders is stored with
// a macro in place of the folder and expanded again when it is used.
//
//   "$(documentos)"   the user's documents          "$(doccomunes)"   the documents shared by all users
//   "$(escritorio)"   the user's desktop            "$(escritcomun)"  the desktop shared by all users
//
// The folders are asked for at every call, so a moved folder is followed at once.
#pragma once

#include <QString>

// Opens the file with its associated program; true on success. On failure shows the system's error text
// in an error box captioned with the application's title.
bool ShellOpenFile(const QString& path);

// The path with a leading special folder (compared exactly, letter case included, and ending at a separator
// of the path) replaced by its macro, or the path unchanged.
QString EncodePathMacro(const QString& path);
// The text with a leading macro replaced by its folder (macro names compared in lower case; an unknown
// name stands for the user's documents), or the text unchanged. A "$(" without its ")" gives an empty text.
QString ExpandPathMacro(const QString& text);
