// Runs a script of SQL statements as the interactive SQL tool does.
//
// Statements end with the terminator, ";" unless "SET TERM" changes it (as scripts do around procedure
// bodies). Comments ("--" lines and "/* */") and "SET" commands of the tool (SET TERM, SET SQL DIALECT,
// SET NAMES, SET AUTODDL) are handled or skipped; "COMMIT" and "COMMIT WORK" are accepted. Each statement
// runs in its own transaction, committed at once. A failing statement raises EIBError naming its line.
// "CREATE DATABASE" and "CONNECT" are refused: the script runs on an open database.
#pragma once

#include "platform/ibx/IBDatabase.h"

#include <QString>
#include <QStringList>

// The statements of the script, in order, without terminators and tool commands.
QStringList SplitIBScript(const QString& script);
// Runs every statement of the script on the connected database.
void RunIBScript(TIBDatabase& database, const QString& script);
