// The loader's program entry, after the toolkit's application object exists.
#pragma once

#include <QString>

// Takes the loader's folder from its own executable path, reads the settings, runs the machine checks
// (which may end the program at once), then shows the splash form and runs the message loop until the
// launch is over. An exception that escapes is shown in the application's error box. Returns the exit
// code: 0.
int RunLoader(const QString& programPath);
