/*
 * Shows pictures in modal, framed windows, and a splash built on the same window. An opener loads
 * the picture first and creates a window only if there is one, sets position, size and mark, and
 * then calls SetImage, which builds the frame table and lays the window out. The modal run follows
 * and ends with the code of whatever command arrives. Animation depends on the window: Show and
 * SetImage start the timer, each tick asks the frame table for the frame due, and a repaint
 * follows only when that frame changes.
 */
#include "shell/WndToolImage.h"

#include "common/ActionBase.h"
#include "common/Background.h"
#include "common/PictureUtils.h"
#include "common/Utils.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/ElementFiles.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Classes.h"
#include "platform/shell/Shell.h"
#include "platform/vcl/Forms.h"
#include "shell/ModalDialog.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

using namespace Gdiplus;

namespace {

constexpr int32_t cmdImageClose = 1;

TBackInfo PictureFrame() {
  TBackInfo frame;  // every member zero but these
  frame.SizeLT = {12, 8};
  frame.SizeLB = {12, 16};
  frame.SizeRT = {12, 8};
  frame.SizeRB = {12, 16};
  frame.StRect = {8, 4, 8, 12};
  frame.ClRect = {8, 4, 8, 12};
  frame.BkRect = {8, 4, 8, 12};
  frame.Color = {16, 16};
  frame.BkType = 0;
  return frame;
}

// The narrowest height the frame can take: the taller of its left and right corner columns.
int MinFrameHeight(const TBackInfo& frame) {
  // For PictureFrame this is the larger of 8 + 16, 8 + 16 and 4 + 12, so 24.
  return std::max({frame.SizeLT.cy + frame.SizeLB.cy, frame.SizeRT.cy + frame.SizeRB.cy,
                   frame.StRect.Top + frame.StRect.Bottom});
}

}  // namespace

// ---- TWindowAnimation -----------------------------------------------------------------------------------

void TWindowAnimation::SetImage(Gdiplus::Image* image) {
  FTable.Free(0);
  FTable.Init(image);
}

void TWindowAnimation::Start(TWndBase& window) {
  // A timer needs a window handle, and a still picture needs no timer. A call made too early does
  // nothing; Show tries again once the window is up.
  if (FTable.FrameCount < 2 || !window.HandleAllocated()) return;
  FStart = GetTickCount();
  SetTimer(window.GetHandle(), kPictureTimerId, kPictureFrameInterval, nullptr);
  FRunning = true;
}

void TWindowAnimation::Stop(TWndBase& window) {
  if (FRunning && window.HandleAllocated()) KillTimer(window.GetHandle(), kPictureTimerId);
  FRunning = false;
}

// The unsigned subtraction stays right when the tick count wraps: a start of 0xFFFFFFF0 and a
// present count of 0x10 give 32 ms.
bool TWindowAnimation::Tick() { return FTable.Update(GetTickCount() - FStart); }

// ---- TWndToolImage --------------------------------------------------------------------------------------

TWndToolImage::TWndToolImage() {
  TBackground* background = Background();
  background->LoadImage(SkinPackage, QStringLiteral("DialogoB.png"));
  background->SetBackInfo(PictureFrame());
  FClose = AddButton(cmdImageClose, QStringLiteral("DlgCerrar.png"));
}

TWndToolImage::~TWndToolImage() { FAnimation.SetImage(nullptr); }

QString TWndToolImage::GetClassName() const { return QStringLiteral("TWndToolImage"); }

void TWndToolImage::SetImage(std::unique_ptr<Gdiplus::Image> image) {
  FAnimation.Stop(*this);
  // The table moves to the new picture before the assignment below deletes the old one, so it is
  // not left built on a deleted picture.
  FAnimation.SetImage(image.get());
  FImage = std::move(image);
  UpdateLayout();
  if (Visible()) FAnimation.Start(*this);
}

