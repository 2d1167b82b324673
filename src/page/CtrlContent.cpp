/*
 * Draws a bar that slides sideways and turns mouse input over it into button commands. Its central
 * state is FSlideOffset, the distance its left edge is pushed to the right: UpdateLayout combines
 * it with position and size into coordinates, and Paint, ContainsPoint and RouteButton work from
 * those. Resize finds the closed width and sets the offset to an end position, so it has to run
 * before the first slide; from then on SlideStep moves the offset and lays out again. A click
 * changes nothing here directly: it goes to the owner window as a command.
 */
#include "page/CtrlContent.h"

#include "common/Background.h"
#include "common/TextFont.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlLabel.h"
#include "page/CtrlOwner.h"
#include "page/MainStyleList.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win32/Window.h"

using namespace Gdiplus;

namespace {

std::unique_ptr<TCtrlLabel> MakeLabel(const QString& text, int size, bool bold) {
  auto label = std::make_unique<TCtrlLabel>();
  TTextFont font(QStringLiteral("Arial narrow"), size);
  font.SetBold(bold);
  label->SetFont(&font);
  label->SetText(text);
  label->SetAntiAlias(true);
  label->SetBrdSize(0);
  return label;
}

std::unique_ptr<TCtrlButton> MakeButton(int32_t action, const QString& picture) {
  auto button = std::make_unique<TCtrlButton>();
  button->SetAction(action);
  button->SetImageName(picture);
  return button;
}

// The right and bottom edges are outside: a control at left 10 with width 5 takes x from 10 to 14.
// One with no width or height therefore takes no point.
bool Inside(const TCtrlObject* c, int x, int y) {
  return x >= c->Left() && x < c->Left() + c->Width() && y >= c->Top() && y < c->Top() + c->Height();
}

}  // namespace

TCtrlContent::TCtrlContent()
    : FTitle(MakeLabel(GetLanguageText(QStringLiteral("CtrlContent")), 9, true)),
      FPrevTitle(MakeLabel(QString(), 8, false)),
      FNextTitle(MakeLabel(QString(), 8, false)),
      FCurrentTitle(MakeLabel(QString(), 8, true)),
      FNextButton(MakeButton(cmdTopicNext, QStringLiteral("CtrlTopicSig.png"))),
      FPrevButton(MakeButton(cmdTopicPrev, QStringLiteral("CtrlTopicAnt.png"))),
      FOpenButton(MakeButton(cmdTopicOpen, QStringLiteral("CtrlTopicVer.png"))),
      FCloseButton(MakeButton(cmdTopicClose, QStringLiteral("CtrlTopicCer.png"))),
      FBackground(std::make_unique<TBackground>()),
      FTimer(std::make_unique<TTimer>(nullptr)),
      FNumberFormat(std::make_unique<StringFormat>(StringFormat::GenericDefault())) {
  // Without a shared font family FNumberFont stays null, and Paint then leaves the number out.
  if (SharedFontFamily != nullptr)
    FNumberFont = std::make_unique<Gdiplus::Font>(SharedFontFamily, REAL(SharedFontSizeLarge), FontStyleBold, UnitPixel);
  // Pushes the number to the right edge of its rectangle on the closed tab; the open bar draws it
  // from a point, without this format.
  FNumberFormat->SetAlignment(StringAlignmentFar);
  FWidth = 512;
  FHeight = 58;
  FTitle->SetAutoSize(false);
  for (TCtrlLabel* label : {FPrevTitle.get(), FNextTitle.get(), FCurrentTitle.get()}) {
    label->SetHorzAlign(1);
    label->SetVertAlign(1);
  }
  for (TCtrlButton* b : {FNextButton.get(), FPrevButton.get(), FOpenButton.get(), FCloseButton.get()}) {
    // What a button of a window sends, {window, command, button, value}, from the bar's window.
    b->SetOnClick([this](TCtrlButton*, int32_t action, TCtrlButton* button, int32_t value) {
      // The window is looked up at each click, not captured, so the buttons work with a window set
      // after construction. With no window the click is dropped.
      if (TCtrlOwnerWindow* window = OwnerWindow())
        window->DispatchControlCommand(dynamic_cast<void*>(window), action, reinterpret_cast<intptr_t>(button), value);
    });
  }
  FTimer->SetEnabled(false);
  FTimer->SetInterval(kTopicSlideMs);
  FTimer->SetOnTimer([this](TTimer*) { SlideStep(); });
  // The bar starts closed, but its offset and closed width are still 0 until Resize works them
  // out.
  SetExpanded(false);
}

