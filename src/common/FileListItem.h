// The image package: one read-only file of named entries (pictures, style files, fonts) that the program
// ships as its ".dat" file and that a book's skin is stored as.
//
// Layout (little-endian): a 12-byte header {magic "QRM@", version, entry count}, the entry table, then the
// entries' data anywhere in the file. Version 0x10000 entries are 72 bytes {offset, size, 64-byte ANSI name};
// version 0x10005 entries are 528 bytes {offset, size, 260 UTF-16LE characters}. Names end at their NUL or
// at the field's end. A package with a damaged header, an unknown version or a table that does not fit in
// the file opens with no entries. An entry whose data lies outside the file is kept in the table, and
// selecting it raises EReadError, so that a damaged or hostile package never makes a reader go outside it.
//
// A package is one stream with one position: it is used by one thread at a time.
#pragma once

#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Classes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct TFileListHeader {
  char Magic[4] = {};
  uint32_t Version = 0;
  uint32_t Count = 0;  // as read; Count() gives the number of entries loaded
};

struct TFileListEntry {
  uint32_t Offset = 0;  // from the start of the file
  uint32_t Size = 0;
  QString Name;
};

class TFileList : public TFileStream {
 public:
  static constexpr uint32_t kVersionAnsi = 0x10000;
  static constexpr uint32_t kVersionWide = 0x10005;
  static constexpr int kHeaderSize = 12;
  static constexpr int kAnsiEntrySize = 72;
  static constexpr int kAnsiNameSize = 64;
  static constexpr int kWideEntrySize = 528;
  static constexpr int kWideNameLength = 260;

  // Opens the package for reading with writes denied to others (EFOpenError when it cannot be opened) and
  // reads its header and table.
  explicit TFileList(const QString& path);
  ~TFileList() override;

  // Selects the first entry whose name equals the name without regard to letter case; false when none does.
  bool FindEntry(const QString& name);
  // Moves the position to the entry's data and sets SelectedSize; false for an index out of range. Raises
  // EReadError when the entry's data does not lie inside the file.
  bool SelectEntry(int index);
  // The entry's bytes in a new stream at position 0, owned by the caller; empty when the name is not found.
  std::unique_ptr<TMemoryStream> ExtractStream(const QString& name);
  // The entry decoded as a bitmap, which owns a memory copy of the entry's bytes; null when the name is not
  // found or the bytes are no picture the drawing layer decodes.
  std::unique_ptr<Gdiplus::Bitmap> ExtractImage(const QString& name);
  // ExtractImage of the name (an empty name finds nothing).
  std::unique_ptr<Gdiplus::Bitmap> GetImage(const QString& name) { return ExtractImage(name); }

  uint32_t SelectedSize() const { return FSelectedSize; }
  const TFileListHeader& Header() const { return FHeader; }
  int Count() const { return static_cast<int>(FEntries.size()); }
  const TFileListEntry& Entry(int index) const { return FEntries[static_cast<size_t>(index)]; }

 private:
  void LoadTable();
  // The selected entry's bytes in a new stream at position 0.
  std::unique_ptr<TMemoryStream> ReadSelected();

  TFileListHeader FHeader;
  std::vector<TFileListEntry> FEntries;
  int64_t FFileSize = 0;
  uint32_t FSelectedSize = 0;
};
