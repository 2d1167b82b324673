// TWndToolAudio: the audio pop-up. A small layered window at the mouse pointer that plays one sound file
// with the audio player and its skinned bar. PlayAudioElement (the opener of audio elements, type 21)
// makes it; a sound opened "in the background" is kept playing without a window to show and ends with the
// page (ClearBackgroundAudio).
//
// Lifetime: the pop-up closes itself when playback ends with auto-close on, or ends while it is hidden;
// the close runs from the event loop, after the player's notice has returned. Pressing and releasing one
// of its controls turns auto-close off: the reader is working the bar.
//
// Screen pixels for the window, client pixels for the bar; user-interface thread only.
#pragma once

#include "platform/rtl/Classes.h"
#include "shell/ElementOpeners.h"
#include "shell/WndToolBar.h"

#include <QString>

#include <memory>

class TAudioPlayer;

class TWndToolAudio : public TWndToolBar {
 public:
  TWndToolAudio();
  ~TWndToolAudio() override;

  QString GetClassName() const override;
  // Places the pop-up at the pointer (its right edge at the pointer's x, its top at the pointer's y) at the
  // player's size, with the player's bar attached.
  void AfterCreateHandle() override;
  // Transparent, then the player at (0, 0).
  void DrawControls(Gdiplus::Graphics* graphics) override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;

  // The stream to play (the pop-up's until the player asks for it) and the file name it has.
  void SetStream(std::unique_ptr<TStream> stream, const QString& fileName);
  // The player's FreeOnEnd: the pop-up closes when playback ends.
  void SetAutoClose(bool value);
  bool AutoClose() const;
  bool Play();

  TAudioPlayer* Player() const { return FPlayer.get(); }
  bool HoldsStream() const { return FStream != nullptr; }

  // The player's OnGetStream: the held stream, once (the pop-up forgets it).
  std::unique_ptr<TStream> TakeStream(QString& fileName);
  // The player's OnNotify: playback ended.
  void PlayerNotify();

 private:
  std::unique_ptr<TAudioPlayer> FPlayer;
  std::unique_ptr<TStream> FStream;
  QString FFileName;
};

// Opens the element's sound: the stream of the element (from the data folder when options bit 1 is set),
// a pop-up owned by the main form's window that takes it, auto-close when options & 0x60, kept hidden in
// the background list (BackgroundAudio) with bit 0x40 (else shown), and playback started. Nothing without
// a stream.
void PlayAudioElement(const TElementOpenRequest& request);
// Registers PlayAudioElement as the opener of audio elements (type 21).
void RegisterAudioElementOpener();
