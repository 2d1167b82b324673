/*
 * Shows one page and an optional overlay of further controls in a window, with margins that belong
 * to the window's frame. Painting goes through a back buffer the size of the whole window: the
 * callbacks draw into it, then the client area and the margin strips are copied from it
 * separately. Mouse positions are turned into page units and sent to the hot control, with the
 * overlay asked before the page. FGeometry holds scale, scroll position and margins for both
 * directions, so a change of scroll or zoom must also reach the viewports of page and overlay.
 */
#include "page/LstContent.h"

#include "common/Background.h"
#include "common/SqlUtils.h"
#include "page/BaseDatos.h"
#include "page/BookPage.h"
#include "page/CtrlList.h"
#include "page/CtrlObject.h"
#include "page/CtrlTools.h"
#include "page/ViewServices.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/Messages.h"

#include <array>
#include <cmath>

namespace {

// Cuts towards zero: 2.7 gives 2 and -2.7 gives -2.
int Trunc(double value) { return static_cast<int>(std::trunc(value)); }

}  // namespace

// The default painter is an ordinary callback: replacing OnPaint replaces background and content
// together, while OnBeforePaint and OnAfterPaint still run around it.
TLstContent::TLstContent(TComponent* owner) : TScrollingWinControl(owner) {
  SetAutoScroll(false);
  OnPaint = [this](Gdiplus::Graphics* g) { PaintBitmap(g); };
}

TLstContent::~TLstContent() {
  if (FMagnifier) {
    // The callback holds a pointer to this view, so it is cut before the magnifier goes.
    FMagnifier->SetPaintCallback(nullptr);
    FMagnifier.reset();
    // The magnifier's window may still have messages queued for it; let them go before the view does.
    PumpMessages(false);
  }
  AbortPrint();
  // The controls are cleared while both lists still exist; the lists themselves go last.
  ClearContent();
  FreeBackBuffer();
  FOverlay.reset();
  FPage.reset();
}

// ---- Virtual operations ----

TCtrlObject* TLstContent::GetControl(int index) {
  if (!Page() || index < 0 || index >= Page()->Count()) return nullptr;
  return Page()->GetControl(index);
}

TPagina* TLstContent::GetPagina() { return FPage.get(); }

// The overlay is made on first request. Other methods test FOverlay directly, so that painting or
// a mouse move does not create one. A new overlay gets its owner window, attachment and viewport
// from later calls of SetOwnerWindow, Activate and SetScrollPos.
TCtrlList* TLstContent::GetOverlay() {
  if (!FOverlay) FOverlay = CreateOverlay();
  return FOverlay.get();
}

void TLstContent::TimerTick(UINT_PTR id) {
  switch (id) {
    case kAnimationTimerId: {
      if (!Page()) return;
      const TRect visible = FGeometry.VisiblePageRect();
      // Milliseconds since Activate, not since the last tick: animations run on the page's own clock.
      const DWORD elapsed = GetTickCount() - FAnimationStart;
      if (Page()->Animate(elapsed, visible)) PaintNow();
      break;
    }
    // The timer is stopped before the hint is shown, which makes it fire once per start. A hint
    // without delay arrives here as a posted message with no timer running, and stopping is then a
    // no-op.
    case kHintTimerIdView:
      StopHintTimer();
      ShowControlHint();
      break;
    default:
      break;
  }
}

void TLstContent::LoadUserItems(int) {}

void TLstContent::LoadPage(int pageCode) {
  if (Page()) Page()->LoadFromDatabase(pageCode);
}

std::unique_ptr<TCtrlList> TLstContent::CreateOverlay() { return std::make_unique<TCtrlList>(); }

void TLstContent::Activate() {
  if (Page()) Page()->Attach(Owner(), this);
  if (FOverlay) FOverlay->Attach(Owner(), this);
  // A page in edit mode is attached like any other but gets no animation timer.
  if (Page() && Page()->EditMode()) return;
  if (HWND h = Handle()) {
    FAnimationTimer = SetTimer(h, kAnimationTimerId, kAnimationPeriodMs, nullptr);
    // TimerTick subtracts this from the current count. Both are unsigned, so the difference stays
    // right when the tick counter wraps.
    FAnimationStart = GetTickCount();
  }
}

