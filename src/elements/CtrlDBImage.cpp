/*
 * Draws a stored picture inside a page element and, while a tool bar exists, turns that element
 * into a small viewer. FToolBar is the switch: with it, painting uses FView as the source
 * rectangle and mouse calls start and follow drags; without it, the whole picture is drawn and the
 * mouse goes to the base class. Bar clicks reach ToolBarClick, which changes the view, the mouse
 * mode or the rotation. A drag begins in MouseDown, changes FView or FSelection in MouseMove and
 * ends in MouseUp. Print reads the same FView, so the sheet matches the screen.
 */
#include "elements/CtrlDBImage.h"

#include "common/ImageAnimation.h"
#include "page/BookElement.h"
#include "page/CtrlButtonBar.h"
#include "page/CtrlCommon.h"
#include "page/CtrlOwner.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/DCGraphics.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Printers.h"
#include "platform/win32/WinMath.h"

#include <algorithm>
#include <cmath>

using namespace Gdiplus;

namespace {

// Drops the fraction and saturates before the cast, because converting a double outside the int
// range is undefined: 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
int Trunc(double v) { return int(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX))); }

struct TToolButton {
  int32_t Command;
  int32_t Kind;
  const char16_t* Image;
  const char16_t* Hint;
  // Zero means that SetCanModify makes no spacing call for this button.
  int32_t SpacingAfter;
};

// The rows are added to the bar in this order. The command numbers are repeated in the switch of
// ToolBarClick, and those of the three toggles in SetCanModify too, so renumbering a row means
// changing those places as well.
const TToolButton kToolButtons[] = {
    {100, bkPush, u"ImageBack.png", u"Volver", 0},
    {101, bkPush, u"ImagePrint.png", u"Imprimir", 4},
    {102, bkPush, u"ImageShowAll.png", u"Ver la imagen completa", 0},
    {103, bkPush, u"ImageNoScale.png", u"Ver la imagen sin escalar", 0},
    {104, bkPush, u"ImageRotate.png", u"Girar la imagen 90º", 4},
    {105, bkToggle, u"ImageMove.png", u"Desplazar la imagen", 0},
    {106, bkToggle, u"ImageZoom.png", u"Ampliar o reducir la imagen", 0},
    {107, bkToggle, u"ImageRegion.png", u"Ampliar una zona de la imagen", 0},
};

// The texts of the printed sheet's header, taken from the hint's tagged lines; the other lines are drawn
// over the picture.
struct TPrintTexts {
  // An empty string stands for an absent tag; Print then draws nothing for it and gives its room
  // to the title.
  QString Number, Title, Date;
  QStringList Lines;
};

// What follows the tag wherever the tag stands in the line.
TPrintTexts SplitHint(const QString& hint) {
  TPrintTexts texts;
  // The pair "\r\n" is replaced before the single "\r", otherwise each such line end would count
  // as two and leave empty lines between the texts.
  const QStringList lines = QString(hint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').split(u'\n');
  for (const QString& line : lines) {
    // The first tag that matches takes the line, and a later line with the same tag overwrites the
    // earlier text. The added 7 or 6 is the length of the tag: in "Ref NUMERO=12" the tag is found
    // at 4, so the text starts at 11 and is "12", while "Ref " is dropped.
    qsizetype at;
    if ((at = line.indexOf(u"NUMERO=")) >= 0) texts.Number = line.mid(at + 7);
    else if ((at = line.indexOf(u"TITULO=")) >= 0) texts.Title = line.mid(at + 7);
    else if ((at = line.indexOf(u"FECHA=")) >= 0) texts.Date = line.mid(at + 6);
    else texts.Lines.append(line);
  }
  return texts;
}

}  // namespace

// The animation object is made here and stays for the element's whole life, which is why the other
// methods use it without a null check.
TCtrlDBImage::TCtrlDBImage() : TCtrlDBLinkObj(1), FAnimation(std::make_unique<TImageAnimation>()) {
  SetWidth(300);
  SetHeight(240);
}

// Defaulted here and not in the header, where the types behind the unique_ptr members are only
// forward declared and could not be deleted.
TCtrlDBImage::~TCtrlDBImage() = default;

