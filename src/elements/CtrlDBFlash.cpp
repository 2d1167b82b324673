/*
 * Plays a Flash movie or an flv film inside a page element and turns the movie's commands into
 * window commands. The path decides which control CreateControl makes, and Player and VideoPlayer
 * then tell the rest of the code which of the two is there. AfterAttach gives the control its
 * content once it is embedded: an address for a movie, or streams read from the book for a film.
 * Calls from the movie come back through FlashCall and BookCommand, which post to the owner
 * window. For off-screen painting a stored preview picture is preferred, and ExtendReadyDeadline
 * waits for a movie that has none.
 */
#include "elements/CtrlDBFlash.h"

#include "common/DecCrcStream.h"
#include "common/ResStrings.h"
#include "common/SqlUtils.h"
#include "common/Utils.h"
#include "elements/CtrlDBMovie.h"
#include "media/MoviePlayer.h"
#include "page/ContentAddress.h"
#include "page/ElementFiles.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "page/BookElement.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/activex/FlashPlayer.h"
#include "platform/vcl/Controls.h"
#include "platform/win32/Window.h"
#include "platform/win32/WinTypes.h"
#include "platform/xml/XmlDocument.h"

#include <QEventLoop>
#include <QImage>
#include <QTimer>

namespace {

constexpr int kResErrorIn = 32864;

// Accepts plain digits and nothing else: "25" passes, while "-5", "2.5" and the empty text do not.
// BookCommand uses this to choose between a code and a name.
bool IsNumeric(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// The film's bytes as its address delivers them. A stored file is copied out whole here, on this thread:
// the player's readers run on threads of their own, and a blob read from there would race the database's
// other users (and end with its transaction).
std::unique_ptr<TStream> OpenVideoFile(const TFlashVideoFile& file) {
  try {
    // A local film is a file already, so it is opened directly with kind 0 and needs no copy.
    if (file.Local) return OpenContentFile(file.Address, 0);
    std::unique_ptr<TStream> stored = OpenElementStream(file.Code, file.Path, file.Kind, false);
    auto copy = std::make_unique<TMemoryStream>();
    // A null stream leaves the copy empty, which has the same effect as a film that is not there.
    if (stored) copy->LoadFromStream(stored.get());
    return copy;
  } catch (const Exception&) {
    // An error must not escape into the player that asked for the stream, so it becomes an empty
    // film.
    return std::make_unique<TMemoryStream>();
  }
}

}  // namespace

bool IsFlashVideoPath(const QString& path) {
  // The extension is compared in lower case, the prefix exactly as written: "Intro.FLV" is a film,
  // "intro.swf" is not.
  return !path.startsWith(QStringLiteral("http://")) && path.toLower().endsWith(QStringLiteral(".flv"));
}

void LoadFlashVideo(TMovieWindow& window, const QString& title, const TFlashVideoFile& main,
                    const TFlashVideoFile& second) {
  // The stream handler is set last and holds copies of both films, because the window may ask for
  // a stream after the caller's structures are gone.
  window.SetTitle(title);
  window.SetFileName(main.Address);
  // A second film is not offered without a first one.
  window.SetSecondFile(main.Address.isEmpty() ? QString() : second.Address);
  // The names are addresses, never opened by the player itself: every one gets a stream, empty when
  // there is no such film.
  window.OnGetStream = [main, second](const QString& name) -> std::unique_ptr<TStream> {
    // The main film is tested first, so it is the one opened if both addresses are equal.
    if (name == main.Address) return OpenVideoFile(main);
    if (name == second.Address) return OpenVideoFile(second);
    return std::make_unique<TMemoryStream>();
  };
}

TCtrlDBFlash::TCtrlDBFlash() : TCtrlDBVisor(kElementTypeFlash) {
  SetWidth(320);  // through the setters, which keep the anchor size in step
  SetHeight(240);
  FOptionBit0 = true;
}

TCtrlDBFlash::~TCtrlDBFlash() = default;

QString TCtrlDBFlash::GetClassName() const { return QStringLiteral("TCtrlDBFlash"); }

// Setting the present value again does nothing, so loading defaults does not mark the element as
// changed. The two setters below keep the same rule.
void TCtrlDBFlash::SetStretch(bool value) {
  if (value == FStretch) return;
  FStretch = value;
  SetChanged(true);
}

void TCtrlDBFlash::SetProportional(bool value) {
  if (value == FProportional) return;
  FProportional = value;
  SetChanged(true);
}

void TCtrlDBFlash::SetNoScale(bool value) {
  if (value == FNoScale) return;
  FNoScale = value;
  SetChanged(true);
}

// Null while no control is embedded, and null for a film. Callers must test the result each time
// instead of keeping it, because the control comes and goes with Attach and Detach.
TFlashPlayer* TCtrlDBFlash::Player() const { return dynamic_cast<TFlashPlayer*>(GetControl()); }

TMoviePlayer* TCtrlDBFlash::VideoPlayer() const { return dynamic_cast<TMoviePlayer*>(GetControl()); }

// The path must be loaded before this runs, since it alone selects the kind of control. The
// handlers capture this element, which owns the control they are set on.
std::unique_ptr<TWinControl> TCtrlDBFlash::CreateControl(TComponent* owner) {
  if (IsFlashVideoPath(FPath)) return CreatePagePlayer(owner);
  std::unique_ptr<TFlashPlayer> player = CreateFlashPlayer(owner);
  // Readiness latches: once state 2 or 4 was seen, a later lower state does not take it back.
  // AfterAttach resets it for the next movie.
  player->OnReadyStateChange = [this](int state) { FReady = FReady || state == 2 || state == 4; };
  player->OnFSCommand = [this](const QString& command, const QString& arguments) { BookCommand(command, arguments); };
  player->OnInvoke = [this](const QString& name, const TXmlElement& arguments) { FlashCall(name, arguments); };
  return player;
}

void TCtrlDBFlash::ApplyPlacementFlags(uint32_t flags) {
  TCtrlDBVisor::ApplyPlacementFlags(flags);
  // Bit 16 is inverted, bit 17 is not. Flags of 0 give stretched but not proportional; 0x30000
  // gives proportional without stretch.
  SetStretch((flags & (1u << 16)) == 0);
  SetProportional((flags & (1u << 17)) != 0);
  FTransparent = (flags & (1u << 20)) != 0;
}

void TCtrlDBFlash::ApplyElementOptions(uint16_t options) {
  TCtrlDBVisor::ApplyElementOptions(options);
  FLocalFile = (options & 0x002) != 0;
  SetNoScale((options & 0x004) != 0);
}

void TCtrlDBFlash::ApplyScaleMode() {
  FVideo = IsFlashVideoPath(FPath);
  TFlashPlayer* player = Player();
  if (FVideo || player == nullptr) return;
  // Proportional matters only together with stretch: both give show-all, stretch alone gives exact
  // fit, and no stretch gives no-scale in either case. FNoScale is not looked at here;
  // ApplyNoScale adds it for the viewer.
  player->SetScaleMode(FStretch && FProportional ? kFlashShowAll : FStretch ? kFlashExactFit : kFlashNoScale);
  player->SetMenu(false);
}

void TCtrlDBFlash::ApplyNoScale() {
  TFlashPlayer* player = Player();
  if (player != nullptr && !FVideo && FNoScale) player->SetScaleMode(kFlashNoScale);
}

void TCtrlDBFlash::AfterAttach() {
  // A film takes its own path and returns, so the Flash settings below are not applied to it.
  if (TMoviePlayer* video = VideoPlayer()) {
    LoadVideo(*video);
    return;
  }
  TFlashPlayer* player = Player();
  if (player == nullptr || FPath.isEmpty()) return;
  // Cleared before SetMovie, so that the state changes of the new movie are the ones that set it
  // again.
  FReady = false;
  // A transparent movie is imitated by giving it the host's colour, cut to its 24 colour bits.
  if (Host() != nullptr && FTransparent) player->SetBackgroundColor(static_cast<int>(Host()->Color() & 0xFFFFFF));
  ApplyScaleMode();
  // A web address is used as it stands; any other path becomes a content address of this element.
  FMovieAddress = FPath.startsWith(QStringLiteral("http://")) ? FPath : BuildElementUrl(FPath, GetElementCode(), -1, FLocalFile);
  player->SetMovie(FMovieAddress);
}

void TCtrlDBFlash::LoadVideo(TMoviePlayer& player) {
  FVideo = true;
  FMovieAddress = BuildElementUrl(FPath, GetElementCode(), -1, FLocalFile);
  // The kind must suit where the bytes are: a local file is taken as it is, a stored one follows
  // the decoding setting.
  const TFlashVideoFile main{FMovieAddress, GetElementCode(), FPath, FLocalFile ? 0 : PageSettings().DecodeFiles, FLocalFile};
  TFlashVideoFile second;
  second.Address = SecondVideoAddress(second.Code, second.Path);
  player.SetOwnerElement(this);
  player.SetDecodeMode(PageSettings().DecodeFiles);
  player.SetStretch(PageSettings().VideoStretch);
  // The stretch choice is the one of every film, as with the film elements.
  player.OnCommand = [this](TCtrlObject*, int command, int64_t, int) {
    // The player is looked up again instead of being captured, so a command that comes without an
    // embedded film player is ignored.
    TMoviePlayer* video = VideoPlayer();
    if (video == nullptr) return;
    // The player's choice is written to the shared settings; maximising reads it back, so a choice
    // made in another film takes effect here too.
    if (command == cmdMovieStretch) PageSettings().VideoStretch = video->Stretch();
    if (command == cmdMovieMaximize) video->SetStretch(PageSettings().VideoStretch);
  };
  // Comes last, when owner, decoding, stretch and command handler are already in place for the
  // films.
  LoadFlashVideo(player, GetElementName(), main, second);
}

QString TCtrlDBFlash::SecondVideoAddress(int& code, QString& path) const {
  // Both results are reset first, so a caller reusing its variables does not see the code of an
  // earlier film. The code is filled in only when the element's row was found.
  code = 0;
  path.clear();
  int options = 0;
  if (FLlamaEle <= 0 || GetElementInfo(FLlamaEle, path, options) == 0) return QString();
  code = FLlamaEle;
  return BuildElementUrl(path, FLlamaEle, 0, false);
}

void TCtrlDBFlash::ShowViewer() {
  // A video is maximised by its movie player, into the player's own form.
  if (TMoviePlayer* video = VideoPlayer()) {
    video->Maximize();
    return;
  }
  // The no-scale option applies to the enlarged view, so it is set just before the viewer opens.
  // ViewerClosed puts the page's own scale mode back.
  ApplyNoScale();
  TCtrlDBVisor::ShowViewer();
}

void TCtrlDBFlash::ViewerClosed() {
  ApplyScaleMode();
  TCtrlDBVisor::ViewerClosed();
}

void TCtrlDBFlash::Stop() {
  if (TFlashPlayer* player = Player()) player->StopPlay();
  // A film may be maximised in the player's form, so stopping also brings it back to the page.
  if (TMoviePlayer* video = VideoPlayer()) {
    video->Stop();
    video->Restore();
  }
}

void TCtrlDBFlash::Detach() {
  // Must precede the base call, after which the control can no longer be reached through
  // VideoPlayer.
  if (TMoviePlayer* video = VideoPlayer()) video->CloseMedia();
  TCtrlDBVisor::Detach();
}

bool TCtrlDBFlash::BookCommand(const QString& command, const QString& argument) {
  if (OwnerWindow() == nullptr) return false;
  const bool numeric = IsNumeric(argument);
  // The command carries an address and is handled after this call returns, so the text is kept in
  // a member instead of pointing at the argument.
  auto postText = [this, &argument](int code) {
    FCommandText = argument;
    PostCommand(code, reinterpret_cast<intptr_t>(&FCommandText));
  };
  if (command == u"elemento") {
    // A numeric element code is sent negated: "25" posts 115 with -25, while "ejecutar" below
    // posts FLlamaEle with its own sign. A name such as "intro" goes out as text with 118.
    if (numeric) PostCommand(115, -argument.toLongLong());
    else postText(118);
    return true;
  }
  if (command == u"pagina" || command == u"bloque") {
    if (ViewerForm() != nullptr) return false;  // the page stays while the movie is maximised
    if (numeric) PostCommand(111, static_cast<intptr_t>(argument.toLongLong()));
    else postText(117);
    return true;
  }
  if (command == u"ejecutar") {
    // The page target wins over the element target. While the viewer is open it blocks the command
    // altogether; there is no fall-back to FLlamaEle.
    if (FLlamaBlq > 0) {
      if (ViewerForm() != nullptr) return false;
      PostCommand(111, FLlamaBlq);
      return true;
    }
    if (FLlamaEle > 0) {
      PostCommand(115, FLlamaEle);
      return true;
    }
    return false;
  }
  if (command == u"exec_script") {
    // The handler of 141 frees the copy.
    PostScriptCall(argument);
    return true;
  }
  if (command == u"sig_pagina") {
    PostCommand(119, 0);
    return true;
  }
  if (command == u"ant_pagina") {
    PostCommand(120, 0);
    return true;
  }
  return false;
}

bool TCtrlDBFlash::GetScore(double& score) {
  TFlashPlayer* player = Player();
  if (player == nullptr) return false;
  try {
    // The answer is a small XML text. A root named number with the text 7.5 sets the score to 7.5;
    // any other root, or no answer, returns false and leaves the score untouched.
    const QString answer = FlashCallFunction(player, QStringLiteral("Evaluate"), QString());
    if (answer.isEmpty()) return false;
    TXmlDocument document;
    // Unreadable XML is raised as an exception so that it reaches the reader through the same
    // message as a failed call.
    if (!document.LoadFromBytes(answer.toUtf8())) throw Exception(document.Error());
    if (document.Root().Name != u"number") return false;
    score = StrToFloatLoose(document.Root().Text);
    return true;
  } catch (const Exception& e) {
    ShowMessageBoxResCaption(LoadResString(kResErrorIn).replace(QStringLiteral("%s"), e.Message()) +
                                 QStringLiteral(":\r\n") + e.Message(),
                             SResError, MB_ICONERROR);
    return false;
  }
}

void TCtrlDBFlash::FlashCall(const QString& name, const TXmlElement& arguments) {
  if (name == u"BookCommand") {
    // A call with fewer than two arguments is ignored, and further arguments are not read.
    if (arguments.Children.size() >= 2) BookCommand(arguments.Children[0].Text, arguments.Children[1].Text);
    return;
  }
  if (name == u"getVideoData") {
    int code = 0;
    QString path;
    // The movie needs just the address of the second film; the code and path are by-products
    // dropped here.
    FlashSetVideoData(Player(), FMovieAddress, SecondVideoAddress(code, path), false, false, GetElementName());
  }
}

// ----- off-screen painting -----

namespace {

constexpr int kElementTypePreview = 37;
constexpr DWORD kReadyWaitMs = 25000;
constexpr DWORD kDeadlineAheadMs = 10000;

}  // namespace

void TCtrlDBFlash::LoadPreview() {
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr || GetElementCode() == 0) return;
  TIBSQL& q = dm->SqlQuery1;
  // The query is shared by the data module, so the guard closes it on every way out, including an
  // exception.
  TSqlCloseGuard close(q);
  SqlSetStatement(q, QStringLiteral("SELECT E.contenido FROM elemento E LEFT JOIN archivo A ON E.codigo= A.archivo "
                                    "WHERE A.elemento= :elemento and E.tipo_elem= :tipo_elem"));
  SqlSetParamInt(q, QStringLiteral("elemento"), GetElementCode());
  SqlSetParamInt(q, QStringLiteral("tipo_elem"), kElementTypePreview);
  SqlOpen(q);
  // Without a row FPreview stays null, and a later caller will look it up again.
  if (q.Eof()) return;
  FPreview = LoadBlobImageStream(q, QStringLiteral("contenido"), nullptr);
}