void TLstContent::Deactivate() {
  StopHintTimer();
  if (Page()) Page()->Detach();
  if (FOverlay) FOverlay->Detach();
}

// The rectangle is the view's place in its parent, so the background drawn here continues the one
// around the view.
void TLstContent::PaintBackground(Gdiplus::Graphics* g) {
  PageViewServices()->PaintWindowBackground(g, ParentWindow(), TRect{Left(), Top(), Left() + Width(),
                                                                     Top() + Height()});
}

void TLstContent::PaintPageBackground(Gdiplus::Graphics* g) {
  if (Page() == nullptr) return;
  if (TBackground* background = Page()->GetBackground()) background->Draw(g);
}

void TLstContent::PaintContent(Gdiplus::Graphics* g) {
  const TRect visible = FGeometry.VisiblePageRect();
  const float s = FGeometry.Scale;
  // The translation is appended after the scale, so margins, centring and scroll count in window
  // pixels. At scale 2 with margin 10, no centring and scroll 30, page x 50 lands at 100 + 10 - 30
  // = 80.
  g->ScaleTransform(s, s);
  g->TranslateTransform(static_cast<float>(FGeometry.Margins.Left + FGeometry.CenterX - FGeometry.ScrollX),
                        static_cast<float>(FGeometry.Margins.Top + FGeometry.CenterY - FGeometry.ScrollY),
                        Gdiplus::MatrixOrderAppend);
  for (uint16_t layer : {clLayerBottom, clLayerMiddle, clLayerTop}) {
    if (Page()) Page()->PaintLayerRect(g, 0, 0, visible, layer);
  }
  // The overlay lies over every layer of the page.
  if (FOverlay) {
    for (uint16_t layer : {clLayerBottom, clLayerMiddle, clLayerTop}) FOverlay->PaintLayerRect(g, 0, 0, visible, layer);
  }
  // What follows in the same buffer, such as the publisher's mark, is placed in plain window
  // pixels.
  g->ResetTransform();
}

// Anchors work on the area inside the margins: a view 800 wide with side margins of 20 aligns its
// controls to 760.
void TLstContent::RealignControls() {
  const int w = Width() - FGeometry.Margins.Left - FGeometry.Margins.Right;
  const int h = Height() - FGeometry.Margins.Top - FGeometry.Margins.Bottom;
  if (Page()) Page()->ApplyAnchors(w, h);
  if (FOverlay) FOverlay->ApplyAnchors(w, h);
}

void TLstContent::SaveControlAnchors(int width, int height) {
  if (Page()) Page()->StoreAnchors(width, height);
  if (FOverlay) FOverlay->StoreAnchors(width, height);
}

void TLstContent::ShowPage(int pageCode, int viewMode) {
  const bool hadWindow = HandleAllocated();
  // The visited delay starts afresh with each page, so the one running for the previous page is
  // stopped before loading.
  if (hadWindow) KillViewTimer(kVisitedTimerId);
  // The mode is set before loading, so the page already has it when its contents are read.
  if (Page()) Page()->SetViewMode(viewMode);
  LoadPage(pageCode);
  LoadUserItems(pageCode);
  RealignControls();
  if (HWND parent = ParentWindow()) ::InvalidateRect(parent, nullptr, FALSE);
  // The scale depends on the content rectangle, which is known only once the page is loaded and
  // its controls are aligned.
  RecalcScale();
  if (hadWindow && HandleAllocated()) SetTimer(Handle(), kVisitedTimerId, kVisitedDelayMs, nullptr);
}

