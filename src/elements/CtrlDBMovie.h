// TCtrlDBMovie (element type 2): a film on a page. Its embedded control is an in-page movie player
// (TMoviePlayer), made anew on every Attach and handed all the options again; the player can be maximised
// into a floating video form and back. The element names the player's files (its path in the data folder,
// and the path of its attached second file, which plays in step), shows the poster until playback starts,
// and reacts to the player's close button and to the end of the film: with a click target it leads on to
// its page or element and hides the player.
//
// Placement flags: bit 20 HidePanels, 21 LoopPlay, 22 FullScreen (start maximised), 23 AutoPlay.
// Property block: "ImageName" and "TimeList" (escaped texts) and the poster as a "TBufferObject" block
// "ImageFile". Playing, Paused and Maximized are write-only switches for book scripts: reading them gives
// false. Without HidePanels the element is at least 300 × 200.
//
// Page units; the poster and the player are the element's.
#pragma once

#include "elements/CtrlDBField.h"

#include <QString>

#include <cstdint>
#include <memory>

class TMemoryStream;
class TMoviePlayer;

// The in-page movie player as the skin and the page settings want it (style, the media chooser's switches).
std::unique_ptr<TMoviePlayer> CreatePagePlayer(TComponent* owner);

class TCtrlDBMovie : public TCtrlDBField {
 public:
  // 300 × 200, option bit 0 set.
  TCtrlDBMovie();
  ~TCtrlDBMovie() override;

  QString GetClassName() const override;
  // After the element's keys: "ImageName", "TimeList" and the poster (when there is one).
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  // A "TBufferObject" block named "ImageFile" replaces the poster.
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  // Nothing: the player is a window.
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // The player painted into a picture of the element's size, drawn at its place (printing, magnifier).
  void PaintOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  bool Attach(TComponent* owner, TWinControl* host) override;
  // The player's media closed first.
  void Detach() override;
  void UpdateLayout(Gdiplus::Graphics* g) override;
  void SetViewport(int originX, int originY, float zoom) override;
  // Stops and returns a maximised player to the page.
  void Stop() override;
  void Play() override;
  std::unique_ptr<TWinControl> CreateControl(TComponent* owner) override;
  void AfterAttach() override;
  // The property block, the element row, then the attached file.
  void LoadElement(TIBSQL& query) override;
  void ApplyPlacementFlags(uint32_t flags) override;
  virtual void Pause();

  // The player's commands: 211 (closed) and 217 (ended) run the click action and hide the player when it
  // posted a command; 213 (maximised) applies VideoStretch; 215 (stretch) stores it.
  void PlayerCommand(TCtrlObject* sender, int command, int64_t value, int kind);

  bool GetHidePanels() const { return FHidePanels; }
  void SetHidePanels(bool value) { FHidePanels = value; }
  bool GetLoopPlay() const { return FLoopPlay; }
  void SetLoopPlay(bool value) { FLoopPlay = value; }
  bool GetAutoPlay() const { return FAutoPlay; }
  void SetAutoPlay(bool value) { FAutoPlay = value; }
  bool GetFullScreen() const { return FFullScreen; }
  void SetFullScreen(bool value) { FFullScreen = value; }
  bool GetPlaying() const { return false; }
  void SetPlaying(bool value);
  bool GetPaused() const { return false; }
  void SetPaused(bool value);
  bool GetMaximized() const { return false; }
  void SetMaximized(bool value);
  const QString& GetImageName() const { return FImageName; }
  const QString& GetTimeList() const { return FTimeList; }
  const QString& GetSecondPath() const { return FSecondPath; }
  int GetSecondCode() const { return FSecondCode; }
  Gdiplus::Image* GetPoster() const { return FPoster.get(); }
  TMoviePlayer* Player() const;

 private:
  TMemoryStream* FPosterStream = nullptr;  // owned by the poster
  std::unique_ptr<Gdiplus::Image> FPoster;
  QString FImageName;
  QString FTimeList;
  QString FSecondPath;
  bool FHidePanels = false;
  bool FLoopPlay = false;
  bool FAutoPlay = false;
  bool FFullScreen = false;
  int32_t FSecondCode = 0;
};
