/*
 * Draws a magnifier as a layered window and keeps it behind a holder object that can outlive it. A
 * change of zoom, offset or bounds, or a timer tick, ends in Invalidate, which renders the scaled
 * page and the mask frame into a 32-bit bitmap; Update hands that bitmap to Windows. The page is
 * drawn by a callback set from outside. TMagnifierWindow forwards calls to the window and drops
 * its pointer when the window is destroyed.
 */
#include "shell/WndCtrlZoom.h"

#include "common/Background.h"
#include "page/CtrlCommon.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/DCGraphics.h"

#include <algorithm>

namespace {

// Render reads ClRect as four insets: at 400 × 200 the page area starts at (6, 6) and is 386 ×
// 186.
TBackInfo MaskFrame() {
  TBackInfo frame;
  frame.Init();
  frame.SizeLT = TSize{12, 12};
  frame.SizeLB = TSize{12, 14};
  frame.SizeRT = TSize{16, 12};
  frame.SizeRB = TSize{16, 14};
  frame.StRect = TRect{12, 12, 16, 16};
  frame.ClRect = TRect{6, 6, 8, 8};
  frame.BkRect = TRect{6, 6, 8, 8};
  frame.Color = TPoint{-1, -1};
  frame.BkType = 0;
  return frame;
}

}  // namespace

// ---- TWndCtrlZoom -------------------------------------------------------------------------------------------

TWndCtrlZoom::TWndCtrlZoom() {
  Background()->LoadImage(SkinPackage, QStringLiteral("ToolZoomMask.png"));
  Background()->SetBackInfo(MaskFrame());
  SetSize(400, 200);
}

TWndCtrlZoom::~TWndCtrlZoom() {
  // The callback and the timer go before the buffer, because a late render would call into the
  // owner and make the buffer again.
  FPaint = nullptr;
  StopTimer();
  FreeBuffer();
}

QString TWndCtrlZoom::GetClassName() const { return QStringLiteral("TWndCtrlZoom"); }

// No limit is applied here; the wheel and the X key keep the factor at 1.0 or more themselves.
void TWndCtrlZoom::SetZoom(double zoom) {
  if (zoom == FZoom) return;
  FZoom = zoom;
  Invalidate(false);
}

void TWndCtrlZoom::SetScrollOffset(int x, int y) {
  if (x == FScrollX && y == FScrollY) return;
  FScrollX = x;
  FScrollY = y;
  Invalidate(false);
}

void TWndCtrlZoom::CentreOnCursor() {
  TPoint cursor;
  GetCursorPos(&cursor);
  SetPosition(cursor.X - Width() / 2, cursor.Y - Height() / 2);
}

void TWndCtrlZoom::SetPage(TPagina* page) {
  FPage = page;
  CentreOnCursor();
}

// Keeps a buffer of the same size and replaces one of another size; a width or height of 0 or less
// leaves none. When the bitmap cannot be made the DC is deleted too, so a null FMemoryDC tells
// Render and Update that there is no buffer.
void TWndCtrlZoom::EnsureBuffer(int width, int height) {
  if (FBuffer != nullptr && (width != FBufferWidth || height != FBufferHeight)) FreeBuffer();
  if (FBuffer != nullptr || width <= 0 || height <= 0) return;
  BITMAPINFO info;
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(width * height * 4);
  FMemoryDC = CreateCompatibleDC(nullptr);
  FBuffer = CreateDIBSection(FMemoryDC, &info, DIB_RGB_COLORS, &FPixels, nullptr, 0);
  if (FBuffer == nullptr) {
    DeleteDC(FMemoryDC);
    FMemoryDC = nullptr;
    return;
  }
  FPreviousBitmap = SelectObject(FMemoryDC, FBuffer);
  FBufferWidth = width;
  FBufferHeight = height;
}

void TWndCtrlZoom::FreeBuffer() {
  // GDI does not delete a bitmap that is selected into a DC, so the earlier one is put back first.
  // The pixels belong to the bitmap and go with it.
  if (FMemoryDC != nullptr) SelectObject(FMemoryDC, FPreviousBitmap);
  if (FBuffer != nullptr) DeleteObject(FBuffer);
  if (FMemoryDC != nullptr) DeleteDC(FMemoryDC);
  FBuffer = nullptr;
  FMemoryDC = nullptr;
  FPreviousBitmap = nullptr;
  FPixels = nullptr;
  FBufferWidth = FBufferHeight = 0;
}

