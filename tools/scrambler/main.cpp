// scrambler: writes a copy of a file scrambled as content kind 2, the form in which the viewer reads
// element files stored scrambled in a book database or a data folder.
//
//   scrambler <input> <output>
//
// Exit status: 0 when the output was written, 1 when a file could not be read or written, 2 for a wrong
// command line.
#include "common/DecCrcStream.h"
#include "platform/rtl/Classes.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: scrambler <input> <output>\n");
    return 2;
  }
  const QString input = QString::fromLocal8Bit(argv[1]);
  const QString output = QString::fromLocal8Bit(argv[2]);
  try {
    TMemoryStream data;
    data.LoadFromFile(input);
    ScrambleContent(static_cast<uint8_t*>(data.Memory()), static_cast<size_t>(data.GetSize()));
    data.SaveToFile(output);
  } catch (const Exception& e) {
    std::fprintf(stderr, "scrambler: %s\n", e.what());
    return 1;
  }
  return 0;
}
