// The configuration file: a list of Name=Value lines kept in memory as a string list and stored as a
// compressed text container.
//
// File layout (integers little-endian):
//   0  4  signature "QRM "
//   4  4  version: "2010" is written; "2010", "2009" (both UTF-16) and "2004" (ANSI) are read
//   8  4  count: UTF-16 code units of the text ("2010", "2009") or its bytes ("2004")
//  12  4  compressed size: bytes of the body that follows
//  16  -  the text as one zlib stream: every line followed by CR LF, the last one included
//
// Each program derives its own TConfigFile and overrides AfterLoad (keys into its settings record) and
// BeforeSave (its settings record into the keys), and installs a factory for it (SetConfigFileFactory), so
// that LoadConfigFile and SaveConfigFile run its hooks.
#pragma once

#include "platform/rtl/Strings.h"
#include "platform/rtl/Types.h"

#include <QString>

#include <array>
#include <memory>

using TFourCC = std::array<char, 4>;

// A string list of Name=Value lines: names compared without letter case, the value everything after the
// first "=", the lines in their order.
class TConfigList : public TStringList {};

class TConfigBase : public TConfigList {
 public:
  TConfigBase();

  // The header of the file: "QRM " and "2010" after construction; a successful load takes over the
  // header of the file read.
  TFourCC Signature;
  TFourCC Version;

  // Loads the file when it exists: false when it does not, or when it is not a configuration container of
  // a known version. An error while opening the file and a damaged body raise.
  bool LoadConfig(const QString& path);
  // Reads a configuration container from the stream's position into the list. A short stream or another
  // signature give false and leave the list unchanged; an unknown version also shows the "Incorrect
  // version" error box. A damaged body raises EReadError.
  bool ReadConfig(TStream* stream);
  // Writes the list to the path: first into a new numbered file beside it (path.001, path.002, ...), which
  // is flushed to the disk and then renamed over the path in one step, so the path always holds either the
  // old or the new settings. Raises EFCreateError when the new file cannot be written or cannot replace the
  // old one (also when the old file is read-only); the numbered file then stays beside an untouched old
  // file. A new file is readable by its owner only (it holds the databases' passwords); a replaced file
  // keeps the permissions of the old one.
  void SaveConfig(const QString& path);
  // Writes the list as a configuration container into the stream, starting at its position; afterwards
  // the position stands right after the 16-byte header.
  void WriteConfig(TStream* stream);

  // Called after a file's text was loaded into the list; does nothing here.
  virtual void AfterLoad();
  // Called before the list's text is written; does nothing here.
  virtual void BeforeSave();
};

class TConfigFile : public TConfigBase {
 public:
  // Sets the key's value: an existing line is replaced, a new key appended, an empty text removes the line.
  void WriteString(const QString& key, const QString& text);
  void WriteInteger(const QString& key, int value);
  // "1" or "0".
  void WriteBool(const QString& key, bool value);
  // "$" and the value in upper-case hexadecimal with at least that many digits (the 32 bits of the value,
  // so system colours keep their high byte).
  void WriteHex(const QString& key, int value, int digits);

  // False, with the output unchanged, when no line has the key; otherwise its value (possibly empty).
  bool ReadString(const QString& key, QString& text) const;
  // False, with the output unchanged, when the key is missing or its value empty; otherwise StrToInt of the
  // value (decimal, or hexadecimal after "$"), which raises EConvertError for a value that is no number.
  bool ReadInteger(const QString& key, int& value) const;
  // As ReadInteger; true when the number is not 0.
  bool ReadBool(const QString& key, bool& value) const;
  bool ReadColor(const QString& key, TColor& color) const;
};

// Makes the program's own configuration list; the default makes a plain TConfigFile.
using TConfigFileFactory = std::unique_ptr<TConfigFile> (*)();
void SetConfigFileFactory(TConfigFileFactory factory);
std::unique_ptr<TConfigFile> CreateConfigFile();

// Loads the file into a fresh list of the program (whose AfterLoad fills the settings); true when loaded.
bool LoadConfigFile(const QString& path);
// Saves through the given list, or a fresh one of the program when null (whose BeforeSave writes the
// settings into the keys). The list is freed in both cases.
void SaveConfigFile(const QString& path, std::unique_ptr<TConfigFile> list = nullptr);
