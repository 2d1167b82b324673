/*
 * Writes image packages to temporary files, opens them and checks how entries are listed, found,
 * selected and extracted as bytes or bitmaps. A package is a 12-byte header (magic, version, entry
 * count), a table of fixed-size entries (offset, size, name) and then the data. The version
 * decides whether names are ANSI or UTF-16. The local writer can put false values in the header
 * and the table, and it is itself compared with packages spelled out by hand. Damage to the header
 * or table gives an empty list, while a bad entry raises only when it is selected.
 */
#include "common/FileListItem.h"

#include "platform/rtl/Encoding.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using testsupport::Bytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// The tests' own writer of image packages. Entries' data follow the table in order; a field can be
// overridden to build damaged packages.
struct PackageEntry {
  QString name;
  QByteArray data;
  // Overrides change only what the table says; the data is still written in full at its real
  // place.
  std::optional<uint32_t> offset = std::nullopt;  // instead of the real one
  std::optional<uint32_t> size = std::nullopt;
  QByteArray rawName = {};  // when set, the name field's bytes as they stand (cut or padded to the field)
};

void PutU32(QByteArray& out, uint32_t v) {
  // Low byte first: 0x10000 is written as 00 00 01 00.
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

QByteArray WritePackage(uint32_t version, const std::vector<PackageEntry>& entries,
                        std::optional<uint32_t> count = std::nullopt) {
  const bool wide = version == TFileList::kVersionWide;
  const int entrySize = wide ? TFileList::kWideEntrySize : TFileList::kAnsiEntrySize;
  // Offset and size take 8 bytes of an entry, which leaves 64 for the name in a 72-byte ANSI entry
  // and 520 in a 528-byte wide one.
  const int nameSize = entrySize - 8;
  QByteArray out("QRM@");
  PutU32(out, version);
  // A false count changes this number alone; the table keeps the entries given.
  PutU32(out, count.value_or(static_cast<uint32_t>(entries.size())));
  // Data starts right after the table: with one ANSI entry at 12 + 72 = 84, with one wide entry at
  // 12 + 528 = 540.
  auto offset = static_cast<uint32_t>(TFileList::kHeaderSize + entrySize * static_cast<int>(entries.size()));
  QByteArray data;
  for (const PackageEntry& e : entries) {
    PutU32(out, e.offset.value_or(offset));
    PutU32(out, e.size.value_or(static_cast<uint32_t>(e.data.size())));
    QByteArray name = e.rawName;
    if (name.isEmpty()) {
      if (wide) {
        for (QChar c : e.name) {
          // UTF-16 with the low byte first, so "a" becomes 61 00.
          name.append(static_cast<char>(c.unicode() & 0xFF));
          name.append(static_cast<char>(c.unicode() >> 8));
        }
      } else {
        name = AnsiEncode(e.name);
      }
    }
    // A name that fills the field is left without a closing NUL, which one of the tests relies on.
    name = name.left(nameSize);
    name.append(QByteArray(nameSize - name.size(), '\0'));
    out.append(name);
    data.append(e.data);
    // Advances by the real data length even when the size was overridden, so the entries after a
    // damaged one still point at their own data.
    offset += static_cast<uint32_t>(e.data.size());
  }
  return out + data;
}

class FileListTest : public testing::Test {
 protected:
  QString Write(const QByteArray& bytes) {
    // A new number for each file, so one test can keep several packages open.
    const QString path = FDir.File(QStringLiteral("p%1.dat").arg(++FCount));
    WriteFileBytes(path, bytes);
    return path;
  }
  static QByteArray Extract(TFileList& list, const QString& name) {
    auto stream = list.ExtractStream(name);
    // The stream must come back rewound, ready to be read from its start.
    EXPECT_EQ(stream->GetPosition(), 0);
    return QByteArray(static_cast<const char*>(stream->Memory()), static_cast<qsizetype>(stream->GetSize()));
  }

  TempDir FDir;
  int FCount = 0;
};

// Packages written down byte by byte from the format's tables: one entry "a.png" holding "xyz".
QByteArray GoldenAnsi() {
  QByteArray b = Bytes({'Q', 'R', 'M', '@', 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,  // header
                        0x54, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,                    // at 84, 3 bytes
                        'a', '.', 'p', 'n', 'g'});
  // Fills the 64-byte name field after the five letters.
  b.append(QByteArray(64 - 5, '\0'));
  return b + "xyz";
}

QByteArray GoldenWide() {
  QByteArray b = Bytes({'Q', 'R', 'M', '@', 0x05, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,  // header
                        0x1C, 0x02, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,                    // at 540, 3 bytes
                        'a', 0, '.', 0, 'p', 0, 'n', 0, 'g', 0});
  // Five UTF-16 letters use 10 of the 520 bytes.
  b.append(QByteArray(520 - 10, '\0'));
  return b + "xyz";
}

TEST_F(FileListTest, ReadsPackagesWrittenDownFromTheFormat) {
  // Ties the writer to the hand-made bytes first; otherwise the writer and the reader could share
  // a mistake and the other tests would still pass.
  EXPECT_EQ(WritePackage(TFileList::kVersionAnsi, {{"a.png", "xyz"}}), GoldenAnsi());
  EXPECT_EQ(WritePackage(TFileList::kVersionWide, {{"a.png", "xyz"}}), GoldenWide());
  for (const QByteArray& golden : {GoldenAnsi(), GoldenWide()}) {
    TFileList list(Write(golden));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Entry(0).Name, QStringLiteral("a.png"));
    EXPECT_EQ(list.Entry(0).Size, 3u);
    EXPECT_EQ(Extract(list, "A.PNG"), QByteArray("xyz"));
    EXPECT_EQ(list.SelectedSize(), 3u);
  }
}

