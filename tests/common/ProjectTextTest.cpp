/*
 * Pins down the project text format from both sides: what objects write, and how the reader splits
 * lines, matches blocks and converts values. Written serializes an object to UTF-16 bytes, while
 * LoadText passes text through the top-level loader into a target; a hand-written golden sample
 * ties the two directions together. Recorder objects keep the properties and children they were
 * offered, which shows which block received a line when input is damaged or unknown. The value
 * parser tests fix the results for malformed text too. Float tests depend on the process-wide
 * decimal separator, which a scope guard sets and restores.
 */
#include "common/ListObject.h"

#include "SampleObjects.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <limits>
#include <thread>

using samples::StreamOf;
using samples::TRecorder;
using samples::TSample;
using samples::Utf16Le;

namespace {

// Restores the decimal separator after a test changes it.
class DecimalSeparator {
 public:
  // The old separator is saved in the initializer, before the body overwrites the shared setting.
  explicit DecimalSeparator(QChar c) : FSaved(FormatSettings().DecimalSeparator) {
    FormatSettings().DecimalSeparator = c;
  }
  ~DecimalSeparator() { FormatSettings().DecimalSeparator = FSaved; }

 private:
  QChar FSaved;
};

// The sample as written down by hand from the format's rules: three spaces per level, CR LF line ends,
// CR and LF of string values as U+0001 and U+0002, the name only in the header.
const char16_t kGoldenSample[] =
    u"[TSample:S]\r\n"
    u"   Text=a\u0001\u0002b=c\r\n"
    u"   Count=-12\r\n"
    u"   Flags=$000000FF\r\n"
    u"   Visible=1\r\n"
    u"   Scale=2.5000\r\n"
    u"   Origin=3,-4\r\n"
    u"   Extent=5,6\r\n"
    u"   Bounds=1,2,3,4\r\n"
    u"   Color=$FF000008\r\n"
    u"   [TFontObject:Font]\r\n"
    u"      FontName=Verdana\r\n"
    u"      Charset=1\r\n"
    u"      Color=$FF000008\r\n"
    u"      Size=10\r\n"
    u"      Pitch=0\r\n"
    u"      Style=$00000001\r\n"
    u"   [End]\r\n"
    u"   [TStringsObject:Items]\r\n"
    u"      String=first\r\n"
    u"      String=second\r\n"
    u"   [End]\r\n"
    u"   [TBufferObject:Data]\r\n"
    u"      Size=3\r\n"
    u"      Data=007FFF\r\n"
    u"   [End]\r\n"
    u"   [TListObject:Lines]\r\n"
    u"      [TCtrlDBGeoLine:l]\r\n"
    u"         CoordX1=1\r\n"
    u"         CoordY1=2\r\n"
    u"         CoordX2=3\r\n"
    u"         CoordY2=-4\r\n"
    u"      [End]\r\n"
    u"   [End]\r\n"
    u"[End]\r\n";

// Each value here has its line in the golden sample, so the two must be changed together. The text
// contains CR, LF and an equals sign to cover the escapes and the split at the first "=".
void FillSample(TSample& s) {
  s.SetName(QStringLiteral("S"));
  s.Text = QStringLiteral("a\r\nb=c");
  s.Count = -12;
  s.Flags = 255;
  s.Visible = true;
  s.Scale = 2.5;
  s.Origin = TPoint{3, -4};
  s.Extent = TSize{5, 6};
  s.Bounds = TRect{1, 2, 3, 4};
  // A system colour is stored as its symbolic value, $FF000008, and not resolved to the colour of
  // the current desktop.
  s.Color = clWindowText;
  s.Font.Name = QStringLiteral("Verdana");
  s.Font.Charset = 1;
  s.Font.Color = clWindowText;
  s.Font.Size = 10;
  s.Font.Pitch = fpDefault;
  s.Font.Style = fsBold;
  s.Items.Add(QStringLiteral("first"));
  s.Items.Add(QStringLiteral("second"));
  const uint8_t data[] = {0x00, 0x7F, 0xFF};
  s.Data.WriteBuffer(data, 3);
  auto line = TGeoPlaneLine::CreateWithCoords(1, 2, 3, -4);
  line->SetName(QStringLiteral("l"));
  // The list takes over the line, so its name has to be set before the move.
  s.Lines.Add(std::move(line));
}

QByteArray Written(TBaseObject& object) {
  // A bare text writer is used, so the result has no container header and no compression.
  TProjectStream writer;
  object.WriteBlock(&writer);
  return samples::BytesOf(writer);
}

// Reads text as the top-level loader does into the target.
void LoadText(TBaseObject& target, const QString& text) {
  auto stream = StreamOf(Utf16Le(text));
  TLoadObject loader;
  // The loader needs its target first, because it compares block headers with the target's class.
  loader.SetTarget(&target);
  loader.ReadBlock(stream.get());
}

TEST(ProjectText, WriterProducesTheGoldenBytes) {
  // Scale is written with the current separator, so the golden "2.5000" holds only while that is a
  // point.
  DecimalSeparator point(u'.');
  TSample sample;
  FillSample(sample);
  const QByteArray bytes = Written(sample);
  // UTF-16LE without a byte-order mark: the text starts with "[" as 5B 00.
  ASSERT_GE(bytes.size(), 4);
  EXPECT_EQ(bytes.left(4), testsupport::Bytes({0x5B, 0x00, 0x54, 0x00}));
  EXPECT_EQ(bytes, Utf16Le(QString::fromUtf16(kGoldenSample)));
}

TEST(ProjectText, GoldenTextReadsBackIntoEveryField) {
  DecimalSeparator point(u'.');
  TSample s;
  LoadText(s, QString::fromUtf16(kGoldenSample));
  EXPECT_EQ(s.Name(), QString());  // the header's name is not applied at the top level
  EXPECT_EQ(s.Text, QStringLiteral("a\r\nb=c"));
  EXPECT_EQ(s.Count, -12);
  EXPECT_EQ(s.Flags, 255);
  EXPECT_TRUE(s.Visible);
  EXPECT_DOUBLE_EQ(s.Scale, 2.5);
  EXPECT_EQ(s.Origin, (TPoint{3, -4}));
  EXPECT_EQ(s.Extent, (TSize{5, 6}));
  EXPECT_EQ(s.Bounds, (TRect{1, 2, 3, 4}));
  EXPECT_EQ(s.Color, clWindowText);
  EXPECT_EQ(s.Font.Name, QStringLiteral("Verdana"));
  EXPECT_EQ(s.Font.Size, 10);
  EXPECT_EQ(s.Font.Color, clWindowText);
  EXPECT_EQ(s.Font.Style, fsBold);
  ASSERT_EQ(s.Items.Count(), 2);
  EXPECT_EQ(s.Items[1], QStringLiteral("second"));
  EXPECT_EQ(samples::BytesOf(s.Data), testsupport::Bytes({0x00, 0x7F, 0xFF}));
  ASSERT_EQ(s.Lines.Count(), 1);
  // The list starts empty, so the object must have been created from the class name in the nested
  // header.
  auto* line = dynamic_cast<TGeoPlaneLine*>(s.Lines.GetItem(0));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Name(), QStringLiteral("l"));  // nested blocks are named by their header
  EXPECT_EQ(line->CoordY2, -4);
}

