// A child process of the signal tests: opens the database named by its first argument, holds a cursor open
// on it in a running transaction and writes "ready"; then, by its second argument,
//   hold  waits for ever, as a command-line tool busy with its database: the layer's default ends it;
//   loop  runs an event loop that the shell layer's termination handler ends, as the viewer's main form is
//         closed, then closes the database in the ordinary way and writes "closed" and the signal.
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"
#include "platform/shell/Shell.h"

#include <QCoreApplication>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  try {
    TIBDatabase database;
    database.SetDatabaseName(QString::fromLocal8Bit(argv[1]));
    database.Params().SetValue(QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    TIBTransaction transaction;
    database.SetDefaultTransaction(&transaction);
    database.Open();
    transaction.StartTransaction();
    TIBSQL query;
    query.SetDatabase(&database);
    query.SetTransaction(&transaction);
    query.SetSQL(QStringLiteral("SELECT codigo FROM t"));
    query.ExecQuery();
    const bool loop = QLatin1String(argv[2]) == QLatin1String("loop");
    if (loop) {
      SetTerminationHandler([](int signal) { QCoreApplication::exit(signal); });
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (!loop) {
      for (;;) pause();
    }
    const int signal = QCoreApplication::exec();
    query.Close();
    transaction.Commit();
    database.Close();
    std::printf("closed %d\n", signal);
  } catch (const Exception& e) {
    std::printf("error: %s\n", e.Message().toUtf8().constData());
    return 1;
  }
  return 0;
}
