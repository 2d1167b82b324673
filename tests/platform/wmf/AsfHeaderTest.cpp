// The header walk against headers written byte by byte: what it reads of streams, durations and mutual
// exclusions, and the damaged headers it refuses whole.
#include "AsfSupport.h"

#include "platform/wmf/AsfHeader.h"

#include <gtest/gtest.h>

using namespace asftest;

namespace {

// Checks the header parser with a table of headers, each paired with the result it should give.
// Cases assembles the bytes from the support helpers, and the two builders above it make objects
// whose inner sizes lie. The first test parses each entry and compares streams, selection and
// duration only where the header should be accepted. The second test covers the separate function
// that reads just the total size from the start of a header.
struct TStreamExpect {
  uint16_t number;
  std::u16string name;
  uint32_t maxObjectSize;
  int64_t avgTimePerFrame;
  bool selected;
};

// Streams and duration count only when ok is true. The default duration of 0 is also what a header
// without file properties must report.
struct THeaderCase {
  const char* what;
  TBytes bytes;
  bool ok;
  std::vector<TStreamExpect> streams;
  int64_t duration = 0;
};

// Works on its own copy, so the named header in Cases stays whole. Cutting to the present size
// changes nothing.
TBytes Cut(TBytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// An extended stream properties object whose one name claims more bytes than the object holds.
TBytes NameRunningPastItsObject() {
  TBytes body;
  // The fixed part takes 64 bytes and announces stream 1 with one name and no extension systems.
  body.U64(0).U64(0).U32(0).Zeros(20).U32(0).U32(0).U16(1).U16(0).U64(0).U16(1).U16(0);
  // The name claims 200 bytes, but a single two-byte character follows.
  body.U16(0).U16(200).U16(u'A');
  return Object(ASF_Extended_Stream_Properties_Object, body);
}

// A header extension whose data size is larger than the object.
TBytes ExtensionDataPastItsObject() {
  TBytes body;
  // Announces 500 bytes of extension data and then ends.
  body.Zeros(16).U16(6).U32(500);
  return Object(ASF_Header_Extension_Object, body);
}

std::vector<THeaderCase> Cases() {
  // The preroll is in milliseconds and the play duration in 100 ns units: 3100 ms is 31000000,
  // which leaves 20460000 after subtraction.
  const TBytes named = Header({FileProperties(20460000 + 31000000, 3100), StreamProperties(1),
                               HeaderExtension({ExtendedStreamProperties(1, 5000, 0, 400000, {u"Imagen", u"Picture"})})});
  // In the bit-rate group stream 2 wins with 400000 over 100000, and stream 3 stays selected
  // because it is outside the group. The advanced group keeps stream 1, listed second, since
  // 300000 beats 200000. The language group {2, 1} keeps 2, so list order decides there, not the
  // number. Of two names the first is taken.
  return {
      {"a named stream with a maximum size", named, true, {{1, u"Imagen", 5000, 400000, true}}, 20460000},
      {"a stream without a name or a maximum", Header({StreamProperties(2, kAudioMedia)}), true, {{2, u"", 0, 0, true}}},
      {"a bit-rate group keeps its fastest stream",
       Header({StreamProperties(1), StreamProperties(2), StreamProperties(3, kAudioMedia),
               Bitrates({{1, 100000}, {2, 400000}, {3, 128000}}), MutualExclusion(ASF_Mutex_Bitrate, {1, 2})}),
       true,
       {{1, u"", 0, 0, false}, {2, u"", 0, 0, true}, {3, u"", 0, 0, true}}},
      {"a bit rate from the extended properties, in an advanced group",
       Header({StreamProperties(1), StreamProperties(2),
               HeaderExtension({ExtendedStreamProperties(1, 0, 300000), ExtendedStreamProperties(2, 0, 200000),
                                MutualExclusion(ASF_Mutex_Bitrate, {2, 1}, true)})}),
       true,
       {{1, u"", 0, 0, true}, {2, u"", 0, 0, false}}},
      {"a language group keeps its first stream",
       Header({StreamProperties(1, kAudioMedia), StreamProperties(2, kAudioMedia),
               MutualExclusion(ASF_Mutex_Language, {2, 1})}),
       true,
       {{1, u"", 0, 0, false}, {2, u"", 0, 0, true}}},
      {"a broadcast has no duration", Header({FileProperties(90000000, 3000, 1)}), true, {}, 0},
      {"an object running past the header", Header({Object(ASF_Stream_Properties_Object, TBytes().Zeros(60), 400)}), false, {}},
      {"an object smaller than its own prefix", Header({Object(ASF_File_Properties_Object, TBytes(), 10)}), false, {}},
      {"a name running past its object", Header({HeaderExtension({NameRunningPastItsObject()})}), false, {}},
      {"extension data running past its object", Header({ExtensionDataPastItsObject()}), false, {}},
      {"a file properties object cut short", Header({Object(ASF_File_Properties_Object, TBytes().Zeros(40))}), false, {}},
      {"bytes left over that make no object", Header({StreamProperties(1), TBytes().Zeros(10)}), false, {}},
      {"a header cut short", Cut(named, named.size() - 1), false, {}},
      {"a header of another kind", Cut(TBytes().Zeros(60), 60), false, {}},
  };
}

TEST(AsfHeaderTest, WalksStreamsDurationsAndExclusionsAndRefusesDamagedHeaders) {
  for (const THeaderCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    TAsfHeaderInfo info;
    ASSERT_EQ(ParseAsfHeader(c.bytes.data(), c.bytes.size(), &info), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(info.headerSize, c.bytes.size());
    EXPECT_EQ(info.Duration(), c.duration);
    // With equal counts and each expected number found below, no extra stream can hide; the order
    // of the streams is left open.
    ASSERT_EQ(info.streams.size(), c.streams.size());
    for (const TStreamExpect& expect : c.streams) {
      const TAsfStreamInfo* stream = info.Stream(expect.number);
      ASSERT_NE(stream, nullptr) << expect.number;
      EXPECT_TRUE(stream->name == expect.name);
      EXPECT_EQ(stream->maxObjectSize, expect.maxObjectSize);
      EXPECT_EQ(stream->avgTimePerFrame, expect.avgTimePerFrame);
      EXPECT_EQ(info.IsSelected(expect.number), expect.selected) << expect.number;
    }
  }
}

TEST(AsfHeaderTest, HeaderSizeComesFromTheFirstThirtyBytes) {
  const TBytes header = Header({StreamProperties(1)});
  // The prefix alone yields the full size, so a caller can learn how much to read before it has
  // the rest.
  EXPECT_EQ(AsfHeaderSize(header.data(), kAsfHeaderPrefix), header.size());
  EXPECT_EQ(AsfHeaderSize(header.data(), kAsfHeaderPrefix - 1), 0u);
  TBytes small = header;
  // The size field follows the 16-byte GUID. A size of 29 is less than the prefix itself, so it is
  // refused.
  PutU64(small, 16, 29);
  EXPECT_EQ(AsfHeaderSize(small.data(), small.size()), 0u);
}

}  // namespace