QString TCtrlDBImage::GetClassName() const { return QStringLiteral("TCtrlDBImage"); }

// The element keeps ownership. The pointer goes stale when the pictures are freed or the rotation
// is toggled, so callers fetch it anew; it is null when no picture is loaded.
Image* TCtrlDBImage::ShownPicture() const { return FRotated ? FRotated.get() : FPicture.get(); }

// The animation was initialised with the raw pointer of FPicture, so it is detached before the
// picture is destroyed.
void TCtrlDBImage::FreePictures() {
  FAnimation->Free(0);
  FAnimation->Init(nullptr);
  FRotated.reset();
  FPicture.reset();
}

// The rotated copy goes with the old picture, so a new one starts unturned. A null picture is
// accepted and leaves the element empty, drawn as a grey rectangle.
void TCtrlDBImage::SetPicture(std::unique_ptr<Image> picture) {
  FreePictures();
  FPicture = std::move(picture);
  FAnimation->Init(FPicture.get());
  ResetView();
  SetChanged(true);
}

void TCtrlDBImage::LoadElement(TIBSQL& query) {
  TCtrlDBLinkObj::LoadElement(query);
  FreePictures();
  FPicture = LoadBlobImageStream(query, QStringLiteral("contenido"), nullptr);
  FAnimation->Init(FPicture.get());
  ResetView();
}

// For example 0x07080000 gives Stretch on, Proportional off, CanModify on and interpolation mode
// 7. The mode is stored as it comes and cast to the GDI+ enum when painting.
void TCtrlDBImage::ApplyPlacementFlags(uint32_t flags) {
  TCtrlDBLinkObj::ApplyPlacementFlags(flags);
  SetStretch((flags & 0x10000) == 0);
  SetProportional((flags & 0x20000) != 0);
  SetCanModify((flags & 0x80000) != 0);
  FInterpolationMode = int32_t(flags >> 24);
}

void TCtrlDBImage::ApplyElementOptions(uint16_t options) { TCtrlDBLinkObj::ApplyElementOptions(options); }

void TCtrlDBImage::SetStretch(bool value) {
  if (value == FStretch) return;
  FStretch = value;
  SetChanged(true);
}

void TCtrlDBImage::SetProportional(bool value) {
  if (value == FProportional) return;
  FProportional = value;
  SetChanged(true);
}

// An equal value is not a shortcut here: a repeated true marks the element changed but keeps the
// existing bar and its view. Turning it off in mid-drag must also clear FDragging, since without a
// bar MouseUp goes to the base class and would never end the drag.
void TCtrlDBImage::SetCanModify(bool value) {
  FCanModify = value;
  SetChanged(true);
  if (!value) {
    FToolBar.reset();
    FDragging = false;
    return;
  }
  if (FToolBar) return;
  FToolBar = std::make_unique<TCtrlButtonBar>();
  for (const TToolButton& b : kToolButtons) {
    TCtrlButton* button = FToolBar->AddButton(b.Command, b.Kind, QString::fromUtf16(b.Image), b.Kind == bkToggle ? 1 : 0);
    button->SetHint(QString::fromUtf16(b.Hint));
    if (b.SpacingAfter != 0) FToolBar->SetLastButtonSpacing(b.SpacingAfter);
  }
  // FMouseMode outlives the bar, so a new bar shows the mode that is in force; with the initial
  // mmZoom that is button 106.
  const int down = FMouseMode == mmMove ? 105 : FMouseMode == mmZoom ? 106 : 107;
  if (TCtrlButton* button = FToolBar->FindButton(down)) button->SetDown(true);
  FToolBar->SetOnButtonClick([this](TCtrlButton*, int32_t action, TCtrlButton*, int32_t) { ToolBarClick(action); });
  ResetView();
}

void TCtrlDBImage::ResetView() {
  Image* shown = ShownPicture();
  // Without a bar the view is not read by the painting code, so it is left alone.
  if (!FToolBar || shown == nullptr || FWidth <= 0 || FHeight <= 0) return;
  FView = RectF(0, 0, REAL(shown->GetWidth()), REAL(shown->GetHeight()));
}

