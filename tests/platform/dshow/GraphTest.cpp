// The graph manager over FFmpeg, on clips that ffmpeg writes at test time: durations, positions on the
// test clock, the end of the stream as a posted message, seeking to an exact frame while paused, frame
// steps, the volume in the null output's samples, and RenderFile refusing anything but a plain file.
#include "MediaSupport.h"
#include "TestSupport.h"

#include "platform/dshow/BaseClasses.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/MediaDevices.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using testsupport::TClip;

namespace {

// Above WM_USER (1024), so it can't be confused with a system message that the window also
// receives.
constexpr UINT kNotify = 1124;

// A window that counts the notify messages it gets.
class TNotifyWindow {
 public:
  TNotifyWindow() {
    // The class stays registered for the life of the process, and registering the same name twice
    // fails, so only the first window does it.
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXW wc;
      wc.lpfnWndProc = &Proc;
      wc.lpszClassName = QStringLiteral("GraphTestNotify");
      registered = RegisterClassExW(&wc) != 0;
    }
    FHandle = CreateWindowExW(0, QStringLiteral("GraphTestNotify"), QString(), 0, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
    // The counter is shared by all windows of this type, so each new one starts it again from
    // zero. Two alive at once would mix their counts.
    Count() = 0;
  }
  ~TNotifyWindow() { DestroyWindow(FHandle); }
  HWND Handle() const { return FHandle; }
  // Static because the window procedure has no object to count in; the variable inside the
  // function needs no definition outside the class.
  static int& Count() {
    static int count = 0;
    return count;
  }

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kNotify) ++Count();
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  HWND FHandle = nullptr;
};