void TWndToolImage::UpdateLayout() {
  const TBackInfo& frame = Background()->GetBackInfo();
  const TRect& client = frame.ClRect;
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // 64 bits keep the products of picture and requested sizes below from overflowing an int.
  int64_t w = FImage ? FImage->GetWidth() : 0;
  int64_t h = FImage ? FImage->GetHeight() : 0;
  int width = 0;
  int height = 0;
  if (w <= 0 || h <= 0) {
    // No size to scale by: the frame's own minimum, and no division.
    width = frame.GetMinWidth();
    height = MinFrameHeight(frame);
  } else {
    if (FRequestedWidth > 0 && FRequestedHeight <= 0) {
      // The height is worked out while w is still the picture's own width: 400 by 300 with a
      // requested width of 200 gives 150, and only then does w become 200. When both sizes are
      // requested, they are taken as they are and the picture's ratio is not kept.
      h = h * FRequestedWidth / w;
      w = FRequestedWidth;
    } else if (FRequestedHeight > 0 && FRequestedWidth <= 0) {
      w = w * FRequestedHeight / h;
      h = FRequestedHeight;
    } else if (FRequestedWidth > 0 && FRequestedHeight > 0) {
      w = FRequestedWidth;
      h = FRequestedHeight;
    }
    // The scaling can round down to 0: a picture of 1000 by 2 at a requested width of 100 gives a
    // height of 0. Both values are divisors further down, so neither may stay 0.
    w = std::max<int64_t>(w, 1);
    h = std::max<int64_t>(h, 1);
    // The client rectangle holds margins: a picture of 100 by 50 gets a window of 116 by 66.
    width = static_cast<int>(w + client.Left + client.Right);
    height = static_cast<int>(h + client.Top + client.Bottom);
    if (width > screenWidth - 80 || height > screenHeight - 60) {
      // The width is limited first, and the height only if it is still too large. On a 1920 by
      // 1080 screen, a picture of 3000 by 1000 gives a window of 1840 by 613; one of 2000 by 2000
      // first gives 1840 by 1840, then 1020 by 1020.
      width = screenWidth - 80;
      height = static_cast<int>(int64_t(screenWidth - 80) * h / w);
      if (height > screenHeight - 60) {
        height = screenHeight - 60;
        width = static_cast<int>(int64_t(screenHeight - 60) * w / h);
      }
    }
  }
  int left = 0;
  int top = 0;
  if (FCentered) {
    top = std::max(0, (screenHeight - height) / 2);
    left = (screenWidth - width) / 2;
    if (left + width > screenWidth) left = screenWidth - width;
  } else {
    // Left() holds the requested right edge at this point, so the position must be set before the
    // layout, which overwrites it. A window 116 wide asked for at x = 500 starts at 384; asked for
    // at x = 50, it is held at 0.
    left = std::clamp(Left() - width, 0, std::max(0, screenWidth - width));
    top = std::min(Top(), screenHeight - height);
  }
  SetBounds(left, top, width, height);
  FClose->MoveTo(width - FClose->Width() - 12, 5);
}

TRect TWndToolImage::PictureRect() const {
  const TRect& client = Background()->GetBackInfo().ClRect;
  // Turns the margins into coordinates: a window of 116 by 66 gives left 8, top 4, right 108,
  // bottom 54, which is the 100 by 50 of the picture again.
  return TRect{client.Left, client.Top, Width() - client.Right, Height() - client.Bottom};
}

void TWndToolImage::DrawBackground(Gdiplus::Graphics* graphics) {
  TWndDialog::DrawBackground(graphics);
  if (graphics == nullptr) return;
  const TRect r = PictureRect();
  if (FImage) graphics->DrawImage(FImage.get(), Gdiplus::Rect(r.Left, r.Top, r.Width(), r.Height()));
  if (!FNotice || SmallBoldFont == nullptr) return;
  const QString& text = PageSettings().MarkText;
  RectF size;
  graphics->MeasureString(text, -1, SmallBoldFont, PointF(0, 0), nullptr, &size);
  // The box leaves 4 pixels around the text on each side, matching the offset at which the text is
  // drawn.
  const REAL boxWidth = size.Width + 8;
  const REAL boxHeight = size.Height + 8;
  const REAL x = static_cast<REAL>(r.Left + 8);
  const REAL y = static_cast<REAL>(Height() - Background()->GetBackInfo().ClRect.Bottom) - boxHeight - 4;
  if (NoticeBackBrush != nullptr) graphics->FillRectangle(NoticeBackBrush, x, y, boxWidth, boxHeight);
  // The caller's text mode is saved and put back, so the mark does not alter later drawing on the
  // same graphics.
  const TextRenderingHint hint = graphics->GetTextRenderingHint();
  graphics->SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
  graphics->DrawString(text, -1, SmallBoldFont, PointF(x + 4, y + 4), NoticeTextBrush);
  graphics->SetTextRenderingHint(hint);
}

bool TWndToolImage::Show(bool visible) {
  if (!visible) FAnimation.Stop(*this);
  const bool result = TWndDialog::Show(visible);
  // Start resets the elapsed time, so an animation already running is left alone.
  if (visible && !FAnimation.Running()) FAnimation.Start(*this);
  return result;
}

void TWndToolImage::Timer(UINT_PTR id) {
  if (id == kPictureTimerId) {
    if (FAnimation.Tick()) Invalidate(false);
    return;
  }
  TWndDialog::Timer(id);
}

void TWndToolImage::HandleCommand(TActionBase* action) {
  if (action != nullptr) SetModalResult(action->Code);
}

// ---- TWndSplash -----------------------------------------------------------------------------------------

