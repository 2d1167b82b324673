// The viewer's program entry: finds and loads the configuration, makes sure that one viewer runs per user,
// chooses between the configuration dialog alone and the whole viewer, runs the application and writes the
// configuration back when it ends.
//
// The configuration: a file beside the program with its name and ".ini" (plain Name=Value lines) may name
// the configuration file under "ConfigFile", relative to the program's folder; that file is then read and
// written. Otherwise the viewer reads the user's file ($XDG_CONFIG_HOME/voziv/voziv.cfg), or the publisher's
// beside the program until the user's exists, and saves to the user's (shell/BookSettings.h).
//
// User-interface thread only.
#pragma once

#include "platform/shell/SingleInstance.h"

#include <QString>
#include <QStringList>

struct TConfigLocation {
  // The folder of the program, with a trailing separator.
  QString ProgramFolder;
  // The file named by the ".ini" beside the program, made absolute; empty when no ".ini" names one.
  QString ConfigPath;
};

// Steps 1 to 3 of the start: the program's folder and the configuration file named by its ".ini".
TConfigLocation LocateConfigFile(const QString& programPath);
// The configuration file fixed at start: the ".ini"'s, else the user's file; empty before the start.
QString GetConfigFilePath();

// The first argument (not the program's name), in any letter case, is one of "/config", "/c", "-config"
// and "-c".
bool IsConfigurationSwitch(const QStringList& arguments);

// What the running viewer does with a request of a second start: the top-level window of the program whose
// caption is the request's title is sent WM_COPYDATA with the request's number and bytes; no such window,
// nothing.
void DeliverInstanceRequest(const TInstanceRequest& request);

// SIGTERM, SIGINT and SIGHUP close the application's main form as its close button does (the application
// ends when no form is its main form yet). Installed for the whole run.
void InstallCloseOnSignals();

// Registers what the viewer is made of: the page and element classes, the book window's commands and the
// element openers. Every unit that adds a window, an element, a command or an opener adds its registration
// call here.
void RegisterViewerUnits();

// The whole program after the toolkit's application object exists: the arguments exclude the program's
// name. Returns the exit code (0 also when a viewer already runs, which is asked to come to the front).
int RunViewer(const QStringList& arguments);
