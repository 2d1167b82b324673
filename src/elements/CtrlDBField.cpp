/*
 * Takes an element from its database row to the screen and turns clicks on it into commands for
 * the owner window. Attach asks the virtual CreateControl for an optional embedded control, lets
 * AfterAttach fill it, then places and shows it; Detach releases it. Layout is put off: while
 * FChanged is set, the next paint runs UpdateLayout before drawing. The scroll origin and zoom
 * kept by SetViewport are what UpdateControlBounds uses to hold the control over the element.
 */
#include "elements/CtrlDBField.h"

#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "common/ResStrings.h"
#include "common/SqlUtils.h"
#include "common/Utils.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "page/CtrlDBMarco.h"
#include "page/CtrlMarco.h"
#include "page/CtrlOwner.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/ibx/IBBlob.h"
#include "platform/ibx/IBSQL.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Controls.h"

#include <cmath>

namespace {

// Element-to-host pixels: positions and sizes are cut toward zero, as every conversion of the layout is, and
// held within the pixel range (stored positions may be anything).
int Trunc(double value) {
  // 12.9 becomes 12 and -3.7 becomes -3. The limits are tested before the cast because converting
  // a double outside the int range is undefined in C++.
  const double t = std::trunc(value);
  if (!(t > double(INT32_MIN))) return INT32_MIN;  // NaN too
  return t < double(INT32_MAX) ? static_cast<int>(t) : INT32_MAX;
}

}  // namespace

TCtrlDBField::TCtrlDBField(int elementType) : TBookElement(elementType) {}

TCtrlDBField::~TCtrlDBField() = default;

// Null means the element is only painted; Attach and the other methods then skip their control
// steps.
std::unique_ptr<TWinControl> TCtrlDBField::CreateControl(TComponent* /*owner*/) { return nullptr; }

// Attach calls this on each success, with or without a control, so overrides must check for null.
void TCtrlDBField::AfterAttach() {}

void TCtrlDBField::LoadElement(TIBSQL& query) {
  // Read first because the name is formatted according to these options.
  const int options = SqlGetInt(query, QStringLiteral("opciones"));
  FElementName = FormatOptionText(SqlGetString(query, QStringLiteral("nombre")), options);
  SetName(FElementName);
  FPath = SqlGetString(query, QStringLiteral("ruta"));
  SetHint(SqlGetString(query, QStringLiteral("descripcion")));
  ApplyElementOptions(static_cast<uint16_t>(options));
}

void TCtrlDBField::LoadPlacement(TIBSQL& query) {
  FLlamaBlq = SqlGetInt(query, QStringLiteral("llamapag"));
  FLlamaEle = SqlGetInt(query, QStringLiteral("llamaele"));
  SetFrameCode(SqlGetInt(query, QStringLiteral("marco")));
  SetLeft(SqlGetInt(query, QStringLiteral("coorx")));
  SetTop(SqlGetInt(query, QStringLiteral("coory")));
  SetWidth(SqlGetInt(query, QStringLiteral("ancho")));
  SetHeight(SqlGetInt(query, QStringLiteral("altura")));
  // Applied last, so the lock bit takes effect after the stored position and size have been set.
  ApplyPlacementFlags(static_cast<uint32_t>(SqlGetInt(query, QStringLiteral("flags"))));
}

void TCtrlDBField::LoadContent(TIBSQL& query) { SqlLoadObject(query, this, QStringLiteral("contenido")); }

void TCtrlDBField::LoadContentBeforeElement(TIBSQL& query) {
  // FUtf8Content must be known before the content is read, as LoadFromStream picks the code page
  // from it. Setting it in LoadElement alone would be too late.
  ApplyElementOptions(static_cast<uint16_t>(SqlGetInt(query, QStringLiteral("opciones"))));
  LoadContent(query);
  // The qualified call runs this class's version, so an override of LoadElement that calls this
  // method is not entered again.
  TCtrlDBField::LoadElement(query);
}

// Unlisted bits are ignored. Flags of 0x06, for example, give a visible element that takes the
// focus and is neither locked nor flipped.
void TCtrlDBField::ApplyPlacementFlags(uint32_t flags) {
  SetLocked((flags & 0x01) != 0);
  SetVisible((flags & 0x02) != 0);
  FTakeFocus = (flags & 0x04) != 0;
  SetVertFlip((flags & 0x08) != 0);
  SetHorzFlip((flags & 0x10) != 0);
}

void TCtrlDBField::ApplyElementOptions(uint16_t options) {
  FOptionBit0 = (options & 0x001) != 0;
  FUtf8Content = (options & 0x010) != 0;
  FNoticeFlag = (options & 0x100) != 0;
}