void TLstContent::LoadLanguage() {
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return;
  TIBSQL& sql = dm->SqlQuery1;
  TSqlCloseGuard close(sql);
  SqlOpenStatement(sql, QStringLiteral("SELECT guid, contenido FROM idioma"));
  // The rows are read through the open statement, so this must finish before the guard leaves its
  // scope.
  PageViewServices()->LoadLanguageFromQuery(sql, QStringLiteral("contenido"));
}

// The base view resolves no aliases: this lookup and the next answer 0 for any text.
int TLstContent::FindPageByAlias(const QString&) { return 0; }

int TLstContent::FindElementByAlias(const QString&) { return 0; }

void TLstContent::RestoreAnswers(const QString&) {}

int TLstContent::GetLastVisitedPage() { return -1; }

// The hot and hint pointers are dropped before the lists free the controls they may point to.
void TLstContent::ClearContent() {
  FHotControl = nullptr;
  FHintControl = nullptr;
  if (Page()) {
    Page()->Clear(true);
    Page()->ResetMouse();
  }
  if (FOverlay) {
    FOverlay->Clear(true);
    FOverlay->ResetMouse();
  }
}

void TLstContent::SetOwnerWindow(TCtrlOwnerWindow* window) {
  FOwnerWindow = window;
  if (Page()) Page()->SetOwnerWindow(window);
  if (FOverlay) FOverlay->SetOwnerWindow(window);
}

// ---- Setup ----

void TLstContent::SetPagina(std::unique_ptr<TPagina> page) {
  // The hot and hint controls may belong to the page that goes.
  FHotControl = nullptr;
  FHintControl = nullptr;
  FPage = std::move(page);
}

void TLstContent::SetPageSize(int width, int height) {
  // Freeing the buffer also sets its size to 0, so the new size has to be stored afterwards. The
  // bitmap itself is made at the next rendering.
  FreeBackBuffer();
  FBufferWidth = width;
  FBufferHeight = height;
  if (Page()) Page()->SetPageSize(width, height);
  RecalcScale();
  // The margins are the window's frame: have it asked for its client area again.
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
}

void TLstContent::SetFitMode(int mode) {
  if (FGeometry.FitMode == mode) return;
  FGeometry.FitMode = mode;
  RecalcScale();
}

void TLstContent::SetCenterPage(bool centred) {
  if (FGeometry.Centered == centred) return;
  FGeometry.Centered = centred;
  RecalcScale();
}

void TLstContent::SetZoom(float factor) {
  // Page units are divided by the scale: a factor of 0 or below (or not a number) is held at the same
  // floor as the fit modes.
  if (!(factor >= kMinFitScale)) factor = kMinFitScale;
  if (factor == FGeometry.Scale) return;
  FGeometry.Zoom = factor;
  FGeometry.Scale = factor;
  // The position does not change, but this call is what hands the new scale to page and overlay.
  SetScrollPos(FGeometry.ScrollX, FGeometry.ScrollY);
  RecalcScale();
}

// The position is taken as given, without limiting it to the content; the magnifier is told of it
// only while it is visible.
void TLstContent::SetScrollPos(int x, int y) {
  FGeometry.ScrollX = x;
  FGeometry.ScrollY = y;
  const TPoint origin = FGeometry.ViewportOrigin();
  if (Page()) Page()->SetViewport(origin.X, origin.Y, FGeometry.Scale);
  if (FOverlay) FOverlay->SetViewport(origin.X, origin.Y, FGeometry.Scale);
  UpdateMagnifierScroll();
}

void TLstContent::SetClientSizeWithBars(int width, int height) {
  FGeometry.ClientWidthWithBars = width;
  FGeometry.ClientHeightWithBars = height;
}

void TLstContent::SetMargins(int left, int top, int right, int bottom) {
  FGeometry.Margins = {left, top, right, bottom};
}

void TLstContent::SetBookPageSize(int width, int height) {
  FGeometry.BookPageWidth = width;
  FGeometry.BookPageHeight = height;
}

