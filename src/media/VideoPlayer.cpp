/*
 * Plays one media file through a DirectShow filter graph, with its picture inside this control.
 * Open builds the graph and Connect takes its interfaces, places the picture and reads size and
 * length; Close undoes all of it, also after a failed Open and before a new one. State changes
 * pass through SetState to OnStateChange. Graph events arrive as a message at the parent's window,
 * and PollEvents turns the end of the film into vsEnded. Times are in units of 100 ns.
 */
#include "media/VideoPlayer.h"

#include "common/ResStrings.h"
#include "common/Utils.h"
#include "media/GraphBuilder.h"
#include "platform/dshow/BaseClasses.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// QueryInterface adds a reference, so each pointer filled here has its release in Close.
template <typename T>
HRESULT Query(IFilterGraph* graph, const IID& iid, T** target) {
  return graph->QueryInterface(iid, reinterpret_cast<void**>(target));
}

}  // namespace

TVideoPlayer::TVideoPlayer(TComponent* owner) : TWinControl(owner) {}

// A player still open reports vsClosed from here, so its OnStateChange handler must still be
// usable at that moment.
TVideoPlayer::~TVideoPlayer() { Close(); }

// HandleAllocated is asked first because reading Handle would create the parent's native window.
HWND TVideoPlayer::ParentHandleOrNull() {
  if (Parent() != nullptr) return Parent()->HandleAllocated() ? Parent()->Handle() : nullptr;
  return ParentWindow();
}

bool TVideoPlayer::Open(const QString& fileName, int decodeMode, std::unique_ptr<TStream> stream) {
  Close();
  // With a stream the disk is not checked; the name still serves the error texts.
  if (stream == nullptr && !FileExists(fileName)) {
    FErrorText = FormatResText(LoadResString(SResFileDoesNotExist), QFileInfo(fileName).absoluteFilePath());
    return false;
  }
  int errorId = 0;
  const HRESULT hr = BuildVideoGraph(fileName, decodeMode, &errorId, &FGraph, std::move(stream));
  if (FAILED(hr)) {
    // A builder error without a number or a text falls back to the general message with the file's
    // name.
    FErrorText = errorId != 0 ? LoadResString(errorId) : QString();
    if (FErrorText.isEmpty()) FErrorText = FormatResText(LoadResString(SResFileNotValid), QFileInfo(fileName).fileName());
    Close();
    return false;
  }
  FErrorText.clear();
  if (FAILED(Connect())) {
    // A graph that could not be driven plays nothing; the player says so instead of opening closed.
    FErrorText = FormatResText(LoadResString(SResFileNotValid), QFileInfo(fileName).fileName());
    Close();
    return false;
  }
  return true;
}

// Each step runs only while hr is a success, so the first failure skips the rest and ends in
// vsClosed. Open then calls Close to release what was already taken.
HRESULT TVideoPlayer::Connect() {
  HRESULT hr = Query(FGraph, IID_IMediaControl, &FMediaControl);
  if (SUCCEEDED(hr)) hr = Query(FGraph, IID_IMediaEventEx, &FMediaEvent);
  if (SUCCEEDED(hr)) hr = Query(FGraph, IID_IMediaSeeking, &FMediaSeeking);
  if (SUCCEEDED(hr)) hr = Query(FGraph, IID_IBasicAudio, &FBasicAudio);
  if (SUCCEEDED(hr)) hr = Query(FGraph, IID_IMediaPosition, &FMediaPosition);
  // A graph without pictures has no video window: its steps are skipped and the sound plays.
  if (SUCCEEDED(hr) && SUCCEEDED(Query(FGraph, IID_IVideoWindow, &FVideoWindow))) {
    // Before the native window exists the picture gets no owner; CreateWnd attaches it later.
    const HWND own = HandleAllocated() ? Handle() : nullptr;
    hr = FVideoWindow->put_Owner(reinterpret_cast<OAHWND>(own));
    if (SUCCEEDED(hr)) hr = FVideoWindow->put_WindowStyle(static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS));
    // The picture's mouse and keyboard messages go to the parent's window, which handles them
    // instead of this control.
    if (SUCCEEDED(hr)) hr = FVideoWindow->put_MessageDrain(reinterpret_cast<OAHWND>(ParentHandleOrNull()));
    if (SUCCEEDED(hr)) hr = Query(FGraph, IID_IBasicVideo, &FBasicVideo);
  }
  if (SUCCEEDED(hr)) {
    LONG forward = OAFALSE;
    LONG backward = OAFALSE;
    FMediaPosition->CanSeekForward(&forward);
    FMediaPosition->CanSeekBackward(&backward);
    // Seeking in one direction is enough.
    FCanSeek = forward == OATRUE || backward == OATRUE;
    if (FNotifyMessage > 0)
      hr = FMediaEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(ParentHandleOrNull()), static_cast<LONG>(FNotifyMessage), 0);
  }
  if (SUCCEEDED(hr) && FBasicVideo != nullptr) {
    LONG width = 0;
    LONG height = 0;
    hr = FBasicVideo->GetVideoSize(&width, &height);
    FVideoWidth = width;
    FVideoHeight = height;
  }
  if (SUCCEEDED(hr)) {
    LONGLONG duration = 0;
    LONGLONG position = 0;
    hr = FMediaSeeking->GetDuration(&duration);
    if (SUCCEEDED(hr)) hr = FMediaSeeking->GetCurrentPosition(&position);
    FDuration = duration;
    FPosition = position;
  }
  if (SUCCEEDED(hr) && FVideoWindow != nullptr && HandleAllocated())
    FVideoWindow->SetWindowPosition(0, 0, Width(), Height());
  // On failure this is the only report of vsClosed: the Close that follows finds the state already
  // set and stays silent.
  SetState(SUCCEEDED(hr) ? vsOpened : vsClosed);
  return hr;
}