TWndSplash::TWndSplash() : FOk(AddButton(cmdImageClose, QStringLiteral("DlgAceptar.png"))) {
  DWORD version[2] = {0, 0};
  GetFileVersion(ProgramFilePath(), version);
  // The second element holds the leading half of the version: 0x00010002 there and 0x00030004 in
  // the first read as 1.2.3.4. If the call fills in nothing, the zeros above give 0.0.0.0.
  FVersion = QStringLiteral("Versión %1.%2.%3.%4")
                 .arg(HIWORD(version[1]))
                 .arg(LOWORD(version[1]))
                 .arg(HIWORD(version[0]))
                 .arg(LOWORD(version[0]));
  FFont = std::make_unique<Gdiplus::Font>(PageSettings().DefFontFace, static_cast<REAL>(PageSettings().DefFontsize),
                                          FontStyleBold, UnitPixel);
  PlaceButton();
}

// Defined here because the header only declares Gdiplus::Font, and the unique_ptr needs the
// complete type to delete it.
TWndSplash::~TWndSplash() = default;

QString TWndSplash::GetClassName() const { return QStringLiteral("TWndSplash"); }

void TWndSplash::SetText(const QString& text) {
  FText = text;
  // Measuring needs a graphics object, so the width is only marked stale here and worked out at
  // the next drawing.
  FTextWidth = 0;
}

void TWndSplash::UpdateLayout() {
  TWndToolImage::UpdateLayout();
  // Placed after the base layout, since the button's position depends on the window's new size.
  PlaceButton();
}

void TWndSplash::PlaceButton() {
  const TRect& client = Background()->GetBackInfo().ClRect;
  const int free = Width() - client.Left - client.Right - FOk->Width();
  // Centred between the side margins: a window 416 wide with margins of 8 and a button 80 wide has
  // 320 free, so the button starts at 168.
  FOk->MoveTo(client.Left + free / 2, Height() - client.Bottom - 4 - FOk->Height());
  FTextWidth = 0;
}

void TWndSplash::DrawControls(Gdiplus::Graphics* graphics) {
  TWndToolImage::DrawControls(graphics);
  if (graphics == nullptr) return;
  graphics->SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
  if (FTextWidth == 0) {
    RectF size;
    graphics->MeasureString(FText, -1, FFont.get(), PointF(0, 0), nullptr, &size);
    FTextWidth = static_cast<int>(std::lround(size.Width));
  }
  const TRect& client = Background()->GetBackInfo().ClRect;
  const auto y = static_cast<REAL>(Height() - client.Bottom - 16);
  graphics->DrawString(FVersion, -1, FFont.get(), PointF(static_cast<REAL>(client.Left), y), BlackBrush);
  // The measured width aligns the text to the right: 416 - 8 - 100 puts a text 100 wide at x =
  // 308.
  graphics->DrawString(FText, -1, FFont.get(), PointF(static_cast<REAL>(Width() - client.Right - FTextWidth), y),
                       BlackBrush);
}

// ---- Openers --------------------------------------------------------------------------------------------

namespace {

void RunPictureWindow(TWndToolImage* window, TCustomForm* owner) {
  // The run takes the window over, so callers must not use their pointer once this function
  // returns.
  TModalDialog<TWndToolImage> run(window);
  run->SetOwnerHandle(owner != nullptr ? owner->Handle() : nullptr);
  run.ShowModal();
}

// Where a picture window opened at a point goes: its right edge at x, its top at y, and the size asked for.
struct TPicturePlace {
  int X, Y, Width, Height;
};

void ShowElementPicture(TCustomForm* owner, int elementCode, const TPicturePlace* place) {
  bool marked = false;
  std::unique_ptr<Gdiplus::Image> image = LoadImageElement(elementCode, marked);
  if (!image) return;
  auto* window = new TWndToolImage;  // freed by the run
  if (place != nullptr) {
    // Position and size have to be set before SetImage, whose layout reads them.
    window->SetCentered(false);
    window->SetPosition(place->X, place->Y);
    window->SetRequestedSize(place->Width, place->Height);
  }
  window->SetNotice(marked);
  window->SetImage(std::move(image));
  RunPictureWindow(window, owner);
}

}  // namespace

void ShowImageElement(TCustomForm* owner, int elementCode) { ShowElementPicture(owner, elementCode, nullptr); }

void ShowImageElementAt(TCustomForm* owner, int elementCode, int x, int y, int width, int height) {
  const TPicturePlace place{x, y, width, height};
  ShowElementPicture(owner, elementCode, &place);
}

void ShowSplash(TCustomForm* owner, const QString& text) {
  const QFileInfo program(ProgramFilePath());
  // Only the last suffix is replaced: my.app.exe leads to my.app.img in the same folder.
  const QString path = program.absolutePath() + u'/' + program.completeBaseName() + QStringLiteral(".img");
  if (!FileExists(path)) return;
  std::unique_ptr<Gdiplus::Image> image = LoadImageFromFile(path);
  if (!image) return;
  auto* splash = new TWndSplash;  // freed by the run
  splash->SetText(text);
  // The virtual layout call inside SetImage reaches the splash's own version, which also places
  // the OK button.
  splash->SetImage(std::move(image));
  RunPictureWindow(splash, owner);
}
