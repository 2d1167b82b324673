// The viewer "voziv": the book viewer for students.
//
//   voziv [/config | /c | -config | -c]
//
// With the switch only the configuration dialog runs. The program reads its configuration at start and
// writes it at exit (shell/ProgramEntry.h); a second start brings the running viewer to the front.
#include "page/ContentAddress.h"
#include "page/CtrlCommon.h"
#include "platform/activex/OleControlEx.h"
#include "shell/ProgramEntry.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
  // The embedded viewers' content scheme must be known to the web engine before the application exists.
  InitViewerEngine(QString::fromUtf16(kContentSchemeName));
  QApplication app(argc, argv);
  InitControlResources();
  RegisterViewerUnits();
  const int code = RunViewer(app.arguments().mid(1));
  FreeControlResources();
  return code;
}