void TCtrlDBField::WriteProperties(TProjectStream* writer) { TBookElement::WriteProperties(writer); }

void TCtrlDBField::ReadProperty(const QString& key, const QString& value) { TBookElement::ReadProperty(key, value); }

void TCtrlDBField::LoadFromStream(TStream* stream) {
  // The code page matters only for blocks stored in the old ANSI container version.
  std::unique_ptr<TProjectLoad> loader =
      TProjectLoad::CreateFromStream(stream, false, FUtf8Content ? CP_UTF8 : CP_ACP);
  TLoadObject reader;
  reader.SetTarget(this);
  reader.ReadBlock(loader.get());
}

void TCtrlDBField::LoadFromFile(const QString& path) { TBookElement::LoadFromFile(path); }

void TCtrlDBField::SetVisible(bool value) {
  TBookElement::SetVisible(value);
  // Passes on the element's state after the base has handled the value, so the control follows
  // FVisible.
  if (FControl) FControl->SetVisible(FVisible);
}

void TCtrlDBField::UpdateControlBounds() {
  if (!FControl) return;
  // The viewport origin is already in zoomed pixels, so it is subtracted after scaling and before
  // the cut. With FLeft 100, zoom 1.5 and origin 30 the control goes to 120; a width of 61 becomes
  // 91.
  const int left = Trunc(FLeft * static_cast<double>(FScale) - FViewportX);
  const int top = Trunc(FTop * static_cast<double>(FScale) - FViewportY);
  const int width = Trunc(FWidth * static_cast<double>(FScale));
  const int height = Trunc(FHeight * static_cast<double>(FScale));
  // This runs on scrolling, layout and attaching alike, so the control is moved only when a value
  // really differs.
  if (left != FControl->Left() || top != FControl->Top() || width != FControl->Width() ||
      height != FControl->Height()) {
    FControl->SetBounds(left, top, width, height);
  }
}

bool TCtrlDBField::Attach(TComponent* owner, TWinControl* host) {
  if (!TBookElement::Attach(owner, host)) return false;
  bool created = false;
  // A control left from an earlier attach is kept with its content. Without an owner none is
  // created.
  if (!FControl && owner) {
    try {
      FControl = CreateControl(owner);
      created = FControl != nullptr;
    } catch (const Exception& e) {
      // A failed creation is reported but does not fail the attach: the element carries on without
      // a control.
      ShowMessageBoxResCaption(QStringLiteral("Se ha producido un error al crear el elemento \"") + FElementName +
                                   QStringLiteral("\":\r\n\r\n") + e.Message(),
                               31744, MB_ICONERROR);
      FControl.reset();
    }
    if (FControl) {
      FControl->SetName(QString());
      // Kept hidden until it is filled and placed, so it does not flash up at a default position.
      FControl->SetVisible(false);
      FControl->SetParent(host);
      // Disabled while editing, so it takes neither typing nor clicks.
      FControl->SetEnabled(!IsEditMode());
    }
  }
  AfterAttach();
  UpdateControlBounds();
  if (FControl) {
    // Edit mode shows hidden elements too, so they can be worked on.
    FControl->SetVisible(FVisible || IsEditMode());
    // Only a newly created control takes the focus; attaching again must not pull it away from
    // where the reader is typing. It must be visible by now to receive it.
    if (FTakeFocus && created && FControl->Visible()) FControl->SetFocus();
  }
  return true;
}

// Overrides that keep an answer read it before calling this, because the control is gone
// afterwards. Stop runs while the control still exists.
void TCtrlDBField::Detach() {
  TBookElement::Detach();
  if (FControl) {
    Stop();
    FControl->SetVisible(false);
    FControl.reset();
  }
}

void TCtrlDBField::PaintControl(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  // Layout comes before the frame because it can change FWidth and FHeight, which the frame is
  // drawn around.
  if (FChanged) {
    UpdateLayout(g);
    FChanged = false;
  }
  if (FFrame) FFrame->PaintAround(g, PaintLeft(originX), PaintTop(originY), FWidth, FHeight, layer);
  Paint(g, originX, originY, layer);
}

// Follows the same order as PaintControl, but through the off-screen variants, where elements with
// a control draw a picture of it.
void TCtrlDBField::PaintControlOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  if (FChanged) {
    UpdateLayout(g);
    FChanged = false;
  }
  if (FFrame) FFrame->PaintAroundOffscreen(g, PaintLeft(originX), PaintTop(originY), FWidth, FHeight, layer);
  PaintOffscreen(g, originX, originY, layer);
}

void TCtrlDBField::UpdateLayout(Gdiplus::Graphics* g) {
  TBookElement::UpdateLayout(g);
  // Placed after the base layout so the control gets the final size.
  UpdateControlBounds();
}

