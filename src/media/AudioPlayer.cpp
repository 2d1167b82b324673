/*
 * Plays one sound through a media graph and draws and drives the control bar that belongs to it.
 * When no graph is open, Play asks OnGetStream for a stream, Open builds the graph on it and
 * Connect fetches the interfaces; Close releases them and resets the state. Bar actions arrive in
 * HandleControl, a timer calls RefreshPosition, and graph events come to HandleMessage through the
 * hidden window. These paths share FState and the interface pointers, which are null while nothing
 * is open, so they test them before use.
 */
#include "media/AudioPlayer.h"

#include "common/FileListItem.h"
#include "common/ResStrings.h"
#include "common/Utils.h"
#include "media/GraphBuilder.h"
#include "media/WndBasic.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlList.h"
#include "page/CtrlStyles.h"
#include "page/CtrlTrackBar.h"
#include "platform/dshow/BaseClasses.h"
#include "platform/gdiplus/Gdiplus.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kMinimumWidth = 144;
constexpr UINT kPositionTimerMs = 50;
// HandleControl switches on these two ids and on 200 to 202 for stop, play and pause; a new
// control needs an id outside that set.
constexpr int kPositionBarCommand = 204;
constexpr int kVolumeBarCommand = 205;

template <typename T>
HRESULT Query(IFilterGraph* graph, const IID& iid, T** target) {
  return graph->QueryInterface(iid, reinterpret_cast<void**>(target));
}

TStyleAudioPlayer* Style() { return StyleList != nullptr ? StyleList->AudioPlayer.get() : nullptr; }

}  // namespace

TAudioPlayer::TAudioPlayer()
    : FWindow(std::make_unique<TWndBasic>()),
      FControls(std::make_unique<TCtrlList>()),
      FFont(std::make_unique<Gdiplus::Font>(DefaultFontFace(), 11.0f, Gdiplus::FontStyleBold, Gdiplus::UnitPixel)),
      FBrush(std::make_unique<Gdiplus::SolidBrush>(Gdiplus::Color(0xFF202020))) {
  FWindow->SetVisible(false);
  FWindow->SetSize(0, 0);
  FWindow->MessageHook = [this](TWndBasic*, UINT message, LPARAM, WPARAM) { return HandleMessage(message); };
}

TAudioPlayer::~TAudioPlayer() {
  // Goes through Stop, which calls OnChange, so the owner's callback must still be usable while
  // the player is being destroyed.
  Detach();
  // The hook captures this, so it is removed before the window goes and no late message can enter
  // a half-destroyed player.
  FWindow->MessageHook = nullptr;
  FWindow.reset();
  FControls->Clear(true);
}

bool TAudioPlayer::Attach(TComponent* owner, TWinControl* host) {
  FControls->Clear(true);
  // These are plain pointers into the control list, so they are cleared together with it and do
  // not outlast their controls.
  FStopButton = FPlayButton = FPauseButton = nullptr;
  FPositionBar = FVolumeBar = nullptr;
  const TStyleAudioPlayer* style = Style();
  if (style != nullptr) {
    FLeftEdge = style->LeftEdgeWidth;
    FRightEdge = style->RightEdgeWidth;
  }
  const auto button = [&](int32_t command, const TStyleButton* entry) {
    auto* b = new TCtrlButton();
    b->SetAction(command);
    if (entry != nullptr) entry->ApplyTo(b);
    b->SetOnClick([this](TCtrlButton*, int32_t action, TCtrlButton*, int32_t) { HandleControl(action, 0, 0); });
    FControls->Add(b);
    return b;
  };
  FStopButton = button(200, style != nullptr ? style->BtnStop.get() : nullptr);
  FPlayButton = button(201, style != nullptr ? style->BtnPlay.get() : nullptr);
  FPauseButton = button(202, style != nullptr ? style->BtnPause.get() : nullptr);
  const auto bar = [&](int32_t command, const TStyleTrackBar* entry) {
    auto* b = new TCtrlTrackBar();
    b->SetCommandId(command);
    if (entry != nullptr) entry->ApplyTo(b);
    b->SetOnChange([this](TCtrlTrackBar*, int32_t id, int64_t position, int32_t kind) { HandleControl(id, position, kind); });
    FControls->Add(b);
    return b;
  };
  FPositionBar = bar(kPositionBarCommand, style != nullptr ? style->BarPosition.get() : nullptr);
  FVolumeBar = bar(kVolumeBarCommand, style != nullptr ? style->BarSound.get() : nullptr);
  FVolumeBar->SetMax(4000);
  FVolumeBar->SetPosition(4000);
  FPositionBar->SetEnabled(false);
  FControls->Attach(owner, host);
  UpdateButtons();
  return true;
}