TEST_F(FileListTest, FindsNamesWithoutLetterCaseFirstMatchWinning) {
  for (uint32_t version : {TFileList::kVersionAnsi, TFileList::kVersionWide}) {
    SCOPED_TRACE(version);
    TFileList list(Write(WritePackage(version, {{"Estilos.prj", "styles"},
                                                {"FondoTextura.png", "first"},
                                                {"FONDOTEXTURA.PNG", "second"},
                                                {QStringLiteral("Año.png"), "n"}})));
    EXPECT_EQ(Extract(list, "fondotextura.PNG"), QByteArray("first"));
    EXPECT_EQ(Extract(list, "FONDOTEXTURA.PNG"), QByteArray("first"));
    EXPECT_EQ(Extract(list, QStringLiteral("AÑO.PNG")), QByteArray("n"));  // ANSI names are Windows-1252
    EXPECT_EQ(Extract(list, "Estilos.prj"), QByteArray("styles"));
    // The whole name has to match; a beginning is not enough.
    EXPECT_FALSE(list.FindEntry("Estilos"));
    EXPECT_TRUE(Extract(list, "missing.png").isEmpty());
    EXPECT_FALSE(list.FindEntry(QString()));
  }
}

TEST_F(FileListTest, SelectEntryPositionsAtTheData) {
  TFileList list(Write(WritePackage(TFileList::kVersionAnsi, {{"a", "12"}, {"b", "3456"}})));
  EXPECT_FALSE(list.SelectEntry(2));
  EXPECT_FALSE(list.SelectEntry(-1));
  ASSERT_TRUE(list.SelectEntry(1));
  // Header 12, two table entries of 72 and the 2 bytes of "a" put the data of "b" at 158.
  EXPECT_EQ(list.GetPosition(), 12 + 2 * 72 + 2);
  EXPECT_EQ(list.SelectedSize(), 4u);
  char bytes[4];
  list.ReadBuffer(bytes, 4);
  EXPECT_EQ(QByteArray(bytes, 4), QByteArray("3456"));
}

TEST_F(FileListTest, NamesWithoutTheirNulStopAtTheFieldsEnd) {
  const QByteArray ansi64(64, 'n');
  // 260 characters of 2 bytes fill the 520-byte field exactly.
  const QString wide260(260, u'w');
  // The field after each full name is the next entry's offset: non-zero, so a reader that runs past the
  // field reads it into the name.
  TFileList ansi(Write(WritePackage(TFileList::kVersionAnsi, {{"", "1", {}, {}, ansi64}, {"x", "2"}})));
  ASSERT_EQ(ansi.Count(), 2);
  EXPECT_EQ(ansi.Entry(0).Name, QString::fromLatin1(ansi64));
  EXPECT_EQ(Extract(ansi, QString(64, u'N')), QByteArray("1"));

  TFileList wide(Write(WritePackage(TFileList::kVersionWide, {{wide260, "1"}, {"x", "2"}})));
  ASSERT_EQ(wide.Count(), 2);
  EXPECT_EQ(wide.Entry(0).Name, wide260);
  EXPECT_EQ(Extract(wide, "x"), QByteArray("2"));
}

