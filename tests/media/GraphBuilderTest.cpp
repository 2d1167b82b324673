// Graph building by file type: kinds and error ids, the program's source over a stream, the decoder
// libraries tried once by their path, the MPEG filters each graph gets, and the time conversions.
#include "MediaSupport.h"
#include "TestSupport.h"

#include "media/GraphBuilder.h"
#include "platform/dshow/AsyncReader.h"
#include "platform/dshow/BaseClasses.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/MediaDevices.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

using testsupport::TClip;

namespace {

// The class ids reported by the filters that come from the decoder libraries. They differ from the
// CLSID_ values of the fall-back filters, so a filter's class id tells where it came from.
constexpr CLSID kLibraryVideo = {0x7E57DEC0, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
constexpr CLSID kLibraryAudio = {0x7E57DEC0, 0x0002, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}};
constexpr CLSID kLibraryAsf = {0x7E57DEC0, 0x0003, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 3}};

// The kind goes by what follows the last dot of the last path part, in either case. So
// "dir.avi/file" has no extension, the dot in "/data/a.b/clip.wav" does not count, and "mpeg4" is
// not taken for "mpeg".
TEST(GraphBuilder, KindsByExtension) {
  struct Case {
    const char* name;
    int kind;
  } cases[] = {
      {"Clip.MPG", mkMpeg},     {"a.mpeg", mkMpeg}, {"a.m1v", mkMpeg},  {"a.M2V", mkMpeg},   {"clip.mpeg4", mkUnknown},
      {"film.avi", mkAvi},      {"a.wmv", mkAsf},   {"a.WMA", mkAsf},   {"a.asf", mkAsf},    {"song.wav", mkWave},
      {"song.mp3", mkMp3},      {"movie.flv", mkFlv}, {"noextension", mkUnknown}, {"dir.avi/file", mkUnknown},
      {"/data/a.b/clip.wav", mkWave}, {"", mkUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(GetMediaKind(QString::fromUtf8(c.name)), c.kind) << c.name;
}

TEST(GraphBuilder, UnknownKindMakesNoGraph) {
  TMemoryStream stream;
  IFilterGraph* graph = nullptr;
  // Starting from −1 shows that the call itself wrote the error id. Note that the two builders
  // take their last arguments in opposite order: the audio one graph then error, the video one
  // error then graph.
  int error = -1;
  EXPECT_EQ(BuildAudioGraph("clip.mpeg4", &stream, &graph, &error), E_FAIL);
  EXPECT_EQ(error, SResFileTypeUnknown);
  EXPECT_EQ(graph, nullptr);
  error = -1;
  EXPECT_EQ(BuildVideoGraph("noextension", 1, &error, &graph), E_FAIL);
  EXPECT_EQ(error, SResFileTypeUnknown);
  EXPECT_EQ(graph, nullptr);
}

// Graphs run on the test's clock and a null sound output, so no sound device is needed. Both
// settings are process-wide and are taken back before FClock is destroyed.
class GraphBuilderPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMediaClockSource(&FClock);
    SetAudioOutputFactory([] { return CreateNullAudioOutput(); });
  }
  void TearDown() override {
    SetAudioOutputFactory({});
    SetMediaClockSource(nullptr);
  }
  TTestMediaClock FClock;
};

TEST_F(GraphBuilderPlay, AudioGraphReadsTheCallersStream) {
  // The graph reads this stream without owning it, so the stream has to outlive the graph.
  // Declared first, it is destroyed after the smart pointers below have released the graph.
  TMemoryStream stream;
  stream.LoadFromFile(testsupport::MediaClip(TClip::Wav));
  IFilterGraph* graph = nullptr;
  int error = -1;
  ASSERT_EQ(BuildAudioGraph("sound.wav", &stream, &graph, &error), S_OK);
  EXPECT_EQ(error, 0);
  // Adopt takes over the reference the builder returned without adding one, so the graph is
  // released exactly once.
  CComPtr<IFilterGraph> owned = CComPtr<IFilterGraph>::Adopt(graph);
  CComPtr<IBaseFilter> reader;
  ASSERT_EQ(graph->FindFilterByName(u"Async. file reader", reader.Receive()), S_OK);
  CComPtr<IMediaSeeking> seeking = owned.As<IMediaSeeking>(IID_IMediaSeeking);
  LONGLONG duration = 0;
  ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
  // Media time counts units of 100 ns, so this is a clip of 2 s.
  EXPECT_EQ(duration, 20000000);
}

