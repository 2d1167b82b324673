/*
 * Verifies the binary container around project text: a 16-byte header with signature, version,
 * text count and body size, followed by a zlib stream. Helpers build containers by hand from
 * stored deflate blocks, so the reader is tested against bytes that the project's own writer did
 * not produce. The writer is checked by inflating its body with zlib directly. Further cases cover
 * older versions, foreign, short and damaged input, several containers in one stream, files, and
 * the moment at which a writer emits its data.
 */
#include "common/ListObject.h"

#include "common/CtrlFactory.h"
#include "platform/rtl/ZLib.h"

#include "SampleObjects.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <zlib.h>

using samples::BytesOf;
using samples::StreamOf;
using samples::TRecorder;
using samples::Utf16Le;
using testsupport::Bytes;

namespace {

// A container written down by hand: the header of the table, then a zlib stream holding the text in one
// stored (uncompressed) deflate block, so that every byte can be read off.
QByteArray GoldenContainer() {
  // The numbers depend on each other: the lines have 20, 14 and 7 code units, together 41 or 82
  // bytes. With 2 bytes of zlib header, 5 of block header and 4 of checksum the body is 93 bytes,
  // and the container 109. A change to the text changes the count, both lengths, the complement
  // and the checksum.
  return Bytes({
      0x51, 0x52, 0x4D, 0x20,  // "QRM "
      0x32, 0x30, 0x31, 0x30,  // "2010"
      0x29, 0x00, 0x00, 0x00,  // 41 UTF-16 code units
      0x5D, 0x00, 0x00, 0x00,  // 93 bytes of body
      0x78, 0x01,              // zlib header: deflate, 32K window, check bits
      0x01, 0x52, 0x00, 0xAD, 0xFF,  // final stored block of 82 bytes (length, one's complement)
      // "[TCtrlDBGeoLine:g]" CR LF
      0x5B, 0x00, 0x54, 0x00, 0x43, 0x00, 0x74, 0x00, 0x72, 0x00, 0x6C, 0x00, 0x44, 0x00, 0x42, 0x00, 0x47, 0x00,
      0x65, 0x00, 0x6F, 0x00, 0x4C, 0x00, 0x69, 0x00, 0x6E, 0x00, 0x65, 0x00, 0x3A, 0x00, 0x67, 0x00, 0x5D, 0x00,
      0x0D, 0x00, 0x0A, 0x00,
      // "   CoordY2=5" CR LF
      0x20, 0x00, 0x20, 0x00, 0x20, 0x00, 0x43, 0x00, 0x6F, 0x00, 0x6F, 0x00, 0x72, 0x00, 0x64, 0x00, 0x59, 0x00,
      0x32, 0x00, 0x3D, 0x00, 0x35, 0x00, 0x0D, 0x00, 0x0A, 0x00,
      // "[End]" CR LF
      0x5B, 0x00, 0x45, 0x00, 0x6E, 0x00, 0x64, 0x00, 0x5D, 0x00, 0x0D, 0x00, 0x0A, 0x00,
      0x1D, 0x04, 0x0B, 0xD4,  // Adler-32 of the text, big-endian
  });
}

// A zlib stream of the bytes in stored blocks, made with nothing of ours but zlib's checksum.
QByteArray StoredZlib(const QByteArray& data) {
  QByteArray z = Bytes({0x78, 0x01});
  qsizetype at = 0;
  // The loop runs at least once, so empty data still gets the final block that a deflate stream
  // must have.
  do {
    // A stored block keeps its length in 16 bits; longer data is split, and the last block alone
    // carries the final bit.
    const qsizetype n = std::min<qsizetype>(data.size() - at, 65535);
    const bool last = at + n == data.size();
    z.append(static_cast<char>(last ? 1 : 0));
    z.append(static_cast<char>(n & 0xFF));
    z.append(static_cast<char>(n >> 8));
    // The length is repeated as its one's complement, low byte first: 82 gives 52 00, then AD FF.
    z.append(static_cast<char>(~n & 0xFF));
    z.append(static_cast<char>((~n >> 8) & 0xFF));
    z.append(data.mid(at, n));
    at += n;
  } while (at < data.size());
  // Adler-32 starts from 1, not 0, and the trailer stores it high byte first, unlike the block
  // lengths.
  const uLong adler = adler32(1, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size()));
  for (int shift : {24, 16, 8, 0}) z.append(static_cast<char>((adler >> shift) & 0xFF));
  return z;
}

QByteArray Int32Le(int32_t v) {
  // Going through unsigned keeps the bit pattern of negative counts: -6 becomes FA FF FF FF.
  const auto u = static_cast<uint32_t>(v);
  return Bytes({static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF),
                static_cast<int>(u >> 24)});
}

