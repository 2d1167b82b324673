// Seals or opens one text in a process of its own, as two runs of the program would, and prints the result
// and where the key came from:
//   keyring_probe seal <name> <text>    prints the sealed text, then the store
//   keyring_probe open <name> <sealed>  prints the opened text, then the store
// Exit code 0 on success, 1 on failure (the problem on the standard error stream).
#include "platform/dpapi/DataProtection.h"

#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const QString name = QString::fromLocal8Bit(argv[2]);
  const QString input = QString::fromLocal8Bit(argv[3]);
  QString output;
  const bool ok = std::strcmp(argv[1], "seal") == 0 ? ProtectText(input, name, output)
                                                     : UnprotectText(input, name, output);
  if (!ok) {
    std::fprintf(stderr, "%s\n", ProtectionKeyProblem().toLocal8Bit().constData());
    return 1;
  }
  const char* store = ProtectionKeyStore() == TProtectionKeyStore::Keyring ? "keyring"
                      : ProtectionKeyStore() == TProtectionKeyStore::KeyFile ? "keyfile"
                                                                              : "none";
  std::printf("%s\n%s\n", output.toLocal8Bit().constData(), store);
  return 0;
}