TEST(ProjectText, HeaderOfAnUnnamedObjectHasNoColon) {
  TStringList strings;
  strings.Add(QStringLiteral("x"));
  TProjectStream writer;
  WriteStringsObject(&writer, &strings);
  EXPECT_EQ(samples::BytesOf(writer), Utf16Le(QStringLiteral("[TStringsObject]\r\n   String=x\r\n[End]\r\n")));
}

TEST(ProjectText, OverlongHeaderIsCutAtTheLineBuffer) {
  TRecorder r;
  // The name alone is meant to exceed the line buffer, so this length must grow if the buffer
  // does.
  r.SetName(QString(2000, u'n'));
  const QByteArray bytes = Written(r);
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  const QString header = text.left(text.indexOf(u'\r'));
  // One code unit of the buffer is not available for text. The cut also takes the closing bracket,
  // yet the line end is still written.
  EXPECT_EQ(header.size(), TProjectStream::kLineBufferSize - 1);
  EXPECT_FALSE(header.endsWith(u']'));
}

// A chain of nested recorders, depth levels deep.
std::unique_ptr<TRecorder> Chain(int depth) {
  auto top = std::make_unique<TRecorder>();
  TRecorder* at = top.get();
  // The top object counts as the first level, so a depth of 100 adds 99 children. The object at
  // depth i holds Level=i; the innermost one has no property.
  for (int i = 1; i < depth; ++i) {
    at->Properties.emplace_back(QStringLiteral("Level"), QString::number(i));
    at->Nested.push_back(std::make_unique<TRecorder>());
    at = at->Nested.back().get();
  }
  return top;
}

