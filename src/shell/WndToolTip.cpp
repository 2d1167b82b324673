/*
 * Each opener that creates a pop-up allocates it, fills and places it, ties it to an owner window
 * when there is one, and then shows it; ShowElementTooltip goes through the balloon's opener. The
 * balloon works out its layout again whenever its point or text changes, picking a skin balloon by
 * the size of its label, and until its label exists those changes are merely stored. The picture
 * and text pop-ups take their size from their content, and their MoveTo places them by that size,
 * so content has to be set before position.
 */
#include "shell/WndToolTip.h"

#include "common/Background.h"
#include "common/FileListItem.h"
#include "common/PictureUtils.h"
#include "common/TextFont.h"
#include "page/CtrlCommon.h"
#include "page/CtrlLabel.h"
#include "page/CtrlStyles.h"
#include "page/ElementFiles.h"
#include "page/Paragraph.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/Forms.h"
#include "shell/WndLibro.h"

#include <algorithm>

using namespace Gdiplus;

namespace {

constexpr int kTipLabelWidth = 300;
constexpr int kTextBoxWidth = 360;

// With a skin package the picture must have an entry in it; without one, a picture name in the
// style is enough.
bool BalloonAvailable(const TStyleToolTip* style) {
  if (style == nullptr || style->BackgImage.isEmpty()) return false;
  return SkinPackage == nullptr || SkinPackage->FindEntry(style->BackgImage);
}

TBackInfo TextBoxFrame() {
  TBackInfo frame;  // every member zero but these
  frame.SizeLT = {12, 8};
  frame.SizeLB = {12, 16};
  frame.SizeRT = {12, 8};
  frame.SizeRB = {12, 16};
  // StRect also places the icon: DrawControls keeps it 8 pixels from the right edge and 4 from the
  // top.
  frame.StRect = {8, 4, 8, 12};
  frame.ClRect = {12, 12, 12, 16};
  frame.BkRect = {8, 4, 8, 12};
  frame.Color = {16, 16};
  frame.BkType = 0;
  return frame;
}

}  // namespace

// ---- TWndToolTip ----------------------------------------------------------------------------------------

TWndToolTip::TWndToolTip() { SetOpaqueClient(false); }

TWndToolTip::~TWndToolTip() = default;

QString TWndToolTip::GetClassName() const { return QStringLiteral("TWndToolTip"); }

void TWndToolTip::CreateParams(DWORD& style, DWORD& exStyle) {
  style = WS_POPUP;
  exStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
}

void TWndToolTip::AfterCreateHandle() {
  // A label that exists already is kept. A new one gets the text that SetText stored before there
  // was a label.
  if (FLabel == nullptr) {
    FLabel = new TCtrlLabel;  // the control list takes it below
    FLabel->SetWidth(kTipLabelWidth);
    FLabel->SetAutoSize(true);
    FLabel->SetSingleLine(false);
    FLabel->SetTransparent(true);
    FLabel->SetAntiAlias(true);
    if (StyleList != nullptr && StyleList->ToolTips->Font) FLabel->SetFont(StyleList->ToolTips->Font.get());
    FLabel->SetText(FText);
    FLabel->UpdateLayoutNow();
    FLabel->SetOwnerWindow(this);
  }
  // Comes last because UpdateLayout does nothing while FLabel is null, and choosing a balloon
  // needs the label's measured size.
  TWndPopup::AfterCreateHandle();  // lays the balloon out
}

