#include "page/CtrlTools.h"

#include "common/DatabaseStatements.h"
#include "common/SqlUtils.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "page/LstContent.h"
#include "page/LstPagina.h"
#include "page/ViewServices.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/Window.h"

#include <cstdlib>

TToolPictures& ReadingPointPictures() {
  static TToolPictures pictures;
  return pictures;
}

TToolPictures& PostitPictures() {
  static TToolPictures pictures;
  return pictures;
}

// ---- TCtrlToolBase ----

TCtrlToolBase::TCtrlToolBase(const TToolPictures* pictures) : FPictures(pictures) {}

bool TCtrlToolBase::Inside(int x, int y) const {
  return InsideRect(x, y);
}

void TCtrlToolBase::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  Gdiplus::Image* picture = nullptr;
  if (FPictures != nullptr) picture = FState == 1 ? FPictures->Highlighted : FPictures->Normal;
  if (picture == nullptr) {
    TCtrlObject::Paint(g, originX, originY, layer);
    return;
  }
  g->DrawImage(picture, Gdiplus::Rect(PaintLeft(originX), PaintTop(originY), FWidth, FHeight));
}

void TCtrlToolBase::UpdateLayout(Gdiplus::Graphics* g) {
  if (FPictures != nullptr && FPictures->Normal != nullptr) {
    SetWidth(static_cast<int>(FPictures->Normal->GetWidth()));
    SetHeight(static_cast<int>(FPictures->Normal->GetHeight()));
  }
  TCtrlObject::UpdateLayout(g);
}

void TCtrlToolBase::MoveTo(int x, int y) {
  if (FOwnerWindow != nullptr) {
    if (TLstContent* view = PageViewServices()->HostedView(FOwnerWindow)) {
      const int limit = ClampToInt(int64_t(view->ContentWidth()) - FWidth);
      if (x > limit) x = limit;
    }
  }
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  TCtrlObject::MoveTo(x, y);
  // The item's anchor point follows it (items are anchored left and top), so that the view's next
  // realignment, after a resize, keeps the item where the reader left it and the database has it.
  if (!Locked()) FPosLT = {FLeft, FTop};
}

bool TCtrlToolBase::MouseMove(int x, int y) {
  if (FDragging) {
    MoveTo(x + FPressLeft - FPressX, y + FPressTop - FPressY);
    return true;
  }
  if (FPressed) {
    // The move that starts a drag does not move the item yet.
    if (std::abs(x - FPressX) > 2 || std::abs(y - FPressY) > 2) FDragging = true;
    return false;
  }
  int state = 0;
  if (!Inside(x, y)) {
    FHintSent = false;
  } else {
    state = 1;
    if (!FHintSent && FOwnerWindow != nullptr && !Hint().isEmpty()) {
      PageViewServices()->DispatchToolTip(FOwnerWindow, FOwnerWindow, Hint(),
                                          Bounds(FLeft, FTop, FWidth, FHeight));
      FHintSent = true;
    }
  }
  if (state == FState) return false;
  FState = state;
  return true;
}

bool TCtrlToolBase::MouseDown(int x, int y) {
  // A press on an item that the mouse reached without a move (not highlighted) does not arm it.
  if (FState == 1) {
    FDragging = false;
    FPressed = true;
    FState = 0;
    FPressX = x;
    FPressY = y;
    FPressLeft = FLeft;
    FPressTop = FTop;
  }
  return true;
}

bool TCtrlToolBase::MouseUp(int x, int y) {
  const bool inside = Inside(x, y);
  // A dragged item is stored where it was left, also when the pointer ended outside it (the item stops at
  // the page's edges while the pointer goes on); otherwise the page would show it moved until the next load.
  if (FDragging) SavePosition();
  else if (inside && FPressed) ItemClicked(x, y);
  FPressed = false;
  FDragging = false;
  FState = inside ? 1 : 0;
  return true;
}

void TCtrlToolBase::ItemClicked(int, int) {}

void TCtrlToolBase::SavePosition() {}

void TCtrlToolBase::StorePosition(const char16_t* sql) {
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr || dm->BookOnly) return;
  TIBSQL& q = dm->SqlQuery2;
  TSqlCloseGuard close(q);
  SqlSetStatement(q, QString::fromUtf16(sql));
  SqlSetParamInt(q, QStringLiteral("coorx"), FLeft);
  SqlSetParamInt(q, QStringLiteral("coory"), FTop);
  SqlSetParamInt(q, QStringLiteral("codigo"), FCode);
  SqlSetParamInt(q, QStringLiteral("usuario"), FUserId);
  SqlExecute(q);
  SqlCommit(q);
}

// ---- TCtrlToolPoint ----

TCtrlToolPoint::TCtrlToolPoint() : TCtrlToolBase(&ReadingPointPictures()) {}

QString TCtrlToolPoint::GetClassName() const { return QStringLiteral("TCtrlToolPoint"); }

void TCtrlToolPoint::ItemClicked(int, int) {
  QString name = Hint();
  EditReadingPoint(FOwnerWindow, FUserId, FCode, name);
  if (name != Hint()) SetHint(name);
}

void TCtrlToolPoint::SavePosition() {
  StorePosition(SqlMoveReadingPoint);
}

// ---- TCtrlToolPostit ----

TCtrlToolPostit::TCtrlToolPostit() : TCtrlToolBase(&PostitPictures()) {}

TCtrlToolPostit::~TCtrlToolPostit() {
  if (FViewer) FViewer->SetOnClose(nullptr);
  FViewer.reset();
}

QString TCtrlToolPostit::GetClassName() const { return QStringLiteral("TCtrlToolPostit"); }

void TCtrlToolPostit::ItemClicked(int, int) {
  if (!FViewer) {
    TPoint cursor;
    GetCursorPos(&cursor);
    FViewer = PageViewServices()->CreatePostitViewer(FOwnerWindow);
    if (!FViewer) return;
    FViewer->SetPosition(cursor.X, cursor.Y);
    // A closed viewer frees itself right after this notification.
    FViewer->SetOnClose([this] { static_cast<void>(FViewer.release()); });
    FViewer->SetUserId(FUserId);
  }
  FViewer->SetPostitCode(FCode);
  if (!FViewer->IsVisible()) {
    FViewer->Show();
  } else {
    FViewer->LoadCurrentPostit();
    FViewer->BringToFront();
  }
}

void TCtrlToolPostit::SavePosition() {
  StorePosition(SqlMovePostit);
}