void TCtrlDBImage::AfterAttach() { ResetView(); }

// The bar is attached before the element itself, and Detach undoes the two in reverse order.
bool TCtrlDBImage::Attach(TComponent* owner, TWinControl* host) {
  if (FToolBar) FToolBar->Attach(owner, host);
  return TCtrlDBLinkObj::Attach(owner, host);
}

void TCtrlDBImage::Detach() {
  TCtrlDBLinkObj::Detach();
  if (FToolBar) FToolBar->Detach();
}

QString TCtrlDBImage::GetHint() const {
  if (FToolBar && !IsEditMode()) return FToolBar->GetHint();
  return TCtrlDBLinkObj::GetHint();
}

bool TCtrlDBImage::GetShowHint() const {
  if (FToolBar) return FToolBar->GetShowHint();
  return TCtrlDBLinkObj::GetShowHint();
}

bool TCtrlDBImage::ContainsPoint(int x, int y) const {
  if (!FToolBar) return TCtrlDBLinkObj::ContainsPoint(x, y);
  return InsideRect(x, y);
}

TRect TCtrlDBImage::GetHitRect() const { return TCtrlDBLinkObj::GetHitRect(); }

void TCtrlDBImage::UpdateLayout(Graphics* g) {
  Image* shown = ShownPicture();
  // With Stretch off the size is taken from the shown picture, turned or not, before the base
  // class lays the element out with it.
  if (!FStretch && shown != nullptr && shown->GetWidth() > 0 && shown->GetHeight() > 0) {
    SetWidth(int(std::min<unsigned>(shown->GetWidth(), INT32_MAX)));
    SetHeight(int(std::min<unsigned>(shown->GetHeight(), INT32_MAX)));
  }
  TCtrlDBLinkObj::UpdateLayout(g);
  if (FToolBar) {
    FToolBar->UpdateLayout(g);
    // The bar is laid out first because its width decides its position: an element at 100 that is
    // 300 wide puts a bar of 24 at 376. The sum is made in 64 bits so that large stored positions
    // cannot overflow.
    FToolBar->MoveTo(ClampToInt(int64_t(FLeft) + FWidth - FToolBar->Width()), FTop);
    PlaceToolBar();
    FToolBar->SetChanged(true);
  }
}

// Callers check that FToolBar exists before calling this.
void TCtrlDBImage::PlaceToolBar() {
  // The top of the visible area in page units; the bar follows it down the element.
  const int visibleTop = FScale > 0 ? Trunc(FViewportY / double(FScale)) : FTop;
  // With the element's top at 100, a height of 400 and a bar of 200, a visible top of 250 puts the
  // bar at 250, and one of 500 stops it at 300, its lowest place. If the bar is taller than the
  // element, the outer max keeps it at the element's top.
  const int top = std::max(FTop, std::min(ClampToInt(int64_t(FTop) + FHeight - FToolBar->Height()), visibleTop));
  // Moving only on a real difference avoids marking the bar changed on every scroll step.
  if (top != FToolBar->Top()) {
    FToolBar->MoveTo(FToolBar->Left(), top);
    FToolBar->SetChanged(true);
  }
}

void TCtrlDBImage::Resize(int width, int height) {
  Image* shown = ShownPicture();
  if (IsEditMode() && shown != nullptr && FStretch && FProportional && width > 0 && height > 0 &&
      shown->GetWidth() > 0 && shown->GetHeight() > 0) {
    const int pw = int(std::min<unsigned>(shown->GetWidth(), INT32_MAX));
    const int ph = int(std::min<unsigned>(shown->GetHeight(), INT32_MAX));
    // Only a change of a single side is corrected; when both sides change, the size is taken as
    // given. With a picture of 800 by 600 in an element of 400 by 300, a new width of 200 gives a
    // height of 150.
    if (width != FWidth && height == FHeight) height = MulDiv(ph, width, pw);
    else if (height != FHeight && width == FWidth) width = MulDiv(pw, height, ph);
  }
  TCtrlDBLinkObj::Resize(width, height);
}

