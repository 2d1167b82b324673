#include "common/DecCrcStream.h"

#include "common/ResStrings.h"
#include "common/Utils.h"

#include "TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

using testsupport::Bytes;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// A plain file whose bytes differ from position to position and from block to block.
QByteArray PlainContent(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

std::unique_ptr<TMemoryStream> MemoryOf(const QByteArray& bytes) {
  auto stream = std::make_unique<TMemoryStream>();
  stream->WriteBuffer(bytes.constData(), bytes.size());
  stream->SetPosition(0);
  return stream;
}

QByteArray ReadAt(TStream& stream, int64_t position, int count) {
  QByteArray out(count, '\0');
  stream.SetPosition(position);
  out.resize(static_cast<qsizetype>(stream.Read(out.data(), count)));
  return out;
}

TEST(ScrambleConstants, HashIsTheCastagnoliCrc) {
  // The chosen constants give the standard check value of this CRC form.
  const QByteArray check("123456789");
  EXPECT_EQ(ScrambleHash(reinterpret_cast<const uint8_t*>(check.constData()), 9), 0xE3069283u);
}

TEST(ScrambleConstants, StoredBytesOfSmallAndLongFiles) {
  // Whole words rotated left by 13 bits, a trailing byte that fills no word kept.
  EXPECT_EQ(ScrambleContent(Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8})),
            Bytes({0x60, 0x00, 0x20, 0x40, 0xE0, 0x80, 0xA0, 0xC0, 0x08}));
  // A zero first block stays zero; later bytes are XORed with the hash of 1024 zero bytes, 0xEEAEDE7C,
  // byte (position mod 4) of it.
  const QByteArray stored = ScrambleContent(QByteArray(1030, '\0'));
  EXPECT_EQ(stored.left(1024), QByteArray(1024, '\0'));
  EXPECT_EQ(stored.mid(1024), Bytes({0x7C, 0xDE, 0xAE, 0xEE, 0x7C, 0xDE}));
}

TEST(CrcStream, RestoresFilesOfEverySize) {
  for (int size : {0, 1, 3, 4, 7, 1023, 1024, 1025, 1027, 5000}) {
    SCOPED_TRACE(size);
    const QByteArray plain = PlainContent(size);
    TCrcStream stream(MemoryOf(ScrambleContent(plain)));
    EXPECT_EQ(stream.GetSize(), size);
    EXPECT_EQ(ReadAt(stream, 0, size + 10), plain);
    EXPECT_EQ(stream.GetPosition(), size);
  }
}

TEST(CrcStream, ReadsStartingAnywhere) {
  const QByteArray plain = PlainContent(3000);
  TCrcStream stream(MemoryOf(ScrambleContent(plain)));
  struct Case {
    int64_t start;
    int count;
    int expected;
  };
  const Case cases[] = {
      {1020, 10, 10},   // 4 bytes from the block, 6 from positions 1024 to 1029
      {1024, 4, 4},     // the first byte after the block takes byte 0 of the value
      {1023, 1, 1},     // the block's last byte
      {1021, 1000, 1000},
      {2, 5, 5},        // inside the first word
      {500, 600, 600},  // across the block's end from inside it
      {1026, 7, 7},     // unaligned after the block
      {2997, 10, 3},    // short at the end
      {3000, 1, 0},     // at the end
      {-1, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const QByteArray got = ReadAt(stream, c.start, c.count);
    ASSERT_EQ(got.size(), c.expected);
    if (c.expected > 0) {
      EXPECT_EQ(got, plain.mid(c.start, c.expected));
    }
  }
  // Reading on without seeking continues where the last read stopped.
  stream.SetPosition(1000);
  EXPECT_EQ(ReadAt(stream, 1000, 20) + ReadAt(stream, 1020, 20), plain.mid(1000, 40));
}

TEST(CrcStream, FirstBlockIsReadOnceAndServedFromTheBuffer) {
  const QByteArray plain = PlainContent(2048);
  auto inner = MemoryOf(ScrambleContent(plain));
  auto* raw = static_cast<uint8_t*>(inner->Memory());
  TCrcStream stream(std::move(inner));
  EXPECT_EQ(ReadAt(stream, 2040, 8), plain.mid(2040));
  // Spoil the stored block: a stream that served it from its buffer does not see this.
  for (int i = 0; i < 1024; ++i) raw[i] = 0xFF;
  EXPECT_EQ(ReadAt(stream, 0, 1024), plain.left(1024));
}

// A stream that delivers at most 100 bytes per read, and fails on demand.
class TTrickleStream : public TMemoryStream {
 public:
  int64_t Read(void* buffer, int64_t count) override {
    if (FailFrom >= 0 && GetPosition() >= FailFrom) throw EReadError(QStringLiteral("disk gone"));
    return TMemoryStream::Read(buffer, std::min<int64_t>(count, 100));
  }
  int64_t FailFrom = -1;
};

TEST(CrcStream, FillsTheBlockFromAStreamThatDeliversInPieces) {
  const QByteArray plain = PlainContent(1500);
  auto inner = std::make_unique<TTrickleStream>();
  const QByteArray stored = ScrambleContent(plain);
  inner->WriteBuffer(stored.constData(), stored.size());
  TCrcStream stream(std::move(inner));
  EXPECT_EQ(ReadAt(stream, 1020, 50), plain.mid(1020, 50));
}

struct BoxCall {
  QString text;
  QString caption;
  UINT flags;
};
std::vector<BoxCall> gBoxes;
int RecordBox(HWND, const QString& text, const QString& caption, UINT flags) {
  gBoxes.push_back({text, caption, flags});
  return IDOK;
}

TEST(CrcStream, FailingRawStreamShowsTheErrorAndReturnsAShortCount) {
  gBoxes.clear();
  SetMessageBoxProc(&RecordBox);
  const QByteArray plain = PlainContent(2000);
  auto inner = std::make_unique<TTrickleStream>();
  const QByteArray stored = ScrambleContent(plain);
  inner->WriteBuffer(stored.constData(), stored.size());
  auto* raw = inner.get();
  TCrcStream stream(std::move(inner));
  EXPECT_EQ(ReadAt(stream, 0, 10), plain.left(10));  // prepares the block
  raw->FailFrom = 1024;
  EXPECT_EQ(ReadAt(stream, 1000, 100), plain.mid(1000, 24));
  SetMessageBoxProc(nullptr);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, QStringLiteral("disk gone"));
  EXPECT_EQ(gBoxes[0].caption, LoadResString(SResError));
  EXPECT_EQ(gBoxes[0].flags, MB_ICONERROR);
}