// The four results are written only when a style is returned; with null they keep the caller's
// values.
TStyleToolTip* TWndToolTip::ChooseBalloon(int x, int y, int labelWidth, int labelHeight, int& ox, int& oy, int& width,
                                          int& height) {
  if (StyleList == nullptr) return nullptr;
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  enum class Where { LeftDown, RightDown, LeftTop, RightTop };
  const TStyleToolTips& tips = *StyleList->ToolTips;
  const std::pair<TStyleToolTip*, Where> order[] = {{tips.LeftDown.get(), Where::LeftDown},
                                                    {tips.RightDown.get(), Where::RightDown},
                                                    {tips.LeftTop.get(), Where::LeftTop},
                                                    {tips.RightTop.get(), Where::RightTop}};
  for (const auto& [style, where] : order) {
    if (!BalloonAvailable(style)) continue;
    const TRect& m = style->BackInfo.ClRect;
    const int hx = style->HotPoint.X;
    const int hy = style->HotPoint.Y;
    const int w = m.Left + m.Right + labelWidth;
    const int h = m.Top + m.Bottom + labelHeight;
    // With a screen 1920 wide, x = 1850, hx = 20 and w = 120, the right edge would be at 1850 +
    // 120 - 20 = 1950, so both left-hand balloons are refused and a right-hand one is tried.
    const bool fitsRight = x + w - hx < screenWidth;
    const bool fitsAbove = y - hy - h >= 0;
    bool taken = false;
    switch (where) {
      case Where::LeftDown: taken = fitsRight && fitsAbove; break;
      case Where::RightDown: taken = fitsAbove; break;
      case Where::LeftTop: taken = fitsRight; break;
      // The last candidate has no condition, so if its picture is available it takes every point
      // the others refused.
      case Where::RightTop: taken = true; break;
    }
    if (!taken) continue;
    // The names tell where the tip sits on the balloon, not where the balloon goes: a "Down" tip
    // is at the lower edge, so the window lies above the point. HotPoint counts from the tip's own
    // side. With w = 120 and hx = 20, ox is 20 for a left tip and 120 - 20 = 100 for a right one.
    const bool leftSide = where == Where::LeftDown || where == Where::LeftTop;
    const bool above = where == Where::LeftDown || where == Where::RightDown;
    ox = leftSide ? hx : w - hx;
    oy = above ? h - hy : hy;
    width = w;
    height = h;
    return style;
  }
  return nullptr;
}

void TWndToolTip::UpdateLayout() {
  if (FLabel == nullptr) return;
  // The label is measured first, since its width and height decide which balloon fits.
  if (FLabel->Changed()) FLabel->UpdateLayoutNow();
  int ox = 0, oy = 0, w = 0, h = 0;
  TStyleToolTip* style = ChooseBalloon(FX, FY, FLabel->Width(), FLabel->Height(), ox, oy, w, h);
  if (style == nullptr) {
    // Clearing FStyle makes DrawBackground erase instead of drawing a frame, and makes the next
    // balloon found count as a change, so that its frame is set again.
    FStyle = nullptr;
    Background()->SetBackMode(2);
    TWndPopup::UpdateLayout();
    Invalidate(false);
    return;
  }
  // The frame and the label's corner come from the style, so a move that keeps the same balloon
  // leaves them alone.
  if (style != FStyle) {
    const TRect& m = style->BackInfo.ClRect;
    FLabel->MoveTo(m.Left, m.Top);
    SetSkinFrame(style->BackgImage, style->BackInfo);
    Background()->SetSize(w, h);
    FStyle = style;
  }
  SetBounds(FX - ox, FY - oy, w, h);
  TWndPopup::UpdateLayout();
  Invalidate(false);
}

void TWndToolTip::SetX(int x) {
  FX = x;
  UpdateLayout();
}

void TWndToolTip::SetY(int y) {
  FY = y;
  UpdateLayout();
}

// Stores both coordinates before the layout. SetX followed by SetY would lay out once with the new
// x and the old y, and could pick a different balloon in between.
void TWndToolTip::MoveTo(int x, int y) {
  FX = x;
  FY = y;
  UpdateLayout();
}

void TWndToolTip::SetText(const QString& text) {
  FText = text;
  if (FLabel != nullptr) {
    FLabel->SetWidth(kTipLabelWidth);  // measured again from the full width
    FLabel->SetText(text);
    FLabel->UpdateLayoutNow();
  }
  UpdateLayout();
}

void TWndToolTip::DrawBackground(Gdiplus::Graphics* graphics) {
  if (FStyle != nullptr) TWndPopup::DrawBackground(graphics);
  else EraseBackground(graphics);
}

bool TWndToolTip::MouseDown(int x, int y) {
  // The balloon holds the capture: a press beside it is the pop-up base's.
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return TWndPopup::MouseDown(x, y);
  if (TWndBase* owner = Parent(); owner != nullptr && owner->HandleAllocated()) {
    // x and y count from the balloon's corner, so they are no use to the owner; the pointer is
    // read again in screen pixels and converted to the owner's client area.
    TPoint p;
    GetCursorPos(&p);
    const HWND h = owner->GetHandle();
    ScreenToClient(h, &p);
    // The release that would follow went to the balloon, which is gone then: the owner gets the whole click.
    PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
    PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
  }
  Close();  // frees this object
  // No member may be touched after Close, so the result is a plain constant.
  return false;
}

// ---- TWndToolImg ----------------------------------------------------------------------------------------

TWndToolImg::TWndToolImg() {
  Background()->SetBackMode(2);
  SetOpaqueClient(false);
}