TEST_F(FileListTest, DamagedHeadersAndTablesOpenWithNoEntries) {
  const QByteArray good = WritePackage(TFileList::kVersionWide, {{"a.png", "xyz"}});
  QByteArray foreignMagic = good;
  // Byte 3 is the last of the four magic characters.
  foreignMagic[3] = '!';
  QByteArray unknownVersion = good;
  // Byte 4 is the low byte of the version, so 0x10005 becomes 0x10001.
  unknownVersion[4] = 0x01;
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  // The cuts fall one byte short: 11 of the 12 header bytes, and 527 of the 528 table bytes. With
  // a count of 2 the ANSI table would end at 12 + 144 = 156, but that file has only 12 + 72 + 1 =
  // 85 bytes.
  const Case cases[] = {
      {"empty file", QByteArray()},
      {"short header", good.left(11)},
      {"foreign magic", foreignMagic},
      {"unknown version", unknownVersion},
      {"table cut short", good.left(12 + 527)},
      {"count beyond the file", WritePackage(TFileList::kVersionWide, {{"a.png", "xyz"}}, 0xFFFFFFFFu)},
      {"count one too many", WritePackage(TFileList::kVersionAnsi, {{"a.png", "x"}}, 2)},
      {"count zero", WritePackage(TFileList::kVersionAnsi, {{"a.png", "xyz"}}, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFileList list(Write(c.bytes));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.FindEntry("a.png"));
    EXPECT_TRUE(Extract(list, "a.png").isEmpty());
  }
}

TEST_F(FileListTest, EntriesOutsideTheFileRaiseAndReadNothing) {
  // A hostile table: data past the end, a size that runs past the end, an offset and size whose 32-bit sum
  // wraps around to a small number.
  const QByteArray bytes = WritePackage(TFileList::kVersionAnsi, {{"past.png", "abc", 5000u, {}},
                                                                  {"long.png", "abc", {}, 100u},
                                                                  {"wrap.png", "abc", 0xFFFFFFF0u, 0x20u},
                                                                  {"good.png", "def"}});
  TFileList list(Write(bytes));
  // Bad entries are still listed, since their ranges are not judged when the package is opened.
  ASSERT_EQ(list.Count(), 4);
  for (const char* name : {"past.png", "LONG.png", "wrap.png"}) {
    SCOPED_TRACE(name);
    try {
      list.ExtractStream(name);
      ADD_FAILURE() << "no error raised";
    } catch (const EReadError& e) {
      // Case is ignored because the message may carry the name as stored or as asked for, and
      // "LONG.png" differs from the stored one.
      EXPECT_TRUE(e.Message().contains(QString::fromLatin1(name), Qt::CaseInsensitive)) << e.what();
      EXPECT_TRUE(e.Message().contains(QStringLiteral("outside"))) << e.what();
    }
  }
  EXPECT_THROW(list.SelectEntry(0), EReadError);
  // A refused entry leaves the list usable; this one lies at 309, the last 3 bytes of the file.
  EXPECT_EQ(Extract(list, "good.png"), QByteArray("def"));
}

TEST_F(FileListTest, ExtractsEntriesAsBitmaps) {
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(QColor(10, 200, 30));
  // The far corner of the 3 by 2 picture differs from the rest, so a swapped or flipped axis would
  // be noticed.
  picture.setPixel(2, 1, qRgb(250, 5, 5));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // PNG is lossless, so the colours can be compared exactly after decoding.
  ASSERT_TRUE(picture.save(&buffer, "PNG"));
  TFileList list(Write(WritePackage(TFileList::kVersionWide, {{"junk.png", "not a picture"}, {"Fondo.png", png}})));

  std::unique_ptr<Gdiplus::Bitmap> bitmap = list.GetImage("FONDO.PNG");
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetWidth(), 3u);
  EXPECT_EQ(bitmap->GetHeight(), 2u);
  Gdiplus::Color color;
  ASSERT_EQ(bitmap->GetPixel(2, 1, &color), Gdiplus::Ok);
  EXPECT_EQ(color.GetR(), 250);
  ASSERT_EQ(bitmap->GetPixel(0, 0, &color), Gdiplus::Ok);
  EXPECT_EQ(color.GetG(), 200);
  // A missing entry, an empty name and undecodable bytes all give null and raise nothing.
  EXPECT_EQ(list.ExtractImage("missing.png"), nullptr);
  EXPECT_EQ(list.GetImage(QString()), nullptr);
  EXPECT_EQ(list.ExtractImage("junk.png"), nullptr);  // the drawing layer gives no picture for such bytes
}

TEST_F(FileListTest, MissingPackageRaisesOnOpen) {
  // The error comes out of the constructor, so no list object exists afterwards.
  EXPECT_THROW(TFileList(FDir.File("none.dat")), EFOpenError);
}

}  // namespace
