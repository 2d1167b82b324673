/*
 * Gives tests scratch folders, raw file bytes and temporary environment values. TempDir and EnvVar
 * undo their effect in their destructors, so a test that returns early at a failed ASSERT still
 * cleans up. Writing throws when the file cannot be opened, while reading then gives empty bytes.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/voziv-test-XXXXXX"));
  if (!dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
  // Without this the folder would vanish with the local object at the end of the constructor;
  // ~TempDir removes it instead.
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

EnvVar::EnvVar(const char* name, const char* value) : FName(name) {
  // FHad tells a variable that was set but empty from one that was absent, which the destructor
  // must unset.
  if (const char* old = std::getenv(name)) FOld = QByteArray(old), FHad = true;
  if (value != nullptr) setenv(name, value, 1);
  else unsetenv(name);
}

EnvVar::EnvVar(const char* name, const QString& value) : EnvVar(name, QFile::encodeName(value).constData()) {}

EnvVar::~EnvVar() {
  if (FHad) setenv(FName, FOld.constData(), 1);
  else unsetenv(FName);
}

}  // namespace testsupport