TEST_F(GraphBuilderPlay, UnreadableStreamGivesTheReaderError) {
  TMemoryStream stream;
  const char junk[] = "this is no sound at all, only text";
  // The name still says wave, so the kind is accepted and the failure comes from the content. The
  // error is thus the reader's and not the one for an unknown file type.
  stream.Write(junk, sizeof(junk));
  IFilterGraph* graph = nullptr;
  int error = -1;
  EXPECT_TRUE(FAILED(BuildAudioGraph("sound.wav", &stream, &graph, &error)));
  EXPECT_EQ(error, SResCannotCreateReader);
  // The partly built graph is the caller's to release.
  ASSERT_NE(graph, nullptr);
  graph->Release();
}

TEST_F(GraphBuilderPlay, VideoGraphByDecodeModeByNameAndByStream) {
  const QString avi = testsupport::MediaClip(TClip::Avi);
  for (int mode : {0, 1}) {
    IFilterGraph* graph = nullptr;
    int error = -1;
    ASSERT_EQ(BuildVideoGraph(avi, mode, &error, &graph), S_OK) << mode;
    CComPtr<IFilterGraph> owned = CComPtr<IFilterGraph>::Adopt(graph);
    CComPtr<IBaseFilter> reader;
    // Only a decode mode puts the program's own source in.
    EXPECT_EQ(graph->FindFilterByName(u"Async. file reader", reader.Receive()) == S_OK, mode != 0);
    EXPECT_TRUE(owned.As<IVideoWindow>(IID_IVideoWindow));
  }
  // A stream read in place of the file, e.g. a film inside a Flash element's content.
  auto stream = std::make_unique<TMemoryStream>();
  stream->LoadFromFile(testsupport::MediaClip(TClip::Flv));
  IFilterGraph* graph = nullptr;
  int error = -1;
  // Only the extension of the name matters here, as the bytes come from the stream, which is moved
  // into the call. Decode mode 0 is enough for that.
  ASSERT_EQ(BuildVideoGraph("inside.flv", 0, &error, &graph, std::move(stream)), S_OK);
  graph->Release();
  // A missing file with a decode mode: a source without a stream, whose reads fail.
  testsupport::TempDir folder;
  EXPECT_TRUE(FAILED(BuildVideoGraph(folder.File("gone.avi"), 1, &error, &graph)));
  EXPECT_EQ(error, SResCannotCreateReader);
  SafeRelease(graph);
}

// A stream whose reads answer as the test says (never more than asked).
class TAnsweringStream : public TStream {
 public:
  explicit TAnsweringStream(int64_t answer) : FAnswer(answer) {}
  // A negative answer passes through the minimum unchanged, and a positive one is cut to what was
  // asked. The buffer is never filled, so only results and counts can be checked with this stream.
  int64_t Read(void*, int64_t count) override { return std::min(FAnswer, count); }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin) override { return offset; }
  int64_t GetSize() override { return 100; }

 private:
  int64_t FAnswer;
};

TEST(GraphBuilder, FileStreamReadResults) {
  // A read goes on until the count is reached: with an answer of 7, a request for 16 takes 7 + 7 +
  // 2. An answer of 0 is the end and still a success with no bytes, −1 becomes E_PENDING and −2
  // becomes E_FAIL.
  struct Case {
    int64_t streamAnswer;
    HRESULT result;
    DWORD bytes;
  } cases[] = {{-1, E_PENDING, 0}, {-2, E_FAIL, 0}, {7, S_OK, 16}, {0, S_OK, 0}};
  for (const Case& c : cases) {
    CFileStream stream(new TAnsweringStream(c.streamAnswer), true);
    BYTE buffer[16];
    // Preset to a value no row expects, so a read that fails without writing the count is noticed.
    DWORD read = 99;
    EXPECT_EQ(stream.Read(buffer, 16, FALSE, &read), c.result) << c.streamAnswer;
    EXPECT_EQ(read, c.bytes) << c.streamAnswer;
    LONGLONG available = 0;
    EXPECT_EQ(stream.Size(&available), 100);
    EXPECT_EQ(available, 100);
  }
  // Without a stream, reading and positioning fail, the byte count is still set to 0, and the size
  // is 0. Size also takes a null pointer for the available amount.
  CFileStream none(nullptr, false);
  BYTE buffer[4];
  DWORD read = 99;
  EXPECT_EQ(none.Read(buffer, 4, FALSE, &read), E_FAIL);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(none.SetPointer(0), E_FAIL);
  EXPECT_EQ(none.Size(nullptr), 0);
}