void TCtrlDBImage::SetViewport(int originX, int originY, float zoom) {
  TCtrlDBLinkObj::SetViewport(originX, originY, zoom);
  if (!FToolBar) return;
  // PlaceToolBar works from FViewportY and FScale, so it runs after the base call that receives
  // the new origin and zoom.
  PlaceToolBar();
  FToolBar->SetViewport(originX, originY, zoom);
}

void TCtrlDBImage::Paint(Graphics* g, int originX, int originY, uint16_t layer) {
  // The picture is drawn first so that the bar lies on top of it.
  PaintOffscreen(g, originX, originY, layer);
  if (FToolBar) FToolBar->PaintControl(g, originX, originY, layer);
}

void TCtrlDBImage::PaintOffscreen(Graphics* g, int originX, int originY, uint16_t /*layer*/) {
  if (g == nullptr) return;
  const RectF dest(REAL(PaintLeft(originX)), REAL(PaintTop(originY)), REAL(FWidth), REAL(FHeight));
  Image* shown = ShownPicture();
  if (shown == nullptr) {
    g->FillRectangle(LightGrayBrush, dest);
    return;
  }
  // With a bar the view can have any size, so the picture counts as scaled even if its own size
  // equals the element's. The caller's interpolation mode is put back at the end, because the same
  // graphics may go on to draw other things.
  const bool scaled = FToolBar || int64_t(shown->GetWidth()) != FWidth || int64_t(shown->GetHeight()) != FHeight;
  const InterpolationMode interpolation = g->GetInterpolationMode();
  if (scaled) g->SetInterpolationMode(InterpolationMode(FInterpolationMode));
  if (FToolBar) {
    // The view is stretched over the whole element, so a smaller view means a larger picture:
    // halving both its sides doubles the magnification.
    g->DrawImage(shown, dest, FView.X, FView.Y, FView.Width, FView.Height, UnitPixel);
    if (FMouseMode == mmRegion && FDragging)
      g->DrawRectangle(DotPen, dest.X + REAL(FSelection.X), dest.Y + REAL(FSelection.Y), REAL(FSelection.Width),
                       REAL(FSelection.Height));
  } else {
    g->DrawImage(shown, dest);
  }
  if (scaled) g->SetInterpolationMode(interpolation);
}

bool TCtrlDBImage::Animate(uint32_t milliseconds) { return FAnimation->FrameCount > 0 && FAnimation->Update(milliseconds); }

// ---- Tool bar --------------------------------------------------------------------------------------------

void TCtrlDBImage::ToolBarClick(int command) {
  switch (command) {
    case 100:
      if (FOwnerWindow != nullptr) FOwnerWindow->PostControlCommand(FOwnerWindow, 122, 0, 0);
      break;
    case 101: Print(); break;
    case 102: ResetView(); break;
    case 103: {
      Image* shown = ShownPicture();
      if (shown == nullptr || shown->GetWidth() == 0) break;
      // One picture pixel goes to one element unit across, and the height follows the picture's
      // ratio: an element 300 wide with a picture of 800 by 600 gets a view of 300 by 225. The
      // corner stays where it was, except that a negative one, as left by zooming out or panning,
      // is raised to 0.
      FView.Width = REAL(FWidth);
      FView.Height = REAL(shown->GetHeight()) * FView.Width / REAL(shown->GetWidth());
      FView.X = std::max(FView.X, REAL(0));
      FView.Y = std::max(FView.Y, REAL(0));
      break;
    }
    case 104: ToggleRotation(); break;
    case 105: FMouseMode = mmMove; break;
    case 106: FMouseMode = mmZoom; break;
    case 107: FMouseMode = mmRegion; break;
    default: break;
  }
}