// Gives each test a clock that moves only when told to and an audio output that records its
// samples. A test calls Open first, since the other helpers use the interfaces it fetches.
class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is passed by address and belongs to the fixture, so TearDown has to take it out
    // again before the fixture is destroyed.
    SetMediaClockSource(&FClock);
    FRecording = std::make_shared<TAudioRecording>();
    // A lambda can't capture a member by itself. The local copy of the shared pointer lets the
    // factory own the recording without holding the fixture.
    auto recording = FRecording;
    SetAudioOutputFactory([recording] { return CreateNullAudioOutput(200, recording); });
  }
  void TearDown() override {
    FGraph.Reset();
    SetAudioOutputFactory({});
    SetMediaClockSource(nullptr);
    FlushDestroyedWindows();
  }

  // A graph with the file rendered by name.
  void Open(TClip clip) {
    // The ASSERT macros leave the function with a plain return, so the helpers that use them
    // return void. The path is kept in a variable because RenderFile gets a pointer into its text.
    const QString path = testsupport::MediaClip(clip);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, FGraph.ReceiveVoid()),
              S_OK);
    const HRESULT hr = FGraph->RenderFile(reinterpret_cast<const char16_t*>(path.utf16()), nullptr);
    // Any success code is accepted, since RenderFile has success codes other than S_OK, such as
    // the one for a file rendered only in part.
    ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    FControl = FGraph.As<IMediaControl>(IID_IMediaControl);
    FSeeking = FGraph.As<IMediaSeeking>(IID_IMediaSeeking);
    ASSERT_TRUE(FControl && FSeeking);
  }

  void PauseAndWait() {
    // Pause may return before the graph has settled, with S_FALSE, which still passes here.
    // GetState then waits up to 10 s for the change to finish.
    ASSERT_TRUE(SUCCEEDED(FControl->Pause()));
    OAFilterState state = 0;
    ASSERT_EQ(FControl->GetState(10000, &state), S_OK);
    ASSERT_EQ(state, State_Paused);
  }

  void SeekTo(REFERENCE_TIME time) {
    // SetPositions takes a pointer it may write to, so it gets a local copy. The null stop
    // position goes with the flag that leaves the stop unchanged.
    LONGLONG at = time;
    ASSERT_EQ(FSeeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  }

  REFERENCE_TIME Position() {
    // Starts at -1, so a failed call can't be taken for position 0.
    LONGLONG now = -1;
    FSeeking->GetCurrentPosition(&now);
    return now;
  }

  int CurrentLevel() { return testsupport::ShownLevel(FGraph.Get()); }

  // Runs the clock in steps, pumping messages, until the notify window got a message (or 30 s of media).
  bool PlayUntilNotified(const TNotifyWindow& window) {
    // At most 600 steps of 50 ms, which is 30 s of media. After each step the inner loop allows up
    // to 20 short sleeps of real time, so work off this thread can catch up with the clock and its
    // message can be pumped. Both loops stop at the first message.
    for (int step = 0; step < 600 && TNotifyWindow::Count() == 0; ++step) {
      FClock.AdvanceMs(50);
      for (int i = 0; i < 20 && TNotifyWindow::Count() == 0; ++i) {
        PumpMessages(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return TNotifyWindow::Count() > 0;
  }

  TTestMediaClock FClock;
  std::shared_ptr<TAudioRecording> FRecording;
  CComPtr<IGraphBuilder> FGraph;
  CComPtr<IMediaControl> FControl;
  CComPtr<IMediaSeeking> FSeeking;
};

// Times are in units of 100 ns, so a tolerance of 400000 is 40 ms. The WAV clip must match
// exactly, and the last line pins its length at 20000000, or 2 s.
TEST_F(GraphTest, DurationsMatchTheProbe) {
  struct Case {
    TClip clip;
    REFERENCE_TIME tolerance;
  } cases[] = {
      {TClip::Wav, 0}, {TClip::Mp3, 400000}, {TClip::Mpeg, 400000}, {TClip::Avi, 400000}, {TClip::Flv, 400000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testsupport::ClipExtension(c.clip).toStdString());
    Open(c.clip);
    LONGLONG duration = 0;
    ASSERT_EQ(FSeeking->GetDuration(&duration), S_OK);
    const int64_t expected = testsupport::ProbeDuration(testsupport::MediaClip(c.clip));
    EXPECT_NEAR(static_cast<double>(duration), static_cast<double>(expected), static_cast<double>(c.tolerance));
    FGraph.Reset();
  }
  EXPECT_EQ(testsupport::ProbeDuration(testsupport::MediaClip(TClip::Wav)), 20000000);
}

TEST_F(GraphTest, PositionFollowsTheClockAndHoldsWhilePaused) {
  Open(TClip::Wav);
  PauseAndWait();
  EXPECT_EQ(Position(), 0);
  ASSERT_EQ(FControl->Run(), S_OK);
  FClock.AdvanceMs(500);
  EXPECT_EQ(Position(), 5000000);
  ASSERT_TRUE(SUCCEEDED(FControl->Pause()));
  // Time that passes during a pause must not count. After 500 ms of running, these 300 ms are
  // dropped, and 250 ms more give 7500000 and not 10500000.
  FClock.AdvanceMs(300);
  EXPECT_EQ(Position(), 5000000);
  ASSERT_EQ(FControl->Run(), S_OK);
  FClock.AdvanceMs(250);
  EXPECT_EQ(Position(), 7500000);
  // A stop keeps the position, and the next run goes on from there.
  FControl->Stop();
  EXPECT_EQ(Position(), 7500000);
  // Pausing after the stop readies the graph again, and this must not rewind it to the start.
  PauseAndWait();
  EXPECT_EQ(Position(), 7500000);
}

TEST_F(GraphTest, EndOfStreamArrivesAsTheNotifyMessage) {
  for (TClip clip : {TClip::Wav, TClip::Avi}) {
    SCOPED_TRACE(testsupport::ClipExtension(clip).toStdString());
    Open(clip);
    TNotifyWindow window;
    CComPtr<IMediaEventEx> events = FGraph.As<IMediaEventEx>(IID_IMediaEventEx);
    ASSERT_EQ(events->SetNotifyWindow(reinterpret_cast<OAHWND>(window.Handle()), kNotify, 0), S_OK);
    PauseAndWait();
    ASSERT_EQ(FControl->Run(), S_OK);
    ASSERT_TRUE(PlayUntilNotified(window));
    LONG code = 0;
    LONG_PTR p1 = 0;
    LONG_PTR p2 = 0;
    // The window message only says that something is waiting; the event itself is fetched here,
    // with a timeout of 0. Completion must be the first event in the queue.
    ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 0), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(events->FreeEventParams(code, p1, p2), S_OK);
    // E_ABORT is the answer when the queue is empty and the timeout has run out, so there was one
    // event and no more.
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
    LONGLONG duration = 0;
    FSeeking->GetDuration(&duration);
    // The clock moves in 50 ms steps and may pass the end, but the position must stop exactly at
    // the duration.
    EXPECT_EQ(Position(), duration);
    FControl->Stop();
    // The window dies at the end of this round, so the graph must stop posting to its handle
    // first.
    events->SetNotifyWindow(0, 0, 0);
    FGraph.Reset();
  }
}

TEST_F(GraphTest, SeekWhilePausedShowsTheExactFrameAndStepsOne) {
  for (TClip clip : {TClip::Mpeg, TClip::Avi, TClip::Flv}) {
    SCOPED_TRACE(testsupport::ClipExtension(clip).toStdString());
    Open(clip);
    // UNITS is one second in 100 ns units. The check expects frame 25 there, so the clips run at
    // 25 frames a second. The seek comes before the pause, so the first frame shown is already the
    // sought one.
    SeekTo(UNITS);
    PauseAndWait();
    // Each frame is recognised by its brightness level. The margin of 2 allows for the loss in
    // video compression.
    EXPECT_NEAR(CurrentLevel(), testsupport::FrameLevel(25), 2);
    EXPECT_EQ(Position(), UNITS);
    // One frame on, in frames as the time format.
    const GUID frames = TIME_FORMAT_FRAME;
    ASSERT_EQ(FSeeking->SetTimeFormat(&frames), S_OK);
    LONGLONG current = 0;
    FSeeking->GetCurrentPosition(&current);
    EXPECT_EQ(current, 25);
    LONGLONG step = 1;
    // In the frame format a relative move of 1 is one frame, from 25 to 26. In the default time
    // format it would be 100 ns and would show the same frame.
    ASSERT_EQ(FSeeking->SetPositions(&step, AM_SEEKING_RelativePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    OAFilterState state = 0;
    ASSERT_EQ(FControl->GetState(10000, &state), S_OK);
    EXPECT_NEAR(CurrentLevel(), testsupport::FrameLevel(26), 2);
    // Back to the start, while paused.
    LONGLONG first = 0;
    ASSERT_EQ(FSeeking->SetPositions(&first, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    // Waits for the seek to finish; without it the level could still be that of the frame before.
    ASSERT_EQ(FControl->GetState(10000, &state), S_OK);
    EXPECT_NEAR(CurrentLevel(), testsupport::FrameLevel(0), 2);
    FControl->Stop();
    FGraph.Reset();
  }
}

// The root mean square of the samples. Summing in double avoids overflow, as one squared sample
// can already reach 2 to the power of 30. An empty recording gives 0 and not a division by zero.
double Rms(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST_F(GraphTest, VolumeScalesTheSamplesByItsGain) {
  double rms[2] = {};
  // Volume is in hundredths of a decibel: 0 is full and -2000 is -20 dB, a gain of 10^(-20/20) =
  // 0.1. That is the ratio expected between the two rounds.
  const LONG volumes[2] = {0, -2000};
  for (int i = 0; i < 2; ++i) {
    // Both rounds record into the same object, so the samples of the first must go before the
    // second starts.
    FRecording->Clear();
    Open(TClip::Wav);
    CComPtr<IBasicAudio> audio = FGraph.As<IBasicAudio>(IID_IBasicAudio);
    ASSERT_EQ(audio->put_Volume(volumes[i]), S_OK);
    LONG read = 1;
    audio->get_Volume(&read);
    EXPECT_EQ(read, volumes[i]);
    TNotifyWindow window;
    CComPtr<IMediaEventEx> events = FGraph.As<IMediaEventEx>(IID_IMediaEventEx);
    events->SetNotifyWindow(reinterpret_cast<OAHWND>(window.Handle()), kNotify, 0);
    PauseAndWait();
    ASSERT_EQ(FControl->Run(), S_OK);
    ASSERT_TRUE(PlayUntilNotified(window));
    rms[i] = Rms(FRecording->Samples());
    // 88200 samples over the clip's 2 s: the whole clip reached the output, and none of it was
    // lost or played twice. The two levels thus compare the same stretch of sound.
    EXPECT_EQ(FRecording->Samples().size(), 88200u);
    FControl->Stop();
    events->SetNotifyWindow(0, 0, 0);
    FGraph.Reset();
  }
  // A silent first round would make the ratio below meaningless, so the level is checked first.
  EXPECT_GT(rms[0], 1000.0);
  EXPECT_NEAR(rms[1] / rms[0], 0.1, 0.002);
  // Out of range.
  Open(TClip::Wav);
  CComPtr<IBasicAudio> audio = FGraph.As<IBasicAudio>(IID_IBasicAudio);
  // The range runs from -10000 to 0, and these two values lie one step outside each end.
  EXPECT_EQ(audio->put_Volume(1), E_INVALIDARG);
  EXPECT_EQ(audio->put_Volume(-10001), E_INVALIDARG);
}

TEST_F(GraphTest, RenderFileOpensOnlyPlainFiles) {
  testsupport::TempDir folder;
  const QString wav = testsupport::MediaClip(TClip::Wav);
  // The concat and subfile names wrap a clip that exists, so their refusal comes from the form of
  // the name and not from a missing file. FFmpeg itself would take such names as protocols.
  const QString names[] = {
      QStringLiteral("concat:%1|%1").arg(wav),
      QStringLiteral("http://127.0.0.1:9/clip.wav"),
      QStringLiteral("subfile,,start,0,end,0,,:%1").arg(wav),
      folder.File("missing.wav"),
      QString(),
  };
  for (const QString& name : names) {
    // A new graph for each name, so one refusal can't affect the next.
    CComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.ReceiveVoid()), S_OK);
    EXPECT_TRUE(FAILED(graph->RenderFile(reinterpret_cast<const char16_t*>(name.utf16()), nullptr))) << name.toStdString();
  }
  // A video-less graph answers no video interfaces.
  Open(TClip::Wav);
  // As gives an empty pointer when the graph doesn't offer the interface, so callers can test for
  // video this way.
  EXPECT_FALSE(FGraph.As<IVideoWindow>(IID_IVideoWindow));
  EXPECT_TRUE(FGraph.As<IBasicAudio>(IID_IBasicAudio));
}

}  // namespace