void TCtrlDBFlash::ExtendReadyDeadline(uint32_t* deadline) {
  if (FPreview == nullptr) LoadPreview();
  // With a preview the control is not painted, so there is nothing to wait for. A film has no
  // Flash player and returns here too; the deadline is left alone in both cases.
  if (FPreview != nullptr || Player() == nullptr) return;
  // Measured as elapsed time, so that the tick counter's wrap-around neither ends the wait early nor makes
  // it endless.
  const DWORD start = GetTickCount();
  bool clockRuns = true;
  while (!FReady && GetTickCount() - start < kReadyWaitMs) {
    // Events are handled as they come for 10 ms at a time: the movie's page needs many small steps of
    // the queue, which a plain pause between two passes would hold up.
    const DWORD before = GetTickCount();
    if (clockRuns) {
      QEventLoop idle;
      QTimer::singleShot(10, &idle, &QEventLoop::quit);
      idle.exec();
    }
    PumpMessages(false);
    if (!FReady && GetTickCount() == before) {
      // A clock that does not follow real time (the tests' manual one) is moved on by the pause instead.
      clockRuns = false;
      Sleep(10);
    }
  }
  const uint32_t least = GetTickCount() + kDeadlineAheadMs;
  // The signed difference keeps the comparison right across a counter wrap. At tick 100000 the
  // least deadline is 110000: one of 105000 is moved there, one of 200000 stays.
  if (deadline != nullptr && static_cast<int32_t>(least - *deadline) > 0) *deadline = least;
}

