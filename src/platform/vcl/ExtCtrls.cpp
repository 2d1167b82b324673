/*
 * Turns window timer messages into event calls, drags a bar that resizes its neighbour, and paints
 * a scaled picture. The timer's setters lead to UpdateTimer, which matches the native timer to the
 * fields; TimerProc finds its object through the window's user data. A splitter drag starts in
 * MouseDown, which records the geometry MouseMove measures against, and ends on release or lost
 * capture. The picture's size and flags feed DestRect, which tells PaintWindow where to draw.
 */
#include "platform/vcl/ExtCtrls.h"

#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/DCGraphics.h"

#include <algorithm>
#include <cstdint>

namespace {

const QString kTimerClass = QStringLiteral("TTimerWindow");
constexpr UINT_PTR kTimerId = 1;

// The class starts with DefWindowProcW; UpdateTimer puts TimerProc on the window afterwards.
void RegisterTimerClass() {
  WNDCLASSEXW wc;
  if (GetClassInfoExW(nullptr, kTimerClass, &wc)) return;
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = kTimerClass;
  RegisterClassExW(&wc);
}

}  // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
  if (FWindow != nullptr) {
    // Cleared first, so a message that arrives during destruction finds no timer in TimerProc.
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    DestroyWindow(FWindow);
  }
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned ms) {
  if (ms == FInterval) return;
  FInterval = ms;
  UpdateTimer();
}

void TTimer::SetOnTimer(std::function<void(TTimer*)> handler) {
  FOnTimer = std::move(handler);
  UpdateTimer();
}

LRESULT TTimer::TimerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == kTimerId) {
    auto* timer = reinterpret_cast<TTimer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (timer != nullptr && timer->FEnabled && timer->FOnTimer) {
      auto handler = timer->FOnTimer;  // the handler may free the timer or replace its event
      handler(timer);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void TTimer::UpdateTimer() {
  // The old timer goes before the conditions are tested, so a change either stops the ticks or
  // starts a full new interval. The window is kept for the next start.
  if (FWindow != nullptr && FTimerSet) {
    KillTimer(FWindow, kTimerId);
    FTimerSet = false;
  }
  if (!FEnabled || FInterval == 0 || !FOnTimer) return;
  if (FWindow == nullptr) {
    RegisterTimerClass();
    FWindow = CreateWindowExW(0, kTimerClass, QString(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (FWindow == nullptr) return;
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TimerProc));
  }
  FTimerSet = SetTimer(FWindow, kTimerId, FInterval, nullptr) != 0;
}

// ---- TSplitter ---------------------------------------------------------------------------------------

TSplitter::TSplitter(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 3, 100); }

void TSplitter::PaintWindow(HDC dc) {
  std::unique_ptr<Gdiplus::Graphics> g = CreateDCGraphics(dc);
  if (!g) return;
  const TColor rgb = ColorToRGB(Color());
  const Gdiplus::SolidBrush brush(Gdiplus::Color(static_cast<uint8_t>(rgb & 0xFF), static_cast<uint8_t>((rgb >> 8) & 0xFF),
                                                 static_cast<uint8_t>((rgb >> 16) & 0xFF)));
  g->FillRectangle(&brush, Gdiplus::REAL(0), Gdiplus::REAL(0), static_cast<Gdiplus::REAL>(ClientWidth()), static_cast<Gdiplus::REAL>(ClientHeight()));
}

void TSplitter::WndProc(TMessage& m) {
  if (m.Msg == WM_SETCURSOR) {
    SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
    m.Result = 1;
    return;
  }
  if (m.Msg == WM_CAPTURECHANGED) {
    FDragging = false;  // taken away (another window, a menu): the drag ends where it is
    return;
  }
  TWinControl::WndProc(m);
}

void TSplitter::MouseDown(TMouseButton button, int shift, int x, int y) {
  TWinControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft || FControl == nullptr || Parent() == nullptr || FControl->Parent() != Parent()) return;
  FControlLeft = FControl->Left() < Left();
  // Kept in parent pixels, because the bar moves during the drag and client x shifts with it.
  FDownX = Left() + x;
  FDownSize = FControl->Width();
  const int beyond = FControlLeft ? Parent()->ClientWidth() - (Left() + Width()) : Left();
  // With a left neighbour 200 wide, a 3-pixel bar at 200 and a parent 500 wide, 297 lie beyond, so
  // the room is 497 and MinSize 30 lets the neighbour grow to 467.
  FRoom = FDownSize + std::max(0, beyond);
  FDragging = true;
  // Capture keeps the moves coming when the pointer leaves the narrow bar.
  if (HWND h = Handle()) SetCapture(h);
}

