/*
 * Draws and sizes a captionless form's edge by answering three window messages itself and passing
 * the others to TForm. FrameWidth decides how far the client area is inset, the non-client paint
 * fills the window with the frame colour, and EdgeHitTest turns points near an edge into sizing
 * codes. The inset and the edge test apply only in the normal window state.
 */
#include "media/FormVisorBase.h"

#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/DCGraphics.h"
#include "platform/win32/Gdi.h"

namespace {

// The dialog frame's colour.
constexpr uint32_t kFrameColor = 0xFF404040;

}  // namespace

TFormVisorBase::TFormVisorBase(TComponent* owner) : TForm(owner) {
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetBorderIcons(0);
}

void TFormVisorBase::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  if (auto* control = dynamic_cast<TWinControl*>(Owner()); control != nullptr && control->Handle() != nullptr)
    params.WndParent = control->Handle();
  params.Style |= WS_CLIPCHILDREN | WS_DLGFRAME;
}

LRESULT TFormVisorBase::EdgeHitTest(int x, int y, int width, int height) {
  const bool left = x <= 4;
  const bool right = x > width - 5;
  const bool top = y <= 4;
  const bool bottom = y > height - 5;
  // Corners win over plain edges. In a 100 by 100 form, (2, 97) gives HTBOTTOMLEFT, (96, 50) gives
  // HTRIGHT and (95, 50) is still HTCLIENT.
  if (left) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
  if (right) return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  return HTCLIENT;
}

int TFormVisorBase::FrameWidth() {
  return HandleAllocated() && WindowState() == TWindowState::wsNormal ? GetSystemMetrics(SM_CXDLGFRAME) : 0;
}

void TFormVisorBase::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_NCHITTEST: {
      if (!HandleAllocated() || WindowState() != TWindowState::wsNormal) break;
      TRect r;
      GetWindowRect(Handle(), &r);
      const int x = GET_X_LPARAM(m.LParam) - r.Left;
      const int y = GET_Y_LPARAM(m.LParam) - r.Top;
      m.Result = EdgeHitTest(x, y, r.Width(), r.Height());
      return;
    }
    case WM_NCCALCSIZE:
      // The dialog frame, as the desktop would leave it around the client area.
      TForm::WndProc(m);
      // LParam points to NCCALCSIZE_PARAMS only when WParam is non-zero. A frame of 3 turns (0, 0,
      // 350, 240) into (3, 3, 347, 237).
      if (m.WParam != 0 && m.LParam != 0) {
        const int frame = FrameWidth();
        TRect& rect = reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0];
        rect = TRect{rect.Left + frame, rect.Top + frame, rect.Right - frame, rect.Bottom - frame};
      }
      return;
    case WM_NCPAINT: {
      HDC dc = GetWindowDC(Handle());
      // The Graphics object lives only as long as this if statement, so it is gone before
      // ReleaseDC gives back the context it draws on.
      if (std::unique_ptr<Gdiplus::Graphics> g = CreateDCGraphics(dc)) {
        TRect r;
        GetWindowRect(Handle(), &r);
        const Gdiplus::SolidBrush brush{Gdiplus::Color(kFrameColor)};
        g->FillRectangle(&brush, 0, 0, r.Width(), r.Height());
      }
      ReleaseDC(Handle(), dc);
      m.Result = 0;
      return;
    }
    default: break;
  }
  TForm::WndProc(m);
}