QByteArray Container(const char* version, int32_t count, const QByteArray& body) {
  // The body size is taken from the body, but the count is written as given, so a test can
  // announce more or less text than the body holds.
  return QByteArray("QRM ") + QByteArray(version, 4) + Int32Le(count) + Int32Le(static_cast<int32_t>(body.size())) +
         body;
}

QString TextOf(TProjectLoad& load) {
  return QString::fromUtf16(static_cast<const char16_t*>(load.Memory()), static_cast<qsizetype>(load.GetSize() / 2));
}

QByteArray Inflate(const QByteArray& body, qsizetype expected) {
  QByteArray out(expected, '\0');
  // On entry this is the room in the buffer, on return the bytes written. A text longer than
  // expected makes uncompress fail; a shorter one is trimmed by the resize below.
  uLongf size = static_cast<uLongf>(expected);
  const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                            reinterpret_cast<const Bytef*>(body.constData()), static_cast<uLong>(body.size()));
  EXPECT_EQ(rc, Z_OK);
  out.resize(static_cast<qsizetype>(size));
  return out;
}

TEST(Container, GoldenContainerReadsIntoAnObject) {
  TGeoPlaneLine line;
  line.SetName(QStringLiteral("keep"));
  auto stream = StreamOf(GoldenContainer());
  line.LoadFromStream(stream.get());
  EXPECT_EQ(line.CoordY2, 5);
  EXPECT_EQ(line.CoordX1, 0);
  EXPECT_EQ(line.Name(), QStringLiteral("keep"));  // the header's name is not applied at the top level
}

TEST(Container, WriterFollowsTheTable) {
  TGeoPlaneLine line(1, 2, 3, -4);
  line.SetName(QStringLiteral("g"));
  TMemoryStream stream;
  line.SaveToStream(&stream);
  const QByteArray bytes = BytesOf(stream);
  // The 16-byte header and the two zlib bytes must exist before they are compared.
  ASSERT_GT(bytes.size(), 18);
  // The count 0x54 is 84 code units: 20 for the header line, three times 14 and once 15 for the
  // coordinates, and 7 for the closing line. Inflated, that is 168 bytes.
  EXPECT_EQ(bytes.left(12), Bytes({0x51, 0x52, 0x4D, 0x20, 0x32, 0x30, 0x31, 0x30, 0x54, 0x00, 0x00, 0x00}));
  EXPECT_EQ(bytes.mid(12, 4), Int32Le(static_cast<int32_t>(bytes.size() - 16)));
  // Saving leaves the position at the start of the body, not at its end, so a caller that wants to
  // append must seek first.
  EXPECT_EQ(stream.GetPosition(), 16);
  EXPECT_EQ(bytes.mid(16, 2), Bytes({0x78, 0xDA}));  // zlib header of the maximum level
  EXPECT_EQ(Inflate(bytes.mid(16), 168),
            Utf16Le(QStringLiteral("[TCtrlDBGeoLine:g]\r\n   CoordX1=1\r\n   CoordY1=2\r\n   CoordX2=3\r\n"
                                   "   CoordY2=-4\r\n[End]\r\n")));
}

TEST(Container, CountOfAOneLetterNameIsItsTwoLines) {
  TRecorder r;
  r.SetName(QStringLiteral("a"));
  TMemoryStream stream;
  r.SaveToStream(&stream);
  // "[TRecorder:a]" CR LF "[End]" CR LF
  EXPECT_EQ(BytesOf(stream).mid(8, 4), Int32Le(13 + 2 + 5 + 2));
}

TEST(Container, VersionsAndForeignInput) {
  // Six code units, hence 12 bytes.
  const QByteArray text = Utf16Le(QStringLiteral("[TA]\r\n"));
  struct Case {
    const char* what;
    QByteArray bytes;
    unsigned codePage;
    QByteArray expected;  // the bytes of the decoded UTF-16 text
  };
  // The version decides what the count means. In "2010" it counts UTF-16 units, so 2 yields 4
  // bytes; in "2009" it counts bytes, so 10 yields five units; in "2004" it counts bytes in the
  // given code page, so the same word needs 4 or 5. Input that is not a usable container yields an
  // empty text and no exception.
  const Case cases[] = {
      {"2010", Container("2010", 6, StoredZlib(text)), CP_ACP, text},
      {"2010 body longer than its count", Container("2010", 2, StoredZlib(text)), CP_ACP, text.left(4)},
      {"2009 counts bytes", Container("2009", 10, StoredZlib(text)), CP_ACP, text.left(10)},
      {"2004 in the ANSI code page", Container("2004", 4, StoredZlib(QByteArray("Caf\xE9"))), CP_ACP,
       Utf16Le(QStringLiteral("Café"))},
      {"2004 in UTF-8", Container("2004", 5, StoredZlib(QByteArray("Caf\xC3\xA9"))), CP_UTF8,
       Utf16Le(QStringLiteral("Café"))},
      {"unknown version", Container("2011", 6, StoredZlib(text)), CP_ACP, QByteArray()},
      {"zero count", Container("2010", 0, StoredZlib(text)), CP_ACP, QByteArray()},
      {"negative count", Container("2010", -6, StoredZlib(text)), CP_ACP, QByteArray()},
      {"foreign signature", QByteArray("QRM@") + Container("2010", 6, StoredZlib(text)).mid(4), CP_ACP,
       QByteArray()},
      {"shorter than the header", GoldenContainer().left(15), CP_ACP, QByteArray()},
      {"plain text", Utf16Le(QStringLiteral("[TCtrlDBGeoLine]\r\nCoordX1=1\r\n[End]\r\n")), CP_ACP, QByteArray()},
      {"empty", QByteArray(), CP_ACP, QByteArray()},
  };
  for (const Case& c : cases) {
    // Passing true hands the source over to the loader, hence the release.
    std::unique_ptr<TProjectLoad> load = TProjectLoad::CreateFromStream(StreamOf(c.bytes).release(), true, c.codePage);
    EXPECT_EQ(load->GetPosition(), 0) << c.what;
    EXPECT_EQ(BytesOf(*load), c.expected) << c.what;
  }
}