void TSplitter::MouseMove(int shift, int x, int y) {
  TWinControl::MouseMove(shift, x, y);
  if (!FDragging || FControl == nullptr) return;
  // Measured from the press, not from the last step, so clamped steps leave no drift when the
  // pointer comes back.
  const int delta = Left() + x - FDownX;
  int size = FControlLeft ? FDownSize + delta : FDownSize - delta;
  // The neighbour keeps MinSize, and so does the room beyond the bar; a neighbour already smaller than the
  // limits allow stays as it is rather than jumping.
  size = std::min(size, FRoom - FMinSize);
  // The lower limit comes last and wins when the room is too small for both. A neighbour pressed
  // at 20 with MinSize 30 may stay at 20.
  size = std::max(size, std::min(FMinSize, FDownSize));
  if (size == FControl->Width()) return;
  if (FControlLeft) {
    FControl->SetBounds(FControl->Left(), FControl->Top(), size, FControl->Height());
    SetBounds(FControl->Left() + size, Top(), Width(), Height());
  } else {
    // The right edge is read before the bounds change and stays fixed: with it at 500, a size of
    // 250 puts the neighbour at 250 and a 3-pixel bar at 247.
    const int right = FControl->Left() + FControl->Width();
    FControl->SetBounds(right - size, FControl->Top(), size, FControl->Height());
    SetBounds(right - size - Width(), Top(), Width(), Height());
  }
  if (OnMoved) OnMoved(this);
}

void TSplitter::MouseUp(TMouseButton button, int shift, int x, int y) {
  TWinControl::MouseUp(button, shift, x, y);
  if (button == TMouseButton::mbLeft && FDragging) EndDrag();
}

void TSplitter::EndDrag() {
  // Cleared before the release, which itself brings WM_CAPTURECHANGED to WndProc. The capture
  // check leaves another window's capture alone.
  FDragging = false;
  if (WindowHandle() != nullptr && GetCapture() == WindowHandle()) ReleaseCapture();
}

// ---- TImage ------------------------------------------------------------------------------------------

TImage::TImage(TComponent* owner) : TWinControl(owner) {}

// Defined here because unique_ptr needs the complete Gdiplus::Image to delete it, and the header
// only declares that class.
TImage::~TImage() = default;

bool TImage::LoadPictureFromFile(const QString& path) {
  std::unique_ptr<Gdiplus::Image> picture = Gdiplus::Image::FromFile(path);
  if (!picture || picture->GetWidth() == 0 || picture->GetHeight() == 0) return false;
  FPicture = std::move(picture);
  Invalidate();
  return true;
}

int TImage::PictureWidth() const { return FPicture ? static_cast<int>(FPicture->GetWidth()) : 0; }

int TImage::PictureHeight() const { return FPicture ? static_cast<int>(FPicture->GetHeight()) : 0; }

void TImage::SetStretch(bool on) {
  if (on == FStretch) return;
  FStretch = on;
  Invalidate();
}

void TImage::SetProportional(bool on) {
  if (on == FProportional) return;
  FProportional = on;
  Invalidate();
}

void TImage::SetCenter(bool on) {
  if (on == FCenter) return;
  FCenter = on;
  Invalidate();
}

TRect TImage::DestRect() const {
  const int pw = PictureWidth();
  const int ph = PictureHeight();
  if (pw <= 0 || ph <= 0) return TRect{};
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  int w = pw;
  int h = ph;
  // Proportional alone only shrinks; with Stretch it also enlarges. A 400x200 picture in a 100x100
  // client compares 40000 with 20000, so the width decides and the result is 100x50.
  if (FStretch || (FProportional && (pw > cw || ph > ch))) {
    if (FProportional && cw > 0 && ch > 0) {
      // The larger of the two ratios decides, so that the whole picture fits.
      if (static_cast<int64_t>(pw) * ch >= static_cast<int64_t>(ph) * cw) {
        w = cw;
        h = static_cast<int>(static_cast<int64_t>(cw) * ph / pw);
      } else {
        h = ch;
        w = static_cast<int>(static_cast<int64_t>(ch) * pw / ph);
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  int x = 0;
  int y = 0;
  if (FCenter) {
    // Negative when the picture is larger than the client, which cuts both sides equally: 300 in
    // 100 starts at -100.
    x = (cw - w) / 2;
    y = (ch - h) / 2;
  }
  return TRect{x, y, x + w, y + h};
}

void TImage::PaintWindow(HDC dc) {
  if (!FPicture) return;
  std::unique_ptr<Gdiplus::Graphics> g = CreateDCGraphics(dc);
  if (!g) return;
  const TRect r = DestRect();
  if (r.Width() == PictureWidth() && r.Height() == PictureHeight()) {
    // Drawn at its own size: every pixel as it is in the file.
    g->SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
  } else {
    g->SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  }
  g->DrawImage(FPicture.get(), r.Left, r.Top, r.Width(), r.Height());
}