void TAudioPlayer::Detach() {
  Stop();
  Close();
  FControls->Detach();
}

Gdiplus::Image* TAudioPlayer::Background() {
  if (!FBackgroundLoaded) {
    // Set before the attempt, so a missing picture is looked up once and not at every paint. It
    // also means that a first call made before the skin is there settles on having no picture.
    FBackgroundLoaded = true;
    const TStyleAudioPlayer* style = Style();
    if (style != nullptr && SkinPackage != nullptr) FBackground = SkinPackage->GetImage(style->BackgImage);
  }
  return FBackground.get();
}

void TAudioPlayer::AdjustSize(int& width, int& height) {
  width = std::max(width, kMinimumWidth);
  Gdiplus::Image* picture = Background();
  // Without a picture the caller's height stands.
  if (picture != nullptr) height = static_cast<int>(picture->GetHeight());
  FWidth = width;
  FHeight = height;
  const TStyleAudioPlayer* style = Style();
  if (style == nullptr) return;
  const auto place = [&](TCtrlObject* control, const TStyleObject* entry) {
    if (control != nullptr && entry != nullptr) entry->PlaceControl(control, width, height);
  };
  place(FStopButton, style->BtnStop.get());
  place(FPlayButton, style->BtnPlay.get());
  place(FPauseButton, style->BtnPause.get());
  place(FVolumeBar, style->BarSound.get());
  place(FPositionBar, style->BarPosition.get());
  // The position bar takes the width left over: at width 400, with its left at 120 and a right
  // edge of 20, it gets 260.
  if (FPositionBar != nullptr) FPositionBar->SetWidth(width - FPositionBar->Left() - FRightEdge);
}

void TAudioPlayer::PaintBackground(Gdiplus::Graphics* graphics, int x, int y) {
  if (Gdiplus::Image* picture = Background()) {
    const int pw = static_cast<int>(picture->GetWidth());
    const int ph = static_cast<int>(picture->GetHeight());
    // The picture's two edges keep their width and the middle is stretched. A 100-pixel picture
    // with edges 30 and 20 on a 300-pixel bar stretches its middle 50 pixels to 250. The limits
    // keep both edges inside a narrow picture: at 40 pixels they become 30 and 10, and no middle
    // is drawn.
    const int left = std::min(FLeftEdge, pw);
    const int right = std::min(FRightEdge, pw - left);
    graphics->DrawImage(picture, Gdiplus::Rect(x, y, left, FHeight), 0, 0, left, ph, Gdiplus::UnitPixel);
    graphics->DrawImage(picture, Gdiplus::Rect(x + FWidth - right, y, right, FHeight), pw - right, 0, right, ph,
                        Gdiplus::UnitPixel);
    const int middle = FWidth - left - right;
    if (middle > 0 && pw - left - right > 0)
      graphics->DrawImage(picture, Gdiplus::Rect(x + left, y, middle, FHeight), left, 0, pw - left - right, ph,
                          Gdiplus::UnitPixel);
  }
  // FPlayCount counts completed plays, so with MaxCount 3 the number shown stays 3 until the first
  // play has ended.
  if (MaxCount > 0)
    graphics->DrawString(QString::number(MaxCount - FPlayCount), -1, FFont.get(),
                         Gdiplus::PointF(static_cast<float>(x), static_cast<float>(y + 8)), FBrush.get());
  const Gdiplus::SolidBrush black(Gdiplus::Color(0xFF000000));
  graphics->DrawString(FTimeText, -1, FFont.get(), Gdiplus::PointF(static_cast<float>(x), static_cast<float>(y + FHeight - 16)),
                       &black);
}

void TAudioPlayer::Paint(Gdiplus::Graphics* graphics, int x, int y) {
  PaintBackground(graphics, x, y);
  FControls->Paint(graphics, -x, -y);
}

void TAudioPlayer::PaintLayer(Gdiplus::Graphics* graphics, int x, uint16_t layer, int y) {
  PaintBackground(graphics, x, y);
  FControls->PaintLayer(graphics, -x, -y, layer);
}