// The size reaches from the page's origin to the right and bottom edges, not across the content
// alone: content from x 50 to 400 gives a width of 400.
void TLstContent::UpdateContentSize() {
  TRect r;
  if (Page()) r = Page()->GetContentRect();
  if (FOverlay) FOverlay->UnionContentRect(r);
  FContentWidth = r.Right;
  FContentHeight = r.Bottom;
}

// White stands in when there is no page or background, and also for back mode 2, whose back colour
// is not used.
TColor TLstContent::GetPageColor() {
  TBackground* background = Page() ? Page()->GetBackground() : nullptr;
  if (background == nullptr || background->GetBackMode() == 2) return clWhite;
  return background->GetBackColor();
}

void TLstContent::RecalcScale() {
  // The geometry gets the full size, margins included. Without a page the scale is worked out for
  // an empty content rectangle.
  FGeometry.ViewWidth = Width();
  FGeometry.ViewHeight = Height();
  const TRect content = Page() ? Page()->GetContentRect() : TRect{};
  FGeometry.RecalcScale(content);
}

void TLstContent::SetToolMode(int mode) {
  // Items belong to a page of the book: the empty page (no body block) takes no tool.
  if (Page() == nullptr || Page()->TBloque::GetCode() <= 0) mode = tmNone;
  FToolMode = mode;
}

// ---- Coordinates ----

TPoint TLstContent::PageToScreen(const TPoint& point) { return ClientToScreen(FGeometry.PageToClient(point)); }

TRect TLstContent::GetControlScreenRect(TCtrlObject* control) {
  const TPoint topLeft = PageToScreen({control->Left(), control->Top()});
  return {topLeft.X, topLeft.Y, topLeft.X + control->Width(), topLeft.Y + control->Height()};
}

// ---- Controls ----

TCtrlObject* TLstContent::ControlAt(int x, int y) {
  // The overlay is painted over the page, so it also gets the mouse first.
  if (FOverlay) {
    if (TCtrlObject* c = FOverlay->ControlAt(x, y)) return c;
  }
  return Page() ? Page()->ControlAt(x, y) : nullptr;
}

void TLstContent::RemoveControl(TCtrlObject* control, bool free) {
  if (control == nullptr) return;
  // Cleared before the removal, which may free the control; a later mouse message would otherwise
  // use a dead pointer.
  if (FHotControl == control) FHotControl = nullptr;
  if (FHintControl == control) FHintControl = nullptr;
  const bool inOverlay = FOverlay && FOverlay->IndexOf(control) >= 0;
  const bool inPage = Page() && Page()->IndexOf(control) >= 0;
  if (inOverlay) {
    // The list drops its own references while the control still exists, then removes it.
    FOverlay->ForgetControl(control);
    FOverlay->Remove(control, free);
  } else if (inPage) {
    Page()->ForgetControl(control);
    Page()->Remove(control, free);
  }
  // A control in neither list (a band's, or one not shown) belongs to someone else and is left alone.
}

TCtrlObject* TLstContent::FindOverlayControl(const QString& className, int code) {
  if (!FOverlay) return nullptr;
  // Searched from the end, so of several items with the same class name and code the one last in
  // the list is returned.
  for (int i = FOverlay->Count() - 1; i >= 0; --i) {
    auto* item = dynamic_cast<TCtrlToolBase*>(FOverlay->GetControl(i));
    if (item != nullptr && item->GetClassName() == className && item->Code() == code) return item;
  }
  return nullptr;
}

// ---- Mouse ----

bool TLstContent::MouseDown(int x, int y) {
  int px = x, py = y;
  ClientToPage(px, py);
  bool result = false;
  // A visible magnifier takes the press alone: the hot control and FMouseDown are not touched and
  // the result is false.
  if (IsMagnifierActive()) {
    FMagnifier->SetPage(Page());
    FMagnifier->Activate();
    FMagnifier->MouseDown(px, py);
  } else {
    FHotControl = ControlAt(px, py);
    // A disabled control gets no press, but the button still counts as down, so no other control
    // becomes hot until it is released.
    if (FHotControl != nullptr && !FHotControl->Enabled()) FHotControl = nullptr;
    if (FHotControl != nullptr) result = FHotControl->MouseDown(px, py);
    FMouseDown = true;
  }
  if (result) PaintNow();
  StopHintTimer();
  return result;
}