TEST(ProjectText, DeepNestingKeeps256SpacesAndReadsBack) {
  auto chain = Chain(100);
  const QByteArray bytes = Written(*chain);
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  // Matching whole lines makes the number of leading spaces exact: "Level=95" would need 285
  // spaces and gets 256.
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  // Level 85 is indented 255 spaces; every deeper one stays at 256.
  EXPECT_TRUE(lines.contains(QString(255, u' ') + QStringLiteral("[TRecorder]")));
  EXPECT_TRUE(lines.contains(QString(256, u' ') + QStringLiteral("Level=95")));
  EXPECT_FALSE(lines.contains(QString(259, u' ') + QStringLiteral("Level=95")));

  TRecorder back;
  // Reading works although the deepest levels share one indentation, because nesting follows from
  // header and closing lines and not from the spaces.
  LoadText(back, text);
  const TRecorder* at = &back;
  int depth = 1;
  while (!at->Nested.empty()) {
    EXPECT_EQ(at->Value(QStringLiteral("Level")), QString::number(depth));
    at = at->Nested.front().get();
    ++depth;
  }
  EXPECT_EQ(depth, 100);
}

// One raw line, and the key and value it must be split into.
struct ParseCase {
  const char16_t* line;
  const char16_t* key;
  const char16_t* value;
};

TEST(ProjectText, PropertyLinesSplitAtTheFirstEquals) {
  const ParseCase cases[] = {
      {u"Key=value", u"Key", u"value"},
      {u"Key=", u"Key", u""},                      // ends right after "="
      {u"Key=a=b", u"Key", u"a=b"},                // the value keeps the second "="
      {u"Key=[x]", u"Key", u"[x]"},                // brackets inside values are text
      {u"\t \u0001Key=v", u"Key", u"v"},           // U+0001 to U+0020 before the key are skipped
      {u"Key =v", u"Key ", u"v"},                  // the key is not trimmed
      {u"NoEquals", u"NoEquals", u""},             // a line without "=" is all key
      {u"Key=a\rb", u"Key", u"ab"},                // a CR anywhere is dropped
  };
  for (const ParseCase& c : cases) {
    TRecorder r;
    // The tested line ends with a lone LF, which is enough to end a line, so any CR dropped here
    // comes from the line itself.
    LoadText(r, QStringLiteral("[TRecorder]\r\n") + QString::fromUtf16(c.line) + QStringLiteral("\n[End]\r\n"));
    // A fatal check, since the lines below index the first property.
    ASSERT_EQ(r.Properties.size(), 1u) << QString::fromUtf16(c.line).toStdString();
    EXPECT_EQ(r.Properties[0].first, QString::fromUtf16(c.key));
    EXPECT_EQ(r.Properties[0].second, QString::fromUtf16(c.value));
  }
}

