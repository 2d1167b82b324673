/*
 * Builds a page from three blocks: the page object is itself the body block, and it owns a header
 * band, a footer band and a background. Most calls are passed to both bands and to the inherited
 * body list, so the three act as one surface. Separate flags decide whether a band takes part on
 * screen and off screen. Loading reads one page row, then the body, the bands and the background,
 * in an order that matters because the body's load clears everything else.
 */
#include "page/BookPage.h"

#include "common/Background.h"
#include "common/SqlUtils.h"
#include "page/BaseDatos.h"
#include "page/CtrlCommon.h"
#include "platform/ibx/IBSQL.h"

namespace {

const QString kPageSql = QStringLiteral(
    "SELECT codigo, bloque, seccion, cab_pagina, cab_coorx, cab_coory, cab_flags, pie_pagina, pie_coorx, "
    "pie_coory, pie_flags, propiedades, orden, alias FROM pagina WHERE codigo= :codigo");

}  // namespace

TPagina::TPagina()
    : FHeader(std::make_unique<TBloque>()),
      FFooter(std::make_unique<TBloque>()),
      FBackground(std::make_unique<TBackground>()) {
  // The footer keeps this offset until a page row is loaded, when LoadBand replaces it with the
  // stored position.
  FFooter->SetOffset(0, 640);
  FBackground->SetBackMode(2);
}

TPagina::~TPagina() {
  // Clearing here still reaches this class's Clear while the bands exist; the base destructor's
  // own call runs only the block's version.
  Clear(true);
}

void TPagina::Clear(bool freeItems) {
  FPageCode = 0;
  FSection = 0;
  FOrder = 0;
  FAlias.clear();
  // A cleared page has both bands enabled everywhere until a load sets the flags from the row. The
  // band offsets and the background are not touched here.
  FHeaderOnScreen = FHeaderOffScreen = FFooterOnScreen = FFooterOffScreen = true;
  // The bands may already be gone while the page is being destroyed.
  if (FHeader) FHeader->Clear(freeItems);
  if (FFooter) FFooter->Clear(freeItems);
  TBloque::Clear(freeItems);
}

void TPagina::SetPageSize(int width, int height) {
  TBloque::SetPageSize(width, height);
  FBackground->SetSize(width, height);
}

void TPagina::ResetMouse() { TBloque::ResetMouse(); }

void TPagina::SetOwnerWindow(TCtrlOwnerWindow* window) {
  FHeader->SetOwnerWindow(window);
  FFooter->SetOwnerWindow(window);
  TBloque::SetOwnerWindow(window);
}

void TPagina::SetViewport(int originX, int originY, float zoom) {
  FHeader->SetViewport(originX, originY, zoom);
  FFooter->SetViewport(originX, originY, zoom);
  TBloque::SetViewport(originX, originY, zoom);
}

void TPagina::ApplyAnchors(int width, int height) {
  FHeader->ApplyAnchors(width, height);
  FFooter->ApplyAnchors(width, height);
  TBloque::ApplyAnchors(width, height);
}

void TPagina::StoreAnchors(int width, int height) {
  FHeader->StoreAnchors(width, height);
  FFooter->StoreAnchors(width, height);
  TBloque::StoreAnchors(width, height);
}

TRect TPagina::GetContentRect() {
  TRect rect = TBloque::GetContentRect();
  // A band that is not shown must not enlarge the content area.
  if (HeaderShown()) FHeader->UnionContentRect(rect);
  if (FooterShown()) FFooter->UnionContentRect(rect);
  return rect;
}

void TPagina::Attach(TComponent* owner, TWinControl* host) {
  FHeader->Attach(owner, host);
  FFooter->Attach(owner, host);
  TBloque::Attach(owner, host);
}

void TPagina::Detach() {
  // The lists are detached in the reverse order of Attach.
  TBloque::Detach();
  FFooter->Detach();
  FHeader->Detach();
}

