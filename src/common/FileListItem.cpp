/*
 * Reads a package's header and entry table once, at opening, and then serves entry data on request
 * through the inherited file stream. A lookup by name ends in SelectEntry, which checks the
 * entry's range and leaves the stream position and FSelectedSize ready; ReadSelected then copies
 * that many bytes into memory. Position and size are shared state, so nothing may move the stream
 * between selecting and reading.
 */
#include "common/FileListItem.h"

#include "platform/rtl/Encoding.h"

#include <cstring>

namespace {

// Builds the value byte by byte, so neither alignment nor the machine's byte order matters: the
// bytes 05 00 01 00 give 0x10005.
uint32_t LoadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// An ANSI name: up to its NUL, or the whole field when it has none.
QString AnsiName(const uint8_t* field, int size) {
  const void* nul = std::memchr(field, 0, static_cast<size_t>(size));
  const auto length = nul == nullptr ? size : static_cast<int>(static_cast<const uint8_t*>(nul) - field);
  return AnsiDecode(reinterpret_cast<const char*>(field), static_cast<size_t>(length));
}

// A UTF-16LE name: up to its NUL, or the whole field when it has none.
QString WideName(const uint8_t* field, int length) {
  QString name;
  for (int i = 0; i < length; ++i) {
    const auto unit = static_cast<char16_t>(field[2 * i] | field[2 * i + 1] << 8);
    if (unit == 0) break;
    name.append(QChar(unit));
  }
  return name;
}

}  // namespace

TFileList::TFileList(const QString& path) : TFileStream(path, fmOpenRead | fmShareDenyWrite) {
  try {
    LoadTable();
  } catch (const Exception&) {
    // A failed read counts as a damaged table: the package still opens, with no entries.
    FEntries.clear();
  }
}

TFileList::~TFileList() = default;

void TFileList::LoadTable() {
  FFileSize = GetSize();
  SetPosition(0);
  uint8_t header[kHeaderSize];
  if (Read(header, kHeaderSize) != kHeaderSize) return;
  std::memcpy(FHeader.Magic, header, 4);
  FHeader.Version = LoadU32(header + 4);
  FHeader.Count = LoadU32(header + 8);
  if (std::memcmp(FHeader.Magic, "QRM@", 4) != 0) return;

  int entrySize = 0;
  if (FHeader.Version == kVersionAnsi) {
    entrySize = kAnsiEntrySize;
  } else if (FHeader.Version == kVersionWide) {
    entrySize = kWideEntrySize;
  } else {
    return;
  }
  // A table that cannot fit in the file is a short table: nothing is allocated for it.
  if (FHeader.Count > static_cast<uint64_t>(FFileSize - kHeaderSize) / static_cast<uint64_t>(entrySize)) return;

  // The header was read in full, so the file has at least 12 bytes and the subtraction above
  // cannot go negative. A 156-byte file allows (156 - 12) / 72 = 2 ANSI entries.
  std::vector<uint8_t> table(static_cast<size_t>(FHeader.Count) * static_cast<size_t>(entrySize));
  ReadBuffer(table.data(), static_cast<int64_t>(table.size()));
  std::vector<TFileListEntry> entries(FHeader.Count);
  for (uint32_t i = 0; i < FHeader.Count; ++i) {
    const uint8_t* raw = table.data() + static_cast<size_t>(i) * static_cast<size_t>(entrySize);
    entries[i].Offset = LoadU32(raw);
    entries[i].Size = LoadU32(raw + 4);
    entries[i].Name = entrySize == kAnsiEntrySize ? AnsiName(raw + 8, kAnsiNameSize) : WideName(raw + 8, kWideNameLength);
  }
  FEntries = std::move(entries);
}

bool TFileList::FindEntry(const QString& name) {
  for (int i = 0; i < Count(); ++i)
    if (QString::compare(FEntries[static_cast<size_t>(i)].Name, name, Qt::CaseInsensitive) == 0) return SelectEntry(i);
  return false;
}

bool TFileList::SelectEntry(int index) {
  if (index < 0 || index >= Count()) return false;
  const TFileListEntry& entry = FEntries[static_cast<size_t>(index)];
  // Added in 64 bits because a 32-bit sum could wrap: offset 0xFFFFFFF0 with size 0x20 would come
  // out as 0x10 and pass.
  if (uint64_t{entry.Offset} + entry.Size > static_cast<uint64_t>(FFileSize)) {
    throw EReadError(QStringLiteral("The entry \"%1\" of the image package \"%2\" lies outside the file")
                         .arg(entry.Name, FileName()));
  }
  SetPosition(entry.Offset);
  FSelectedSize = entry.Size;
  return true;
}

// Works from the position and size left by SelectEntry. Reading moves the position, so a second
// read needs a new selection.
std::unique_ptr<TMemoryStream> TFileList::ReadSelected() {
  auto stream = std::make_unique<TMemoryStream>();
  stream->SetSize(FSelectedSize);
  if (FSelectedSize != 0) ReadBuffer(stream->Memory(), FSelectedSize);
  stream->SetPosition(0);
  return stream;
}

std::unique_ptr<TMemoryStream> TFileList::ExtractStream(const QString& name) {
  if (!FindEntry(name)) return std::make_unique<TMemoryStream>();
  return ReadSelected();
}

std::unique_ptr<Gdiplus::Bitmap> TFileList::ExtractImage(const QString& name) {
  if (!FindEntry(name)) return nullptr;
  return Gdiplus::Bitmap::FromStream(ReadSelected());
}