void TWndCtrlZoom::Render() {
  EnsureBuffer(Width(), Height());
  if (FMemoryDC == nullptr) return;
  std::unique_ptr<Gdiplus::Graphics> g = CreateDCGraphics(FMemoryDC);  // deleted also when drawing raises
  if (!g) return;
  g->Clear(Gdiplus::Color(0));
  if (FPage != nullptr) {
    const TRect& inset = Background()->GetBackInfo().ClRect;
    // Set before the scaling, since GDI+ reads a clip rectangle in the coordinates of the current
    // transform.
    g->SetClip(Gdiplus::Rect(inset.Left, inset.Top, Width() - inset.Left - inset.Right,
                             Height() - inset.Top - inset.Bottom),
               Gdiplus::CombineModeReplace);
    g->ScaleTransform(static_cast<Gdiplus::REAL>(FZoom), static_cast<Gdiplus::REAL>(FZoom));
    if (FPaint) FPaint(g.get());
    else g->Clear(Gdiplus::Color(0xFFFFFFFF));
    // Otherwise the frame would be magnified and clipped along with the page.
    g->ResetTransform();
    g->ResetClip();
  }
  Background()->SetSize(FBufferWidth, FBufferHeight);
  Background()->Draw(g.get());
}

// Windows keeps the picture passed to UpdateLayeredWindow, so there is nothing to paint on
// request.
void TWndCtrlZoom::Paint(HDC) {}

void TWndCtrlZoom::Invalidate(bool updateNow) {
  Render();
  TWndDialog::Invalidate(updateNow);
}

void TWndCtrlZoom::Update() {
  if (!HandleAllocated() || FMemoryDC == nullptr) return;
  const TSize size{FBufferWidth, FBufferHeight};
  const TPoint source{0, 0};
  BLENDFUNCTION blend;
  blend.BlendOp = AC_SRC_OVER;
  blend.SourceConstantAlpha = 255;
  blend.AlphaFormat = AC_SRC_ALPHA;
  // The null position leaves the window where it is, and the size is the buffer's. A constant
  // alpha of 255 leaves transparency to the pixels alone.
  UpdateLayeredWindow(GetHandle(), nullptr, nullptr, &size, FMemoryDC, &source, 0, &blend, ULW_ALPHA);
}

bool TWndCtrlZoom::Show(bool show) {
  const bool result = TWndDialog::Show(show);
  if (show) {
    Invalidate(false);
    // No callback is given: the ticks arrive in Timer, which renders afresh so that the magnifier
    // follows changes of the page.
    StartTimer(kMagnifierRefreshMs, 0, nullptr, nullptr);
  } else {
    StopTimer();
  }
  return result;
}

void TWndCtrlZoom::Timer(UINT_PTR) { Invalidate(false); }

void TWndCtrlZoom::SetBounds(int left, int top, int width, int height) {
  if (left == Left() && top == Top() && width == Width() && height == Height()) return;
  TWndDialog::SetBounds(left, top, width, height);
  Invalidate(false);
}

void TWndCtrlZoom::Resize(int width, int height) {
  if (FBuffer != nullptr) EnsureBuffer(width, height);
  TWndDialog::Resize(width, height);
}

void TWndCtrlZoom::MouseWheel(WORD, int delta, int, int) {
  // In floating point: in integers a notch of 120 would change nothing.
  SetZoom(std::max(1.0, FZoom - delta / kMagnifierWheelStep));
}

bool TWndCtrlZoom::MouseDown(int, int) {
  // While the window jumps under the cursor, FMoving makes MouseMove ignore any move that results.
  // Afterwards the cursor is at the centre, so the base gets that point instead of the one passed
  // in.
  FMoving = true;
  CentreOnCursor();
  FMoving = false;
  return TWndDialog::MouseDown(Width() / 2, Height() / 2);
}

TSize TWndCtrlZoom::MinimumSize() const {
  Gdiplus::Image* mask = Background()->GetImage();
  if (mask == nullptr) return TSize{0, 0};
  return TSize{static_cast<int>(mask->GetWidth()), static_cast<int>(mask->GetHeight())};
}

