// bookgen: builds a book database and a user database from a JSON description of a book.
//   bookgen description.json book.fdb [user.fdb]
#include "BookGen.h"

#include "platform/rtl/SysUtils.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3 || args.size() > 4) {
    std::fprintf(stderr, "usage: bookgen description.json book.fdb [user.fdb]\n");
    return 2;
  }
  try {
    GenerateBookFromFile(args[1], args[2], args.size() > 3 ? args[3] : QString());
  } catch (const Exception& e) {
    std::fprintf(stderr, "bookgen: %s\n", e.Message().toUtf8().constData());
    return 1;
  }
  return 0;
}
