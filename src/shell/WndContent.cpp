/*
 * Shows one page in a native window by laying two scroll bars and a skin frame over a page view.
 * The view does the painting and calls back into this window before and after it, so Paint and
 * Draw here draw nothing. A change of margins, zoom, fit mode or page leads to UpdateScrollBars,
 * which sets up the bars and hands their positions to the view; later scrolling arrives as
 * commands in HandleCommand. FLoading silences those commands while a page is being exchanged.
 */
#include "shell/WndContent.h"

#include "common/Background.h"
#include "common/PictureUtils.h"
#include "page/BookPage.h"
#include "page/CtrlCommon.h"
#include "page/CtrlStyles.h"
#include "page/CtrlObject.h"
#include "page/LstContent.h"
#include "page/LstPagina.h"
#include "page/ViewServices.h"
#include "platform/gdiplus/Gdiplus.h"
#include "shell/WndScrollBar.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int32_t cmdEditPostit = 135;
constexpr int32_t cmdGotoPostit = 136;
constexpr int32_t cmdDeletePostit = 137;
constexpr int32_t cmdDeleteReadingPoint = 138;

// Searches h and then, depth first, its descendants. The class name is tested too because windows
// of other classes may keep any value in their user data. The pointer is compared but not
// followed, so the address of an object already gone can be passed.
TWndBase* ObjectOfWindow(HWND h, const void* pointer) {
  if (h == nullptr) return nullptr;
  if (GetClassNameString(h) == kWindowBaseClass &&
      GetWindowLongPtrW(h, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(pointer))
    return static_cast<TWndBase*>(const_cast<void*>(pointer));
  for (HWND child = GetWindow(h, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    if (TWndBase* found = ObjectOfWindow(child, pointer)) return found;
  return nullptr;
}

}  // namespace

TWndBase* FindWindowObject(const void* pointer) {
  if (pointer == nullptr) return nullptr;
  for (HWND h : GetTopLevelWindows())
    if (TWndBase* found = ObjectOfWindow(h, pointer)) return found;
  return nullptr;
}

// The bars exist from here on and are used unchecked; the view may be null, so methods test it
// before use.
TWndContent::TWndContent(std::unique_ptr<TLstContent> view)
    : FView(std::move(view)), FVertBar(std::make_unique<TWndScrollBar>()), FHorzBar(std::make_unique<TWndScrollBar>()) {}

TWndContent::~TWndContent() {
  // The bars leave this window's child list as they go; the view's window goes before this window's.
  FVertBar.reset();
  FHorzBar.reset();
  // The view's paint hooks capture this window, so the view must not outlive it.
  FView.reset();
}

QString TWndContent::GetClassName() const { return QStringLiteral("TWndContent"); }

// ---- Window --------------------------------------------------------------------------------------------

void TWndContent::AfterCreateHandle() {
  SetCaptureMouse(false);
  if (FView) {
    FView->SetParentWindow(GetHandle());
    FView->OnBeforePaint = [this](Gdiplus::Graphics* g) { PaintPageBackground(g); };
    FView->OnAfterPaint = [this](Gdiplus::Graphics* g) { PaintFrame(g); };
    FView->SetVisible(true);
    FView->Handle();
  }
  for (TWndScrollBar* bar : {FVertBar.get(), FHorzBar.get()}) {
    bar->SetOwnerHandle(GetHandle());
    bar->SetParent(this);
    bar->Update();
  }
  TWndBase::AfterCreateHandle();
}

// BkRect serves as four insets: with a width of 800, Left 10 and Right 12, the clip starts at 10
// and is 778 wide. The clip stays in force for the page until PaintFrame lifts it, so the two
// hooks belong together.
void TWndContent::PaintPageBackground(Gdiplus::Graphics* graphics) {
  if (graphics == nullptr || !FView) return;
  FView->PaintBackground(graphics);
  const TRect& inset = Background()->GetBackInfo().BkRect;
  graphics->SetClip(Gdiplus::Rect(inset.Left, inset.Top, Width() - inset.Left - inset.Right,
                                  Height() - inset.Top - inset.Bottom),
                    Gdiplus::CombineModeReplace);
}

void TWndContent::PaintFrame(Gdiplus::Graphics* graphics) {
  if (graphics == nullptr) return;
  // Without this, the clip set for the page would also cut the frame.
  graphics->ResetClip();
  Background()->Draw(graphics);
}

void TWndContent::Paint(HDC dc) {
  if (dc != nullptr) return;
  PAINTSTRUCT ps;
  // The empty pair marks the update region as painted; without it Windows would keep sending
  // WM_PAINT.
  BeginPaint(GetHandle(), &ps);
  EndPaint(GetHandle(), &ps);
}

void TWndContent::Draw(Gdiplus::Graphics*) {}

uint32_t TWndContent::GetBackColor() {
  return FView ? ColorToArgb(FView->GetPageColor(), 255) : TWndBase::GetBackColor();
}

void TWndContent::ClientToScreenRect(TRect& rect) {
  TWndBase::ClientToScreenRect(rect);
  if (!FView) return;
  rect.Left += FView->Left();
  rect.Right += FView->Left();
  rect.Top += FView->Top();
  rect.Bottom += FView->Top();
}

void TWndContent::ApplyStyle(TStyleWindBackgnd* style) {
  if (style == nullptr) return;
  FReportPages = true;
  FHorzBar->SetHorizontal(1);
  for (TWndScrollBar* bar : {FHorzBar.get(), FVertBar.get()}) {
    bar->SetLineStep(8);
    bar->SetBigStep(24);
  }
  FVertBar->SetSkin(SkinPackage, style->VertBarImage);
  FHorzBar->SetSkin(SkinPackage, style->HorzBarImage);
  TBackground* background = Background();
  background->Reset();
  background->LoadImage(SkinPackage, style->BackgndImage);
  background->SetBackInfo(style->BackInfo);
  if (StyleList != nullptr) background->SetBackColor(StyleList->ColorBackg);
  // The layout that this starts reads the bars' width and height, so it comes after the bars'
  // skins.
  SetMargins(style->ClientRect);
  // The size is unchanged, but Resize is what passes the page size to the view.
  Resize(Width(), Height());
}

// ---- Mouse ---------------------------------------------------------------------------------------------

void TWndContent::MouseWheel(WORD, int delta, int, int) {
  if (!FVertBar->Visible()) return;
  // A wheel notch of 120 turned forward moves the position back by 12.
  FVertBar->SetPosition(FVertBar->Position() - delta / 10);
}

bool TWndContent::MouseMove(int x, int y) { return FView ? FView->MouseMoveAt(x, y) : false; }
bool TWndContent::MouseDown(int x, int y) { return FView ? FView->MouseDownAt(x, y) : false; }
bool TWndContent::MouseUp(int x, int y) { return FView ? FView->MouseUpAt(x, y) : false; }

// ---- Layout ----------------------------------------------------------------------------------------------

void TWndContent::SetMargins(const TRect& margins) {
  FMargins = margins;
  if (FView) FView->SetMargins(margins.Left, margins.Top, margins.Right, margins.Bottom);
  AlignWindows();
}

void TWndContent::Resize(int width, int height) {
  TWndBase::Resize(width, height);
  if (FView) FView->SetPageSize(width, height);
}

// With a 1000 × 700 window, margins of 10 and bars 16 thick, the vertical bar stands at x = 970
// and runs from 106 to 658; the horizontal one lies at y = 674 and runs from 106 to 958. Inside
// the margins each bar leaves 96 pixels free at its start and 32 at its end. The view still covers
// the whole window and is only told x and y.
void TWndContent::AlignWindows() {
  const int w = Width();
  const int h = Height();
  const int x = w - FMargins.Right - FVertBar->Width() - 4;
  FVertBar->SetBounds(x, FMargins.Top + 96, FVertBar->Width(), h - FMargins.Bottom - FMargins.Top - 128);
  const int y = h - (FMargins.Bottom + FHorzBar->Height() + 4);
  FHorzBar->SetBounds(FMargins.Left + 96, y, w - FMargins.Right - FMargins.Left - 128, FHorzBar->Height());
  if (FView) {
    FView->SetClientSizeWithBars(x, y);
    FView->SetBounds(0, 0, w, h);
  }
  UpdateScrollBars();
}

void TWndContent::UpdateScrollBars() {
  if (!FView) return;
  const int cw = static_cast<int>(std::trunc(FView->ContentWidth() * static_cast<double>(FView->Zoom())));
  const int ch = static_cast<int>(std::trunc(FView->ContentHeight() * static_cast<double>(FView->Zoom())));
  int g = std::max(0, Width() - FMargins.Left - FMargins.Right);
  int h = std::max(0, Height() - FMargins.Top - FMargins.Bottom);
  bool needHorz = false;
  // The vertical need is judged once, on the whole free height.
  const bool needVert = h < ch;
  if (needVert) {
    // The vertical bar takes width away and can itself make the horizontal one necessary: with the
    // bar at 970 and a left margin of 10, 956 pixels remain of 980, so a page 970 wide no longer
    // fits.
    g = FVertBar->Left() - FMargins.Left - 4;
    needHorz = cw > 0 && g < cw;
  } else {
    needHorz = g < cw;
  }
  if (needHorz) {
    FHorzBar->SetPageSize(g);
    h = FHorzBar->Top() - FMargins.Top - 4;
  } else {
    // A page that fits goes back to the start, or it would stay shifted with no visible bar to
    // move it.
    FHorzBar->SetPosition(0);
  }
  if (!needVert) FVertBar->SetPosition(0);
  else FVertBar->SetPageSize(h);
  FHorzBar->SetVisible(needHorz);
  FVertBar->SetVisible(needVert);
  FHorzBar->SetMax(cw);
  FVertBar->SetMax(ch);
  // Called directly because HandleCommand drops scroll commands during a page load.
  ApplyScroll();
}

void TWndContent::ApplyScroll() {
  if (FView) FView->SetScrollPos(FHorzBar->Position(), FVertBar->Position());
}

void TWndContent::UpdateExtent() {
  if (FView) FView->UpdateContentSize();
  UpdateScrollBars();
}

// ---- Pages -----------------------------------------------------------------------------------------------

void TWndContent::LoadPage(int pageCode, int viewMode) {
  FLoading = true;
  // Clears the flag also when a step below throws; otherwise scroll commands would stay ignored.
  struct Done {
    bool& loading;
    ~Done() { loading = false; }
  } done{FLoading};
  if (FView) FView->SetToolMode(tmNone);
  FVertBar->SetPosition(0);
  FHorzBar->SetPosition(0);
  if (FView) {
    FView->ClearContent();
    FView->ShowPage(pageCode, viewMode);
    FView->SetOwnerWindow(this);
    FView->Activate();
  }
  UpdateExtent();
  // Cleared here rather than left to the guard, so that scrolling set off by the paint or the
  // report takes effect.
  FLoading = false;
  if (FView) FView->PaintNow();
  if (FReportPages && Parent() != nullptr) Parent()->DispatchCommand(new TActionBase(this, cmdPageShown, pageCode, 0));
}

void TWndContent::GotoPage(int pageCode, int viewMode, int scrollY) {
  if (FView) FView->SetToolMode(tmNone);
  if (pageCode < 1) return;
  if (FView && FView->GetPagina() != nullptr && FView->GetPagina()->GetCode() == pageCode) return;
  LoadPage(pageCode, viewMode);
  // Must follow LoadPage, which zeroes the bar and sets its new maximum. With a maximum of 2000
  // and a height of 700, a scrollY of 1500 becomes 1300; a page shorter than the window gives 0.
  FVertBar->SetPosition(std::max(0, std::min(scrollY, FVertBar->Max() - Height())));
}

float TWndContent::GetZoom() const { return FView ? FView->Zoom() : 1.0f; }

void TWndContent::SetZoom(float factor) {
  if (!FView) return;
  FView->SetZoom(factor);
  UpdateExtent();
  FView->PaintNow();
}

int TWndContent::GetFitMode() const { return FView ? FView->FitMode() : 0; }

void TWndContent::SetFitMode(int mode) {
  if (!FView) return;
  FView->SetFitMode(mode);
  UpdateExtent();
  FView->PaintNow();
}

void TWndContent::SetToolMode(int mode) {
  if (FView) FView->SetToolMode(mode);
}

int TWndContent::GetLastVisitedPage() { return FView ? FView->GetLastVisitedPage() : -1; }

bool TWndContent::IsMagnifierActive() const { return FView && FView->IsMagnifierActive(); }

void TWndContent::ShowMagnifier(bool show) {
  if (FView) FView->ShowMagnifier(show);
}

// ---- Commands --------------------------------------------------------------------------------------------

void TWndContent::HandleCommand(TActionBase* action) {
  switch (action->Code) {
    case cmdVertScroll:
    case cmdHorzScroll:
      if (FLoading || !FView) return;
      ApplyScroll();
      Invalidate(false);
      FView->PaintNow();
      return;
    case cmdEditPostit: {
      if (!FView) return;
      // Sender is a bare address and its object may be gone by now, so it is looked up among the
      // existing windows; this window stands in when the search fails.
      TWndBase* sender = FindWindowObject(action->Sender);
      EditPostit(sender != nullptr ? sender : this, FView->UserId(), static_cast<int>(action->Param));
      PageViewServices()->RefreshPostitViewers(FView->UserId(), true);
      return;
    }
    case cmdGotoPostit: {
      if (!FView) return;
      int page = 0, x = 0, y = 0;
      GetPostitPosition(FView->UserId(), static_cast<int>(action->Param), page, x, y);
      // The page is turned by the parent, not here; y travels along as the record's value, and x
      // is not needed.
      if (Parent() != nullptr) Parent()->DispatchCommand(new TActionBase(this, cmdGotoPage, page, y));
      return;
    }
    case cmdDeletePostit: {
      if (!FView) return;
      const int code = static_cast<int>(action->Param);
      DeletePostit(FView->UserId(), code);
      // The note itself is already deleted, whether or not the view has a control for it; only
      // removing such a control calls for a repaint.
      if (TCtrlObject* item = FView->FindOverlayControl(QStringLiteral("TCtrlToolPostit"), code)) {
        FView->RemoveControl(item, true);
        FView->PaintNow();
      }
      PageViewServices()->RefreshPostitViewers(FView->UserId(), true);
      return;
    }
    case cmdDeleteReadingPoint: {
      if (!FView) return;
      const int code = static_cast<int>(action->Param);
      DeleteReadingPoint(FView->UserId(), code);
      if (TCtrlObject* item = FView->FindOverlayControl(QStringLiteral("TCtrlToolPoint"), code)) {
        FView->RemoveControl(item, true);
        FView->PaintNow();
      }
      return;
    }
    default: TWndBase::HandleCommand(action); return;
  }
}