bool TLstContent::MouseUp(int x, int y) {
  int px = x, py = y;
  ClientToPage(px, py);
  bool result = false;
  FMouseDown = false;
  // The release goes to the control that was pressed, even when the mouse has since moved off it.
  if (!IsMagnifierActive() && FHotControl != nullptr) result = FHotControl->MouseUp(px, py);
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  if (result) PaintNow();
  return result;
}

bool TLstContent::MouseMove(int x, int y) {
  int px = x, py = y;
  ClientToPage(px, py);
  bool result = false;

  // With the mouse captured, moves arrive from outside the window too. When another window lies
  // under the cursor, the point is replaced by one outside everything, so the hot control is left.
  // During a press the real position is kept, which lets a drag go on beyond the edge.
  if (!FMouseDown && HandleAllocated()) {
    TPoint cursor;
    GetCursorPos(&cursor);
    if (WindowFromPoint(cursor) != Handle()) px = py = kMouseOutside;
  }

  if (!FMouseDown) {
    TCtrlObject* c = ControlAt(px, py);
    if (c != FHotControl) {
      // The control being left gets one last move with a point that is no longer its own, so it
      // can drop its hover state. Its answer is kept in result for the repaint.
      if (FHotControl != nullptr) result = FHotControl->MouseMove(px, py);
      FHotControl = c;
      FHintControl = nullptr;
    }
    // FHintControl marks that the hint for this control has been started. Moves within the same
    // control therefore do not restart the delay, which counts from entering it.
    if (FHintControl == nullptr) {
      StopHintTimer();
      if (c != nullptr && c->GetShowHint()) {
        FHintControl = c;
        const int delay = c->WaitHint();
        if (HandleAllocated()) {
          // A delay below 1 posts the timer message instead of showing the hint here, so the hint
          // appears after this move has been handled and by the same path.
          if (delay >= 1) FHintTimer = SetTimer(Handle(), kHintTimerIdView, static_cast<UINT>(delay), nullptr);
          else PostMessageW(Handle(), WM_TIMER, kHintTimerIdView, 0);
        }
      }
    }
  }

  // Only sets result to true, since a plain assignment would lose the repaint asked for by the
  // control just left.
  if (FHotControl != nullptr && FHotControl->MouseMove(px, py)) result = true;

  if (HandleAllocated()) {
    HWND captured = GetCapture();
    // A capture held by another window is left alone. The view captures while a control is hot or
    // the button is down, so that it sees the mouse leave, and releases as soon as neither holds.
    if (captured == nullptr || captured == Handle()) {
      if (FHotControl != nullptr || FMouseDown) {
        if (captured == nullptr) SetCapture(Handle());
      } else if (captured != nullptr) {
        ReleaseCapture();
      }
    }
  }

  if (result) PaintNow();
  return result;
}

// The point comes in the parent's pixels. With Left 100 and a left margin of 10, x 150 becomes
// client x 40.
bool TLstContent::MouseDownAt(int x, int y) {
  return MouseDown(x - Left() - FGeometry.Margins.Left, y - Top() - FGeometry.Margins.Top);
}

bool TLstContent::MouseUpAt(int x, int y) {
  return MouseUp(x - Left() - FGeometry.Margins.Left, y - Top() - FGeometry.Margins.Top);
}

bool TLstContent::MouseMoveAt(int x, int y) {
  return MouseMove(x - Left() - FGeometry.Margins.Left, y - Top() - FGeometry.Margins.Top);
}

// The window's mouse messages carry client pixels (inside the margins).
void TLstContent::MouseDown(TMouseButton, int, int x, int y) { MouseDown(x, y); }

void TLstContent::MouseUp(TMouseButton, int, int x, int y) { MouseUp(x, y); }

void TLstContent::MouseMove(int, int x, int y) { MouseMove(x, y); }

