/*
 * Shows one control, such as a movie, a file viewer or a page element's own control, in a window
 * whose title bar and buttons are drawn from skin pictures. Content is either made by the form and
 * destroyed by it, or lent and later put back at its old parent and place; SetContentControl
 * handles both. The openers registered at the end create the forms: Show leads to DoShow, which
 * asks CreateContent for a control when none was set. Closing frees the form, so the openers do
 * not delete it.
 */
#include "shell/FormVisorFiles.h"

#include "elements/CtrlDBFlash.h"
#include "elements/CtrlDBVisor.h"
#include "media/MoviePlayer.h"
#include "page/ContentAddress.h"
#include "page/MainStyleList.h"
#include "page/ElementFiles.h"
#include "page/CtrlStyles.h"
#include "page/PageSettings.h"
#include "platform/activex/FileViewers.h"
#include "platform/activex/FlashPlayer.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/DCGraphics.h"
#include "platform/win32/Window.h"
#include "shell/ElementOpeners.h"
#include "shell/WndLibro.h"

namespace gp = Gdiplus;

namespace {

constexpr int kTitleSlice = 12;
constexpr int kButtonFrames = 4;

// A picture holds its button states side by side, so a strip 80 wide has four frames of 20. No
// picture gives 0, which leaves the button an empty box.
int StripFrameWidth(gp::Image* picture) {
  return picture != nullptr ? static_cast<int>(picture->GetWidth()) / kButtonFrames : 0;
}
int PictureHeight(gp::Image* picture) { return picture != nullptr ? static_cast<int>(picture->GetHeight()) : 0; }

}  // namespace

TFormVisorFiles::TFormVisorFiles(TComponent* owner) : TFormVisorBase(owner) {
  SetColor(clBlack);
  SetBounds((Screen()->Width() - 640) / 2, (Screen()->Height() - 500) / 2, 640, 500);
  // The order counts: Resize places the other buttons from the close button, so that one comes
  // first and stays even without a picture. Its box is then empty and is neither drawn nor hit.
  const struct {
    int command;
    gp::Image* picture;
  } buttons[] = {{kVisorClose, FlashMinImage}, {kVisorMaximize, FlashMaximImage}, {kVisorRestore, FlashMinimImage}};
  for (const auto& b : buttons) {
    if (b.picture == nullptr && b.command != kVisorClose) continue;  // the skin has no such button
    TTitleButton button;
    button.Command = b.command;
    button.Picture = b.picture;
    FButtons.push_back(button);
  }
}

TFormVisorFiles::~TFormVisorFiles() { SetContentControl(nullptr); }

int TFormVisorFiles::TitleHeight() const { return PictureHeight(FlashWndImage); }

bool TFormVisorFiles::TitleButton(int command, TRect& bounds, bool& visible) const {
  for (const TTitleButton& b : FButtons) {
    if (b.Command != command) continue;
    bounds = b.Bounds;
    visible = b.Visible;
    return true;
  }
  return false;
}

std::unique_ptr<TWinControl> TFormVisorFiles::CreateContent() { return nullptr; }

// Null takes the present content out. Passing the same control again changes nothing, which keeps
// the saved parent and bounds from being overwritten with the form's own.
void TFormVisorFiles::SetContentControl(TWinControl* control) {
  if (control == FContent) return;
  if (FContent != nullptr) {
    if (FLent) {
      SetViewerParent(FContent, FOldParent);
      FContent->SetBounds(FOldBounds.Left, FOldBounds.Top, FOldBounds.Right - FOldBounds.Left,
                          FOldBounds.Bottom - FOldBounds.Top);
    } else {
      FMadeContent.reset();
    }
  }
  FContent = control;
  FLent = false;
  FOldParent = nullptr;
  if (control == nullptr) return;
  // Whatever FMadeContent does not hold counts as lent, so a made control must be stored there
  // before it is passed in. Parent and bounds are noted before the move changes them.
  FLent = control != FMadeContent.get();
  FOldParent = control->Parent();
  FOldBounds = Bounds(control->Left(), control->Top(), control->Width(), control->Height());
  SetViewerParent(control, this);
  control->SetVisible(true);
  Resize();
}

void TFormVisorFiles::ReplaceContent(std::unique_ptr<TWinControl> control) {
  // The old content has to leave first. If FMadeContent already held the new control, taking out
  // the old made one would reset that pointer and destroy the new one.
  SetContentControl(nullptr);
  FMadeContent = std::move(control);
  SetContentControl(FMadeContent.get());
}