TEST(ProjectText, ClosingLinesWhileReadingAndWhileSkipping) {
  // The same line is judged by two rules, one while a block is being read and one while an unknown
  // block is skipped.
  struct Case {
    const char16_t* closer;
    bool closesWhenRead;
    bool closesWhenSkipped;
  };
  // As the table shows, reading accepts variants with a name, a missing bracket or blanks around
  // it, while skipping wants exactly "[End]" after optional spaces.
  const Case cases[] = {
      {u"[End]", true, true},
      {u"   [End]", true, true},
      {u"[End:name]", true, false},
      {u"[End", true, false},
      {u"[End]  ", true, false},   // trailing blanks
      {u"\t[End]", true, false},   // a tab before it
  };
  for (const Case& c : cases) {
    const QString closer = QString::fromUtf16(c.closer);
    // Read: a nested recorder closed by the line; the key after it belongs to the outer block.
    TRecorder read;
    LoadText(read, QStringLiteral("[TRecorder]\r\n[TRecorder:in]\r\nA=1\r\n") + closer +
                       QStringLiteral("\r\nB=2\r\n[End]\r\n"));
    ASSERT_EQ(read.Nested.size(), 1u);
    EXPECT_EQ(read.Nested[0]->Value(QStringLiteral("A")), QStringLiteral("1"));
    // If the line did not close the inner block, B would land in the inner recorder and be missing
    // here.
    EXPECT_EQ(read.Value(QStringLiteral("B")) == u"2", c.closesWhenRead) << closer.toStdString();

    // Skipped: an unknown child closed by the line; a line that does not close it opens a level instead,
    // and the rest of the outer block is swallowed by the skip.
    TRecorder skip;
    LoadText(skip, QStringLiteral("[TRecorder]\r\n[TUnknown]\r\nA=1\r\n") + closer +
                       QStringLiteral("\r\nB=2\r\n[End]\r\n"));
    EXPECT_EQ(skip.Value(QStringLiteral("B")) == u"2", c.closesWhenSkipped) << closer.toStdString();
    // Properties of a skipped block must not leak into the block around it.
    EXPECT_EQ(skip.Value(QStringLiteral("A")), QStringLiteral("<missing>"));
  }
}

TEST(ProjectText, HeaderGivesClassAndName) {
  TRecorder r;
  // The name runs from the colon to the closing bracket, or to the end of the line when there is
  // none. Text after the bracket is dropped, as the "x" behind [TC:n] shows.
  LoadText(r, QStringLiteral("[TRecorder]\r\n[TA]\r\n[End]\r\n[TB:n]\r\n[End]\r\n[TC:n]x\r\n[End]\r\n"
                             "[TD:open\r\n[End]\r\n[TE\r\n[End]\r\n[End]\r\n"));
  const std::vector<std::pair<QString, QString>> expected = {
      {QStringLiteral("TA"), QString()},          {QStringLiteral("TB"), QStringLiteral("n")},
      {QStringLiteral("TC"), QStringLiteral("n")}, {QStringLiteral("TD"), QStringLiteral("open")},
      {QStringLiteral("TE"), QString()}};
  EXPECT_EQ(r.Children, expected);
}

TEST(ProjectText, BlockWithoutClosingLineEndsAtTheEndOfTheText) {
  TRecorder r;
  // Both blocks are unclosed and the last line has no line end, yet its property still counts.
  LoadText(r, QStringLiteral("[TRecorder]\r\n   A=1\r\n   [TRecorder:in]\r\n      B=2"));
  ASSERT_EQ(r.Nested.size(), 1u);
  EXPECT_EQ(r.Nested[0]->Value(QStringLiteral("B")), QStringLiteral("2"));
}

