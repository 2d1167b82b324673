/*
 * Implements the panel elements that the page tests load from database rows. LoadElement takes the
 * name, hint and property block, LoadPlacement the position, flags and target page, and Paint and
 * the mouse methods work from these values. TTestFailing reuses the panel and throws from its
 * placement step when its name asks for it.
 */
#include "TestElements.h"

#include "common/CtrlFactory.h"
#include "common/PictureUtils.h"
#include "common/SqlUtils.h"
#include "page/CtrlOwner.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/ibx/IBSQL.h"
#include "platform/rtl/SysUtils.h"

#include <stdexcept>

namespace testpage {

void TTestPanel::LoadElement(TIBSQL& query) {
  SetName(SqlGetString(query, QStringLiteral("nombre")));
  SetHint(SqlGetString(query, QStringLiteral("descripcion")));
  FNoticeFlag = (SqlGetInt(query, QStringLiteral("opciones")) & 0x100) != 0;
  // A null block is skipped, and the panel keeps the property values it had.
  if (!SqlFieldByName(query, QStringLiteral("contenido"))->IsNull())
    SqlLoadObject(query, this, QStringLiteral("contenido"));
}

void TTestPanel::LoadPlacement(TIBSQL& query) {
  LlamaPag = SqlGetInt(query, QStringLiteral("llamapag"));
  SetLeft(SqlGetInt(query, QStringLiteral("coorx")));
  SetTop(SqlGetInt(query, QStringLiteral("coory")));
  SetWidth(SqlGetInt(query, QStringLiteral("ancho")));
  SetHeight(SqlGetInt(query, QStringLiteral("altura")));
  // Bit 0 locks and bit 1 shows: 3 is locked and visible, 2 visible only, 0 hidden.
  const int flags = SqlGetInt(query, QStringLiteral("flags"));
  SetLocked((flags & 1) != 0);
  SetVisible((flags & 2) != 0);
}

void TTestPanel::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t /*layer*/) {
  Gdiplus::SolidBrush brush(Gdiplus::Color(ColorToArgb(Background(), BackgAlpha())));
  // Page coordinates become surface coordinates: a left edge of 120 with an origin of 100 is drawn
  // at 20.
  g->FillRectangle(&brush, Left() - originX, Top() - originY, Width(), Height());
}

bool TTestPanel::ContainsPoint(int x, int y) const {
  return (LlamaPag > 0 || GetShowHint()) && TBookElement::ContainsPoint(x, y);
}

bool TTestPanel::MouseUp(int x, int y) {
  // A panel with only a hint contains the point but has nothing to open, so it reports the release
  // as not handled.
  if (!ContainsPoint(x, y) || LlamaPag <= 0 || !OwnerWindow()) return false;
  OwnerWindow()->PostControlCommand(this, 111, LlamaPag, 0);
  return true;
}

void TTestFailing::LoadPlacement(TIBSQL& query) {
  // The name tested below comes from LoadElement, which therefore has to run before this step.
  TTestPanel::LoadPlacement(query);
  if (Name() == u"class-library error") throw EConvertError(QStringLiteral("bad placement"));
  if (Name() == u"foreign error") throw std::runtime_error("bad placement");
}

void RegisterTestElements() {
  RegisterControlClass(QStringLiteral("TCtrlDBPanel"), [] { return std::unique_ptr<TBaseObject>(new TTestPanel); });
  RegisterControlClass(QStringLiteral("TCtrlDBShape"), [] { return std::unique_ptr<TBaseObject>(new TTestFailing); });
}

}  // namespace testpage