// Bytes handed out a few at a time, as a pipe or a file still arriving gives them; at a position it may
// answer that the data is not there yet (-1) or that the read failed (-2).
class TPieceStream : public TStream {
 public:
  // The default stop position of −1 never matches, since reading starts at 0 and only moves
  // forward, so such a stream simply runs to its end.
  TPieceStream(QByteArray bytes, int64_t piece, int64_t stopAt = -1, int64_t stopAnswer = 0)
      : FBytes(std::move(bytes)), FPiece(piece), FStopAt(stopAt), FStopAnswer(stopAnswer) {}
  int64_t Read(void* buffer, int64_t count) override {
    // The position does not move here, so every later read at this place gets the same answer
    // again until a Seek goes elsewhere.
    if (FPosition == FStopAt) return FStopAnswer;
    int64_t n = std::min({count, FPiece, int64_t(FBytes.size()) - FPosition});
    // Cuts a piece short so that the position lands exactly on the stop. With pieces of 4 and a
    // stop at 6 the reads give 4, then 2, then the stop answer; without the cut the position would
    // go from 4 to 8 and miss it.
    if (FStopAt > FPosition) n = std::min(n, FStopAt - FPosition);
    std::memcpy(buffer, FBytes.constData() + FPosition, size_t(n));
    FPosition += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  // The origin is ignored and the offset is taken as a position from the start.
  int64_t Seek(int64_t offset, TSeekOrigin) override { return FPosition = offset; }
  int64_t GetSize() override { return FBytes.size(); }

 private:
  QByteArray FBytes;
  int64_t FPiece;
  int64_t FStopAt;
  int64_t FStopAnswer;
  int64_t FPosition = 0;
};

TEST(GraphBuilder, FileStreamReadsAStreamThatAnswersInPiecesUntilTheCountOrTheEnd) {
  // 19 bytes read through a buffer of 16: the first read must fill it whatever the piece size, and
  // the second gets the 3 left over.
  const QByteArray bytes("0123456789abcdefXYZ");
  struct Case {
    int64_t piece, stopAt, stopAnswer;
    HRESULT first;
    QByteArray firstBytes;
    HRESULT second;
    QByteArray secondBytes;
  } cases[] = {
      {3, -1, 0, S_OK, "0123456789abcdef", S_OK, "XYZ"},           // the rest, short only at the end
      {1, -1, 0, S_OK, "0123456789abcdef", S_OK, "XYZ"},
      {100, -1, 0, S_OK, "0123456789abcdef", S_OK, "XYZ"},
      {4, 6, -1, E_PENDING, "012345", E_PENDING, ""},             // not there yet: what came is counted
      {4, 6, -2, E_FAIL, "012345", E_FAIL, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pieces of " << c.piece << ", stop at " << c.stopAt);
    CFileStream stream(new TPieceStream(bytes, c.piece, c.stopAt, c.stopAnswer), true);
    BYTE buffer[16];
    DWORD read = 99;
    EXPECT_EQ(stream.Read(buffer, 16, FALSE, &read), c.first);
    // Built from the reported count, so a wrong count fails as surely as wrong bytes. After a stop
    // at 6, the first read reports the six bytes that came along with the error, and the second
    // reports none.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer), int(read)), c.firstBytes);
    EXPECT_EQ(stream.Read(buffer, 16, FALSE, &read), c.second);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer), int(read)), c.secondBytes);
  }
  // Through the asynchronous reader, as the source reads: a whole request is S_OK, not a short S_FALSE.
  CAsyncIo io(new CFileStream(new TPieceStream(bytes, 3), true));  // which owns it
  BYTE buffer[16];
  // Ten bytes from position 2 arrive as 3 + 3 + 3 + 1, and the position starts from the request's
  // own offset, not from 0.
  EXPECT_EQ(io.SyncRead(2, 10, buffer), S_OK);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer), 10), QByteArray("23456789ab"));
}

