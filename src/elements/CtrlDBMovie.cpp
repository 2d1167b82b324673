/*
 * Shows a film on a page through an embedded player window. The loading methods only fill the
 * element's own fields; AfterAttach then copies them into the player, because each Attach starts
 * with a new one. From then on the playback methods pass calls to the player, and its commands
 * come back through PlayerCommand. Player() gives null while there is no player control, so its
 * callers test the result.
 */
#include "elements/CtrlDBMovie.h"

#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "media/FormVisorVideo.h"
#include "media/MoviePlayer.h"
#include "page/CtrlCommon.h"
#include "page/CtrlStyles.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Classes.h"

#include <algorithm>

TCtrlDBMovie::TCtrlDBMovie() : TCtrlDBField(2) {
  SetWidth(300);
  SetHeight(200);
  FOptionBit0 = true;
}

TCtrlDBMovie::~TCtrlDBMovie() = default;

QString TCtrlDBMovie::GetClassName() const { return QStringLiteral("TCtrlDBMovie"); }

TMoviePlayer* TCtrlDBMovie::Player() const { return dynamic_cast<TMoviePlayer*>(FControl.get()); }

void TCtrlDBMovie::WriteProperties(TProjectStream* writer) {
  TCtrlDBField::WriteProperties(writer);
  writer->WriteString(u"ImageName", FImageName);
  writer->WriteString(u"TimeList", FTimeList);
  // What is written is the stream the poster was made from, so the picture is not encoded again.
  if (FPoster && FPosterStream != nullptr) WriteBufferObject(writer, FPosterStream, QStringLiteral("ImageFile"));
}

void TCtrlDBMovie::ReadProperty(const QString& key, const QString& value) {
  if (key == u"ImageName") FImageName = DecodeTextValue(value);
  else if (key == u"TimeList") FTimeList = DecodeTextValue(value);
  else TCtrlDBField::ReadProperty(key, value);
}

void TCtrlDBMovie::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (className != u"TBufferObject" || name != u"ImageFile") {
    TCtrlDBField::ReadChild(stream, className, name);
    return;
  }
  // FPosterStream points at memory the poster owns, so both are cleared together; a block that
  // yields no image leaves neither.
  FPoster.reset();
  FPosterStream = nullptr;
  std::unique_ptr<TMemoryStream> bytes = ReadBufferObjectStream(stream);
  bytes->SetPosition(0);
  // The bare pointer is taken before the move, as ownership goes to the image. It is kept only if
  // an image came back, since otherwise nothing keeps the stream alive.
  TMemoryStream* raw = bytes.get();
  FPoster = CreateImageFromStream(std::move(bytes));
  if (FPoster) FPosterStream = raw;
}

void TCtrlDBMovie::LoadElement(TIBSQL& query) {
  LoadContentBeforeElement(query);
  int code = 0;
  QString path;
  // The lookup writes to locals, so the fields change only when an attached file is found.
  if (FindAttachedFile(FElementCode, code, path)) {
    FSecondCode = code;
    FSecondPath = path;
  }
}

// Every option is assigned, so a clear bit switches it off. For example, 0x00900000 has bits 20
// and 23 set: HidePanels and AutoPlay become true, LoopPlay and FullScreen false.
void TCtrlDBMovie::ApplyPlacementFlags(uint32_t flags) {
  TCtrlDBField::ApplyPlacementFlags(flags);
  FHidePanels = (flags & (1u << 20)) != 0;
  FLoopPlay = (flags & (1u << 21)) != 0;
  FFullScreen = (flags & (1u << 22)) != 0;
  FAutoPlay = (flags & (1u << 23)) != 0;
}

std::unique_ptr<TMoviePlayer> CreatePagePlayer(TComponent* owner) {
  auto player = std::make_unique<TMoviePlayer>(owner);
  player->SetStyle(StyleList != nullptr ? StyleList->VideoPlayer.get() : nullptr);
  player->SetPlayerOpen(PageSettings().PlayerOpen);
  player->SetPlayerTile(PageSettings().PlayerTile);
  return player;
}

std::unique_ptr<TWinControl> TCtrlDBMovie::CreateControl(TComponent* owner) { return CreatePagePlayer(owner); }

