// skingen <folder>: writes the program's image package voziv.dat and the publisher's configuration voziv.cfg
// into the folder (the program's folder).
#include "SkinGen.h"

#include "platform/rtl/SysUtils.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skingen <folder>\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);  // drawing needs no screen
  QGuiApplication app(argc, argv);
  try {
    WriteSkinFiles(QString::fromLocal8Bit(argv[1]));
  } catch (const Exception& e) {
    std::fprintf(stderr, "skingen: %s\n", e.Message().toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
