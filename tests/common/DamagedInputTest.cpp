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
