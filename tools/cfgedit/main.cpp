// cfgedit: reads and changes keys of a configuration file (the compressed container of Name=Value lines
// that the viewer reads at start and writes at exit).
//
//   cfgedit <file>                       prints every line
//   cfgedit <file> --get <key>           prints the key's value (exit 1 when the key is missing)
//   cfgedit <file> <key>=<value> ...     sets the keys (an empty value removes the line) and saves
//
// Lines are kept as they are, sealed passwords included; a file that does not exist yet is made, readable
// by its owner only. Exit status: 0 done, 1 a file could not be read or written or a key is missing, 2 a
// wrong command line.
#include "common/ConfigFile.h"
#include "platform/rtl/SysUtils.h"

#include <QString>

#include <cstdio>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: cfgedit <file> [--get <key> | <key>=<value>...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const QString path = QString::fromLocal8Bit(argv[1]);
  try {
    TConfigFile config;
    config.LoadConfig(path);
    if (argc == 2) {
      for (int i = 0; i < config.Count(); ++i) std::printf("%s\n", config.Get(i).toUtf8().constData());
      return 0;
    }
    if (QString::fromLocal8Bit(argv[2]) == QLatin1String("--get")) {
      if (argc != 4) return Usage();
      QString value;
      if (!config.ReadString(QString::fromLocal8Bit(argv[3]), value)) return 1;
      std::printf("%s\n", value.toUtf8().constData());
      return 0;
    }
    for (int i = 2; i < argc; ++i) {
      const QString pair = QString::fromLocal8Bit(argv[i]);
      const qsizetype equals = pair.indexOf(u'=');
      if (equals <= 0) return Usage();
      config.WriteString(pair.left(equals), pair.mid(equals + 1));
    }
    config.SaveConfig(path);
  } catch (const Exception& e) {
    std::fprintf(stderr, "cfgedit: %s\n", e.what());
    return 1;
  }
  return 0;
}