void TCtrlDBField::Resize(int width, int height) {
  // A locked element keeps its size, and an unchanged size causes no repaint.
  if (FLocked || (width == FWidth && height == FHeight)) return;
  TBookElement::Resize(width, height);
  if (FControl) {
    FControl->Invalidate();
    // Update paints the invalidated control at once instead of waiting for the next paint message.
    FControl->Update();
  }
}

TRect TCtrlDBField::GetBoundsRect() const {
  TRect r = Bounds(FLeft, FTop, FWidth, FHeight);
  if (FFrame) FFrame->InflateRect(r);
  return r;
}

bool TCtrlDBField::ContainsPoint(int x, int y) const {
  // An element with no page or element to call and no hint cannot be hit outside edit mode, even
  // when the point lies within it.
  const bool reacts = FLlamaBlq > 0 || FLlamaEle > 0 || GetShowHint() || IsEditMode();
  return reacts && TBookElement::ContainsPoint(x, y);
}

bool TCtrlDBField::IntersectsRect(const TRect& rect) const {
  const TRect b = GetBoundsRect();
  // Edges count as overlap: a right edge at 100 and a left edge at 100 intersect.
  return std::max(b.Top, rect.Top) <= std::min(b.Bottom, rect.Bottom) &&
         std::max(b.Left, rect.Left) <= std::min(b.Right, rect.Right);
}

// The control's own rectangle with the frame, like the bounds; the base's hit rectangle is the virtual
// bounds, which would add the frame twice.
TRect TCtrlDBField::GetHitRect() const {
  TRect r = Bounds(FLeft, FTop, FWidth, FHeight);
  if (FFrame) FFrame->InflateRect(r);
  return r;
}

void TCtrlDBField::GetFrameMargins(TPoint& topLeft, TPoint& bottomRight) const {
  TBookElement::GetFrameMargins(topLeft, bottomRight);
  if (FFrame) FFrame->AddMargins(topLeft, bottomRight);
}

void TCtrlDBField::SetViewport(int originX, int originY, float zoom) {
  FViewportX = originX;
  FViewportY = originY;
  FScale = zoom;
  UpdateControlBounds();
}

// The page call takes precedence: with both targets set, only command 111 is posted. False means
// nothing was posted.
bool TCtrlDBField::RunClickAction() {
  if (!FOwnerWindow) return false;
  if (FLlamaBlq > 0) {
    PostCommand(111, FLlamaBlq);
    return true;
  }
  if (FLlamaEle > 0) {
    PostCommand(115, FLlamaEle);
    return true;
  }
  return false;
}

void TCtrlDBField::PostCommand(int code, intptr_t parameter) {
  if (FOwnerWindow) FOwnerWindow->PostControlCommand(this, code, parameter, 0);
}

void TCtrlDBField::PostScriptCall(const QString& text) {
  if (!FOwnerWindow) return;
  // The command carries a bare pointer and may be handled after the string is gone, so it gets its
  // own copy, which is not freed here. A null string is sent as an empty one.
  char16_t* copy = WideStrDup(text.isNull() ? u"" : reinterpret_cast<const char16_t*>(text.utf16()));
  FOwnerWindow->PostControlCommand(this, 141, reinterpret_cast<intptr_t>(copy), 0);
}

void TCtrlDBField::SetFrameCode(int code) {
  FFrameCode = code;
  // Code 0 leaves FFrame null, which painting, bounds and margins test for.
  FFrame = code != 0 ? GetCachedFrame(code) : nullptr;
}

std::unique_ptr<Gdiplus::Image> TCtrlDBField::LoadImageByCode(int elementCode) {
  if (ModuloDatos() == nullptr) return nullptr;  // no book open: no picture
  // The statement is shared, so this must not be called while a caller is still reading rows from
  // it.
  TIBSQL& q = ModuloDatos()->SqlQuery1;
  // The picture is made from a memory copy, so the shared statement can be closed at once instead of
  // staying open until somebody else resets it.
  TSqlCloseGuard closer(q);
  SqlSetStatement(q, QStringLiteral("SELECT contenido FROM elemento WHERE codigo= :codigo and tipo_elem= :tipo_elem"));
  SqlSetParamInt(q, QStringLiteral("codigo"), elementCode);
  // Limits the search to element type 1; a code belonging to another type finds no row and gives
  // null.
  SqlSetParamInt(q, QStringLiteral("tipo_elem"), 1);
  SqlOpen(q);
  if (q.Eof()) return nullptr;
  return LoadBlobImageStream(q, QStringLiteral("contenido"), nullptr);
}
