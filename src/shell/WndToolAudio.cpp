/*
 * Plays a sound element in a pop-up that frees itself. The opener gets the stream first, then
 * creates the pop-up, hands it the stream and starts the player, which calls back into the pop-up
 * for the stream and at the end of playback. That end does not close the pop-up directly: it
 * queues a task, and a shared set of live pop-ups tells the task whether its object still exists.
 * Drawing and mouse input go to the player before the base bar.
 */
#include "shell/WndToolAudio.h"

#include "media/AudioPlayer.h"
#include "media/WndBasic.h"
#include "page/CtrlCommon.h"
#include "page/ElementFiles.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/Forms.h"
#include "common/ListObject.h"
#include "shell/BookSettings.h"

#include <QFileInfo>

#include <set>

namespace {

constexpr int kAudioElement = 21;
constexpr int kOptionExternal = 2;
// Two bits, one of them the background bit, so a background sound also closes itself at the end:
// 0x42 & 0x60 is 0x40, not zero, while 0x02 & 0x60 is 0.
constexpr int kOptionAutoClose = 0x60;
constexpr int kOptionBackground = 0x40;

// The pop-ups alive now: a closing task checks that its pop-up still is.
std::set<TWndToolAudio*>& Alive() {
  static std::set<TWndToolAudio*> alive;
  return alive;
}

}  // namespace

TWndToolAudio::TWndToolAudio() : FPlayer(std::make_unique<TAudioPlayer>()) {
  Alive().insert(this);
  FPlayer->OnNotify = [this](TAudioPlayer*, UINT) { PlayerNotify(); };
  FPlayer->OnGetStream = [this](TAudioPlayer*, QString& fileName) { return TakeStream(fileName); };
}

TWndToolAudio::~TWndToolAudio() {
  // Erased first, so a close task still queued finds nothing to close. The player then goes before
  // the stream; by declaration order it would be destroyed last.
  Alive().erase(this);
  FPlayer.reset();
  FStream.reset();
}

QString TWndToolAudio::GetClassName() const { return QStringLiteral("TWndToolAudio"); }

void TWndToolAudio::SetStream(std::unique_ptr<TStream> stream, const QString& fileName) {
  FStream = std::move(stream);
  FFileName = fileName;
}

void TWndToolAudio::SetAutoClose(bool value) { FPlayer->FreeOnEnd = value; }

bool TWndToolAudio::AutoClose() const { return FPlayer->FreeOnEnd; }

bool TWndToolAudio::Play() { return FPlayer->Play(); }

std::unique_ptr<TStream> TWndToolAudio::TakeStream(QString& fileName) {
  fileName = FFileName;
  return std::move(FStream);
}

void TWndToolAudio::PlayerNotify() {
  if (!FPlayer->FreeOnEnd && Visible() && HandleAllocated()) return;
  // Closed from the event loop: the player's notice is still running now.
  TWndToolAudio* self = this;
  PostDeferredTask([self] {
    if (Alive().count(self) == 0) return;
    if (self->HandleAllocated()) {
      self->Close();
    } else {
      // Without a native window there is no window destruction to free the object, so it is
      // deleted directly.
      delete self;
    }
  });
}

void TWndToolAudio::AfterCreateHandle() {
  TPoint pointer;
  GetCursorPos(&pointer);
  FPlayer->OnChange = [this](TAudioPlayer*) {
    if (Visible()) Invalidate(false);
  };
  FPlayer->Attach(nullptr, nullptr);
  int width = 0;
  int height = 0;
  FPlayer->AdjustSize(width, height);
  // With the pointer at (500, 300) and a player of 200 by 40, the window's left top corner is
  // (300, 300).
  SetBounds(pointer.X - width, pointer.Y, width, height);
  if (ArrowCursor != nullptr) SetCursor(ArrowCursor);
  TWndToolBar::AfterCreateHandle();
}

void TWndToolAudio::DrawControls(Gdiplus::Graphics* graphics) {
  FPlayer->Paint(graphics, 0, 0);
  TWndToolBar::DrawControls(graphics);
}

bool TWndToolAudio::MouseMove(int x, int y) {
  if (FPlayer->MouseMove(x, y)) {
    Invalidate(false);
    return true;
  }
  return TWndToolBar::MouseMove(x, y);
}

bool TWndToolAudio::MouseDown(int x, int y) {
  if (FPlayer->MouseDown(x, y)) {
    Invalidate(false);
    return true;
  }
  return TWndToolBar::MouseDown(x, y);
}

bool TWndToolAudio::MouseUp(int x, int y) {
  if (FPlayer->MouseUp(x, y)) {
    // The reader works the bar: the pop-up stays when the sound ends.
    SetAutoClose(false);
    Invalidate(false);
    return true;
  }
  return TWndToolBar::MouseUp(x, y);
}

void PlayAudioElement(const TElementOpenRequest& request) {
  // The separators are unified so that QFileInfo finds the last part: snd\a.mp3 gives a.mp3.
  const QString fileName = QFileInfo(QString(request.Path).replace(u'\\', u'/')).fileName();
  std::unique_ptr<TStream> stream =
      OpenElementStream(request.Code, fileName, BookSettings().DecodeFiles, (request.Options & kOptionExternal) != 0);
  if (stream == nullptr) return;
  auto* popup = new TWndToolAudio();  // frees itself when it closes, or goes with the background list
  if (request.Owner != nullptr) popup->SetOwnerHandle(request.Owner->Handle());
  // The stream must be in place before Play, because the player fetches it through TakeStream.
  popup->SetStream(std::move(stream), fileName);
  popup->SetAutoClose((request.Options & kOptionAutoClose) != 0);
  if ((request.Options & kOptionBackground) != 0) {
    BackgroundAudio().Add(popup);  // the list owns it; it leaves the list when it frees itself
  } else {
    popup->Show(true);
  }
  popup->Play();
}

void RegisterAudioElementOpener() { RegisterElementOpener(kAudioElement, &PlayAudioElement); }