TEST(ProjectText, FailingValueEndsOnlyItsOwnBlock) {
  // A damaged child must not hand its remaining lines, or its closing line, to its parent.
  TRecorder r;
  // After the failing value the rest of the damaged block is passed over up to its own closing
  // line. The grandchild's [End] must be counted on the way: taken for the damaged block's end, it
  // would let the next [End] close the parent and lose After.
  LoadText(r, QStringLiteral("[TRecorder]\r\n"
                             "   Before=1\r\n"
                             "   [TRecorder:damaged]\r\n"
                             "      Kept=1\r\n"
                             "      Fail=x\r\n"
                             "      Lost=2\r\n"
                             "      [TRecorder:grandchild]\r\n"
                             "      [End]\r\n"
                             "   [End]\r\n"
                             "   After=3\r\n"
                             "   [TRecorder:next]\r\n"
                             "   [End]\r\n"
                             "[End]\r\n"));
  EXPECT_EQ(r.Value(QStringLiteral("Before")), QStringLiteral("1"));
  EXPECT_EQ(r.Value(QStringLiteral("After")), QStringLiteral("3"));
  // Asked of the parent, because a reader that gave up too early would deliver the remaining lines
  // there.
  EXPECT_EQ(r.Value(QStringLiteral("Lost")), QStringLiteral("<missing>"));
  ASSERT_EQ(r.Nested.size(), 2u);
  EXPECT_EQ(r.Nested[0]->Value(QStringLiteral("Kept")), QStringLiteral("1"));
  // The grandchild lies behind the failure, so it is never created.
  EXPECT_TRUE(r.Nested[0]->Nested.empty());
  EXPECT_EQ(r.Nested[1]->Name(), QStringLiteral("next"));
}

TEST(ProjectText, FailingChildReaderEndsTheBlockAndLeavesTheParentIntact) {
  TRecorder r;
  // A failure inside a child's reader also ends the block that contains the child: inner keeps A,
  // which came before, and loses NotRead, which comes after. The outer block goes on with After.
  LoadText(r, QStringLiteral("[TRecorder]\r\n"
                             "   [TRecorder:inner]\r\n"
                             "      A=1\r\n"
                             "      [TBoom]\r\n"
                             "         X=1\r\n"
                             "         Y=2\r\n"
                             "      [End]\r\n"
                             "      NotRead=1\r\n"
                             "   [End]\r\n"
                             "   After=3\r\n"
                             "[End]\r\n"));
  ASSERT_EQ(r.Nested.size(), 1u);
  const TRecorder& inner = *r.Nested[0];
  EXPECT_EQ(inner.Value(QStringLiteral("A")), QStringLiteral("1"));
  EXPECT_EQ(inner.Value(QStringLiteral("NotRead")), QStringLiteral("<missing>"));
  EXPECT_EQ(inner.Value(QStringLiteral("Y")), QStringLiteral("<missing>"));
  EXPECT_EQ(r.Value(QStringLiteral("After")), QStringLiteral("3"));
}

// A stream that says it is longer than what it can deliver, as a file cut short while it is read does.
class TCutShortStream : public TStream {
 public:
  explicit TCutShortStream(QByteArray bytes) : FBytes(std::move(bytes)) {}
  int64_t Read(void* buffer, int64_t count) override {
    // A position past the data makes the difference negative; the clamp turns that into a read of
    // 0 bytes, which is how the missing tail shows itself.
    const int64_t n = std::clamp<int64_t>(FBytes.size() - FPosition, 0, count);
    std::memcpy(buffer, FBytes.constData() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    // Seeking from the end uses the announced size, so it can land beyond the bytes that exist.
    FPosition = origin == soBeginning ? offset : (origin == soCurrent ? FPosition + offset : GetSize() + offset);
    return FPosition;
  }
  // The size promises 100 bytes more than Read can ever deliver.
  int64_t GetSize() override { return FBytes.size() + 100; }

 private:
  QByteArray FBytes;
  int64_t FPosition = 0;
};

TEST(ProjectText, StreamThatEndsBeforeItsSizeEndsTheReading) {
  // Read on a thread of its own, so that a reader that keeps waiting for the missing bytes fails the test
  // instead of hanging it.
  const QString text = QStringLiteral("[TRecorder]\r\n   A=1\r\n   [TUnknown]\r\n      [TDeeper]\r\n      B=2");
  std::promise<std::pair<QString, int64_t>> done;
  std::future<std::pair<QString, int64_t>> result = done.get_future();
  // The text is copied into the thread, but the promise is shared by reference and must live until
  // the result is set.
  std::thread([&done, text] {
    TCutShortStream stream(Utf16Le(text));
    TRecorder r;
    TLoadObject loader;
    loader.SetTarget(&r);
    loader.ReadBlock(&stream);
    // The result is set after reading has returned, so its arrival proves that the loader stopped.
    done.set_value({r.Value(QStringLiteral("A")), stream.GetPosition()});
  }).detach();
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "reading a stream that ends before its size never finishes";
    // Returning instead would destroy the promise while the detached thread could still use it.
    std::_Exit(1);  // the reader thread cannot be stopped
  }
  const auto [a, position] = result.get();
  EXPECT_EQ(a, QStringLiteral("1"));
  // The position counts delivered bytes, two per code unit, and not the announced size.
  EXPECT_EQ(position, text.size() * 2);
}