void TCtrlDBFlash::PaintOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t) {
  if (g == nullptr || Width() <= 0 || Height() <= 0) return;
  if (FPreview == nullptr) LoadPreview();
  const Gdiplus::Rect target(PaintLeft(originX), PaintTop(originY), Width(), Height());
  if (FPreview != nullptr) {
    g->DrawImage(FPreview.get(), target, 0, 0, static_cast<int>(FPreview->GetWidth()),
                 static_cast<int>(FPreview->GetHeight()), Gdiplus::UnitPixel);
    return;
  }
  TFlashPlayer* player = Player();
  TMoviePlayer* video = VideoPlayer();
  if (player == nullptr && video == nullptr) return;
  // The control is composed on an opaque white bitmap of the element's size first, so transparent
  // parts of a snapshot come out white.
  Gdiplus::Bitmap picture(Width(), Height(), Gdiplus::PixelFormat24bppRGB);
  {
    // The inner scope ends the canvas before its bitmap is used as a source below.
    Gdiplus::Graphics canvas(&picture);
    canvas.Clear(Gdiplus::Color(255, 255, 255, 255));
    if (video != nullptr) {
      video->PaintTo(&canvas);
    } else {
      QImage shot = player->Snapshot().convertToFormat(QImage::Format_ARGB32);
      if (!shot.isNull()) {
        // This bitmap uses the snapshot's memory instead of copying it, so the image must outlive
        // it. The conversion to ARGB32 above makes the pixel layouts match.
        Gdiplus::Bitmap control(shot.width(), shot.height(), static_cast<int>(shot.bytesPerLine()),
                                Gdiplus::PixelFormat32bppARGB, shot.bits());
        // The snapshot may differ in size from the element and is scaled to fit: 640 by 480 pixels
        // fill a 320 by 240 element. A null snapshot leaves the area white.
        canvas.DrawImage(&control, Gdiplus::Rect(0, 0, Width(), Height()), 0, 0, shot.width(), shot.height(),
                         Gdiplus::UnitPixel);
      }
    }
  }
  g->DrawImage(&picture, target, 0, 0, Width(), Height(), Gdiplus::UnitPixel);
}