// FPicture itself is never altered; turning makes a rotated copy and turning back discards it, so
// repeated clicks lose no quality.
void TCtrlDBImage::ToggleRotation() {
  if (!FPicture) return;
  if (FRotated) {
    FRotated.reset();
    Resize(FWidth, FSavedHeight);
  } else {
    const unsigned pw = FPicture->GetWidth(), ph = FPicture->GetHeight();
    if (pw == 0 || ph == 0) return;
    auto turned = std::make_unique<Bitmap>(int(ph), int(pw), FPicture->GetPixelFormat());
    // If the bitmap cannot be made, the element stays unturned and its size is untouched.
    if (turned->GetLastStatus() != Ok) return;
    {
      // The inner block destroys the Graphics, and so finishes its drawing, before the bitmap is
      // handed to FRotated.
      Graphics g(turned.get());
      // The picture's top-left, top-right and bottom-left corners: a quarter turn clockwise.
      const PointF corners[3] = {{REAL(ph), 0}, {REAL(ph), REAL(pw)}, {0, 0}};
      // For a picture of 800 by 600 the three corners are (600,0), (600,800) and (0,0) in a bitmap
      // 600 wide and 800 high.
      g.DrawImage(FPicture.get(), corners, 3);
    }
    FRotated = std::move(turned);
    // Saved before Resize overwrites FHeight; turning back restores this value instead of
    // computing one.
    FSavedHeight = FHeight;
    // The width stays and the height takes the turned ratio: a width of 400 with a picture of 800
    // by 600 gives 533.
    Resize(FWidth, Trunc(FWidth * double(pw) / double(ph)));
  }
  ResetView();
  SetChanged(true);
}

// ---- Mouse -----------------------------------------------------------------------------------------------

void TCtrlDBImage::SetModeCursor() const {
  // The pan cursor depends on FDragging, so callers set that flag before calling this.
  switch (FMouseMode) {
    case mmMove: SetCursor(FDragging ? PanDragCursor : PanCursor); break;
    case mmZoom: SetCursor(LoadCursorW(nullptr, IDC_SIZENS)); break;
    case mmRegion: SetCursor(LoadCursorW(nullptr, IDC_CROSS)); break;
    default: SetCursor(ArrowCursor); break;
  }
}

bool TCtrlDBImage::MouseDown(int x, int y) {
  if (!FToolBar || ShownPicture() == nullptr) return TCtrlDBLinkObj::MouseDown(x, y);
  bool result = false;
  // A press on the bar goes to the bar and starts no drag; elsewhere in the element it starts one.
  // While a bar button is held, neither happens.
  if (!FToolBar->IsButtonPressed()) {
    if (FToolBar->ContainsPoint(x, y)) {
      result = FToolBar->MouseDown(x, y);
    } else if (ContainsPoint(x, y)) {
      FDragStart = TPoint{x, y};
      FSelection = Gdiplus::Rect(x, y, 0, 0);
      // MouseMove works from this copy and the start point, not from the last step, so rounding
      // does not build up during a long drag.
      FSavedView = FView;
      FDragging = true;
      result = true;
    }
  }
  SetModeCursor();
  return result;
}

bool TCtrlDBImage::MouseMove(int x, int y) {
  Image* shown = ShownPicture();
  if (!FToolBar || shown == nullptr) return TCtrlDBLinkObj::MouseMove(x, y);
  if (!FDragging) {
    const bool result = FToolBar->MouseMove(x, y);
    // The arrow shows over the bar and outside the element, the cursor of the mouse mode only over
    // the picture.
    if (FToolBar->ContainsPoint(x, y) || FToolBar->IsButtonPressed() || !ContainsPoint(x, y)) SetCursor(ArrowCursor);
    else SetModeCursor();
    return result;
  }
  switch (FMouseMode) {
    case mmMove:
      if (FWidth > 0 && FHeight > 0) {
        // The movement is scaled from element units to picture pixels: with a view 800 wide in an
        // element of 400, dragging 50 to the right moves the view 100 to the left, so the picture
        // follows the pointer.
        FView.X = REAL((double(FDragStart.X) - x) * double(FSavedView.Width) / FWidth + FSavedView.X);
        FView.Y = REAL((double(FDragStart.Y) - y) * double(FSavedView.Height) / FHeight + FSavedView.Y);
      }
      break;
    case mmZoom: {
      // Upward zooms out, downward in, about the middle of the view the drag began with.
      const double f = std::exp((double(FDragStart.Y) - y) * 0.01);
      // The factor is exponential, so it stays positive and equal distances up and down cancel
      // out: 100 units up gives about 2.72, a wider view and a smaller picture, and 100 down about
      // 0.37.
      FView.Width = REAL(FSavedView.Width * f);
      FView.Height = shown->GetWidth() > 0 ? REAL(double(shown->GetHeight()) * FView.Width / shown->GetWidth()) : 0;
      // Needs the new size from above. A saved view from 0 to 800 with a factor of 0.5 becomes 400
      // wide and starts at 200, so the middle stays at 400.
      FView.X = FSavedView.X + FSavedView.Width / 2 - FView.Width / 2;
      FView.Y = FSavedView.Y + FSavedView.Height / 2 - FView.Height / 2;
      break;
    }
    // Taking the minimum and the absolute difference makes the rectangle valid for a drag in any
    // direction. In an element at (100,100), a drag from (150,120) to (130,160) gives position
    // (30,20) and size 20 by 40. The view itself changes only in MouseUp.
    case mmRegion:
      // Relative to the element, which may be placed anywhere.
      FSelection = Gdiplus::Rect(ClampToInt(int64_t(std::min(x, FDragStart.X)) - FLeft),
                                 ClampToInt(int64_t(std::min(y, FDragStart.Y)) - FTop),
                                 ClampToInt(std::abs(int64_t(x) - FDragStart.X)), ClampToInt(std::abs(int64_t(y) - FDragStart.Y)));
      break;
    default: break;
  }
  SetModeCursor();
  return true;
}