// FHintTimer is 0 while no timer runs, which makes repeated calls harmless.
void TLstContent::StopHintTimer() {
  if (FHintTimer == 0) return;
  KillViewTimer(kHintTimerIdView);
  FHintTimer = 0;
}

void TLstContent::ShowControlHint() {
  // The control under the mouse when the time is up decides, not the one for which the timer was
  // started.
  TCtrlObject* c = FHotControl;
  if (c == nullptr || !c->GetShowHint()) return;
  const QString hint = c->GetHint();
  if (hint.isEmpty()) return;
  TPoint cursor;
  GetCursorPos(&cursor);
  PageViewServices()->ShowToolTip(FOwnerWindow, cursor, GetControlScreenRect(c), hint);
}

void TLstContent::KillViewTimer(UINT_PTR id) {
  if (HandleAllocated()) KillTimer(Handle(), id);
}

// ---- Window ----

void TLstContent::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SIZE:
      TScrollingWinControl::WndProc(m);
      RealignControls();
      return;
    case WM_ERASEBKGND:
      // Claims the background as erased: the buffer covers the whole client area, and erasing
      // first would flicker.
      m.Result = 1;
      return;
    case WM_NCCALCSIZE:
      // The proposed client rectangle loses the four margins.
      TScrollingWinControl::WndProc(m);
      // Only with a non-zero WParam does LParam point to NCCALCSIZE_PARAMS; otherwise it is a bare
      // rectangle. The first rectangle becomes the client area on return.
      if (m.WParam != 0 && m.LParam != 0) {
        TRect& rect = reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0];
        rect = FGeometry.ClientRectFor(rect);
      }
      return;
    case WM_NCPAINT: {
      // The margins show the page as it is now: a buffer left from the page before (or none yet, after a
      // size change) would frame it with stale pixels.
      FRenderedForClient = RenderBackBuffer();
      // A window device context starts at the window's corner and reaches the margins, which a
      // client one does not. Buffer and target positions are thus the same.
      HDC dc = GetWindowDC(Handle());
      const bool painted = PaintMargins(dc);
      ReleaseDC(Handle(), dc);
      // Without margins or without a buffer nothing was copied, and the default frame painting
      // takes over.
      if (!painted) TScrollingWinControl::WndProc(m);
      m.Result = 0;
      return;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Keys belong to the host: the view itself does nothing with them.
      m.Result = ParentWindow() ? SendMessageW(ParentWindow(), m.Msg, m.WParam, m.LParam) : 0;
      return;
    case WM_TIMER:
      TimerTick(static_cast<UINT_PTR>(m.WParam));
      return;
    case WM_LBUTTONDOWN:
      SetFocus();
      TScrollingWinControl::WndProc(m);
      return;
    case WM_MOUSEWHEEL:
      // The wheel belongs to the host, which gets it here. The default handling would only pass it on to
      // the parent window once more, so that one turn scrolled twice.
      m.Result = ParentWindow() ? SendMessageW(ParentWindow(), m.Msg, m.WParam, m.LParam) : 0;
      return;
    default:
      TScrollingWinControl::WndProc(m);
      return;
  }
}

void TLstContent::CreateParams(TCreateParams& params) {
  TScrollingWinControl::CreateParams(params);
  params.Style |= WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  // The whole client area is repainted on any change of size, because scale and centring depend on
  // it.
  params.ClassStyle |= CS_HREDRAW | CS_VREDRAW;
}

void TLstContent::Resize() {
  TScrollingWinControl::Resize();
  // Frees the old buffer and works out the scale for the new size; the controls are aligned after
  // that.
  SetPageSize(Width(), Height());
  RealignControls();
}