TEST(Container, CountBeyondTheBodyCostsOnlyWhatTheBodyHolds) {
  // A header that announces 2^31 - 1 code units over a body of three: the text is the three units.
  const QByteArray text = Utf16Le(QStringLiteral("abc"));
  // Twice this count no longer fits in a signed 32-bit integer, so the size of the text has to
  // follow from the body.
  auto load = TProjectLoad::CreateFromStream(StreamOf(Container("2010", 0x7FFFFFFF, StoredZlib(text))).release(), true);
  EXPECT_EQ(TextOf(*load), QStringLiteral("abc"));
}

TEST(Container, BodyThatEndsEarlyGivesTheTextItHolds) {
  const QByteArray golden = GoldenContainer();
  // The cut keeps the 16-byte header, 7 bytes of zlib and block headers, and 40 bytes of text,
  // which is exactly the first line with its CR LF. Missing data ends the text quietly, whereas
  // altered data raises.
  auto load = TProjectLoad::CreateFromStream(StreamOf(golden.left(16 + 7 + 40)).release(), true);
  EXPECT_EQ(TextOf(*load), QStringLiteral("[TCtrlDBGeoLine:g]\r\n"));
}

TEST(Container, DamagedBodyRaises) {
  struct Case {
    const char* what;
    int offset;
    char value;
  };
  // Offset 16 is the first zlib byte, where 0x79 names a method other than deflate. Offset 18 is
  // the block header, where 0x07 sets the final bit and the reserved type 3. The last offset, 108,
  // is the low byte of the checksum.
  const Case cases[] = {
      {"zlib header", 16, 0x79},
      {"block type", 18, 0x07},
      {"checksum", 16 + 93 - 1, 0x00},
  };
  for (const Case& c : cases) {
    QByteArray bytes = GoldenContainer();
    bytes[c.offset] = c.value;
    // The owned source is freed although reading fails (the leak checker would see it otherwise).
    EXPECT_THROW(TProjectLoad::CreateFromStream(StreamOf(bytes).release(), true), EZDecompressionError) << c.what;
    TGeoPlaneLine line;
    auto stream = StreamOf(bytes);
    EXPECT_THROW(line.LoadFromStream(stream.get()), EZDecompressionError) << c.what;
  }
}

TEST(Container, SavingAfterExistingBytesKeepsThem) {
  TMemoryStream stream;
  stream.WriteBuffer("HEAD", 4);
  TGeoPlaneLine line(7, 0, 0, 0);
  line.SaveToStream(&stream);
  const QByteArray bytes = BytesOf(stream);
  EXPECT_EQ(bytes.left(8), QByteArray("HEADQRM "));
  // Positions are relative to where saving began: the four bytes already there plus the header.
  EXPECT_EQ(stream.GetPosition(), 4 + 16);
  EXPECT_EQ(bytes.mid(16, 4), Int32Le(static_cast<int32_t>(bytes.size() - 20)));
  stream.SetPosition(4);
  TGeoPlaneLine back;
  back.LoadFromStream(&stream);
  EXPECT_EQ(back.CoordX1, 7);
}

// A stream that hands out at most five bytes per read, as sources over database blobs may.
class TTrickleStream : public TMemoryStream {
 public:
  // A short read is not the end of the data, so a reader must go on asking until it has the bytes
  // it needs.
  int64_t Read(void* buffer, int64_t count) override { return TMemoryStream::Read(buffer, std::min<int64_t>(count, 5)); }
};