// Works on a half-connected player, since each pointer is tested. The picture is hidden before it
// loses its owner, or it would show as a window of its own, and it is detached before its
// interface is released.
void TVideoPlayer::Close() {
  if (FMediaControl != nullptr) FMediaControl->Stop();
  if (FMediaEvent != nullptr) FMediaEvent->SetNotifyWindow(0, 0, 0);
  if (FVideoWindow != nullptr) {
    FVideoWindow->put_MessageDrain(0);
    FVideoWindow->put_Visible(OAFALSE);
    FVideoWindow->put_Owner(0);
  }
  SafeRelease(FVideoWindow);
  SafeRelease(FBasicVideo);
  SafeRelease(FBasicAudio);
  SafeRelease(FMediaPosition);
  SafeRelease(FMediaEvent);
  SafeRelease(FMediaSeeking);
  SafeRelease(FMediaControl);
  SafeRelease(FGraph);
  FPosition = 0;
  FDuration = 0;
  FVideoWidth = 0;
  FVideoHeight = 0;
  FCanSeek = false;
  // Comes last, so the handler already sees the cleared position, length and size.
  if (FState != vsClosed) SetState(vsClosed);
}

void TVideoPlayer::SetState(int state) {
  FState = state;
  if (OnStateChange) OnStateChange(this, state);
}

void TVideoPlayer::Run() {
  if (FMediaControl != nullptr && SUCCEEDED(FMediaControl->Run())) SetState(vsPlaying);
}

// Pauses the graph instead of stopping it: the current frame stays and the position is kept. Only
// the state tells it from a pause.
void TVideoPlayer::Stop() {
  if (FMediaControl != nullptr && SUCCEEDED(FMediaControl->Pause())) SetState(vsStopped);
}

void TVideoPlayer::PauseToggle() {
  if (FGraph == nullptr) return;
  // Opened, paused, stopped and ended all lead to Run.
  if (FState != vsPlaying) {
    Run();
    return;
  }
  if (SUCCEEDED(FMediaControl->Pause())) SetState(vsPaused);
}

// Unlike PauseToggle, leaves FState alone and calls no handler; RunGraph is its counterpart.
void TVideoPlayer::PauseGraph() {
  if (FMediaControl != nullptr) FMediaControl->Pause();
}

void TVideoPlayer::RunGraph() {
  if (FMediaControl != nullptr) FMediaControl->Run();
}

void TVideoPlayer::Replay() {
  if (FMediaSeeking == nullptr || FMediaControl == nullptr) return;
  LONGLONG start = 0;
  FMediaSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, nullptr,
                              AM_SEEKING_NoPositioning);
  FMediaControl->Run();
}

// True means that a graph is open, not that it accepted the rate.
bool TVideoPlayer::SetRate(double rate) {
  if (FMediaPosition == nullptr) return false;
  FMediaPosition->put_Rate(rate);
  return true;
}