TEST(ProjectText, LoaderReadsOnlyBlocksOfTheTargetsClass) {
  TRecorder r;
  r.SetName(QStringLiteral("mine"));
  // Text outside a block and blocks of another class are passed over. Both recorder blocks are
  // read into the same target, one after the other, and neither header renames it.
  LoadText(r, QStringLiteral("Stray=1\r\n[TSample:x]\r\nA=1\r\n[End]\r\n[TRecorder:other]\r\nB=2\r\n[End]\r\n"
                             "[TRecorder]\r\nC=3\r\n[End]\r\n"));
  EXPECT_EQ(r.Name(), QStringLiteral("mine"));
  const std::vector<std::pair<QString, QString>> expected = {{QStringLiteral("B"), QStringLiteral("2")},
                                                             {QStringLiteral("C"), QStringLiteral("3")}};
  EXPECT_EQ(r.Properties, expected);
}

TEST(ProjectText, ReadStreamLineOverAnyStream) {
  // A file stream takes the generic path, a memory stream the direct one; both must agree.
  testsupport::TempDir dir;
  // The extra byte makes the length odd, so the final code unit is incomplete.
  const QByteArray bytes = Utf16Le(QStringLiteral("ab\r\ncd\re\nlast")) + QByteArray(1, 'z');
  testsupport::WriteFileBytes(dir.File(QStringLiteral("t")), bytes);
  TFileStream file(dir.File(QStringLiteral("t")), fmOpenRead);
  auto memory = StreamOf(bytes);
  for (TStream* s : {static_cast<TStream*>(&file), static_cast<TStream*>(memory.get())}) {
    QString line;
    ReadStreamLine(s, line);
    EXPECT_EQ(line, QStringLiteral("ab"));
    ReadStreamLine(s, line);
    EXPECT_EQ(line, QStringLiteral("cde"));
    ReadStreamLine(s, line);
    EXPECT_EQ(line, QStringLiteral("last"));  // the odd last byte is ignored
    // The stray byte is left out of the line but still consumed, so a loop that runs until the end
    // of the stream terminates.
    EXPECT_EQ(s->GetPosition(), bytes.size());
  }
}