TEST(Container, ContainersFollowEachOtherInOneStream) {
  // Inflated from the memory where they lie, and read piece by piece.
  TMemoryStream plain;
  TTrickleStream trickle;
  for (TMemoryStream* stream : {&plain, static_cast<TMemoryStream*>(&trickle)}) {
    TGeoPlaneLine first(1, 0, 0, 0);
    TGeoPlaneLine second(2, 0, 0, 0);
    first.SaveToStream(stream);
    // Without this seek the second container would start at byte 16 and overwrite the first one's
    // body.
    stream->Seek(0, soEnd);
    second.SaveToStream(stream);
    stream->SetPosition(0);
    TGeoPlaneLine a;
    TGeoPlaneLine b;
    a.LoadFromStream(stream);
    b.LoadFromStream(stream);
    EXPECT_EQ(a.CoordX1, 1);
    EXPECT_EQ(b.CoordX1, 2);
    // Loading must consume exactly one container; reading ahead past its body would lose the start
    // of the next.
    EXPECT_EQ(stream->GetPosition(), stream->GetSize());
  }
}

TEST(Container, SampleSurvivesAFileRoundTrip) {
  testsupport::TempDir dir;
  const QString path = dir.File(QStringLiteral("sample.prj"));
  samples::TSample s;
  s.SetName(QStringLiteral("S"));
  s.Text = QStringLiteral("línea 1\r\nlínea 2\u20AC");
  s.Count = 42;
  // This value is exact in the four decimals that the text format keeps, so it survives unrounded.
  s.Scale = -0.125;
  s.Bounds = TRect{-1, -2, 300, 400};
  s.Font.Name = QStringLiteral("Liberation Sans");
  s.Font.Style = fsItalic | fsStrikeOut;
  s.Items.Add(QStringLiteral("uno"));
  s.Data.WriteBuffer("\x00\x01\x02", 3);
  s.Lines.Add(new TGeoPlaneLine(4, 3, 2, 1));  // owned by s.Lines
  s.SaveToFile(path);
  s.SaveToFile(path);  // an existing file is replaced

  samples::TSample back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.Text, s.Text);
  EXPECT_EQ(back.Count, 42);
  EXPECT_DOUBLE_EQ(back.Scale, -0.125);
  EXPECT_EQ(back.Bounds, s.Bounds);
  EXPECT_EQ(back.Font, s.Font);
  EXPECT_EQ(back.Items.Text(), s.Items.Text());
  EXPECT_EQ(BytesOf(back.Data), BytesOf(s.Data));
  ASSERT_EQ(back.Lines.Count(), 1);
  EXPECT_EQ(dynamic_cast<TGeoPlaneLine*>(back.Lines.GetItem(0))->CoordX1, 4);
  EXPECT_EQ(back.Name(), QString());

  // Another class's container reads nothing into this one.
  TGeoPlaneLine other;
  // A class mismatch is no error: the block is passed over and the fields keep their defaults.
  other.LoadFromFile(path);
  EXPECT_EQ(other.CoordX1, 0);
}

TEST(Container, FileErrors) {
  testsupport::TempDir dir;
  TGeoPlaneLine line;
  EXPECT_THROW(line.LoadFromFile(dir.File(QStringLiteral("missing.prj"))), EFOpenError);
  EXPECT_THROW(line.SaveToFile(dir.File(QStringLiteral("no/such/folder.prj"))), EFCreateError);
  const QString plain = dir.File(QStringLiteral("plain.txt"));
  testsupport::WriteFileBytes(plain, Utf16Le(QStringLiteral("[TCtrlDBGeoLine]\r\nCoordX1=9\r\n[End]\r\n")));
  // Readable project text without the container header counts as empty, so the 9 is not picked up
  // and nothing is thrown.
  line.LoadFromFile(plain);
  EXPECT_EQ(line.CoordX1, 0);
}

TEST(Container, WriterFinishesOnceAndWhenFreed) {
  TMemoryStream stream;
  {
    // With false the stream stays with the caller, which lets the test inspect it after the writer
    // is gone.
    std::unique_ptr<TProjectSave> writer = TProjectSave::CreateForStream(&stream, false);
    TGeoPlaneLine(3, 0, 0, 0).WriteBlock(writer.get());
  }  // freeing an unfinished writer writes the container
  const int64_t size = stream.GetSize();
  EXPECT_GT(size, 16);
  stream.SetPosition(0);
  TGeoPlaneLine back;
  back.LoadFromStream(&stream);
  EXPECT_EQ(back.CoordX1, 3);

  auto owned = std::make_unique<TMemoryStream>();
  std::unique_ptr<TProjectSave> writer = TProjectSave::CreateForStream(owned.release(), true);
  writer->WriteLine(u"x");
  writer->Finish();
  writer->Finish();  // does nothing: the target is already written and freed
  // Finishing also empties the writer's own buffer.
  EXPECT_EQ(writer->GetSize(), 0);
}

}  // namespace
