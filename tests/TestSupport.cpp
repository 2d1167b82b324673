#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/voziv-test-XXXXXX"));
  if (!dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
  dir.setAutoRemove(false);
  FPath = dir.path();
}

TempDir::~TempDir() { QDir(FPath).removeRecursively(); }

QString TempDir::File(const QString& name) const { return FPath + u'/' + name; }

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(values.size()));
  for (int v : values) bytes.append(static_cast<char>(v));
  return bytes;
}

QByteArray ReadFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write file");
  file.write(bytes);
}

QString FixturePath(const QString& name) { return QStringLiteral(VOZIV_FIXTURES) + u'/' + name; }

}  // namespace testsupport