void TFormVisorFiles::DoShow() {
  // A control set before Show is kept, which is how a lent one gets in. CreateContent may return
  // null, and then the frame shows without content.
  if (FContent == nullptr) {
    FMadeContent = CreateContent();
    if (FMadeContent) SetContentControl(FMadeContent.get());
  }
  Resize();
  TFormVisorBase::DoShow();
}

void TFormVisorFiles::DoClose(TCloseAction& action) {
  TFormVisorBase::DoClose(action);
  // Set after the base call, so that the base's own choice cannot replace it.
  action = TCloseAction::caFree;
}

void TFormVisorFiles::Resize() {
  const int h = TitleHeight();
  const bool maximized = WindowState() == TWindowState::wsMaximized;
  int right = ClientWidth();
  // With a client width of 640, a title 30 high and button frames of 20 by 20, the margin is 5:
  // close spans 615 to 635 and the next button 593 to 613. Maximise and restore both end at that
  // same edge, as the window state lets one of them show at a time.
  for (TTitleButton& b : FButtons) {
    const int w = StripFrameWidth(b.Picture);
    const int bh = PictureHeight(b.Picture);
    const int d = (h - bh) / 2;
    if (b.Command == kVisorClose) {
      b.Bounds = Bounds(right - w - d, d, w, bh);
      right = b.Bounds.Left - 2;
    } else {
      b.Bounds = Bounds(right - w, d, w, bh);
      b.Visible = b.Command == kVisorMaximize ? !maximized : maximized;
    }
  }
  if (FContent != nullptr) FContent->SetBounds(0, h, ClientWidth(), std::max(0, ClientHeight() - h));
  TFormVisorBase::Resize();
  Invalidate();
}

void TFormVisorFiles::PaintWindow(HDC dc) {
  std::unique_ptr<gp::Graphics> g = CreateDCGraphics(dc);
  if (!g || FlashWndImage == nullptr) return;
  const int w = ClientWidth();
  const int h = TitleHeight();
  const int pw = static_cast<int>(FlashWndImage->GetWidth());
  // The ends keep their width and the middle is stretched: a picture 100 wide in a 640 window
  // gives 12 + 616 + 12, the 616 drawn from 76 pixels. Half the picture is the limit, so the end
  // slices of a narrow one do not overlap.
  const int slice = std::min(kTitleSlice, pw / 2);
  g->DrawImage(FlashWndImage, gp::Rect(0, 0, slice, h), 0, 0, slice, h, gp::UnitPixel);
  g->DrawImage(FlashWndImage, gp::Rect(slice, 0, std::max(0, w - 2 * slice), h), slice, 0, pw - 2 * slice, h,
               gp::UnitPixel);
  g->DrawImage(FlashWndImage, gp::Rect(w - slice, 0, slice, h), pw - slice, 0, slice, h, gp::UnitPixel);
  for (const TTitleButton& b : FButtons) {
    if (!b.Visible || b.Picture == nullptr) continue;
    const int fw = StripFrameWidth(b.Picture);
    const TRect& r = b.Bounds;
    g->DrawImage(b.Picture, gp::Rect(r.Left, r.Top, fw, r.Bottom - r.Top), b.Model.Frame(true) * fw, 0, fw,
                 r.Bottom - r.Top, gp::UnitPixel);
  }
}

