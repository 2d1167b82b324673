// bookgen: builds a book database and a user database from a JSON description of a book.
//   bookgen [--files folder] description.json book.fdb [user.fdb]
// --files: the folder under which the description's relative file references are read (files made at
// build time); without it, the description's own folder.
#include "BookGen.h"

#include "platform/rtl/SysUtils.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments();
  QString files;
  if (args.size() > 2 && args[1] == QStringLiteral("--files")) {
    files = args[2];
    args.remove(1, 2);
  }
  if (args.size() < 3 || args.size() > 4) {
    std::fprintf(stderr, "usage: bookgen [--files folder] description.json book.fdb [user.fdb]\n");
    return 2;
  }
  try {
    GenerateBookFromFile(args[1], args[2], args.size() > 3 ? args[3] : QString(), files);
  } catch (const Exception& e) {
    std::fprintf(stderr, "bookgen: %s\n", e.Message().toUtf8().constData());
    return 1;
  }
  return 0;
}