TEST(ValueParsers, Integers) {
  struct Case {
    const char16_t* text;
    int32_t value;
  };
  // Decimal digits are not validated: each character adds its code minus that of "0" after a
  // multiplication by ten. So "1a" is 10 + 49 = 59, " 1" is -160 + 1 = -159, and "-$1" is 119,
  // because "$" counts as -12 and the sum is negated. After a leading "$" a character that is no
  // hex digit counts as 0. Values wrap at 32 bits, so 4294967297 gives 1.
  const Case cases[] = {
      {u"0", 0},          {u"-12", -12},         {u"$FF", 255},      {u"$ff", 255},
      {u"1a", 59},        {u"", 0},              {u"-", 0},          {u" 1", -159},
      {u"$FFFFFFFF", -1}, {u"4294967297", 1},    {u"$1G", 16},       {u"-$1", 119},
      {u"2147483648", std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseIntValue(QString::fromUtf16(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
  }
  EXPECT_EQ(ParseHexValue(u"1f"), 31);
  EXPECT_EQ(ParseHexValue(u"$100000001"), 1);
  EXPECT_TRUE(ParseBoolValue(u"2"));
  EXPECT_FALSE(ParseBoolValue(u"0"));
  EXPECT_EQ(ParseColorValue(u"$FF000008"), clWindowText);
  // Bits above the four known styles are dropped.
  EXPECT_EQ(ParseFontStyles(u"$000000FF"), fsBold | fsItalic | fsUnderline | fsStrikeOut);
  EXPECT_EQ(ParseFontStyles(u"6"), fsItalic | fsUnderline);
}

TEST(ValueParsers, FloatsUnderEitherSeparator) {
  struct Case {
    const char16_t* text;
    double value;
  };
  // Point and comma are both accepted under either setting. Text that is not one whole number
  // gives 0 and not its readable start, as "1.2.3" shows.
  const Case cases[] = {{u"1.5", 1.5}, {u"1,5", 1.5}, {u"-0.25", -0.25}, {u"abc", 0.0},
                        {u"", 0.0},    {u"1.2.3", 0.0}, {u"1E3", 1000.0}};
  for (QChar separator : {QChar(u'.'), QChar(u',')}) {
    // Declared inside the loop, so the separator is restored before the next one is set.
    DecimalSeparator guard(separator);
    for (const Case& c : cases) {
      EXPECT_DOUBLE_EQ(ParseFloatValue(QString::fromUtf16(c.text)), c.value)
          << QString::fromUtf16(c.text).toStdString() << " with " << QString(separator).toStdString();
    }
  }
}

TEST(ValueParsers, FloatsAreWrittenWithFourDecimals) {
  struct Case {
    double value;
    const char16_t* point;
    const char16_t* comma;
  };
  const Case cases[] = {
      {2.5, u"2.5000", u"2,5000"},
      {-1234567.125, u"-1234567.1250", u"-1234567,1250"},  // no thousands separator
      {0.00004, u"0.0000", u"0,0000"},
      {1e20, u"1E20", u"1E20"},  // beyond 16 integer digits the general form is used
  };
  for (const Case& c : cases) {
    for (bool comma : {false, true}) {
      DecimalSeparator guard(comma ? u',' : u'.');
      TProjectStream writer;
      writer.WriteFloat(u"F", c.value);
      const QString expected = QStringLiteral("F=") + QString::fromUtf16(comma ? c.comma : c.point) + "\r\n";
      EXPECT_EQ(samples::BytesOf(writer), Utf16Le(expected)) << c.value;
      // Cuts "F=" and the CR LF off the expected line and parses the rest. 0.00004 has no digit
      // within four decimals, so it comes back as 0.
      EXPECT_DOUBLE_EQ(ParseFloatValue(expected.mid(2).chopped(2)), c.value == 0.00004 ? 0.0 : c.value);
    }
  }
}

TEST(ValueParsers, PointsSizesAndRectangles) {
  // Missing or empty components become 0, and surplus ones are ignored.
  EXPECT_EQ(ParsePointValue(u"5"), (TPoint{5, 0}));
  EXPECT_EQ(ParsePointValue(u"-1,2"), (TPoint{-1, 2}));
  EXPECT_EQ(ParsePointValue(u""), (TPoint{0, 0}));
  EXPECT_EQ(ParseSizeValue(u"7,8,9"), (TSize{7, 8}));
  EXPECT_EQ(ParseRectValue(u"1,2,3"), (TRect{1, 2, 3, 0}));
  EXPECT_EQ(ParseRectValue(u"1,,3,4"), (TRect{1, 0, 3, 4}));
  // Components longer than any writer writes are parsed whole, without overrunning.
  EXPECT_EQ(ParsePointValue(QString(40, u'0') + QStringLiteral("7,1")), (TPoint{7, 1}));
  QString part;
  // The result is the index after the comma, ready to be passed as the next start. For the last
  // part it is the length of the text, here 5.
  EXPECT_EQ(SplitAtComma(u"ab,cd", 0, part), 3);
  EXPECT_EQ(part, QStringLiteral("ab"));
  EXPECT_EQ(SplitAtComma(u"ab,cd", 3, part), 5);
  EXPECT_EQ(part, QStringLiteral("cd"));
}

TEST(ValueParsers, TextsAndHex) {
  // The two control characters are decoded separately, so a lone U+0002 becomes a lone LF.
  EXPECT_EQ(DecodeTextValue(QStringLiteral("a\u0001\u0002b\u0002")), QStringLiteral("a\r\nb\n"));
  uint8_t bytes[3] = {0xAA, 0xAA, 0xAA};
  // Returns the number of bytes written, one per pair of digits in either letter case. Bytes of
  // the buffer behind them stay untouched, as the third one shows.
  EXPECT_EQ(HexTextToBytes(u"0aFfz", bytes), 2);  // the odd last character is ignored
  EXPECT_EQ(bytes[0], 0x0A);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[2], 0xAA);
  // Characters that are not hex digits count as 0, so the pair still produces a byte.
  EXPECT_EQ(HexTextToBytes(u"zz", bytes), 1);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(HexDigitChar(11), QChar(u'B'));
  // Values outside 0 to 15 give "0" and do not index past the digits.
  EXPECT_EQ(HexDigitChar(16), QChar(u'0'));
  EXPECT_EQ(HexDigitChar(-1), QChar(u'0'));
  EXPECT_EQ(HexCharValue(u'f'), 15);
  EXPECT_EQ(HexCharValue(u'g'), 0);
}

TEST(ValueParsers, ColourTexts) {
  // The colour value keeps red in its lowest byte, so 0x11 comes first in the text.
  EXPECT_EQ(ColorToHexText(0x00332211), QStringLiteral("0x112233"));  // red, green, blue
  EXPECT_EQ(ColorToHexText(clWindowText), QStringLiteral("0x000000"));
  EXPECT_EQ(ColorToHexText(clWindow), QStringLiteral("0xFFFFFF"));
  // Unlike ColorToHexText, this keeps the order of the digits: the result still has red in the
  // high byte and needs SwapRedBlue to become a colour value.
  EXPECT_EQ(ParseHexColorText(QStringLiteral("0xff00a0")), 0xFF00A0);
  // The prefix may have a capital X, and the "z" counts as a digit of value 0. Without a prefix
  // the result is 0.
  EXPECT_EQ(ParseHexColorText(QStringLiteral("0X1z")), 0x10);
  EXPECT_EQ(ParseHexColorText(QStringLiteral("0x")), 0);
  EXPECT_EQ(ParseHexColorText(QStringLiteral("123")), 0);
  // Green and the top byte stay where they are.
  EXPECT_EQ(SwapRedBlue(0xAA112233u), 0xAA332211u);
}

TEST(ProjectWriter, ScalarLines) {
  TProjectStream w;
  // The magnitude of the smallest integer does not fit in 32 signed bits, so negating it before
  // writing would overflow.
  w.WriteInteger(u"I", std::numeric_limits<int32_t>::min());
  // Negative values are written as their 32-bit two's complement, with eight digits.
  w.WriteHex(u"H", -2);
  w.WriteBool(u"B", false);
  // Bit 4 is no known style and is masked out before writing, so 0x1F gives $0000000F.
  w.WriteFontStyles(u"S", 0x1F);
  w.WriteSize(u"Z", TSize{-1, 0});
  // The key passed here does not reach the output; the line is written under "Data".
  w.WriteData(u"Ignored", "\x01\xAB", 2);
  w.IncIndent();
  w.DecIndent();
  // An indent of -1 would upset the line that follows; held at 0, it puts "L" in the first column.
  w.DecIndent();  // never below 0
  w.WriteLine(u"L");
  EXPECT_EQ(samples::BytesOf(w), Utf16Le(QStringLiteral("I=-2147483648\r\nH=$FFFFFFFE\r\nB=0\r\nS=$0000000F\r\n"
                                                        "Z=-1,0\r\nData=01AB\r\nL\r\n")));
}

}  // namespace
