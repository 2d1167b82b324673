// Serves a 20 KB element file and a 20 KB data-folder file from the local content server for an outside
// load generator (scripts/bench runs wrk against it, beside nginx on the same file). Prints one line
//   <port> <cookie> <data-folder>
// and serves until its standard input closes.
#include "BookGen.h"
#include "common/ConnectionIBX.h"
#include "common/SqlUtils.h"
#include "page/PageSettings.h"
#include "shell/ModuleHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  QByteArray bytes(20 * 1024, '\0');
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  QJsonObject row;
  row[QStringLiteral("codigo")] = 500;
  row[QStringLiteral("tipo_elem")] = 6;
  row[QStringLiteral("ruta")] = QStringLiteral("page.htm");
  row[QStringLiteral("contenido")] = QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(bytes.toBase64())}};
  const QString book = dir.filePath(QStringLiteral("book.fdb"));
  GenerateBook(QJsonObject{{QStringLiteral("book"), QJsonObject{{QStringLiteral("elemento"), QJsonArray{row}}}}}, dir.path(),
               book, QString());
  QDir(dir.path()).mkpath(QStringLiteral("data"));
  QFile file(dir.filePath(QStringLiteral("data/page.htm")));
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(bytes);
  file.close();
  // nginx's worker reads the same file as another user: the bench's own data is readable by all.
  const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
  QFile::setPermissions(dir.path(), open);
  QFile::setPermissions(dir.filePath(QStringLiteral("data")), open);
  QFile::setPermissions(file.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  PageSettings().DataFolder = dir.filePath(QStringLiteral("data"));
  // As in the viewer: web pages are shown by an embedded viewer, so their type is served.
  SetEmbeddedViewerQuery([](const QString& mimeType, const QString&) { return mimeType == u"text/html"; });
  TConnectionSettings settings;
  settings.FileName = book;
  settings.UserName = QStringLiteral("SYSDBA");
  const int base = argc > 1 ? std::stoi(argv[1]) : 8998;
  TModuleHttpServer* module = GetHttpServerModule();
  if (!module->Start(base, settings)) return 1;
  std::printf("%d %s=%s %s\n", module->Port(), kContentCookieName, module->Secret().constData(),
              qPrintable(PageSettings().DataFolder));
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  FreeHttpServerModule();
  return 0;
}