TCtrlContent::~TCtrlContent() {
  // The handler captures this, so it is detached before the members it uses are destroyed.
  FTimer->SetOnTimer(nullptr);
  FHotButton = nullptr;
}

QString TCtrlContent::GetClassName() const { return QStringLiteral("TCtrlContent"); }

void TCtrlContent::SetOwnerWindow(TCtrlOwnerWindow* window) {
  // The buttons are the bar's own: it paints them inside its visible part and routes the mouse to them,
  // and their commands go out through the bar's window (see the constructor). Registered with the window
  // they would be painted and hit by it too, whole, wherever the bar is closed.
  TCtrlObject::SetOwnerWindow(window);
}

// Sets the flag that Paint, RouteButton and Resize go by, and swaps the open and close buttons. It
// leaves FSlideOffset alone, so the bar does not move by this call.
void TCtrlContent::SetExpanded(bool expanded) {
  FExpanded = expanded;
  FCloseButton->SetVisible(expanded);
  FOpenButton->SetVisible(!expanded);
}

// The offset is not reset, so a call in the middle of a slide turns the bar round from where it
// stands.
void TCtrlContent::StartSlide(bool opening) {
  FOpening = opening;
  FTimer->SetEnabled(true);
}

bool TCtrlContent::Sliding() const { return FTimer->Enabled(); }

void TCtrlContent::Open() {
  FOpenButton->SetVisible(false);
  FCloseButton->SetVisible(true);
  FPrevButton->SetVisible(true);
  FNextButton->SetVisible(true);
  // The flag goes up before the first tick, so the titles are already drawn while the bar slides
  // in.
  SetExpanded(true);
  StartSlide(true);
}

// FExpanded stays true until the last tick in SlideStep, which keeps the titles drawn while they
// slide out of view.
void TCtrlContent::Close() {
  FOpenButton->SetVisible(true);
  FCloseButton->SetVisible(false);
  StartSlide(false);
}

void TCtrlContent::SetTopicNumber(int number) {
  FTopicNumber = number;
  // The text is kept ready for Paint, which draws it in both states unless the number is 0.
  FNumberText = QString::number(number);
}

void TCtrlContent::SetTopics(const QString& previous, const QString& next, int number, const QString& current) {
  SetTopicNumber(number);
  FPrevTitle->SetText(previous);
  FNextTitle->SetText(next);
  FCurrentTitle->SetText(current);
  FPrevButton->SetEnabled(!previous.isEmpty());
  FNextButton->SetEnabled(!next.isEmpty());
}

// With a width of 512 and a closed width of, say, 60, the closed offset is 452. Closing gives 32,
// 64 and so on to 448 after 14 ticks; the 15th gives 480, which is cut to 452 and stops the timer.
// Opening from 452 reaches 4 after 14 ticks and is cut to 0 on the 15th. An offset that lands
// exactly on its end takes one more tick to stop.
void TCtrlContent::SlideStep() {
  const int closed = FWidth - FCollapsedWidth;
  if (FOpening) {
    FSlideOffset -= kTopicSlideStep;
    if (FSlideOffset < 0) {
      FSlideOffset = 0;
      FTimer->SetEnabled(false);
    }
  } else {
    FSlideOffset += kTopicSlideStep;
    if (FSlideOffset > closed) {
      FSlideOffset = closed;
      SetExpanded(false);
      FPrevButton->SetVisible(false);
      FNextButton->SetVisible(false);
      FTimer->SetEnabled(false);
    }
  }
  // The layout comes before the repaint because Paint reads the coordinates and clip made from the
  // offset.
  UpdateLayoutNow();
  // Without an owning window there is nothing to repaint: the tick only lays out.
  if (TCtrlOwnerWindow* window = OwnerWindow()) window->InvalidateWindow();
}

void TCtrlContent::MoveTo(int x, int y) {
  TCtrlObject::MoveTo(x, y);
  // The stored coordinates include the bar's position, so they go stale with each move.
  UpdateLayoutNow();
}

void TCtrlContent::Resize(int width, int height) {
  TCtrlObject::Resize(width, height);
  const TBackInfo& frame = FBackground->GetBackInfo();
  // Closed, the bar is just as wide as the left and right end pieces of its background together.
  FCollapsedWidth = frame.SizeLT.cx + frame.SizeRT.cx;
  // Puts the bar straight at the end position its flag asks for. The new offset reaches the
  // coordinates with the next layout.
  FSlideOffset = FExpanded ? 0 : FWidth - FCollapsedWidth;
}

