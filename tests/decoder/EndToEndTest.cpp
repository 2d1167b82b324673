// WMV and WMA files through the program's graph builders with the decoder library from the program
// folder: the film shows the exact frame after a seek and plays to its end, the sound plays to its end,
// and the library stays loaded while a filter it made lives.
#include "MediaSupport.h"
#include "TestSupport.h"

#include "media/GraphBuilder.h"
#include "platform/dshow/BaseClasses.h"
#include "platform/dshow/MediaDevices.h"
#include "platform/win32/Window.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <vector>

using testsupport::TClip;

namespace {

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMediaClockSource(&FClock);
    SetAudioOutputFactory([] { return CreateNullAudioOutput(); });
    FreeDecoderLibraries();
    SetDecoderLibraryFolder(QStringLiteral(VOZIV_PROGRAM_FOLDER));
  }
  void TearDown() override {
    FGraph.Reset();
    FreeDecoderLibraries();
    SetDecoderLibraryFolder(QString());
    SetAudioOutputFactory({});
    SetMediaClockSource(nullptr);
    FlushDestroyedWindows();
  }

  static std::unique_ptr<TStream> StreamOf(TClip clip) {
    auto stream = std::make_unique<TMemoryStream>();
    stream->LoadFromFile(testsupport::MediaClip(clip));
    return stream;
  }

  void PauseAndWait() {
    CComPtr<IMediaControl> control = FGraph.As<IMediaControl>(IID_IMediaControl);
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    OAFilterState state = 0;
    ASSERT_EQ(control->GetState(10000, &state), S_OK);
    ASSERT_EQ(state, State_Paused);
  }

  // Runs the clock on until the graph reports its end (or 30 s of media pass); the event's code.
  LONG PlayToTheEnd() {
    CComPtr<IMediaControl> control = FGraph.As<IMediaControl>(IID_IMediaControl);
    CComPtr<IMediaEvent> events = FGraph.As<IMediaEvent>(IID_IMediaEvent);
    if (FAILED(control->Run())) return -1;
    for (int step = 0; step < 600; ++step) {
      FClock.AdvanceMs(50);
      PumpMessages(false);
      LONG code = 0;
      LONG_PTR p1 = 0;
      LONG_PTR p2 = 0;
      if (events->GetEvent(&code, &p1, &p2, 20) == S_OK) {
        events->FreeEventParams(code, p1, p2);
        if (code == EC_COMPLETE || code == EC_ERRORABORT) return code;
      }
    }
    return 0;
  }

  int CurrentLevel() { return testsupport::ShownLevel(FGraph.Get()); }

  TTestMediaClock FClock;
  CComPtr<IFilterGraph> FGraph;
};

TEST_F(EndToEndTest, FilmShowsTheExactFrameAfterASeekAndPlaysToItsEnd) {
  IFilterGraph* graph = nullptr;
  int error = -1;
  ASSERT_EQ(BuildVideoGraph("film.wmv", 1, &error, &graph, StreamOf(TClip::Wmv)), S_OK);
  FGraph = CComPtr<IFilterGraph>::Adopt(graph);
  EXPECT_EQ(error, 0);
  CComPtr<IBaseFilter> decoder;
  ASSERT_EQ(FGraph->FindFilterByName(u"WM_Decode_Filter", decoder.Receive()), S_OK);
  decoder.Reset();
  CComPtr<IMediaSeeking> seeking = FGraph.As<IMediaSeeking>(IID_IMediaSeeking);
  LONGLONG duration = 0;
  ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_NEAR(static_cast<double>(duration), 2.0e7, 0.1e7);
  PauseAndWait();
  LONGLONG at = UNITS;
  ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  PauseAndWait();
  EXPECT_NEAR(CurrentLevel(), testsupport::FrameLevel(25), 2);
  EXPECT_EQ(PlayToTheEnd(), EC_COMPLETE);
}

TEST_F(EndToEndTest, SoundPlaysThroughTheAudioGraph) {
  for (TClip clip : {TClip::Wma, TClip::Wmv1}) {
    SCOPED_TRACE(static_cast<int>(clip));
    TMemoryStream stream;
    stream.LoadFromFile(testsupport::MediaClip(clip));
    IFilterGraph* graph = nullptr;
    int error = -1;
    ASSERT_EQ(BuildAudioGraph("sound.wma", &stream, &graph, &error), S_OK);
    FGraph = CComPtr<IFilterGraph>::Adopt(graph);
    PauseAndWait();
    EXPECT_EQ(PlayToTheEnd(), EC_COMPLETE);
    FGraph.Reset();
  }
}

TEST_F(EndToEndTest, LibraryStaysWhileAFilterItMadeLives) {
  IFilterGraph* graph = nullptr;
  int error = -1;
  ASSERT_EQ(BuildVideoGraph("film.wmv", 1, &error, &graph, StreamOf(TClip::Wmv)), S_OK);
  FGraph = CComPtr<IFilterGraph>::Adopt(graph);
  // The library answers that its filter lives: it stays, and the graph plays on.
  FreeDecoderLibraries();
  const QByteArray path = QStringLiteral(VOZIV_PROGRAM_FOLDER "/libquarnel.so").toUtf8();
  void* loaded = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(loaded, nullptr);
  if (loaded != nullptr) dlclose(loaded);
  PauseAndWait();
  EXPECT_EQ(PlayToTheEnd(), EC_COMPLETE);
  FGraph.Reset();
  // Once the filter is gone, it goes.
  FreeDecoderLibraries();
  loaded = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(loaded, nullptr);
  if (loaded != nullptr) dlclose(loaded);
}

}  // namespace