bool TAudioPlayer::MouseMove(int x, int y) { return FControls->MouseMove(x, y); }
bool TAudioPlayer::MouseDown(int x, int y) { return FControls->MouseDown(x, y); }
bool TAudioPlayer::MouseUp(int x, int y) { return FControls->MouseUp(x, y); }

bool TAudioPlayer::Play() {
  // Only a play that reaches its end is counted, in HandleMessage; one that is broken off does not
  // use up the limit.
  if (MaxCount > 0 && FPlayCount >= MaxCount) {
    ShowMessageBox(GetLanguageText(QStringLiteral("CantPlayAgain")), GetLanguageText(QStringLiteral("DialogError")),
                   MB_ICONERROR);
    return false;
  }
  // The stream is asked for only when no graph is open, so resuming after Pause or Stop reuses the
  // graph. If Open fails, FMediaControl stays null and Play returns false.
  if (FGraph == nullptr && OnGetStream) {
    QString fileName;
    std::unique_ptr<TStream> stream = OnGetStream(this, fileName);
    if (stream != nullptr) Open(fileName, std::move(stream));
  }
  bool playing = false;
  if (FMediaControl != nullptr && SUCCEEDED(FMediaControl->Run())) {
    LONGLONG duration = 0;
    // The duration is read again once the graph runs; if that fails, the value from Connect stays.
    if (FMediaSeeking != nullptr && SUCCEEDED(FMediaSeeking->GetDuration(&duration))) FDuration = duration;
    if (FPositionBar != nullptr) FPositionBar->SetMax(FDuration);
    if (FVolumeBar != nullptr) {
      // The bar's setting goes to the graph and is then read back, so the bar shows the volume
      // actually in force.
      SetVolume(static_cast<int>(FVolumeBar->GetPosition()));
      FVolumeBar->SetPosition(GetVolume());
    }
    FState = psPlaying;
    if (FPositionBar != nullptr) FWindow->StartTimer(kPositionTimerMs, 0, [this](int) { RefreshPosition(); });
    playing = true;
  }
  UpdateButtons();
  Changed();
  return playing;
}

void TAudioPlayer::Open(const QString& fileName, std::unique_ptr<TStream> stream) {
  const QString name = QFileInfo(fileName).fileName();
  // Returns before Close, so a nameless stream leaves the sound that is already open untouched.
  if (name.isEmpty()) return;  // the stream goes with the unique_ptr
  // The old graph must be released before FStream is replaced, because it reads from the old
  // stream.
  Close();
  FStream = std::move(stream);
  int errorId = 0;
  HRESULT hr = BuildAudioGraph(name, FStream.get(), &FGraph, &errorId);
  if (SUCCEEDED(hr)) hr = Connect();
  // The graph is closed before the box appears, so a half-connected one is not left in place while
  // the box waits. The text falls back to the general message with the file name when there is no
  // specific one.
  if (FAILED(hr)) {
    QString text = errorId != 0 ? LoadResString(errorId) : QString();
    if (text.isEmpty()) text = FormatResText(LoadResString(SResFileNotValid), name);
    Close();
    ShowMessageBox(text, GetLanguageText(QStringLiteral("DialogError")), MB_ICONERROR);
  }
}

// Each step runs only if those before it succeeded. On a failure, the interfaces obtained so far
// stay in their fields, and Open's call to Close releases them.
HRESULT TAudioPlayer::Connect() {
  HRESULT hr = Query(FGraph, IID_IMediaControl, &FMediaControl);
  if (SUCCEEDED(hr)) hr = Query(FGraph, IID_IMediaEventEx, &FMediaEvent);
  if (SUCCEEDED(hr))
    hr = FMediaEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(FWindow->GetHandle()), WM_PLAYER_EVENTS, 0);
  if (SUCCEEDED(hr)) hr = Query(FGraph, IID_IMediaSeeking, &FMediaSeeking);
  if (SUCCEEDED(hr)) hr = Query(FGraph, IID_IBasicAudio, &FBasicAudio);
  if (SUCCEEDED(hr)) hr = Query(FGraph, IID_IMediaPosition, &FMediaPosition);
  if (SUCCEEDED(hr)) {
    LONG forward = OAFALSE;
    LONG backward = OAFALSE;
    FMediaPosition->CanSeekForward(&forward);
    FMediaPosition->CanSeekBackward(&backward);
    // One direction is enough to count as seekable; both answers start as OAFALSE, so a failed
    // query counts as no.
    FCanSeek = forward == OATRUE || backward == OATRUE;
    LONGLONG duration = 0;
    LONGLONG position = 0;
    hr = FMediaSeeking->GetDuration(&duration);
    if (SUCCEEDED(hr)) hr = FMediaSeeking->GetCurrentPosition(&position);
    FDuration = duration;
    FPosition = position;
  }
  return hr;
}