void TCtrlContent::UpdateLayout(Graphics* g) {
  TCtrlObject::UpdateLayout(g);
  const int L = FLeft, T = FTop, W = FWidth, H = FHeight;
  const TRect& client = FBackground->GetBackInfo().ClRect;
  FTitle->SetHorzAlign(GetBiDiMode() == 0 ? 2 : 0);
  for (TCtrlLabel* label : {FTitle.get(), FPrevTitle.get(), FNextTitle.get(), FCurrentTitle.get()})
    label->SetBiDiMode(GetBiDiMode());
  // What is placed from x0 moves with the slide; what is placed from L, such as the close button,
  // stays still.
  const int x0 = L + FSlideOffset;
  FLeftX = x0 + client.Left;
  // The splits divide the width 2 : 3 : 2. At 512 they lie 146 and 365 pixels from x0, rounded
  // down.
  FFirstSplitX = x0 + W * 2 / 7;
  FSecondSplitX = x0 + W * 5 / 7;
  FRightX = x0 + W - client.Right;
  // The close button first: the title reaches up to it.
  FCloseButton->MoveTo(L + W - 26, T + 4);
  FTitle->MoveTo(FLeftX, T + 3);
  FTitle->Resize(FCloseButton->Left() - FTitle->Left() - 4, 14);
  FRowTop = T + 19;
  FRowBottom = T + H - client.Bottom;
  const int rowHeight = FRowBottom - FRowTop;
  auto centre = [&](TCtrlButton* b, int x) { b->MoveTo(x, FRowTop + (rowHeight - b->Height()) / 2); };
  // The previous and next buttons straddle the split lines, and the titles below fill the space
  // the buttons leave, so the buttons are placed first.
  centre(FPrevButton.get(), FFirstSplitX - FPrevButton->Width() / 2);
  centre(FNextButton.get(), FSecondSplitX - FNextButton->Width() / 2);
  // Being tied to x0, the open button lies at the left of the tab once the bar is closed.
  centre(FOpenButton.get(), FLeftX);
  FPrevTitle->MoveTo(FLeftX, FRowTop);
  FPrevTitle->Resize(FPrevButton->Left() - FLeftX, rowHeight);
  const int currentLeft = FFirstSplitX + FPrevButton->Width() / 2;
  FCurrentTitle->MoveTo(currentLeft, FRowTop);
  FCurrentTitle->Resize(FNextButton->Left() - currentLeft, rowHeight);
  FNextTitle->MoveTo(FSecondSplitX + FNextButton->Width() / 2, FRowTop);
  // The outer sections are equal but for rounding (146 and 147 pixels at a width of 512), so the
  // width of the previous title serves here too.
  FNextTitle->Resize(FPrevTitle->Width(), rowHeight);
  // The left edge follows the slide while the right one stays. The extra pixel keeps the frame
  // line at FRightX visible when the bar is fully open; during a slide that line lies further
  // right and is cut off.
  FClip = TRect{x0, T, L + W - client.Right + 1, T + H};
  FBackground->SetOrigin(x0, T);
  // The background shrinks instead of being clipped: closed at offset 452 of 512 it is 60 wide,
  // just its two end pieces.
  FBackground->SetSize(W - FSlideOffset, H);
}

