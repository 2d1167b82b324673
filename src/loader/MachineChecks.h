// The checks the loader runs before its splash: that the system can run the viewer and that the viewer's
// media stack is there, with the offer to run the media installer shipped beside the loader.
//
// On this platform there is no system version to refuse and no installable Flash or VRML component (the
// viewer plays what it can with the libraries that ship with it), so those checks find nothing to do.
// What the checks ask of the machine goes through TStartupMachine, which tests replace.
//
// User-interface thread only.
#pragma once

#include <QString>

class TStartupMachine {
 public:
  virtual ~TStartupMachine();
  // The effective user is root; any doubt answers no.
  virtual bool IsAdministrator();
  // The system can run the viewer: any Linux system can.
  virtual bool IsSupportedSystem();
  // MediaStackUsable for the folder of the "FileApplication" setting.
  virtual bool MediaPlayerUsable();
  // RunInstaller of the full path.
  virtual void RunInstaller(const QString& path);
};

// The whole pass over the machine; true when start-up must stop. The boxes and answers, in order:
// - "TestWinVersion" on and the system not supported: an error box, stop;
// - "TestMediaPlayer" on and the media stack not usable: the question "Es necesario instalar Windows Media
//   Player"; on Yes without administrator rights an error box and stop, with them the installer of
//   "FileMediaPlayer"; on No the checks go on.
bool RunStartupChecks(TStartupMachine& machine);
// The same on this machine.
bool RunStartupChecks();

// The viewer's media stack in the viewer's folder: the FFmpeg libraries load by the sonames the program
// was built with, and libquarnel.so in that folder loads and exports QarvCreateDecoder. Each library is
// closed again at once.
bool MediaStackUsable(const QString& viewerFolder);

// Runs an installer and waits for it without a limit, handling input meanwhile. Only a regular file whose
// resolved path lies in the loader's folder, with execute permission, owned by the user or by root and
// writable by nobody else, is run; anything else gets an error box naming the file and the reason. A
// missing file gets the box of RunAndWait. Nothing is downloaded.
void RunInstaller(const QString& path);
