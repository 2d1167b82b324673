// TVideoPlayer: a windowed control that owns one graph for one video file. The graph's video window is a
// child of the control, kept to its size; the control paints nothing itself. Its owner drives it and
// hears of state changes through OnStateChange; graph events reach the owner's window (the control's
// parent) as the notify message the owner chose.
//
// Open never raises for a missing or unplayable file: it answers false and leaves the message in
// ErrorText. A file without pictures opens too (its sound plays); it just has no video window.
//
// User-interface thread only.
#pragma once

#include "platform/dshow/DShow.h"
#include "platform/rtl/Classes.h"
#include "platform/vcl/Controls.h"

#include <QString>

#include <functional>
#include <memory>

// Player states.
enum : int { vsClosed = 0, vsOpened = 1, vsStopped = 2, vsPlaying = 3, vsPaused = 4, vsEnded = 5 };

class TVideoPlayer : public TWinControl {
 public:
  using TStateChangeEvent = std::function<void(TVideoPlayer* sender, int state)>;

  explicit TVideoPlayer(TComponent* owner);
  ~TVideoPlayer() override;

  // Opens the file by its decode mode (see BuildVideoGraph), or, with a stream (owned from then on),
  // reads the stream instead; the name still gives the kind.
  bool Open(const QString& fileName, int decodeMode, std::unique_ptr<TStream> stream = nullptr);
  void Close();
  void Run();
  // Pauses the graph: a stopped video shows its frame and keeps its position.
  void Stop();
  void PauseToggle();
  // Graph only, no state change (a position drag).
  void PauseGraph();
  void RunGraph();
  // Rewinds to 0 and runs, without a state change.
  void Replay();
  bool SetRate(double rate);
  void SetVolume(int volume);  // 0-4000
  int GetVolume();
  int64_t GetPosition();
  void SetPosition(int64_t time);
  void Step(int64_t frames);
  // Drains the graph's events; EC_COMPLETE ends the video (state 5).
  void PollEvents();
  // Binds the video window to the control's window (or lets it go).
  void AttachVideoWindow(bool on);

  void SetBounds(int left, int top, int width, int height) override;
  void WndProc(TMessage& message) override;

  TStateChangeEvent OnStateChange;
  int State() const { return FState; }
  bool CanSeek() const { return FCanSeek; }
  const QString& ErrorText() const { return FErrorText; }
  int VideoWidth() const { return FVideoWidth; }
  int VideoHeight() const { return FVideoHeight; }
  bool HasVideo() const { return FVideoWindow != nullptr; }
  int64_t Position() const { return FPosition; }
  int64_t Duration() const { return FDuration; }
  UINT NotifyMessage() const { return FNotifyMessage; }
  void SetNotifyMessage(UINT message) { FNotifyMessage = message; }
  // The graph, for the owner's second player and for tests; null while closed.
  IFilterGraph* Graph() const { return FGraph; }

 protected:
  void CreateWnd() override;

 private:
  HRESULT Connect();
  void SetState(int state);
  HWND ParentHandleOrNull();

  int64_t FPosition = 0;
  int64_t FDuration = 0;
  int FVideoWidth = 0;
  int FVideoHeight = 0;
  UINT FNotifyMessage = 0;
  int FState = vsClosed;
  bool FCanSeek = false;
  QString FErrorText;
  IFilterGraph* FGraph = nullptr;
  IMediaControl* FMediaControl = nullptr;
  IMediaSeeking* FMediaSeeking = nullptr;
  IMediaEventEx* FMediaEvent = nullptr;
  IMediaPosition* FMediaPosition = nullptr;
  IBasicAudio* FBasicAudio = nullptr;
  IBasicVideo* FBasicVideo = nullptr;
  IVideoWindow* FVideoWindow = nullptr;
};