bool TCtrlDBImage::MouseUp(int x, int y) {
  Image* shown = ShownPicture();
  if (!FToolBar || shown == nullptr) return TCtrlDBLinkObj::MouseUp(x, y);
  if (!FDragging) return FToolBar->MouseUp(x, y);
  // A region of no width or no height leaves the view as it was.
  if (FMouseMode == mmRegion && FWidth > 8 && FHeight > 8 && FSelection.Width > 0 && FSelection.Height > 0 &&
      shown->GetWidth() > 0) {
    // The selection is converted from element units to picture pixels through the view at the
    // start of the drag. In an element of 400 by 300 showing 800 by 600 from (0,0), a region at
    // (100,75) that is 200 wide gives a view at (200,150), 400 wide.
    FView.X = REAL(FSelection.X * double(FSavedView.Width) / FWidth + FSavedView.X);
    FView.Y = REAL(FSelection.Y * double(FSavedView.Height) / FHeight + FSavedView.Y);
    FView.Width = REAL(double(FSavedView.Width) * FSelection.Width / FWidth);
    // The height comes from the picture's ratio, 300 in that example, and not from the height of
    // the region drawn.
    FView.Height = REAL(double(shown->GetHeight()) * FView.Width / shown->GetWidth());
  }
  // Panning and zooming have already changed the view while moving, so for them only the drag has
  // to end.
  FDragging = false;
  return true;
}

// ---- Printing --------------------------------------------------------------------------------------------