TEST(DecBaseStream, PassesBytesThroughAndRefusesWrites) {
  const QByteArray plain = PlainContent(1100);
  auto inner = MemoryOf(plain);
  TDecBaseStream stream(inner.get());
  EXPECT_EQ(ReadAt(stream, 1020, 10), plain.mid(1020, 10));
  EXPECT_EQ(ReadAt(stream, 0, 5), plain.left(5));
  EXPECT_EQ(stream.Write("xy", 2), 0);
  EXPECT_EQ(inner->GetSize(), 1100);
  EXPECT_EQ(static_cast<const char*>(inner->Memory())[0], plain[0]);
}

TEST(WrapContentStream, WrapsOnlyContentKindTwo) {
  EXPECT_EQ(WrapContentStream(nullptr, kContentKindScrambled), nullptr);
  for (int kind : {0, 1, 3, -1}) {
    auto raw = MemoryOf("abc");
    TStream* address = raw.get();
    auto wrapped = WrapContentStream(std::move(raw), kind);
    EXPECT_EQ(wrapped.get(), address) << kind;
  }
  auto wrapped = WrapContentStream(MemoryOf(ScrambleContent("abcdefgh")), kContentKindScrambled);
  ASSERT_NE(dynamic_cast<TCrcStream*>(wrapped.get()), nullptr);
  EXPECT_EQ(ReadAt(*wrapped, 0, 8), QByteArray("abcdefgh"));
}

TEST(OpenContentFile, OpensExistingFilesByKind) {
  TempDir dir;
  const QByteArray plain = PlainContent(1200);
  WriteFileBytes(dir.File("clip.flv"), ScrambleContent(plain));
  EXPECT_EQ(OpenContentFile(dir.File("missing.flv"), kContentKindScrambled), nullptr);
  auto scrambled = OpenContentFile(dir.File("clip.flv"), kContentKindScrambled);
  ASSERT_NE(scrambled, nullptr);
  EXPECT_EQ(ReadAt(*scrambled, 0, 1200), plain);
  auto raw = OpenContentFile(dir.File("clip.flv"), kContentKindPlain);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(ReadAt(*raw, 0, 1200), ScrambleContent(plain));
  // Opened with writes denied to others.
  EXPECT_THROW(TFileStream(dir.File("clip.flv"), fmOpenWrite | fmShareExclusive), EFOpenError);
}

TEST(ScramblerTool, WritesFilesTheStreamRestores) {
  TempDir dir;
  const QByteArray plain = PlainContent(4000);
  WriteFileBytes(dir.File("page.htm"), plain);
  QProcess tool;
  tool.start(QStringLiteral(VOZIV_SCRAMBLER), {dir.File("page.htm"), dir.File("page.bin")});
  ASSERT_TRUE(tool.waitForFinished(30000));
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  EXPECT_EQ(ReadFileBytes(dir.File("page.bin")), ScrambleContent(plain));

  tool.start(QStringLiteral(VOZIV_SCRAMBLER), {dir.File("none.htm"), dir.File("x.bin")});
  ASSERT_TRUE(tool.waitForFinished(30000));
  EXPECT_EQ(tool.exitCode(), 1);
  EXPECT_FALSE(FileExists(dir.File("x.bin")));
}

}  // namespace