void TAudioPlayer::Pause() {
  // Works as a toggle: from paused or stopped it plays. That branch returns early because Play
  // already updates the buttons and reports the change.
  if (FState == psPlaying) {
    if (FMediaControl != nullptr && SUCCEEDED(FMediaControl->Pause())) FState = psPaused;
  } else {
    Play();
    return;
  }
  UpdateButtons();
  Changed();
}

bool TAudioPlayer::Stop() {
  // A stop is a pause and a rewind.
  const bool paused = FMediaControl != nullptr && SUCCEEDED(FMediaControl->Pause());
  // The graph and stream stay open, so the next Play starts from the beginning without asking for
  // a stream again. Nothing is rewound or reset when there is no graph or it refuses to pause.
  if (paused) {
    FWindow->StopTimer();
    FState = psStopped;
    if (FMediaSeeking != nullptr) {
      LONGLONG start = 0;
      FMediaSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    // The timer is stopped by now, so the bar and the time text are brought to the new position by
    // hand.
    RefreshPosition();
  }
  UpdateButtons();
  Changed();
  return paused;
}

void TAudioPlayer::Close() {
  // The order matters: stop the graph, end its messages to the window, release the interfaces, and
  // free the stream last, since the graph may read it until then. FPlayCount is left alone, so
  // reopening a sound does not give back used plays.
  if (FMediaControl != nullptr) FMediaControl->Stop();
  if (FMediaEvent != nullptr) FMediaEvent->SetNotifyWindow(0, 0, 0);
  SafeRelease(FBasicAudio);
  SafeRelease(FMediaPosition);
  SafeRelease(FMediaEvent);
  SafeRelease(FMediaSeeking);
  SafeRelease(FMediaControl);
  SafeRelease(FGraph);
  FWindow->StopTimer();
  FPosition = 0;
  FDuration = 0;
  FState = psStopped;
  FCanSeek = false;
  FStream.reset();
}

void TAudioPlayer::Seek(int64_t time) {
  // Seeking with nothing open starts playback first, and gives up if that fails.
  if (FMediaSeeking == nullptr) Play();
  if (FMediaSeeking == nullptr) return;
  LONGLONG at = time;
  FMediaSeeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  RefreshPosition();
}

void TAudioPlayer::SetVolume(int volume) {
  // The graph takes hundredths of a decibel, with 0 as full volume: 4000 gives 0, 2500 gives -1500
  // (-15 dB), and 0 gives -4000 (-40 dB), which is faint but not mute.
  if (FBasicAudio != nullptr) FBasicAudio->put_Volume(volume - 4000);
}

int TAudioPlayer::GetVolume() {
  LONG volume = 0;
  if (FBasicAudio == nullptr || FAILED(FBasicAudio->get_Volume(&volume))) return 0;
  return volume + 4000;
}

void TAudioPlayer::SetEnabled(bool enabled) {
  FEnabled = enabled;
  UpdateButtons();
}

void TAudioPlayer::RefreshPosition() {
  LONGLONG position = FPosition;
  // A failed read keeps the last known position.
  if (FMediaSeeking != nullptr && SUCCEEDED(FMediaSeeking->GetCurrentPosition(&position))) FPosition = position;
  if (FPositionBar != nullptr && FPositionBar->GetPosition() != FPosition) FPositionBar->SetPosition(FPosition);
  int h = 0, m = 0, s = 0;
  MediaTimeToHms(FPosition, h, m, s);
  int dh = 0, dm = 0, ds = 0;
  MediaTimeToHms(FDuration, dh, dm, ds);
  // The sound's length, not the position, decides whether hours appear, so the layout stays put
  // during play: 65 seconds into a three-minute sound reads "   01:05", into a two-hour one
  // "00:01:05".
  const QString text = dh > 0 ? QString::asprintf("%02i:%02i:%02i", h, m, s) : QString::asprintf("   %02i:%02i", m, s);
  const bool changed = text != FTimeText;
  FTimeText = text.left(16);
  // Kept out of the condition below, where a changed text would skip the call to TakeChanged.
  // OnChange fires only if the text or the bar changed, not at every 50 ms tick.
  const bool repaint = FPositionBar != nullptr && FPositionBar->TakeChanged();
  if (changed || repaint) Changed();
}

void TAudioPlayer::UpdateButtons() {
  // A play limit or NotPause disables Stop and locks the position bar against the mouse. Pause is
  // disabled by NotPause but stays available under a limit alone.
  const bool limited = MaxCount > 0 || NotPause;
  if (FPlayButton != nullptr) FPlayButton->SetEnabled(FEnabled && FState != psPlaying);
  if (FStopButton != nullptr) FStopButton->SetEnabled(FEnabled && FState != psStopped && MaxCount == 0 && !NotPause);
  if (FPauseButton != nullptr) FPauseButton->SetEnabled(FEnabled && FState != psStopped && !NotPause);
  if (FVolumeBar != nullptr) FVolumeBar->SetEnabled(FEnabled);
  if (FPositionBar != nullptr) {
    FPositionBar->SetEnabled(FEnabled && FCanSeek);
    FPositionBar->SetMouseLocked(limited);
  }
}

void TAudioPlayer::Changed() {
  if (OnChange) OnChange(this);
}

void TAudioPlayer::HandleControl(int32_t command, int64_t value, int32_t kind) {
  switch (command) {
    case 200: Stop(); break;
    case 201: Play(); break;
    case 202: Pause(); break;
    case kVolumeBarCommand:
      // The volume bar acts on kind 3 alone; the other kinds change nothing.
      if (kind == 3) SetVolume(static_cast<int>(value));
      break;
    case kPositionBarCommand:
      // Using the position bar with nothing open starts playback; if that fails, the bar goes back
      // to 0.
      if (FMediaSeeking == nullptr) Play();
      if (FMediaSeeking == nullptr) {
        if (FPositionBar != nullptr) FPositionBar->SetPosition(0);
        break;
      }
      // Kind 1 remembers the state and pauses, kind 3 seeks, and kind 2 resumes only if the sound
      // was playing at kind 1. A sound that was already paused therefore stays paused after a
      // drag.
      if (kind == 1) {
        FStateAtPress = FState;
        if (FState == psPlaying) Pause();
      } else if (kind == 2) {
        if (FStateAtPress == psPlaying) Play();
      } else if (kind == 3) {
        Seek(value);
      }
      break;
    default: break;
  }
}

void TAudioPlayer::EndPlayback() {
  Stop();
  Changed();
  // The end notice comes once the event loop has unwound.
  PostMessageW(FWindow->GetHandle(), WM_PLAYER_ENDED, 0, 0);
}

LRESULT TAudioPlayer::HandleMessage(UINT message) {
  if (message == WM_PLAYER_EVENTS) {
    LONG code = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
    // One message can stand for several queued events, so they are drained until GetEvent fails;
    // the timeout of 0 keeps it from waiting. The pointer is tested in each round because a
    // callback may close the player.
    while (FMediaEvent != nullptr && SUCCEEDED(FMediaEvent->GetEvent(&code, &param1, &param2, 0))) {
      IMediaEventEx* events = FMediaEvent;
      // The extra reference keeps the interface alive for FreeEventParams, even if OnChange closes
      // the player and FMediaEvent becomes null.
      events->AddRef();
      if (code == EC_COMPLETE) {
        ++FPlayCount;
        // With MaxCount 3, the first and second ends start the sound again and the third ends
        // playback; with MaxCount 0 the loop has no limit.
        if (LoopPlay && !(MaxCount > 0 && FPlayCount >= MaxCount)) {
          LONGLONG start = 0;
          FMediaSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, nullptr,
                                      AM_SEEKING_NoPositioning);
          FMediaControl->Run();
        } else {
          EndPlayback();
        }
      }
      events->FreeEventParams(code, param1, param2);
      events->Release();
    }
    return 1;
  }
  if (message == WM_PLAYER_ENDED) {
    // OnNotify takes precedence: when it is set, FreeOnEnd has no effect and freeing the player is
    // left to its owner.
    if (OnNotify) {
      OnNotify(this, WM_PLAYER_ENDED);
    } else if (FreeOnEnd) {
      // Freed from the event loop, not from inside this message.
      PostDeferredTask([this] { delete this; });
    }
    return 1;
  }
  return 0;
}
