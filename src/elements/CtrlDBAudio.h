// TCtrlDBAudio (element type 21): a sound on a page. It owns an audio player whose skinned bar is drawn as
// part of the page: the element hands the player the page's paint and mouse calls and the sound's stream,
// which is the element's stored content, or a file of the data folder when option bit 1 marks it as
// external.
//
// Play options come from the placement flags: bit 21 LoopPlay, 23 AutoPlay (on every showing of the page,
// never in edit mode), 24-30 MaxCount (0 to 127; 0 unlimited), 31 NotPause. Playing and Paused are
// write-only switches for book scripts: reading them always gives false.
//
// Page units; the player is the element's.
#pragma once

#include "elements/CtrlDBField.h"

#include <cstdint>
#include <memory>

class TAudioPlayer;

class TCtrlDBAudio : public TCtrlDBField {
 public:
  TCtrlDBAudio();
  ~TCtrlDBAudio() override;

  QString GetClassName() const override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  bool Attach(TComponent* owner, TWinControl* host) override;
  void Detach() override;
  // The element takes the player bar's size: at least 144 wide, as tall as the skin's picture.
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // The whole rectangle takes the mouse.
  bool ContainsPoint(int x, int y) const override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;
  void Stop() override;
  void Play() override;
  void Pause();
  void AfterAttach() override;
  void ApplyPlacementFlags(uint32_t flags) override;
  void ApplyElementOptions(uint16_t options) override;

  // The sound's stream for the player (which owns it from then on) and its file name; null without a path.
  std::unique_ptr<TStream> GetStream(TAudioPlayer* player, QString& fileName);

  bool GetAutoPlay() const { return FAutoPlay; }
  void SetAutoPlay(bool value) { FAutoPlay = value; }
  bool GetLoopPlay() const;
  void SetLoopPlay(bool value);
  bool GetNotPause() const;
  void SetNotPause(bool value);
  int GetMaxCount() const;
  void SetMaxCount(int value);
  bool GetPlaying() const { return false; }
  void SetPlaying(bool value);
  bool GetPaused() const { return false; }
  void SetPaused(bool value);
  bool GetExternalFile() const { return FExternalFile; }
  TAudioPlayer* Player() const { return FPlayer.get(); }

 private:
  bool FExternalFile = false;
  bool FAutoPlay = false;
  std::unique_ptr<TAudioPlayer> FPlayer;
};
