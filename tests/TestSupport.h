// Helpers shared by the test programs.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <ostream>

// Lets test failures print texts readably.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything in it when freed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const QString& Path() const { return FPath; }
  // The path of a name inside the folder.
  QString File(const QString& name) const;

 private:
  QString FPath;
};

// Bytes from a list of values 0-255, for golden byte sequences written down by hand.
QByteArray Bytes(std::initializer_list<int> values);
// A file's whole content; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);
// The path of a file in tests/fixtures.
QString FixturePath(const QString& name);

// Sets (or, for a null value, removes) an environment variable for the life of the object, then puts back
// what was there before.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value);
  EnvVar(const char* name, const QString& value);
  ~EnvVar();
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* FName;
  QByteArray FOld;
  bool FHad = false;
};

}  // namespace testsupport
