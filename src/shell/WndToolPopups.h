// The drop-down bars of the book window's tool buttons: search, insert, zoom and sound. Each names its skin
// style and adds its buttons; the buttons' commands go to the book window's dispatcher. The sound bar works
// the master volume itself: mute and un-mute buttons in one place and a volume track bar, over the mixer's
// speakers line; without a mixer its controls are disabled and change nothing.
//
// Client pixels; user-interface thread only.
#pragma once

#include "platform/winmm/Mixer.h"
#include "shell/WndToolBar.h"

class TCtrlButton;
class TCtrlTrackBar;

class TWndToolBuscar : public TWndToolButton {
 public:
  TWndToolBuscar();
  QString GetClassName() const override;
  void AddButtons(int& x, int y) override;
};

class TWndToolInsert : public TWndToolButton {
 public:
  TWndToolInsert();
  QString GetClassName() const override;
  void AddButtons(int& x, int y) override;
};

class TWndToolZoom : public TWndToolButton {
 public:
  TWndToolZoom();
  QString GetClassName() const override;
  void AddButtons(int& x, int y) override;
};

class TWndToolSound : public TWndToolButton {
 public:
  // Opens mixer 0 and its speakers line; either failing leaves the bar without a mixer.
  TWndToolSound();
  ~TWndToolSound() override;

  QString GetClassName() const override;
  void AddButtons(int& x, int y) override;
  // 100 (the track bar) sets the volume to the record's position, 101 mutes, 102 un-mutes; others are
  // ignored. The bar stays open.
  void HandleCommand(TActionBase* action) override;

  bool HasMixer() const { return FMixer != nullptr; }
  // The speakers' volume (0-65535), all bits set when it cannot be read.
  DWORD GetVolume();
  void SetVolume(DWORD volume);
  // Muted also when there is no mixer or the state cannot be read.
  bool GetMute();
  void SetMute(bool muted);
  void UpdateButtons();

  TCtrlButton* MuteButton() const { return FMute; }
  TCtrlButton* UnmuteButton() const { return FUnmute; }
  TCtrlTrackBar* VolumeBar() const { return FVolume; }

 private:
  bool ReadControl(DWORD type, DWORD& value);
  void WriteControl(DWORD type, DWORD value);

  HMIXER FMixer = nullptr;
  MIXERLINEW FLine;
  TCtrlButton* FMute = nullptr;      // owned by the bar's control list
  TCtrlButton* FUnmute = nullptr;
  TCtrlTrackBar* FVolume = nullptr;
};

class TWndLibro;
class TActionBase;

// Shows the bar as the child of the window (the book window, or the exam window), unfolding from the pressed
// button (the record's parameter, taken only when it is a button of one of that window's windows), its
// buttons drawn with their backgrounds.
void ShowToolBar(TWndBase& book, TActionBase* action, TWndToolButton* bar);
// Commands 105 (sound bar), 107 (find bar), 108 (insert bar) and 109 (zoom bar) of the book window.
void RegisterToolBarCommands();