void TPagina::PaintLayer(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  // Within a layer the bands are painted before the body, so body elements cover them where they
  // overlap.
  if (HeaderShown()) FHeader->PaintLayer(g, originX, originY, layer);
  if (FooterShown()) FFooter->PaintLayer(g, originX, originY, layer);
  TBloque::PaintLayer(g, originX, originY, layer);
}

void TPagina::PaintLayerRect(Gdiplus::Graphics* g, int originX, int originY, const TRect& rect, uint16_t layer) {
  if (HeaderShown()) FHeader->PaintLayerRect(g, originX, originY, rect, layer);
  if (FooterShown()) FFooter->PaintLayerRect(g, originX, originY, rect, layer);
  TBloque::PaintLayerRect(g, originX, originY, rect, layer);
}

bool TPagina::PaintOffscreenLayerRect(Gdiplus::Graphics* g, int originX, int originY, const TRect& rect,
                                      uint16_t layer) {
  bool painted = false;
  // Each enabled list is painted even if an earlier one has already drawn something; the result
  // only tells whether at least one did.
  if (FHeaderOffScreen && FHeader->PaintOffscreenLayerRect(g, originX, originY, rect, layer)) painted = true;
  if (FFooterOffScreen && FFooter->PaintOffscreenLayerRect(g, originX, originY, rect, layer)) painted = true;
  if (TBloque::PaintOffscreenLayerRect(g, originX, originY, rect, layer)) painted = true;
  return painted;
}

bool TPagina::HasContentBelow(int top, int* bottom) {
  bool below = false;
  // All enabled lists are asked even after a hit, because each receives the same bottom pointer
  // and may report through it.
  if (FHeaderOffScreen && FHeader->HasContentBelow(top, bottom)) below = true;
  if (FFooterOffScreen && FFooter->HasContentBelow(top, bottom)) below = true;
  if (TBloque::HasContentBelow(top, bottom)) below = true;
  return below;
}

// The three lists keep their own hot control and capture, so every one of them hears the mouse; the
// answers are combined after all have been asked.
bool TPagina::MouseUp(int x, int y) {
  bool result = false;
  // The flag is tested first, so a band switched off for the screen does not get the event.
  if (FHeaderOnScreen && FHeader->MouseUp(x, y)) result = true;
  if (FFooterOnScreen && FFooter->MouseUp(x, y)) result = true;
  if (TBloque::MouseUp(x, y)) result = true;
  return result;
}

bool TPagina::MouseDown(int x, int y) {
  bool result = false;
  if (FHeaderOnScreen && FHeader->MouseDown(x, y)) result = true;
  if (FFooterOnScreen && FFooter->MouseDown(x, y)) result = true;
  if (TBloque::MouseDown(x, y)) result = true;
  return result;
}

bool TPagina::MouseMove(int x, int y) {
  bool result = false;
  if (FHeaderOnScreen && FHeader->MouseMove(x, y)) result = true;
  if (FFooterOnScreen && FFooter->MouseMove(x, y)) result = true;
  if (TBloque::MouseMove(x, y)) result = true;
  return result;
}

TCtrlObject* TPagina::ControlAt(int x, int y) {
  // The body is asked first because it is painted last and lies on top; a band answers only where
  // the body has no control.
  TCtrlObject* c = TBloque::ControlAt(x, y);
  if (!c && FHeaderOnScreen) c = FHeader->ControlAt(x, y);
  if (!c && FFooterOnScreen) c = FFooter->ControlAt(x, y);
  return c;
}

void TPagina::SetViewMode(int value) {
  TBloque::SetViewMode(value);
  FHeader->SetViewMode(value);
  FFooter->SetViewMode(value);
}

// This replaces the block code that the base class returns. CreateElement calls it for the body's
// elements too, so they receive block code 0 during a load, while the elements of a band receive
// the band's own code.
int TPagina::GetCode() const { return FPageCode; }

TBackground* TPagina::GetBackground() const { return FBackground.get(); }

