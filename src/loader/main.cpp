// The loader "kestrun": checks the machine, shows its splash picture and starts the viewer beside it.
//
//   kestrun
//
// Its files sit beside it under its own name: "kestrun.cfg" (the settings, only read) and "kestrun.bmp"
// (the splash picture).
#include "loader/LoaderEntry.h"
#include "platform/shell/Shell.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return RunLoader(ProgramFilePath());
}
