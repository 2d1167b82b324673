// TAudioPlayer: plays one sound through a graph and draws its own skinned bar (stop, play and pause
// buttons, a position bar, a volume bar, the time and the plays left). It is not a window: its owner (the
// audio page element, the audio pop-up) hands it paint calls and mouse events in the bar's own pixels,
// and repaints when OnChange says so. A hidden TWndBasic receives the graph's events (message 1124) and
// runs the 50 ms position timer.
//
// Ownership: the stream that OnGetStream hands over is the player's from then on; it is freed once the
// graph is released. With FreeOnEnd and no OnNotify, the player frees itself after playback ended, from
// the event loop (never inside its own code).
//
// User-interface thread only.
#pragma once

#include "platform/dshow/DShow.h"
#include "platform/rtl/Classes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace Gdiplus {
class Graphics;
class Image;
class Font;
class SolidBrush;
}  // namespace Gdiplus

class TComponent;
class TWinControl;
class TCtrlList;
class TCtrlButton;
class TCtrlTrackBar;
class TWndBasic;

// Play states.
enum : int { psStopped = 0, psPlaying = 1, psPaused = 2 };
// Window messages: drain the graph's events; playback ended.
constexpr UINT WM_PLAYER_EVENTS = 1124;
constexpr UINT WM_PLAYER_ENDED = 1125;

class TAudioPlayer {
 public:
  using TChangeEvent = std::function<void(TAudioPlayer* sender)>;
  using TNotifyEvent = std::function<void(TAudioPlayer* sender, UINT message)>;
  // The owner supplies the stream to play (owned by the player from then on) and its file name.
  using TGetStreamEvent = std::function<std::unique_ptr<TStream>(TAudioPlayer* sender, QString& fileName)>;

  TAudioPlayer();
  ~TAudioPlayer();
  TAudioPlayer(const TAudioPlayer&) = delete;
  TAudioPlayer& operator=(const TAudioPlayer&) = delete;

  // Builds the bar from the skin's audio-player style and attaches its controls. True.
  bool Attach(TComponent* owner, TWinControl* host);
  void Detach();
  // Width at least 144, height the background picture's; places the controls for that size.
  void AdjustSize(int& width, int& height);
  // The bar at (x, y) of the graphics.
  void Paint(Gdiplus::Graphics* graphics, int x, int y);
  void PaintLayer(Gdiplus::Graphics* graphics, int x, uint16_t layer, int y);
  // Bar pixels; true when something must be repainted.
  bool MouseMove(int x, int y);
  bool MouseDown(int x, int y);
  bool MouseUp(int x, int y);

  // False when the plays are used up (after an error box) or no sound could be opened.
  bool Play();
  void Pause();
  bool Stop();
  void SetVolume(int volume);  // 0-4000
  int GetVolume();
  void Open(const QString& fileName, std::unique_ptr<TStream> stream);
  void Close();
  void Seek(int64_t time);

  bool LoopPlay = false;
  bool FreeOnEnd = false;
  bool NotPause = false;
  int32_t MaxCount = 0;
  TChangeEvent OnChange;
  TNotifyEvent OnNotify;
  TGetStreamEvent OnGetStream;

  int State() const { return FState; }
  int32_t PlayCount() const { return FPlayCount; }
  int64_t Position() const { return FPosition; }
  int64_t Duration() const { return FDuration; }
  bool CanSeek() const { return FCanSeek; }
  bool IsOpen() const { return FGraph != nullptr; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  const QString& TimeText() const { return FTimeText; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TWndBasic* NotifyWindow() const { return FWindow.get(); }
  TCtrlList* Controls() const { return FControls.get(); }
  TCtrlButton* PlayButton() const { return FPlayButton; }
  TCtrlButton* StopButton() const { return FStopButton; }
  TCtrlButton* PauseButton() const { return FPauseButton; }
  TCtrlTrackBar* PositionBar() const { return FPositionBar; }
  TCtrlTrackBar* VolumeBar() const { return FVolumeBar; }
  // Reads the position, moves the bar and renews the time text (the timer's tick).
  void RefreshPosition();

 private:
  HRESULT Connect();
  void UpdateButtons();
  void Changed();
  void EndPlayback();
  void HandleControl(int32_t command, int64_t value, int32_t kind);
  LRESULT HandleMessage(UINT message);
  void PaintBackground(Gdiplus::Graphics* graphics, int x, int y);
  Gdiplus::Image* Background();

  IFilterGraph* FGraph = nullptr;
  IMediaControl* FMediaControl = nullptr;
  IMediaSeeking* FMediaSeeking = nullptr;
  IMediaEventEx* FMediaEvent = nullptr;
  IMediaPosition* FMediaPosition = nullptr;
  IBasicAudio* FBasicAudio = nullptr;
  std::unique_ptr<Gdiplus::Image> FBackground;
  bool FBackgroundLoaded = false;
  std::unique_ptr<TWndBasic> FWindow;
  std::unique_ptr<TCtrlList> FControls;
  TCtrlButton* FStopButton = nullptr;     // owned by FControls
  TCtrlButton* FPlayButton = nullptr;
  TCtrlButton* FPauseButton = nullptr;
  TCtrlTrackBar* FPositionBar = nullptr;
  TCtrlTrackBar* FVolumeBar = nullptr;
  int32_t FLeftEdge = 0;
  int32_t FRightEdge = 0;
  int64_t FPosition = 0;
  int64_t FDuration = 0;
  bool FEnabled = true;
  int FWidth = 0;
  int FHeight = 0;
  int32_t FPlayCount = 0;
  int FState = psStopped;
  int FStateAtPress = psStopped;
  bool FCanSeek = false;
  std::unique_ptr<Gdiplus::Font> FFont;
  std::unique_ptr<Gdiplus::SolidBrush> FBrush;
  QString FTimeText;
  std::unique_ptr<TStream> FStream;
};
