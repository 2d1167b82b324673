/*
 * Joins a page element to its audio player: page coordinates become bar coordinates, flag bits
 * become play options, and play commands pass straight through. The player calls back through two
 * hooks set in the constructor, one to redraw the element and one to fetch the sound. Loop, pause
 * and count options live in the player alone, while auto play and the external mark stay here.
 */
#include "elements/CtrlDBAudio.h"

#include "media/AudioPlayer.h"
#include "page/ElementFiles.h"
#include "page/PageSettings.h"

TCtrlDBAudio::TCtrlDBAudio() : TCtrlDBField(21), FPlayer(std::make_unique<TAudioPlayer>()) {
  FPlayer->OnChange = [this](TAudioPlayer*) { Invalidate(); };
  FPlayer->OnGetStream = [this](TAudioPlayer* player, QString& fileName) { return GetStream(player, fileName); };
}

// The player is destroyed after this body, so its hooks are cleared first; a late call would reach
// an element half gone.
TCtrlDBAudio::~TCtrlDBAudio() {
  FPlayer->OnChange = nullptr;
  FPlayer->OnGetStream = nullptr;
}

QString TCtrlDBAudio::GetClassName() const { return QStringLiteral("TCtrlDBAudio"); }

// For example, 0x05200000 sets bit 21 and a count of 5: looping, no auto play. The 0x7F mask keeps
// bit 31 out of the count.
void TCtrlDBAudio::ApplyPlacementFlags(uint32_t flags) {
  TCtrlDBField::ApplyPlacementFlags(flags);
  FPlayer->LoopPlay = (flags & (1u << 21)) != 0;
  FAutoPlay = (flags & (1u << 23)) != 0;
  FPlayer->MaxCount = static_cast<int32_t>((flags >> 24) & 0x7F);
  FPlayer->NotPause = (flags & (1u << 31)) != 0;
}

void TCtrlDBAudio::ApplyElementOptions(uint16_t options) {
  TCtrlDBField::ApplyElementOptions(options);
  FExternalFile = (options & 0x2) != 0;
}

bool TCtrlDBAudio::GetLoopPlay() const { return FPlayer->LoopPlay; }
void TCtrlDBAudio::SetLoopPlay(bool value) { FPlayer->LoopPlay = value; }
bool TCtrlDBAudio::GetNotPause() const { return FPlayer->NotPause; }
void TCtrlDBAudio::SetNotPause(bool value) { FPlayer->NotPause = value; }
int TCtrlDBAudio::GetMaxCount() const { return FPlayer->MaxCount; }
void TCtrlDBAudio::SetMaxCount(int value) { FPlayer->MaxCount = value; }

void TCtrlDBAudio::SetPlaying(bool value) {
  if (value) Play();
  else Stop();
}

void TCtrlDBAudio::SetPaused(bool value) {
  // False calls Play without asking whether anything was paused, so it also starts a stopped
  // sound.
  if (value) Pause();
  else Play();
}

void TCtrlDBAudio::Stop() { FPlayer->Stop(); }
void TCtrlDBAudio::Play() { FPlayer->Play(); }
void TCtrlDBAudio::Pause() { FPlayer->Pause(); }

bool TCtrlDBAudio::Attach(TComponent* owner, TWinControl* host) {
  FPlayer->Attach(owner, host);
  return TCtrlDBField::Attach(owner, host);
}

// The reverse of Attach: the player is attached first and detached last.
void TCtrlDBAudio::Detach() {
  TCtrlDBField::Detach();
  FPlayer->Detach();
}

void TCtrlDBAudio::AfterAttach() {
  if (OwnerWindow() == nullptr) return;
  // Each showing begins from stopped, also when auto play is off.
  FPlayer->Stop();
  if (!IsEditMode() && FAutoPlay) FPlayer->Play();
}

void TCtrlDBAudio::UpdateLayout(Gdiplus::Graphics* g) {
  TCtrlDBField::UpdateLayout(g);
  int width = Width();
  int height = Height();
  // Takes the field's size and changes both values in place, so it must follow the base layout.
  FPlayer->AdjustSize(width, height);
  SetWidth(width);
  SetHeight(height);
}

void TCtrlDBAudio::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  // The layer stands between x and y in this call.
  FPlayer->PaintLayer(g, Left() - originX, layer, Top() - originY);
}

bool TCtrlDBAudio::ContainsPoint(int x, int y) const {
  // Right and bottom edges are outside: Left 10 and Width 144 cover x from 10 to 153.
  return x >= Left() && x < Left() + Width() && y >= Top() && y < Top() + Height();
}

bool TCtrlDBAudio::MouseMove(int x, int y) { return FPlayer->MouseMove(x - Left(), y - Top()); }
bool TCtrlDBAudio::MouseDown(int x, int y) { return FPlayer->MouseDown(x - Left(), y - Top()); }
bool TCtrlDBAudio::MouseUp(int x, int y) { return FPlayer->MouseUp(x - Left(), y - Top()); }

std::unique_ptr<TStream> TCtrlDBAudio::GetStream(TAudioPlayer*, QString& fileName) {
  if (FPath.isEmpty()) return nullptr;
  // Set before opening, so the name is filled in even if no stream results; with an empty path it
  // stays untouched.
  fileName = ElementFileName(FPath);
  return OpenElementStream(FElementCode, FPath, PageSettings().DecodeFiles, FExternalFile);
}
