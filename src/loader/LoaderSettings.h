// The loader's settings: one process-wide record, filled with its defaults and then from the settings file
// beside the loader, its own name with ".cfg" (a configuration container, read and never written), and the
// loader's own path and folder.
//
// Paths in the settings are relative to the loader's folder unless absolute; a "\" in them is a folder
// separator, as the publisher's files write it.
//
// User-interface thread only.
#pragma once

#include <QString>

struct TLoaderSettings {
  QString Title = QStringLiteral("Kestrun");
  // Wait limit after starting the viewer, and the pause when the viewer is not started (ms).
  int SleepTime = 15000;
  bool ExecApplication = true;
  bool TestWinVersion = true;
  bool TestFlashPlayer = true;
  bool TestMediaPlayer = true;
  bool TestVrml = false;
  QString FileApplication = QStringLiteral("voziv");
  QString FileFlashPlayer = QStringLiteral("Instalacion\\install_flash_player_ax.exe");
  QString FileMediaPlayer = QStringLiteral("Instalacion\\MPSetup.exe");
  QString FileMediaPlayerXP = QStringLiteral("Instalacion\\MP10XP.exe");
  QString FileVrml = QStringLiteral("Instalacion\\blaxxunContact53.exe");
  // Major version in the high 16 bits, minor in the low 16 bits (10.1).
  int MinFlashVersion = 0xA0001;
};

// The process-wide record.
TLoaderSettings& LoaderSettings();

// The loader's own executable, set when the program starts (tests set another); the folder is its folder
// with a trailing "/".
void SetLoaderPath(const QString& path);
const QString& LoaderPath();
const QString& LoaderFolder();
// The loader's own path with its extension replaced (".cfg", ".bmp").
QString LoaderSiblingPath(const QString& extension);

// A path setting made a full path: "\" read as "/", then expanded against the loader's folder (an absolute
// path stays as it is).
QString ExpandLoaderPath(const QString& setting);

// Puts back the defaults, then reads the settings file ("<loader>.cfg"). A missing file leaves the
// defaults silently; a container of an unknown version is reported by the configuration reader and leaves
// them too; a damaged file is reported in an error box and leaves them. A value that is not a number keeps
// its key's default, and one box names such keys.
void LoadLoaderSettings();