// Members are destroyed in reverse order, the picture before the animation, so the animation has
// to let go of the picture first.
TWndToolImg::~TWndToolImg() { FAnimation.SetImage(nullptr); }

QString TWndToolImg::GetClassName() const { return QStringLiteral("TWndToolImg"); }

void TWndToolImg::SetImage(std::unique_ptr<Gdiplus::Image> image) {
  // For a first picture Top() itself is taken as the bottom edge. Later ones keep the old edge:
  // with no size requested, a picture 200 high at top 100 ends at 300, and a successor 150 high
  // gets top 150.
  int bottom = Top();
  if (FImage && image.get() != FImage.get()) bottom = Top() + static_cast<int>(FImage->GetHeight());
  FAnimation.Stop(*this);
  // The animation is switched to the new picture before the assignment below frees the old one, so
  // it never holds a dead pointer.
  FAnimation.SetImage(image.get());
  FImage = std::move(image);
  // A null picture leaves the window's bounds as they were.
  if (!FImage) return;
  // 64-bit values keep the products below from overflowing. With only a width of 200 requested, a
  // 400 × 300 picture becomes 200 × (300 * 200 / 400) = 200 × 150.
  const int64_t pw = FImage->GetWidth();
  const int64_t ph = FImage->GetHeight();
  int64_t w = pw;
  int64_t h = ph;
  if (FRequestedWidth > 0 && FRequestedHeight > 0) {
    w = FRequestedWidth;
    h = FRequestedHeight;
  } else if (FRequestedWidth > 0) {
    w = FRequestedWidth;
    h = pw > 0 ? ph * FRequestedWidth / pw : 0;
  } else if (FRequestedHeight > 0) {
    h = FRequestedHeight;
    w = ph > 0 ? pw * FRequestedHeight / ph : 0;
  }
  // Integer division can give 0: a 1000 × 2 picture at width 100 has height 2 * 100 / 1000 = 0,
  // which is raised to 1.
  w = std::max<int64_t>(w, 1);
  h = std::max<int64_t>(h, 1);
  SetBounds(Left(), bottom - static_cast<int>(h), static_cast<int>(w), static_cast<int>(h));
  UpdateLayout();
  // A window not yet visible gets its animation started by Show instead.
  if (Visible()) FAnimation.Start(*this);
}

void TWndToolImg::MoveTo(int x, int y) {
  if (!FImage) {
    TWndPopup::MoveTo(x, y);
    return;
  }
  // With height 200, y = 500 gives top 300. At y = 150 there is no room above, so the picture
  // starts at the point and hangs below it, unless the clamp to the screen's bottom moves it up.
  if (y - Height() >= 0) y -= Height();
  x = std::min(x, GetSystemMetrics(SM_CXSCREEN) - Width());
  y = std::min(y, GetSystemMetrics(SM_CYSCREEN) - Height());
  SetPosition(x, y);
}

void TWndToolImg::Draw(Gdiplus::Graphics* graphics) {
  if (graphics == nullptr) return;
  EraseBackground(graphics);
  if (FImage) graphics->DrawImage(FImage.get(), Gdiplus::Rect(0, 0, Width(), Height()));
}

bool TWndToolImg::Show(bool visible) {
  if (!visible) FAnimation.Stop(*this);
  const bool result = TWndPopup::Show(visible);
  // The check keeps a repeated Show(true) from starting a running animation again.
  if (visible && !FAnimation.Running()) FAnimation.Start(*this);
  return result;
}

void TWndToolImg::Timer(UINT_PTR id) {
  if (id == kPictureTimerId) {
    // The picture's timer is used up here, and a repaint follows only when Tick returns true;
    // other timers belong to the base.
    if (FAnimation.Tick()) Invalidate(false);
    return;
  }
  TWndPopup::Timer(id);
}

// ---- TWndToolTxt ----------------------------------------------------------------------------------------

TWndToolTxt::TWndToolTxt() : FParagraph(std::make_unique<TParagraph>()) {
  TBackground* background = Background();
  background->LoadImage(SkinPackage, QStringLiteral("DialogoC.png"));
  background->SetBackInfo(TextBoxFrame());
  FParagraph->SetWidth(kTextBoxWidth);
  const TTextFont font(QStringLiteral("Arial"), 9);
  FParagraph->SetFont(&font);
  // The box has no height until SetText has measured a text.
  SetHeight(0);
  FIcon = LoadImageFromPackage(SkinPackage, QStringLiteral("DicLibro.png"));
}