TEST(GraphBuilder, TimeConversions) {
  // Fractions of a second are dropped, not rounded: 9999999 is one unit short of a second and
  // gives 0, and 35999990000 is 3599.999 s and gives 0:59:59. 36610000000 is 3661 s, so 1:01:01.
  // Hours may reach two digits, as in the last row.
  struct Case {
    int64_t time;
    int h, m, s;
  } cases[] = {
      {36610000000LL, 1, 1, 1}, {0, 0, 0, 0}, {9999999, 0, 0, 0}, {10000000, 0, 0, 1},
      {35999990000LL, 0, 59, 59}, {359990000000LL, 9, 59, 59}, {360000000000LL, 10, 0, 0},
  };
  for (const Case& c : cases) {
    int h = -1, m = -1, s = -1;
    MediaTimeToHms(c.time, h, m, s);
    EXPECT_EQ(h, c.h) << c.time;
    EXPECT_EQ(m, c.m) << c.time;
    EXPECT_EQ(s, c.s) << c.time;
  }
  EXPECT_EQ(HmsToMediaTime(0, 2, 5), 1250000000LL);
  EXPECT_EQ(HmsToMediaTime(1, 1, 1), 36610000000LL);
  EXPECT_EQ(HmsToMediaTime(0, 0, 0), 0);
}

// What was loaded or found missing is remembered for the whole process, so it is forgotten both
// before and after each test. Otherwise the outcome would depend on which test ran earlier.
class DecoderLibraries : public ::testing::Test {
 protected:
  void SetUp() override { FreeDecoderLibraries(); }
  void TearDown() override {
    FreeDecoderLibraries();
    SetDecoderLibraryFolder(QString());
  }

  static CComPtr<IFilterGraph> NewGraph() {
    CComPtr<IFilterGraph> graph;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph, graph.ReceiveVoid());
    return graph;
  }
  // GUID_NULL means that the graph has no filter of that name, which is how the tests below check
  // that one was not added.
  static CLSID ClassOf(IFilterGraph* graph, const char16_t* name) {
    CComPtr<IBaseFilter> filter;
    CLSID clsid = GUID_NULL;
    if (graph->FindFilterByName(name, filter.Receive()) == S_OK) filter->GetClassID(&clsid);
    return clsid;
  }
  static void CopyLibraries(const QString& folder) {
    // QFile::copy does not overwrite, so the folder must not hold these files yet. A failed
    // assertion leaves only this helper, not the test that called it.
    for (const char* name : {"libMPEGDecoder.so", "libquarnel.so"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(VOZIV_TEST_DECODERS "/") + name, folder + "/" + name));
  }
};