bool TWndCtrlZoom::MouseMove(int x, int y) {
  if (FInMove || FMoving) return false;
  // GetKeyState is negative while a key is down, so resizing needs the left button and Ctrl
  // together; otherwise the base handles the move.
  if (GetKeyState(VK_LBUTTON) >= 0 || GetKeyState(VK_CONTROL) >= 0) return TWndDialog::MouseMove(x, y);
  FInMove = true;
  FMoving = true;
  const TSize minimum = MinimumSize();
  const int w = Width();
  const int h = Height();
  // The cursor goes back to the centre each time, so the distance from the centre is the movement
  // since the last step. From 400 × 200, the point (210, 105) gives 420 × 210 with left less 10
  // and top less 5, which keeps the centre in place.
  SetCursorPos(Left() + w / 2, Top() + h / 2);
  const int dx = x - w / 2;
  const int dy = y - h / 2;
  int left = Left();
  int top = Top();
  int width = 2 * dx + w;
  int height = 2 * dy + h;
  // Around the centre; never smaller than the mask, and then still centred where it was.
  if (width >= minimum.cx) left -= dx;
  else {
    // With a width of 400, a minimum of 300 and dx = -60, the 280 asked for becomes 300 and left
    // grows by 50.
    width = minimum.cx;
    left += (w - width) / 2;
  }
  if (height >= minimum.cy) top -= dy;
  else {
    height = minimum.cy;
    top += (h - height) / 2;
  }
  SetBounds(left, top, width, height);
  FMoving = false;
  FInMove = false;
  return false;
}

// With Ctrl the window changes by one pixel on each side, otherwise the zoom changes by 0.1; X
// lessens and Z enlarges. A used key is set to 0.
void TWndCtrlZoom::KeyDown(WORD& key) {
  const bool control = GetKeyState(VK_CONTROL) < 0;
  if (key == 'X') {
    if (control) {
      // Never smaller than the mask picture.
      const TSize minimum = MinimumSize();
      if (Width() - 2 >= minimum.cx && Height() - 2 >= minimum.cy) SetBounds(Left() + 1, Top() + 1, Width() - 2, Height() - 2);
    } else {
      SetZoom(std::max(1.0, FZoom - 0.1));
    }
    key = 0;
  } else if (key == 'Z') {
    if (control) SetBounds(Left() - 1, Top() - 1, Width() + 2, Height() + 2);
    else SetZoom(FZoom + 0.1);
    key = 0;
  }
}

// ---- TMagnifierWindow ---------------------------------------------------------------------------------------

TMagnifierWindow::TMagnifierWindow() : FWindow(new TWndCtrlZoom) {
  // The window is freed along with its native window, so this callback clears the pointer; the
  // forwarding methods test it for that reason.
  FWindow->SetOnDestroy([](TWndBase*, void* data) { static_cast<TMagnifierWindow*>(data)->FWindow = nullptr; }, this);
}

TMagnifierWindow::~TMagnifierWindow() {
  if (FWindow == nullptr) return;
  TWndCtrlZoom* window = FWindow;
  FWindow = nullptr;
  // Detached first, so that the destruction does not call back into this object while it is going
  // away.
  window->SetOnDestroy(nullptr, nullptr);
  window->SetPaintCallback(nullptr);
  if (!window->DestroyHandle()) delete window;  // without a native window nothing else frees it
}

void TMagnifierWindow::SetOwnerHandle(HWND owner) {
  if (FWindow) FWindow->SetOwnerHandle(owner);
}

void TMagnifierWindow::SetPaintCallback(std::function<void(Gdiplus::Graphics*)> paint) {
  if (FWindow) FWindow->SetPaintCallback(std::move(paint));
}

void TMagnifierWindow::SetPage(TPagina* page) {
  if (FWindow) FWindow->SetPage(page);
}

void TMagnifierWindow::SetScrollOffset(int x, int y) {
  if (FWindow) FWindow->SetScrollOffset(x, y);
}

void TMagnifierWindow::Show(bool show) {
  if (FWindow) FWindow->Show(show);
}

bool TMagnifierWindow::Visible() const { return FWindow != nullptr && FWindow->Visible(); }
int TMagnifierWindow::Left() const { return FWindow ? FWindow->Left() : 0; }
int TMagnifierWindow::Top() const { return FWindow ? FWindow->Top() : 0; }
int TMagnifierWindow::Width() const { return FWindow ? FWindow->Width() : 0; }
int TMagnifierWindow::Height() const { return FWindow ? FWindow->Height() : 0; }
float TMagnifierWindow::Zoom() const { return FWindow ? static_cast<float>(FWindow->GetZoom()) : 1.0f; }

void TMagnifierWindow::Activate() {
  // GetHandle would create a missing native window, hence the test before it.
  if (FWindow && FWindow->HandleAllocated()) SetActiveWindow(FWindow->GetHandle());
}

void TMagnifierWindow::MouseDown(int x, int y) {
  if (!FWindow) return;
  // Handling the press may destroy the window, which is why the pointer is tested again
  // afterwards.
  FWindow->MouseDown(x, y);
  // The press fell on the page view: the drag that it starts must reach the magnifier.
  if (FWindow && FWindow->HandleAllocated()) SetCapture(FWindow->GetHandle());
}