void TCtrlContent::Paint(Graphics* g, int originX, int originY, uint16_t layer) {
  if (g == nullptr || layer != clLayerMiddle) return;
  const GraphicsState state = g->Save();
  // The background was placed in window coordinates and Draw takes no origin, so the graphics is
  // shifted for it and put back before the controls, which are given the origin.
  g->TranslateTransform(REAL(-originX), REAL(-originY));
  FBackground->Draw(g);
  g->Restore(state);
  FTitle->PaintControl(g, originX, originY, layer);
  const auto ox = REAL(originX);
  const auto oy = REAL(originY);
  if (FExpanded) {
    g->SetClip(Gdiplus::Rect(FClip.Left - originX, FClip.Top - originY, FClip.Width(), FClip.Height()), CombineModeReplace);
    FCurrentTitle->PaintControl(g, originX, originY, layer);
    FPrevTitle->PaintControl(g, originX, originY, layer);
    FNextTitle->PaintControl(g, originX, originY, layer);
    Pen thin(Color(0xFF808080), 1);
    const auto top = REAL(FRowTop - 1) - oy;
    const auto bottom = REAL(FRowBottom + 1) - oy;
    // Each frame is drawn as three sides, starting and ending at the split, so the side where the
    // button sits stays open.
    for (const auto& [inner, outer] : {std::pair<int, int>{FFirstSplitX, FLeftX}, {FSecondSplitX, FRightX}}) {
      const PointF frame[] = {{REAL(inner) - ox, top}, {REAL(outer) - ox, top}, {REAL(outer) - ox, bottom},
                              {REAL(inner) - ox, bottom}};
      g->DrawLines(&thin, frame, 4);
    }
    Pen thick(Color(0xFF808080), 2);
    // Short strokes close that side above and below the button, each reaching 8 pixels into the
    // row.
    for (int x : {FFirstSplitX + 1, FSecondSplitX - 1}) {
      const REAL at = REAL(x) - ox;
      g->DrawLine(&thick, at, top, at, REAL(FRowTop + 8) - oy);
      g->DrawLine(&thick, at, REAL(FRowBottom - 8) - oy, at, bottom);
    }
    // The buttons come after the lines so that they cover them.
    FPrevButton->PaintControl(g, originX, originY, layer);
    FNextButton->PaintControl(g, originX, originY, layer);
    if (FTopicNumber != 0 && FNumberFont) {
      g->SetTextRenderingHint(TextRenderingHintAntiAlias);
      g->DrawString(FNumberText, int(FNumberText.size()), FNumberFont.get(),
                    PointF(REAL(FTitle->Left()) - ox, REAL(FTitle->Top()) - oy), BlackBrush);
    }
    g->ResetClip();
  } else {
    if (FOpenButton->Visible()) FOpenButton->PaintControl(g, originX, originY, layer);
    if (FTopicNumber != 0 && FNumberFont) {
      g->SetTextRenderingHint(TextRenderingHintAntiAlias);
      g->DrawString(FNumberText, int(FNumberText.size()), FNumberFont.get(),
                    RectF(REAL(FLeft + FWidth - 54) - ox, REAL(FTop + FHeight - 25) - oy, 50, 16), FNumberFormat.get(),
                    BlackBrush);
    }
  }
  if (FCloseButton->Visible()) FCloseButton->PaintControl(g, originX, originY, layer);
}

TCtrlButton* TCtrlContent::RouteButton(int& x, int& y) {
  // Buttons are tried before titles, so a point on a button keeps its own coordinates.
  for (TCtrlButton* b : {FPrevButton.get(), FNextButton.get(), FOpenButton.get(), FCloseButton.get()})
    if (b->HitTest(x, y)) {
      SetCursor(ArrowCursor);
      return b;
    }
  TCtrlButton* found = nullptr;
  if (FExpanded) {
    // The titles count only while the bar is expanded, since Paint does not draw them otherwise.
    if (Inside(FPrevTitle.get(), x, y) && FPrevButton->Enabled()) found = FPrevButton.get();
    else if (Inside(FNextTitle.get(), x, y) && FNextButton->Enabled()) found = FNextButton.get();
  }
  if (found != nullptr) {
    // A click at (40, 30) on the previous title, with its button at (134, 25), is passed on as
    // (134, 25), a point on the button.
    x = found->Left();
    y = found->Top();
    SetCursor(HandCursor);
  } else {
    SetCursor(ArrowCursor);
  }
  return found;
}

bool TCtrlContent::MouseMove(int x, int y) {
  TCtrlButton* found = RouteButton(x, y);
  bool result = false;
  // The button that was hot hears of the move first, even when the point has left it, so it can
  // drop its highlight.
  if (FHotButton != nullptr) result = FHotButton->MouseMove(x, y);
  // During a press the hot button is held: no other button is told of the move until MouseUp.
  if (FPressing) return result;
  // The call stands before the || so that it is made even when result is already true.
  if (found != FHotButton && found != nullptr) result = found->MouseMove(x, y) || result;
  FHotButton = found;
  return result;
}

bool TCtrlContent::ContainsPoint(int x, int y) const {
  return TCtrlObject::ContainsPoint(x, y) && FClip.Contains(TPoint{x, y});
}

bool TCtrlContent::MouseDown(int x, int y) {
  TCtrlButton* found = RouteButton(x, y);
  FHotButton = found;
  // Starts the hold that MouseMove respects; a press beside the buttons and titles starts none.
  FPressing = found != nullptr;
  return found != nullptr && found->MouseDown(x, y);
}

bool TCtrlContent::MouseUp(int x, int y) {
  TCtrlButton* found = RouteButton(x, y);
  FHotButton = found;
  // The hold ends wherever the release falls, and before the button acts on it.
  FPressing = false;
  return found != nullptr && found->MouseUp(x, y);
}
