/*
 * Turns mouse events into commands and draws the matching frame of the picture strip. The mouse
 * methods pass each event to the model FButton, which updates its state and answers whether a
 * command is due. If a press or release gets a true answer, SendCommand tells the owning window
 * and then the click callback. Paint reads the same model state.
 */
#include "page/CtrlButton.h"

#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "common/Utils.h"
#include "page/CtrlOwner.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win32/WinTypes.h"

#include <memory>

void TButtonModel::SetKind(int32_t kind) {
  Kind = kind;
  SetDown(false);
  if (kind == bkToggle) DownAction = false;
}

void TButtonModel::SetDown(bool down) {
  Down = down;
  State = down ? bsPressed : bsNormal;
}

void TButtonModel::Reset() {
  State = bsNormal;
  Pressed = false;
}

bool TButtonModel::Press() {
  Pressed = true;
  State = bsPressed;
  return DownAction;
}

// While a push button is held, leaving it shows frame 0 and coming back shows frame 2 again,
// because Pressed survives the move. A latched toggle stays at 2 inside and outside.
bool TButtonModel::Move(bool inside) {
  int32_t state;
  if (!inside) state = Down ? bsPressed : bsNormal;
  else state = (Pressed || Down) ? bsPressed : bsHot;
  if (state == State) return false;
  State = state;
  return true;
}

bool TButtonModel::Release(bool inside) {
  if (!inside) {
    // Released elsewhere: nothing is sent, and a latched toggle shows as pressed again at the next move.
    Pressed = false;
    State = bsNormal;
    return false;
  }
  State = bsHot;
  if (!Pressed) return false;
  Pressed = false;
  if (Kind == bkToggle) {
    // In group 0 the first click latches the toggle and sends, the second unlatches it and sends
    // nothing. With Group 3, say, each click leaves it down and sends. SetDown also replaces the
    // hot state set above.
    SetDown(Group != 0 ? true : !Down);
    if (!Down) return false;
  }
  return true;
}

// ---- TCtrlButton ----

TCtrlButton::TCtrlButton() : TCtrlBitmap(4, 1) {
  SetHeight(28);
  SetBrdSize(2);
  // Paint steps through the strip by the control's width, so that has to be the width of one
  // frame, which the control takes without Stretch.
  SetStretch(false);
}

TCtrlButton::~TCtrlButton() {
  SetOwnerWindow(nullptr);
  FOnClick = nullptr;
}

QString TCtrlButton::GetClassName() const { return QStringLiteral("TCtrlButton"); }

void TCtrlButton::WriteProperties(TProjectStream* writer) {
  TCtrlBitmap::WriteProperties(writer);
  writer->WriteInteger(u"Action", FButton.Action);
  writer->WriteBool(u"DrawBack", FButton.DrawBack);
  writer->WriteBool(u"DownAction", FButton.DownAction);
}

void TCtrlButton::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Action") FButton.Action = ParseIntValue(value);
  else if (key == u"DrawBack") FButton.DrawBack = ParseIntValue(value) != 0;
  else if (key == u"DownAction") FButton.DownAction = ParseBoolValue(value);
  else TCtrlBitmap::ReadProperty(key, value);
}

void TCtrlButton::SetEnabled(bool value) {
  TCtrlBitmap::SetEnabled(value);
  // Runs for both values and leaves Down alone, so a toggle stays latched through it.
  FButton.Reset();
}

void TCtrlButton::SetVisible(bool value) {
  TCtrlBitmap::SetVisible(value);
  FButton.Reset();
}

bool TCtrlButton::Inside(int x, int y) const {
  return InsideRect(x, y);
}

void TCtrlButton::SendCommand(int32_t value) {
  if (TCtrlOwnerWindow* window = OwnerWindow()) {
    // The sender is the window object itself, whichever of its bases the register is.
    window->DispatchControlCommand(dynamic_cast<void*>(window), FButton.Action, reinterpret_cast<intptr_t>(this),
                                   value);
  }
  if (FOnClick) FOnClick(this, FButton.Action, this, value);
}

bool TCtrlButton::MouseDown(int, int) {
  if (FButton.Press()) SendCommand(1);
  return true;
}

bool TCtrlButton::MouseMove(int x, int y) { return FButton.Move(Inside(x, y)); }

bool TCtrlButton::MouseUp(int x, int y) {
  // The model is settled before the command goes out, so handlers already see the new Down and
  // State.
  if (!FButton.Release(Inside(x, y))) return true;
  try {
    SendCommand(0);
  } catch (const Exception& e) {
    ShowMessageBoxResCaption(e.Message(), 31744, MB_ICONERROR);
  }
  return true;
}

void TCtrlButton::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  if (!FPicture) {
    TCtrlObject::Paint(g, originX, originY, layer);
    return;
  }
  if (g == nullptr) return;
  const Gdiplus::Rect dest(PaintLeft(originX), PaintTop(originY), FWidth, FHeight);
  const int32_t frame = FButton.Frame(FEnabled);
  if (FButton.DrawBack && FEnabled && (FButton.State == bsHot || FButton.State == bsPressed)) {
    Gdiplus::SolidBrush back(Gdiplus::Color(ColorToArgb(FBackground, 255)));
    g->FillRectangle(&back, dest);
  }
  // Source and target have the same size: at width 24 the pressed frame, 2, is cut from x = 48.
  g->DrawImage(FPicture.get(), dest, frame * FWidth, 0, FWidth, FHeight, Gdiplus::UnitPixel);
}