TEST_F(DecoderLibraries, MissingLibrariesAreNotLookedForAgain) {
  testsupport::TempDir folder;
  SetDecoderLibraryFolder(folder.Path());
  auto first = NewGraph();
  // Missing libraries are not an error for either call. The MPEG filters have fall-backs, while
  // the ASF decoder has none and its name is simply absent from the graph.
  EXPECT_EQ(AddMpegDecoderFilters(first.Get()), S_OK);
  EXPECT_EQ(AddAsfDecoderFilter(first.Get()), S_OK);
  EXPECT_TRUE(IsEqualGUID(ClassOf(first.Get(), u"MPEG-1/2 Video decoder"), CLSID_VideoDecoder));
  EXPECT_TRUE(IsEqualGUID(ClassOf(first.Get(), u"MPEG-1/2 Audio decoder"), CLSID_AudioDecoder));
  EXPECT_TRUE(IsEqualGUID(ClassOf(first.Get(), u"MPEG-2 Splitter"), CLSID_MPEG2Splitter));
  EXPECT_TRUE(IsEqualGUID(ClassOf(first.Get(), u"WM_Decode_Filter"), GUID_NULL));
  // The libraries appear afterwards: the missing ones were tried once and are not tried again, and each
  // graph gets fall-back filters of its own.
  CopyLibraries(folder.Path());
  auto second = NewGraph();
  AddMpegDecoderFilters(second.Get());
  AddAsfDecoderFilter(second.Get());
  EXPECT_TRUE(IsEqualGUID(ClassOf(second.Get(), u"MPEG-1/2 Video decoder"), CLSID_VideoDecoder));
  EXPECT_TRUE(IsEqualGUID(ClassOf(second.Get(), u"WM_Decode_Filter"), GUID_NULL));
  // Both filters are held at the same time, so different addresses really mean two objects; a
  // released one could have its address used again.
  CComPtr<IBaseFilter> a;
  CComPtr<IBaseFilter> b;
  first->FindFilterByName(u"MPEG-2 Splitter", a.Receive());
  second->FindFilterByName(u"MPEG-2 Splitter", b.Receive());
  EXPECT_NE(a.Get(), b.Get());
}

TEST_F(DecoderLibraries, LibrariesFromTheFolderMakeTheFilters) {
  testsupport::TempDir folder;
  CopyLibraries(folder.Path());
  SetDecoderLibraryFolder(folder.Path());
  // The second round meets libraries that are already loaded and must still get filters from them
  // for its own graph. The splitter has the same class as in the fall-back case, since it does not
  // come from the libraries.
  for (int round = 0; round < 2; ++round) {
    auto graph = NewGraph();
    AddMpegDecoderFilters(graph.Get());
    EXPECT_EQ(AddAsfDecoderFilter(graph.Get()), S_OK);
    EXPECT_TRUE(IsEqualGUID(ClassOf(graph.Get(), u"MPEG-1/2 Video decoder"), kLibraryVideo));
    EXPECT_TRUE(IsEqualGUID(ClassOf(graph.Get(), u"MPEG-1/2 Audio decoder"), kLibraryAudio));
    EXPECT_TRUE(IsEqualGUID(ClassOf(graph.Get(), u"MPEG-2 Splitter"), CLSID_MPEG2Splitter));
    EXPECT_TRUE(IsEqualGUID(ClassOf(graph.Get(), u"WM_Decode_Filter"), kLibraryAsf));
  }
  // A relative folder never loads anything: no search path decides what runs.
  FreeDecoderLibraries();
  SetDecoderLibraryFolder(QStringLiteral("relative/folder"));
  auto graph = NewGraph();
  AddMpegDecoderFilters(graph.Get());
  EXPECT_TRUE(IsEqualGUID(ClassOf(graph.Get(), u"MPEG-1/2 Video decoder"), CLSID_VideoDecoder));
}

TEST(GraphBuilder, AddNamedFilterRefusesNullAndTakesTheReference) {
  CComPtr<IFilterGraph> graph;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph, graph.ReceiveVoid()), S_OK);
  EXPECT_EQ(AddNamedFilter(graph.Get(), nullptr, "x"), E_FAIL);
  IBaseFilter* splitter = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&splitter)), S_OK);
  // Creation gives one reference and this adds a second. AddNamedFilter uses up one of them, so
  // the caller must not release that one itself.
  splitter->AddRef();  // one for the test, one handed over
  EXPECT_EQ(AddNamedFilter(graph.Get(), splitter, "Splitter"), S_OK);
  IPin* pin = GetFilterPin(splitter, 0);
  ASSERT_NE(pin, nullptr);
  PIN_INFO info{};
  pin->QueryPinInfo(&info);
  EXPECT_EQ(std::u16string(info.achName), u"Input");
  // QueryPinInfo returns the filter with a reference added. Left unreleased, it would make the
  // count at the end 2 instead of 1.
  info.pFilter->Release();
  pin->Release();
  // The splitter has one pin while nothing is connected to it, so index 1 is past the end and
  // gives null, not an error.
  EXPECT_EQ(GetFilterPin(splitter, 1), nullptr);
  EXPECT_EQ(splitter->Release(), 1u);  // the graph's reference is the one left
}

}  // namespace