void TPagina::LoadBand(TBloque& band, int code, int x, int y) {
  // The load must come first: the elements whose anchors are shifted exist only after it, and it
  // leaves the band's offset alone.
  band.LoadFromDatabase(code);
  band.SetOffset(x, y);
  if (x != 0 || y != 0) band.OffsetAnchors(x, y);
}

void TPagina::LoadFromDatabase(int code) {
  // The background is reset before the early exits, so an invalid code or a missing row also ends
  // with plain white.
  FBackground->Reset();
  FBackground->SetBackMode(0);
  FBackground->SetBackColor(clWhite);
  if (code <= 0) {
    Clear(true);
    return;
  }
  // The page row has its own statement because the block loads below use SqlMaster and SqlDetail.
  // Its cursor stays open on the row throughout, and further columns are read from it after those
  // loads.
  TIBSQL& q = ModuloDatos()->SqlSubdet;
  TSqlCloseGuard closer(q);
  SqlSetStatement(q, kPageSql);
  SqlSetParamInt(q, QStringLiteral("codigo"), code);
  SqlOpen(q);
  if (q.Eof()) {
    Clear(true);
    return;
  }
  const int body = SqlGetInt(q, QStringLiteral("bloque"));
  const int header = SqlGetInt(q, QStringLiteral("cab_pagina"));
  const int footer = SqlGetInt(q, QStringLiteral("pie_pagina"));
  const int headerX = SqlGetInt(q, QStringLiteral("cab_coorx"));
  const int headerY = SqlGetInt(q, QStringLiteral("cab_coory"));
  const int footerX = SqlGetInt(q, QStringLiteral("pie_coorx"));
  const int footerY = SqlGetInt(q, QStringLiteral("pie_coory"));
  const int headerFlags = SqlGetInt(q, QStringLiteral("cab_flags"));
  const int footerFlags = SqlGetInt(q, QStringLiteral("pie_flags"));
  // The body's load starts with this page's Clear, which also empties both bands and resets the flags.
  TBloque::LoadFromDatabase(body);
  // The bands are loaded after the body, whose load would otherwise empty them again, and one at a
  // time because all three loads share the same two statements.
  LoadBand(*FHeader, header, headerX, headerY);
  LoadBand(*FFooter, footer, footerX, footerY);
  // Bit 0 enables a band on screen and bit 1 off screen: 3 shows it in both, 2 only off screen,
  // and 0 in neither. These lines must follow the body's load, which sets all four flags to true.
  FHeaderOnScreen = (headerFlags & 1) != 0;
  FHeaderOffScreen = (headerFlags & 2) != 0;
  FFooterOnScreen = (footerFlags & 1) != 0;
  FFooterOffScreen = (footerFlags & 2) != 0;
  FSection = SqlGetInt(q, QStringLiteral("seccion"));
  FAlias = SqlGetString(q, QStringLiteral("alias"));
  FOrder = SqlGetInt(q, QStringLiteral("orden"));
  // A null blob keeps the white background; a damaged one raises, like any other content error of the
  // page row.
  if (!SqlFieldByName(q, QStringLiteral("propiedades"))->IsNull()) {
    // An error raised here leaves the page with code 0 although its body and bands are already
    // loaded.
    SqlLoadObject(q, FBackground.get(), QStringLiteral("propiedades"));
    // The stored properties only name the picture of a picture background or a frame: it is taken from
    // the skin's image package. A name the package does not hold gives the solid colour.
    const int mode = FBackground->GetBackMode();
    const QString picture = FBackground->GetImageName();
    if ((mode == 3 || mode == 4) && !picture.isEmpty()) {
      FBackground->LoadImage(SkinPackage, picture);
      // Loading sizes the background to the picture; a page's background covers the page.
      if (PageWidth() > 0 || PageHeight() > 0) FBackground->SetSize(PageWidth(), PageHeight());
    }
  }
  // Stored last: while the body's elements are created the page still answers 0 as its code.
  FPageCode = code;
}