// DirectShow counts hundredths of a decibel down from 0: 4000 gives 0, full volume, 3000 gives
// -1000, which is -10 dB.
void TVideoPlayer::SetVolume(int volume) {
  if (FBasicAudio != nullptr) FBasicAudio->put_Volume(volume - 4000);
}

int TVideoPlayer::GetVolume() {
  LONG volume = 0;
  if (FBasicAudio == nullptr || FAILED(FBasicAudio->get_Volume(&volume))) return 0;
  return volume + 4000;
}

int64_t TVideoPlayer::GetPosition() {
  LONGLONG position = 0;
  // When the read fails, the last known position is returned.
  if (FMediaSeeking != nullptr && SUCCEEDED(FMediaSeeking->GetCurrentPosition(&position))) FPosition = position;
  return FPosition;
}

void TVideoPlayer::SetPosition(int64_t time) {
  if (FMediaSeeking == nullptr) return;
  LONGLONG at = time;
  FMediaSeeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

void TVideoPlayer::Step(int64_t frames) {
  if (FMediaSeeking == nullptr) return;
  GUID format = TIME_FORMAT_MEDIA_TIME;
  // The format is kept and put back after the step, because GetPosition and SetPosition count in
  // it.
  FMediaSeeking->GetTimeFormat(&format);
  if (SUCCEEDED(FMediaSeeking->SetTimeFormat(&TIME_FORMAT_FRAME))) {
    LONGLONG delta = frames;
    FMediaSeeking->SetPositions(&delta, AM_SEEKING_RelativePositioning, nullptr, AM_SEEKING_NoPositioning);
    FMediaSeeking->SetTimeFormat(&format);
    return;
  }
  // Without frames, n tenths of a second.
  LONGLONG at = std::max<LONGLONG>(GetPosition() + frames * 1000000, 0);
  // From 3000000 (0.3 s), -5 frames gives -2000000, which the lower limit turns into 0.
  FMediaSeeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

void TVideoPlayer::PollEvents() {
  if (FMediaEvent == nullptr) return;
  LONG code = 0;
  LONG_PTR param1 = 0;
  LONG_PTR param2 = 0;
  // Takes all waiting events without blocking. The handler behind SetState may close the player,
  // so FMediaEvent is tested again before each use.
  while (FMediaEvent != nullptr && SUCCEEDED(FMediaEvent->GetEvent(&code, &param1, &param2, 0))) {
    if (code == EC_COMPLETE) SetState(vsEnded);
    if (FMediaEvent != nullptr) FMediaEvent->FreeEventParams(code, param1, param2);
  }
}

void TVideoPlayer::AttachVideoWindow(bool on) {
  if (FVideoWindow == nullptr) return;
  if (!on) {
    FVideoWindow->put_Visible(OAFALSE);
    FVideoWindow->put_Owner(0);
    if (FNotifyMessage > 0 && FMediaEvent != nullptr) FMediaEvent->SetNotifyWindow(0, static_cast<LONG>(FNotifyMessage), 0);
    return;
  }
  const HWND parent = ParentHandleOrNull();
  // Reading Handle creates the native window if there is none yet.
  FVideoWindow->put_Owner(reinterpret_cast<OAHWND>(Handle()));
  FVideoWindow->put_WindowStyle(static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS));
  FVideoWindow->put_MessageDrain(reinterpret_cast<OAHWND>(parent));
  FVideoWindow->put_Visible(OATRUE);
  FVideoWindow->SetWindowPosition(0, 0, Width(), Height());
  if (FNotifyMessage >= 1 && FMediaEvent != nullptr)
    FMediaEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(parent), static_cast<LONG>(FNotifyMessage), 0);
}

void TVideoPlayer::CreateWnd() {
  // Must come first: the picture needs the new native window as its owner, also when the window is
  // created again during playback.
  TWinControl::CreateWnd();
  AttachVideoWindow(true);
}

void TVideoPlayer::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  // The origin is 0, 0 because the picture is a child of this control, not of its parent.
  if (FVideoWindow != nullptr) FVideoWindow->SetWindowPosition(0, 0, width, height);
}

void TVideoPlayer::WndProc(TMessage& message) {
  if (message.Msg == WM_ERASEBKGND) {
    // Claims the background as erased, so nothing is painted under the picture and it does not
    // flicker.
    message.Result = 1;
    return;
  }
  TWinControl::WndProc(message);
}