int TFormVisorFiles::ButtonAt(int x, int y) const {
  for (size_t i = 0; i < FButtons.size(); ++i) {
    const TRect& r = FButtons[i].Bounds;
    // Right and bottom edges lie outside the box. The visibility test decides between maximise and
    // restore, which share a place.
    if (FButtons[i].Visible && x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return static_cast<int>(i);
  }
  return -1;
}

void TFormVisorFiles::ToggleMaximized() {
  SetWindowState(WindowState() == TWindowState::wsMaximized ? TWindowState::wsNormal : TWindowState::wsMaximized);
  Resize();
}

void TFormVisorFiles::MouseDown(TMouseButton button, int shift, int x, int y) {
  TFormVisorBase::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  if (shift & ssDouble) {
    ToggleMaximized();
    return;
  }
  FDragOrigin = TPoint{Left(), Top()};
  FPressed = ButtonAt(x, y);
  if (FPressed >= 0) {
    FButtons[FPressed].Model.Press();
    Invalidate();
    SetCapture(Handle());
    return;
  }
  // The start is noted in screen coordinates, because client coordinates would shift along with
  // the moving window. A maximised window is not dragged.
  if (FDragState == 0 && WindowState() == TWindowState::wsNormal) {
    GetCursorPos(&FDragStart);
    FDragState = 1;
    SetCapture(Handle());
  }
}

void TFormVisorFiles::MouseMove(int shift, int x, int y) {
  TFormVisorBase::MouseMove(shift, x, y);
  if (FDragState == 1) {
    // State 2 keeps a mouse move that arrives during SetBounds from starting another one. The
    // place is worked out from the start of the drag, not the last step: origin 100 and a cursor
    // gone from 400 to 430 give 130.
    FDragState = 2;
    TPoint p;
    GetCursorPos(&p);
    SetBounds(FDragOrigin.X + p.X - FDragStart.X, FDragOrigin.Y + p.Y - FDragStart.Y, Width(), Height());
    FDragState = 1;
    return;
  }
  bool changed = false;
  for (size_t i = 0; i < FButtons.size(); ++i) {
    const bool inside = ButtonAt(x, y) == static_cast<int>(i);
    // Move stands before the || so that it runs for each button; the other way round, one change
    // would skip the buttons after it.
    changed = FButtons[i].Model.Move(inside) || changed;
  }
  if (changed) Invalidate();
}

void TFormVisorFiles::MouseUp(TMouseButton button, int shift, int x, int y) {
  TFormVisorBase::MouseUp(button, shift, x, y);
  if (FDragState != 0) {
    ReleaseCapture();
    FDragState = 0;
    return;
  }
  const int pressed = FPressed;
  FPressed = -1;
  if (pressed < 0) return;
  ReleaseCapture();
  const bool inside = ButtonAt(x, y) == pressed;
  // The model is told of the release even when it falls outside, while the command needs press and
  // release on the same button. ButtonClick stays last, since closing ends in the form being
  // freed.
  const bool click = FButtons[pressed].Model.Release(inside);
  Invalidate();
  if (click && inside) ButtonClick(FButtons[pressed].Command);
}

void TFormVisorFiles::ButtonClick(int command) {
  switch (command) {
    case kVisorClose: Close(); break;
    case kVisorMaximize: SetWindowState(TWindowState::wsMaximized); Resize(); break;
    case kVisorRestore: SetWindowState(TWindowState::wsNormal); Resize(); break;
    default: break;
  }
}

// ----- TFormCtrlDBVisor -----

TFormCtrlDBVisor::TFormCtrlDBVisor(TComponent* owner, TCtrlDBVisor* element) : TFormVisorFiles(owner), FElement(element) {
  SetColor(clBtnFace);
}

// Once the base agrees, the control goes home before the element is told, so the element finds it
// in its old place. FElement is cleared before that call, so a second query does not report the
// return again.
bool TFormCtrlDBVisor::CloseQuery() {
  if (!TFormVisorFiles::CloseQuery()) return false;
  if (FElement != nullptr) {
    SetContentControl(nullptr);  // back to the page at its old place
    TCtrlDBVisor* element = FElement;
    FElement = nullptr;
    element->ViewerReturned();
  }
  return true;
}

// ----- TFormVisorWebFile -----

TFormVisorWebFile::TFormVisorWebFile(TComponent* owner) : TFormVisorFiles(owner) {
  SetCaption(QStringLiteral("VisorWebFile"));
}

// Has to run before Show, because CreateContent reads the address while the form is being shown.
void TFormVisorWebFile::SetAddress(int elementCode, const QString& path, int options) {
  FAddress = path.startsWith(QStringLiteral("http://")) ? path : BuildElementUrl(path, elementCode, -1, (options & 2) != 0);
}

std::unique_ptr<TWinControl> TFormVisorWebFile::CreateContent() {
  std::unique_ptr<TOleControlEx> viewer = CreateFileViewer(this, FAddress);
  if (viewer) LoadFileInViewer(viewer.get(), FAddress);
  return viewer;
}

// ----- TFormVisorFlash -----

TFormVisorFlash::TFormVisorFlash(TComponent* owner) : TFormVisorFiles(owner) {}

TFlashPlayer* TFormVisorFlash::Player() const { return dynamic_cast<TFlashPlayer*>(ContentControl()); }

// The mode is stored as well as applied, so it can be set before Show, when there is no player
// yet; CreateContent passes it on.
void TFormVisorFlash::SetScaleMode(int mode) {
  FScaleMode = mode;
  if (TFlashPlayer* player = Player()) player->SetScaleMode(mode);
}

std::unique_ptr<TWinControl> TFormVisorFlash::CreateContent() {
  std::unique_ptr<TFlashPlayer> player = CreateFlashPlayer(this);
  player->OnFSCommand = [this](const QString& command, const QString& arguments) { FSCommand(command, arguments); };
  player->OnInvoke = [this](const QString& name, const TXmlElement&) {
    if (name == u"getVideoData") FlashSetVideoData(Player(), FMovieAddress, QString(), false, true, QString());
  };
  player->SetScaleMode(FScaleMode);
  player->SetMenu(false);
  return player;
}

TMovieWindow* TFormVisorFlash::VideoWindow() const { return dynamic_cast<TMovieWindow*>(ContentControl()); }

// Has to run after Show, which makes the player. Without one, before Show or once a video window
// has taken its place, the call does nothing.
void TFormVisorFlash::SetMovie(int elementCode, const QString& path, int options) {
  TFlashPlayer* player = Player();
  if (player == nullptr) return;
  const bool local = (options & 2) != 0;
  FMovieAddress = path.startsWith(QStringLiteral("http://")) ? path : BuildElementUrl(path, elementCode, -1, local);
  if (!IsFlashVideoPath(path)) {
    player->SetMovie(FMovieAddress);
    return;
  }
  // A video file gets a movie window in place of the player. It is set up completely first, since
  // ReplaceContent destroys the player, and the local player pointer must not be used after that.
  auto window = std::make_unique<TMovieWindow>(this);
  window->SetWindowMode(false);  // the form's own bar closes and maximises it
  window->SetStyle(StyleList != nullptr ? StyleList->VideoPlayer.get() : nullptr);
  window->SetPlayerOpen(PageSettings().PlayerOpen);
  window->SetPlayerTile(PageSettings().PlayerTile);
  window->SetDecodeMode(PageSettings().DecodeFiles);
  window->SetStretch(PageSettings().VideoStretch);
  window->SetAutoPlay(true);
  // As getVideoData answers for the form: the film alone.
  LoadFlashVideo(*window, Caption(),
                 TFlashVideoFile{FMovieAddress, elementCode, path, local ? 0 : PageSettings().DecodeFiles, local},
                 TFlashVideoFile());
  // The move below empties the unique_ptr, so a plain pointer is kept to open the film once the
  // window sits in the form.
  TMovieWindow* shown = window.get();
  ReplaceContent(std::move(window));
  shown->OpenMedia(true);
}

void TFormVisorFlash::FSCommand(const QString& command, const QString&) {
  if (command == u"quit") Close();
}

// Callers give the height of the content, so the title is added: 240 with a title of 30 makes 270.
// A drag passes the form's full height, and adding the title there would make the window grow with
// each mouse move.
void TFormToolFlash::SetBounds(int left, int top, int width, int height) {
  if (!MovingByDrag()) height += TitleHeight();
  TFormVisorFlash::SetBounds(left, top, width, height);
}

// ----- registration -----

void RegisterViewerForms() {
  SetVisorViewerOpener([](TCtrlDBVisor& element) -> TCustomForm* {
    TWinControl* control = element.GetControl();
    if (control == nullptr) return nullptr;
    auto* form = new TFormCtrlDBVisor(GetParentForm(control), &element);  // owned by the main form, frees itself
    form->SetWindowState(TWindowState::wsMaximized);
    // Set before Show, so that DoShow finds content and does not ask for any.
    form->SetContentControl(control);
    form->Show();
    return form;
  });
  RegisterElementOpener(kElementTypeFlash, [](const TElementOpenRequest& request) {
    auto* form = new TFormVisorFlash(request.Owner);  // owned by the main form, frees itself
    form->SetCaption(request.Name);
    form->SetWindowState(TWindowState::wsMaximized);
    form->SetScaleMode((request.Options & 4) != 0 ? kFlashNoScale : kFlashShowAll);
    form->Show();
    // The movie follows Show, unlike the address of a web file, as it needs the player that
    // showing creates.
    form->SetMovie(request.Code, request.Path, request.Options);
  });
  RegisterElementButtonOpener(kElementTypeFlash, [](TWndLibro& book, TActionBase*, int elementCode) {
    QString path;
    int options = 0;
    if (GetElementInfo(elementCode, path, options) == 0) return;
    auto* form = new TFormToolFlash(book.MainForm());  // owned by the main form, frees itself
    TPoint at;
    GetCursorPos(&at);
    // The window opens at the mouse pointer with 320 by 240 for the movie itself; SetBounds adds
    // the title bar.
    form->SetBounds(at.X, at.Y, 320, 240);
    form->SetScaleMode(kFlashExactFit);
    form->Show();
    form->SetMovie(elementCode, path, options);
  });
  RegisterWebFileOpener([](const TElementOpenRequest& request) {
    auto* form = new TFormVisorWebFile(request.Owner);  // owned by the main form, frees itself
    form->SetCaption(request.Name.isEmpty() ? QStringLiteral("VisorWebFile") : request.Name);
    form->SetAddress(request.Code, request.Path, request.Options);
    form->Show();
  });
}
