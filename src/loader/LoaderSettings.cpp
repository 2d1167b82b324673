/*
 * Keeps the settings record and the loader's path and folder as globals of this file.
 * SetLoaderPath has to run first, because the settings file name and relative paths are built from
 * what it stores. LoadLoaderSettings then resets the record and installs the factory for the
 * configuration object, whose AfterLoad copies the keys into the record.
 */
#include "loader/LoaderSettings.h"

#include "common/ConfigFile.h"
#include "common/Utils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win32/WinTypes.h"

#include <QFileInfo>
#include <QStringList>

#include <memory>

namespace {

TLoaderSettings gSettings;
QString gPath;
QString gFolder;

// The loader's settings file: its keys go into the record after a load; it is never saved.
class TLoaderConfigFile : public TConfigFile {
 public:
  void AfterLoad() override;
};

void TLoaderConfigFile::AfterLoad() {
  TLoaderSettings& s = gSettings;
  QStringList notNumbers;
  // Conversion errors are caught key by key, so a bad number is only noted by name and the keys
  // after it are still read.
  const auto integer = [&](const char* key, int& field) {
    const QString name = QString::fromLatin1(key);
    try {
      ReadInteger(name, field);
    } catch (const EConvertError&) {
      notNumbers.append(name);
    }
  };
  const auto flag = [&](const char* key, bool& field) {
    const QString name = QString::fromLatin1(key);
    try {
      ReadBool(name, field);
    } catch (const EConvertError&) {
      notNumbers.append(name);
    }
  };
  ReadString(QStringLiteral("Title"), s.Title);
  integer("SleepTime", s.SleepTime);
  flag("ExecApplication", s.ExecApplication);
  flag("TestWinVersion", s.TestWinVersion);
  flag("TestFlashPlayer", s.TestFlashPlayer);
  flag("TestMediaPlayer", s.TestMediaPlayer);
  flag("TestVrml", s.TestVrml);
  ReadString(QStringLiteral("FileApplication"), s.FileApplication);
  ReadString(QStringLiteral("FileFlashPlayer"), s.FileFlashPlayer);
  ReadString(QStringLiteral("FileMediaPlayer"), s.FileMediaPlayer);
  ReadString(QStringLiteral("FileMediaPlayerXP"), s.FileMediaPlayerXP);
  ReadString(QStringLiteral("FileVrml"), s.FileVrml);
  integer("MinFlashVersion", s.MinFlashVersion);
  if (!notNumbers.isEmpty()) {
    ShowMessageBox(QStringLiteral("Estos valores de la configuración no son números y no se han tenido en "
                                  "cuenta: %1.")
                       .arg(notNumbers.join(QStringLiteral(", "))),
                   QStringLiteral("Error"), MB_ICONERROR);
  }
}

std::unique_ptr<TConfigFile> MakeLoaderConfigFile() { return std::make_unique<TLoaderConfigFile>(); }

}  // namespace

TLoaderSettings& LoaderSettings() { return gSettings; }

void SetLoaderPath(const QString& path) {
  gPath = path;
  const QFileInfo info(path);
  gFolder = info.absolutePath();
  // Qt returns a folder without a trailing slash except for the root, so "/opt/k/loader" gives
  // "/opt/k/" while "/loader" keeps the single "/".
  if (!gFolder.endsWith(u'/')) gFolder += u'/';
}

const QString& LoaderPath() { return gPath; }

const QString& LoaderFolder() { return gFolder; }

QString LoaderSiblingPath(const QString& extension) {
  const QFileInfo info(gPath);
  // Only the last suffix is cut: "/opt/k/app.v2.bin" with ".cfg" becomes "/opt/k/app.v2.cfg".
  return gFolder + info.completeBaseName() + extension;
}

QString ExpandLoaderPath(const QString& setting) {
  QString path = setting;
  // Must come before the expansion, since Linux takes a backslash as an ordinary character of a
  // file name.
  path.replace(u'\\', u'/');
  return ExpandRelativePath(gFolder, path);
}

void LoadLoaderSettings() {
  // Without this reset, a second load would keep earlier values for keys that the new file lacks.
  gSettings = TLoaderSettings();
  SetConfigFileFactory(&MakeLoaderConfigFile);
  try {
    LoadConfigFile(LoaderSiblingPath(QStringLiteral(".cfg")));
  } catch (const Exception& e) {
    // A damaged file: nothing of it reached the record, which keeps its defaults.
    gSettings = TLoaderSettings();
    ShowMessageBox(e.Message(), QStringLiteral("Error"), MB_ICONERROR);
  }
}