void TCtrlDBImage::Print() {
  Image* shown = ShownPicture();
  if (shown == nullptr) return;
  PRINTDLGW dialog;
  dialog.hwndOwner = FHost != nullptr ? FHost->Handle() : Application()->MainWindow();
  // PD_RETURNDC asks for a device context of the chosen printer, which this method then has to
  // delete. Page ranges and selections are disabled because there is just one sheet.
  dialog.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
  if (!PrintDlgW(&dialog)) return;
  HANDLE printer = nullptr;
  if (const auto* mode = static_cast<const DEVMODEW*>(GlobalLock(dialog.hDevMode))) {
    OpenPrinterW(QString::fromUtf16(mode->dmDeviceName), &printer, nullptr);
    GlobalUnlock(dialog.hDevMode);
  }
  HDC dc = dialog.hDC;
  DOCINFOW info;
  info.lpszDocName = Application()->Title();
  // Both start calls return a positive number on success. The nesting lets EndPage and EndDoc run
  // only for what was started, while the releases at the end run either way.
  if (StartDocW(dc, &info) > 0) {
    if (StartPage(dc) > 0) {
      const int dpiX = std::max(GetDeviceCaps(dc, LOGPIXELSX), 1), dpiY = std::max(GetDeviceCaps(dc, LOGPIXELSY), 1);
      // The sheet's length unit.
      const auto u = [dpiY](int n) { return MulDiv(n, dpiY * 1000, 18288); };
      // At 600 dots per inch u(10) is 328 and u(15) is 492, so the box leaves 10 units free at the
      // left and 5 at the right.
      const double x = u(10), y = u(10);
      const double width = GetDeviceCaps(dc, HORZRES) - u(15);
      // The height keeps the element's ratio and makes up for unequal printer resolutions: a width
      // of 4000 with an element of 300 by 240 gives 3200 at 600 by 600 dots, but 6400 if the
      // vertical resolution is 1200.
      const double height = FWidth > 0 ? dpiY * 1000.0 * width * (double(FHeight) / FWidth) / (dpiX * 1000.0) : 0;
      // The graphics exists only inside this block, so it is gone before EndPage closes the sheet.
      if (std::unique_ptr<Graphics> g = CreateDCGraphics(dc)) {
        // The box was computed in device pixels, so the page unit must be pixels too.
        g->SetPageUnit(UnitPixel);
        g->SetInterpolationMode(InterpolationModeHighQuality);
        const RectF box{REAL(x), REAL(y), REAL(width), REAL(height)};
        if (FToolBar) g->DrawImage(shown, box, FView.X, FView.Y, FView.Width, FView.Height, UnitPixel);
        else g->DrawImage(shown, box);
        Pen frame(Color(0xFF000000), 1);
        g->DrawRectangle(&frame, box);

        const FontFamily family(QStringLiteral("Arial Narrow"));
        // A size taken from the sheet's unit keeps the text equally large on paper at any
        // resolution.
        const Font font(&family, REAL(u(3)), FontStyleBold, UnitPixel);
        SolidBrush black(Color(0xFF000000));
        g->SetTextRenderingHint(TextRenderingHintAntiAlias);
        const TPrintTexts texts = SplitHint(Hint());
        // The untagged lines are stacked from the top of the box, each one moved down by the
        // measured height of the line before.
        REAL lineTop = box.Y;
        for (const QString& line : texts.Lines) {
          g->DrawString(line, int(line.size()), &font, PointF(box.X, lineTop), &black);
          RectF measured;
          g->MeasureString(line, int(line.size()), &font, PointF(0, 0), nullptr, &measured);
          lineTop += measured.Height;
        }
        const auto widthOf = [&](const QString& text) {
          if (text.isEmpty()) return REAL(0);
          RectF measured;
          g->MeasureString(text, int(text.size()), &font, PointF(0, 0), nullptr, &measured);
          return measured.Width;
        };
        // The header row starts at 3 units and the box at 10, so the row lies above the picture.
        const REAL top = REAL(u(3)), gap = REAL(u(3));
        const REAL numberWidth = widthOf(texts.Number), dateWidth = widthOf(texts.Date);
        if (!texts.Number.isEmpty())
          g->DrawString(texts.Number, int(texts.Number.size()), &font, PointF(box.X, top), &black);
        if (!texts.Date.isEmpty())
          g->DrawString(texts.Date, int(texts.Date.size()), &font, PointF(box.X + box.Width - dateWidth, top), &black);
        if (!texts.Title.isEmpty()) {
          // The title gets what the number and the date leave over, with a gap only beside a text
          // that is there: a box at 328, a number 200 wide and a gap of 98 put the title at 626.
          const REAL left = texts.Number.isEmpty() ? box.X : box.X + gap + numberWidth;
          const REAL right = texts.Date.isEmpty() ? box.X + box.Width : box.X + box.Width - gap - dateWidth;
          StringFormat oneLine(StringFormatFlagsNoWrap);
          g->DrawString(texts.Title, int(texts.Title.size()), &font,
                        RectF(left, top, std::max(right - left, REAL(0)), font.GetHeight(g.get())), &oneLine, &black);
        }
      }
      EndPage(dc);
    }
    EndDoc(dc);
  }
  // PrintDlgW leaves the device context and both memory handles to its caller, so they are
  // released whether or not the job could start.
  DeleteDC(dc);
  if (printer != nullptr) ClosePrinter(printer);
  GlobalFree(dialog.hDevMode);
  GlobalFree(dialog.hDevNames);
}
