// Damaged and hostile inputs of the stored-format readers, each named after the fault it once caused. Every
// case must end in a clear result (an error, an empty or partial read) without crashing, hanging or
// reserving memory out of proportion to the input.
#include "common/ListObject.h"

#include "SampleObjects.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using samples::StreamOf;
using samples::Utf16Le;

namespace {

// ---------------------------------------------------------------------------------------------------------
// Buffer blocks: the "Size" line comes before the data it announces.

struct TBufferCase {
  const char* Name;
  const char16_t* Text;  // the body of a TBufferObject block, after its header
  QByteArray Expected;   // the stream read from it
};

const TBufferCase BufferCases[] = {
    // "Size=" with a character far above the digits reads as 237 119 999: formerly reserved (and written
    // back as 1 GB of text) for a block of a few bytes.
    {"SizeFarBeyondTheTextIsRefused", u"Size=\u5CFF9999\r\nData=00\r\n[End]\r\n", QByteArray()},
    {"DecimalSizeFarBeyondTheTextIsRefused", u"Size=2000000000\r\nData=0102\r\n[End]\r\n", QByteArray()},
    // Sizes the rest of the text could hold keep their meaning: the stream is sized as stored.
    {"SizeLargerThanItsDataIsZeroFilled", u"Size=4\r\nData=AB\r\n[End]\r\n", testsupport::Bytes({0xAB, 0, 0, 0})},
    {"SizeAndDataAsWritten", u"Size=2\r\nData=0102\r\n[End]\r\n", testsupport::Bytes({1, 2})},
    {"NegativeSizeIsEmpty", u"Size=-7\r\n[End]\r\n", QByteArray()},
};

class DamagedBuffer : public ::testing::TestWithParam<TBufferCase> {};

TEST_P(DamagedBuffer, ReadsOnlyWhatTheTextHolds) {
  const TBufferCase& c = GetParam();
  auto text = StreamOf(Utf16Le(QString::fromUtf16(c.Text)));
  std::unique_ptr<TMemoryStream> data = ReadBufferObjectStream(text.get());
  const QByteArray got(static_cast<const char*>(data->Memory()), static_cast<qsizetype>(data->GetSize()));
  EXPECT_EQ(got, c.Expected);
  EXPECT_EQ(text->GetPosition(), text->GetSize());  // the whole block was consumed
}

INSTANTIATE_TEST_SUITE_P(Blocks, DamagedBuffer, ::testing::ValuesIn(BufferCases),
                         [](const ::testing::TestParamInfo<TBufferCase>& p) { return std::string(p.param.Name); });

TEST(DamagedBuffer, RefusedSizeEndsOnlyItsOwnBlock) {
  TStringList strings;
  TMemoryStream buffer;
  class TPair : public TBaseObject {
   public:
    TMemoryStream* Buffer = nullptr;
    TStrings* Strings = nullptr;
    void ReadChild(TStream* stream, const QString& className, const QString& name) override {
      if (className == QLatin1String("TBufferObject")) {
        TBufferObject reader;
        reader.SetStream(Buffer);
        reader.ReadBlock(stream);
      } else {
        ReadStringsObject(stream, Strings);
      }
    }
  } pair;
  pair.Buffer = &buffer;
  pair.Strings = &strings;
  auto text = StreamOf(Utf16Le(QStringLiteral("[TBufferObject:b]\r\nSize=99999999\r\nData=01\r\n[End]\r\n"
                                              "[TStringsObject:s]\r\nString=kept\r\n[End]\r\n[End]\r\n")));
  pair.ReadBlock(text.get());
  EXPECT_EQ(buffer.GetSize(), 0);
  EXPECT_EQ(strings.Text(), QStringLiteral("kept\r\n"));
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------------------------
// Nesting: every level of blocks is a level of the readers' recursion.

// Blocks nested so deep that reading them all once ran the process out of stack. Each level carries a
// property after its child, so that the test can tell which levels went on reading after the child ended.
TEST(DamagedNesting, BlocksBeyondTheDepthLimitArePassedOverAndTheirParentsReadOn) {
  constexpr int kLevels = 50000;
  QString text;
  for (int i = 0; i < kLevels; ++i) text += QStringLiteral("[TRecorder]\r\n");
  for (int i = kLevels; i > 0; --i) {
    text += QStringLiteral("[End]\r\n");  // closes level i
    if (i > 1) text += QStringLiteral("After=%1\r\n").arg(i - 1);
  }
  samples::TRecorder top;  // its block is the text after the first header
  auto stream = StreamOf(Utf16Le(text));
  QString header;
  ReadStreamLine(stream.get(), header);
  top.ReadBlock(stream.get());

  // Levels 1 to 256 read their blocks; the block on level 257 fails at once and is passed over whole.
  std::vector<samples::TRecorder*> chain{&top};
  while (!chain.back()->Nested.empty()) chain.push_back(chain.back()->Nested.front().get());
  ASSERT_EQ(chain.size(), size_t(TBaseObject::kMaxBlockDepth) + 1);
  EXPECT_TRUE(chain.back()->Properties.empty());
  EXPECT_TRUE(chain.back()->Nested.empty());
  for (int level = 1; level <= TBaseObject::kMaxBlockDepth; ++level)
    ASSERT_EQ(chain[size_t(level - 1)]->Value(QStringLiteral("After")), QString::number(level)) << level;
  EXPECT_EQ(stream->GetPosition(), stream->GetSize());  // the top block ends where the text does

  // The limit counts levels that are running, not blocks read: the next read starts at level 1 again.
  samples::TRecorder again;
  auto shallow = StreamOf(Utf16Le(QStringLiteral("[TRecorder]\r\nA=1\r\n[End]\r\n[End]\r\n")));
  again.ReadBlock(shallow.get());
  ASSERT_EQ(again.Nested.size(), 1u);
  EXPECT_EQ(again.Nested[0]->Value(QStringLiteral("A")), QStringLiteral("1"));
}

}  // namespace