TWndToolTxt::~TWndToolTxt() = default;

QString TWndToolTxt::GetClassName() const { return QStringLiteral("TWndToolTxt"); }

void TWndToolTxt::SetText(const QString& text) {
  FText = text;
  FParagraph->SetText(text);
  FParagraph->Measure();
  const TRect& m = Background()->GetBackInfo().ClRect;
  // The width follows the measured text, not the wrap width. The 8 is 4 pixels of padding on each
  // side, matching the + 4 in DrawControls. A text of 200 × 40 gives 200 + 12 + 12 + 8 = 232 by 12
  // + 40 + 16 + 8 = 76.
  SetSize(FParagraph->TextWidth() + m.Left + m.Right + 8, m.Top + FParagraph->Height() + m.Bottom + 8);
  UpdateLayout();
}

void TWndToolTxt::MoveTo(int x, int y) {
  const int left = std::min(x, GetSystemMetrics(SM_CXSCREEN) - Width());
  // For a box 76 high, y = 50 would give -26, so the top becomes 0 and the box covers the point's
  // height.
  const int top = std::max(0, y - Height());
  SetPosition(left, top);
}

void TWndToolTxt::DrawControls(Gdiplus::Graphics* graphics) {
  if (graphics == nullptr) return;
  const TBackInfo& frame = Background()->GetBackInfo();
  FParagraph->Draw(graphics, static_cast<float>(frame.ClRect.Left + 4), static_cast<float>(frame.ClRect.Top + 4));
  if (FIcon) {
    const auto w = static_cast<int>(FIcon->GetWidth());
    const auto h = static_cast<int>(FIcon->GetHeight());
    graphics->DrawImage(FIcon.get(), Gdiplus::Rect(Width() - frame.StRect.Right - w, frame.StRect.Top, w, h));
  }
  TWndPopup::DrawControls(graphics);
}

// ---- The openers ----------------------------------------------------------------------------------------

TWndToolTip* ShowToolTip(TWndBase* owner, int x, int y, const TRect* anchor, const QString& text) {
  auto* tip = new TWndToolTip;  // freed with its native window
  if (anchor != nullptr) tip->SetFollowArea(*anchor);
  // No label exists yet, so these three calls just store their values; the balloon is chosen once
  // the native window is made.
  tip->SetX(x);
  tip->SetY(y);
  tip->SetText(text);
  if (owner != nullptr) {
    tip->SetOwnerHandle(owner->GetHandle());
    // The parent is the window to which MouseDown passes a click on the balloon.
    tip->SetParent(owner);
    tip->SetOpener(owner);  // a press beside the balloon still reaches its window
  }
  tip->Show(true);
  return tip;
}

TWndToolImg* ShowToolImage(TWndBase* book, int x, int y, int width, int height, std::unique_ptr<Gdiplus::Image> image) {
  auto* tip = new TWndToolImg;  // freed with its native window
  // The order matters: SetImage reads the requested size, and MoveTo needs the height that
  // SetImage sets.
  tip->SetRequestedSize(width, height);
  tip->SetImage(std::move(image));
  tip->MoveTo(x, y);
  if (book != nullptr) {
    tip->SetOwnerHandle(book->GetHandle());
    tip->SetParent(book);
    tip->SetOpener(book);
  }
  tip->Show(true);
  return tip;
}

TWndToolTxt* ShowToolText(TWndBase* owner, int x, int y, const QString& text) {
  auto* tip = new TWndToolTxt;  // freed with its native window
  // The text comes first because MoveTo subtracts the height measured from it.
  tip->SetText(text);
  tip->MoveTo(x, y);
  if (owner != nullptr) {
    tip->SetParent(owner);
    tip->SetOpener(owner);
  }
  tip->Show(true);
  return tip;
}

void ShowElementTooltip(TCustomForm* owner, int elementCode) {
  const QString text = GetElementText(elementCode);
  if (text.isEmpty()) return;
  TPoint p;
  GetCursorPos(&p);
  const TRect hot{p.X - 16, p.Y - 16, p.X + 16, p.Y + 16};
  // Stays null when there is no book window or the owner is another form; the balloon is then
  // shown without an owner. A null owner accepts whichever book window there is.
  TWndBase* window = nullptr;
  if (TWndLibro* book = BookWindow(); book != nullptr && (owner == nullptr || book->MainForm() == owner)) window = book;
  ShowToolTip(window, p.X, p.Y, &hot, text);
}
