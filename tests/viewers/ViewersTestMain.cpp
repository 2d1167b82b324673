// The main of the embedded-viewer tests: the content scheme is declared to the web engine before the
// application object exists, as the viewer's own main does. The engine's sandbox needs a user other than
// root; CI runs as root, so only then it is switched off. The Flash player takes the emulator from the
// program folder the build fills.
#include "page/ContentAddress.h"
#include "platform/activex/FlashPlayer.h"
#include "platform/activex/OleControlEx.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (::getuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
  testing::InitGoogleTest(&argc, argv);
  InitViewerEngine(QString::fromUtf16(kContentSchemeName));
  QApplication app(argc, argv);
  SetFlashRuntimeFolder(QString::fromUtf8(VOZIV_RUFFLE_DIR));
  return RUN_ALL_TESTS();
}