void TLstContent::PaintWindow(HDC dc) {
  // The paint's device context covers the client area; the margins were copied by the WM_NCPAINT before.
  const bool rendered = FRenderedForClient;
  // The buffer rendered for WM_NCPAINT serves one client paint only. A later paint without a new
  // frame, as PaintNow causes, renders again and so shows the current state.
  FRenderedForClient = false;
  if (!rendered && !RenderBackBuffer()) return;
  const TRect& m = FGeometry.Margins;
  // Client point 0, 0 is buffer point (Left, Top) of the margins, because the buffer includes the
  // frame.
  BitBlt(dc, 0, 0, Width() - m.Left - m.Right, Height() - m.Top - m.Bottom, FBufferDC, m.Left, m.Top, SRCCOPY);
}

void TLstContent::CreateBackBuffer() {
  // An existing buffer is kept, and no size means no buffer: after FreeBackBuffer nothing can be
  // rendered until SetPageSize gives a size.
  if (FBufferBitmap != nullptr || FBufferWidth <= 0 || FBufferHeight <= 0) return;
  // In the screen's format: the copy to the window is a plain copy of the rows.
  FBufferBitmap = CreateCompatibleBitmap(nullptr, FBufferWidth, FBufferHeight);
  if (FBufferBitmap == nullptr) return;
  FBufferDC = CreateCompatibleDC(nullptr);
  FBufferPrevious = SelectObject(FBufferDC, FBufferBitmap);
  FBufferGraphics = CreateDCGraphics(FBufferDC);
}

void TLstContent::FreeBackBuffer() {
  FRenderedForClient = false;
  // The graphics draws on the device context and must go before it.
  FBufferGraphics.reset();
  if (FBufferDC != nullptr) {
    // GDI does not delete a bitmap that is still selected, so the previous one is put back first.
    SelectObject(FBufferDC, FBufferPrevious);
    DeleteDC(FBufferDC);
  }
  if (FBufferBitmap != nullptr) DeleteObject(FBufferBitmap);
  FBufferDC = nullptr;
  FBufferBitmap = nullptr;
  FBufferPrevious = nullptr;
  FBufferWidth = 0;
  FBufferHeight = 0;
}

bool TLstContent::RenderBackBuffer() {
  CreateBackBuffer();
  Gdiplus::Graphics* g = FBufferGraphics.get();
  if (g == nullptr) return false;
  if (OnBeforePaint) OnBeforePaint(g);
  if (OnPaint) OnPaint(g);
  if (OnAfterPaint) OnAfterPaint(g);
  // The publisher's mark lies over everything else.
  if (Page()) Page()->PaintMark(g, static_cast<float>(FBufferHeight - FGeometry.Margins.Bottom));
  // GDI+ may still hold drawing back; the BitBlt calls that follow read the buffer through GDI and
  // need it finished.
  g->Flush();
  return true;
}

// The target is laid out like the whole window, margins included, so the client part goes to the
// margins' offset. The buffer is always rendered anew here.
void TLstContent::PaintToDC(HDC dc) {
  if (!RenderBackBuffer()) return;
  const TRect& m = FGeometry.Margins;
  BitBlt(dc, m.Left, m.Top, Width() - m.Left - m.Right, Height() - m.Top - m.Bottom, FBufferDC, m.Left, m.Top,
         SRCCOPY);
  PaintMargins(dc);
}

bool TLstContent::PaintMargins(HDC dc) {
  if (FBufferDC == nullptr) return false;
  // Works on a copy, so the strips follow the window's present size while the view's own geometry
  // stays as it was.
  TViewGeometry g = FGeometry;
  g.ViewWidth = Width();
  g.ViewHeight = Height();
  std::array<TRect, 4> strips;
  const int n = g.MarginStrips(strips);
  for (int i = 0; i < n; ++i) {
    const TRect& r = strips[static_cast<size_t>(i)];
    BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), FBufferDC, r.Left, r.Top, SRCCOPY);
  }
  return n > 0;
}

void TLstContent::PaintNow() {
  if (!HandleAllocated()) return;
  ::InvalidateRect(Handle(), nullptr, FALSE);
  // Has the window painted at once instead of when the message queue runs empty, so each animation
  // step and mouse reaction shows immediately.
  UpdateWindow(Handle());
}