// Hands the fresh player its settings in a fixed order: options and callback first, then both file
// names, and only then opening and maximising, which rely on them. The second file is resolved
// only when there is a main path, but the names are set even when empty.
void TCtrlDBMovie::AfterAttach() {
  QString main;
  QString second;
  if (!FPath.isEmpty()) {
    main = GetNumberedDataFilePath(FPath, 0);
    if (!FSecondPath.isEmpty()) second = GetNumberedDataFilePath(FSecondPath, 0);
  }
  TMoviePlayer* player = Player();
  if (player == nullptr) return;
  player->SetTitle(FElementName);
  player->SetImage(FPoster.get());
  player->SetTimeList(FTimeList);
  player->SetHidePanels(FHidePanels);
  player->SetLoopPlay(FLoopPlay);
  // Edit mode suppresses automatic playback here, and the later AutoPlay() test relies on it.
  // FAutoPlay itself stays as loaded.
  player->SetAutoPlay(FAutoPlay && !IsEditMode());
  player->SetOwnerElement(this);
  player->OnCommand = [this](TCtrlObject* sender, int command, int64_t value, int kind) {
    PlayerCommand(sender, command, value, kind);
  };
  player->SetDecodeMode(PageSettings().DecodeFiles);
  player->SetStretch(PageSettings().VideoStretch);
  player->SetFileName(main);
  player->SetSecondFile(second);
  if (player->AutoPlay()) player->OpenMedia(true);
  if (!IsEditMode() && FFullScreen) player->Maximize();
}

// VideoStretch is shared through the page settings and travels both ways: maximising copies the
// setting into the player, and the stretch command copies the player's choice back.
void TCtrlDBMovie::PlayerCommand(TCtrlObject*, int command, int64_t, int) {
  TMoviePlayer* player = Player();
  switch (command) {
    case cmdMovieClose:
    case cmdMovieEnded:
      // A film with a click target leads on to it, and leaves the page.
      if (RunClickAction() && FControl) FControl->SetVisible(false);
      break;
    case cmdMovieMaximize:
      if (player != nullptr) player->SetStretch(PageSettings().VideoStretch);
      break;
    case cmdMovieStretch:
      if (player != nullptr) PageSettings().VideoStretch = player->Stretch();
      break;
    default: break;
  }
}

bool TCtrlDBMovie::Attach(TComponent* owner, TWinControl* host) { return TCtrlDBField::Attach(owner, host); }

void TCtrlDBMovie::Detach() {
  // The media is closed before the base detaches, while Player() can still find the control.
  if (TMoviePlayer* player = Player()) player->CloseMedia();
  TCtrlDBField::Detach();
}

void TCtrlDBMovie::SetViewport(int originX, int originY, float zoom) { TCtrlDBField::SetViewport(originX, originY, zoom); }

void TCtrlDBMovie::UpdateLayout(Gdiplus::Graphics* g) {
  // Each side is raised on its own: 200 × 250 becomes 300 × 250. With the panels hidden, smaller
  // sizes are left alone.
  if (!FHidePanels) {
    if (Width() < 300) SetWidth(300);
    if (Height() < 200) SetHeight(200);
  }
  TCtrlDBField::UpdateLayout(g);
}

void TCtrlDBMovie::Paint(Gdiplus::Graphics*, int, int, uint16_t) {}

void TCtrlDBMovie::PaintOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t) {
  TMoviePlayer* player = Player();
  if (player == nullptr || g == nullptr || Width() <= 0 || Height() <= 0) return;
  // The 24-bit format has no alpha, so the picture covers its whole rectangle on the page.
  Gdiplus::Bitmap picture(Width(), Height(), Gdiplus::PixelFormat24bppRGB);
  {
    // The inner block ends the canvas before the bitmap is used as a source, so its drawing is
    // finished and the bitmap is no longer bound to it.
    Gdiplus::Graphics canvas(&picture);
    player->PaintTo(&canvas);
  }
  g->DrawImage(&picture, Gdiplus::Rect(PaintLeft(originX), PaintTop(originY), Width(), Height()), 0, 0, Width(),
               Height(), Gdiplus::UnitPixel);
}

void TCtrlDBMovie::Stop() {
  if (TMoviePlayer* player = Player()) {
    player->Stop();
    player->Restore();
  }
}

void TCtrlDBMovie::Play() {
  if (TMoviePlayer* player = Player()) player->Play();
}

void TCtrlDBMovie::Pause() {
  if (TMoviePlayer* player = Player()) player->Pause();
}

void TCtrlDBMovie::SetPlaying(bool value) {
  // Switching off is a full Stop, which also brings a maximised player back to the page.
  if (value) Play();
  else Stop();
}

void TCtrlDBMovie::SetPaused(bool value) {
  // Clearing the pause calls Play whether or not the film was paused before.
  if (value) Pause();
  else Play();
}

void TCtrlDBMovie::SetMaximized(bool value) {
  TMoviePlayer* player = Player();
  if (player == nullptr) return;
  if (value) player->Maximize();
  else player->Restore();
}