void TLstContent::PaintBitmap(Gdiplus::Graphics* g) {
  PaintPageBackground(g);
  PaintContent(g);
}

// ---- Magnifier ----

TMagnifier* TLstContent::GetMagnifier() {
  // Made on first use. If the service supplies none, null is returned and the next call asks
  // again.
  if (!FMagnifier) {
    FMagnifier = PageViewServices()->CreateMagnifier();
    if (!FMagnifier) return nullptr;
    FMagnifier->SetOwnerHandle(Handle());
    FMagnifier->SetPaintCallback([this](Gdiplus::Graphics* g) { PaintMagnified(g); });
    UpdateMagnifierScroll();
  }
  return FMagnifier.get();
}

void TLstContent::ShowMagnifier(bool show) {
  // Hiding a magnifier that was never made must not create one.
  if (!FMagnifier && !show) return;
  TMagnifier* m = GetMagnifier();
  if (m == nullptr) return;
  if (show) m->SetPage(Page());
  m->Show(show);
}

bool TLstContent::IsMagnifierActive() const { return FMagnifier && FMagnifier->Visible(); }

void TLstContent::UpdateMagnifierScroll() {
  if (IsMagnifierActive()) FMagnifier->SetScrollOffset(FGeometry.ScrollX, FGeometry.ScrollY);
}

void TLstContent::PaintMagnified(Gdiplus::Graphics* g) {
  if (!FMagnifier) return;
  const float z = FMagnifier->Zoom() > 0 ? FMagnifier->Zoom() : 1.0f;
  const int mw = FMagnifier->Width();
  const int mh = FMagnifier->Height();
  // Half the magnifier's size in page units: 200 pixels wide at zoom 2 gives 50. If its centre
  // lies over page x 300, ox is 250 and the source runs from 250 to 350.
  const int bx = Trunc((mw / 2) / z);
  const int by = Trunc((mh / 2) / z);
  // The magnifier's position is in screen pixels, so its centre passes through client pixels to
  // page units.
  const TPoint centre{mw / 2 + FMagnifier->Left(), mh / 2 + FMagnifier->Top()};

  const TPoint client = ScreenToClient(centre);
  int px = client.X;
  int py = client.Y;
  ClientToPage(px, py);
  const int ox = px - bx;
  const int oy = py - by;
  const TRect source{ox, oy, Trunc(ox + mw / z), Trunc(oy + mh / z)};

  // The skin background as the view would show it around the magnified spot, in the parent's pixels.
  const TPoint inParent{client.X + Left() + FGeometry.Margins.Left, client.Y + Top() + FGeometry.Margins.Top};
  PageViewServices()->PaintWindowBackground(g, ParentWindow(),
                                            TRect{inParent.X - bx, inParent.Y - by, inParent.X - bx + Width(),
                                                  inParent.Y - by + Height()});
  PaintPageBackground(g);
  if (Page()) Page()->PaintOffscreenRect(g, ox, oy, source);
  if (FOverlay) FOverlay->PaintRect(g, ox, oy, source);
}

// ---- Score ----

bool TLstContent::GetPageScore(double& score, double* maximumOut) {
  double maximum = 0, obtained = 0;
  bool ok = true;
  if (Page()) {
    for (int i = 0; i < Page()->Count() && ok; ++i) {
      // The first control that refuses ends the sum: the method returns false and leaves both
      // outputs untouched.
      if (TCtrlObject* c = Page()->GetControl(i)) ok = c->AddScore(maximum, obtained);
    }
  }
  if (!ok) return false;
  if (maximumOut != nullptr) *maximumOut = maximum;
  // Penalties can pull the sum below zero, but the page's score stops at 0.
  if (obtained < 0) obtained = 0;
  // Marks are out of ten: 3 of 4 points give 7.5. A page with nothing to score has a maximum near
  // 0 and gets 0 instead of a division by zero, still with a true result.
  score = std::fabs(maximum) > 0.0001 ? obtained * 10 / maximum : 0;
  return true;
}
