#include "page/BookBlock.h"

#include "common/CtrlFactory.h"
#include "common/SqlUtils.h"
#include "page/BaseDatos.h"
#include "page/BookElement.h"
#include "page/CtrlCommon.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/ibx/IBSQL.h"

#include <array>

using namespace Gdiplus;

namespace {

// Element type codes as stored in the book database. The names in quotes of the design (15, 16, 17, 26,
// 27, 29) are type names no class answers to; like the empty names they make the row be skipped.
constexpr std::array<const char16_t*, 38> kElementClassNames = {
    u"",                  u"TCtrlDBImage",     u"TCtrlDBMovie",      u"TCtrlDBFlash",      u"TCtrlDBText",
    u"TCtrlDBMetafile",   u"TCtrlDBWebFile",   u"TCtrlDBLink",       u"TCtrlDBPanel",      u"TCtrlDBShape",
    u"TCtrlDBButton",     u"TCtrlDBLabel",     u"TCtrlDBEdit",       u"TCtrlDBCheckBox",   u"TCtrlDBComboBox",
    u"TCtrlDBListBox",    u"TCtrlDBScrollBar", u"TCtrlDBTrackBar",   u"TCtrlDBBlockA",     u"TCtrlDBBlockB",
    u"TCtrlDBQuestion",   u"TCtrlDBAudio",     u"TCtrlDBEquation",   u"TCtrlDBTable",      u"TCtrlDBReference",
    u"TCtrlDBFunc3D",     u"TCtrlDBFunc2D",    u"TCtrlDBGraph",      u"TCtrlDBWordSearch", u"TCtrlDBCrossWord",
    u"TCtrlDBPuzzleA",    u"TCtrlDBPuzzleB",   u"TCtrlDBTooltip",    u"",                  u"TCtrlDBQuestFlash",
    u"TCtrlDBMemo",       u"TCtrlDBGeoPlane",  u"",
};

const QString kBlockSql = QStringLiteral("SELECT codigo, nombre, descripcion, tipo, opciones FROM bloque WHERE codigo= :codigo");

const QString kElementSql = QStringLiteral(
    "SELECT EL.codigo as elemento, EL.nombre as nombre, EL.opciones as opciones, EL.contenido as contenido, "
    "EL.tipo_elem as tipo_elem, EL.ruta as ruta, EL.descripcion as descripcion, BE.codigo as codigo, "
    "BE.bloque as bloque, BE.coorx as coorx, BE.coory as coory, BE.altura as altura, BE.ancho as ancho, "
    "BE.flags as flags, BE.llamapag as llamapag, BE.llamaele as llamaele, BE.marco as marco "
    "FROM bloque_elemento BE INNER JOIN elemento EL ON BE.elemento= EL.codigo "
    "WHERE BE.bloque= :codigo ORDER BY BE.orden, BE.codigo");


}  // namespace

TSqlCloseGuard::~TSqlCloseGuard() {
  try {
    SqlClose(FQuery);
  } catch (...) {  // closing after a failed load must not replace the error on its way out
  }
}

QString ElementClassName(int typeCode) {
  if (typeCode < 0 || typeCode >= static_cast<int>(kElementClassNames.size())) return QString();
  return QString::fromUtf16(kElementClassNames[static_cast<size_t>(typeCode)]);
}

TBloque::TBloque() = default;

TBloque::~TBloque() { Clear(true); }

void TBloque::Clear(bool freeItems) {
  FCode = 0;
  FOptions = 0;
  FType = 0;
  FBlockName.clear();
  FDescription.clear();
  TCtrlList::Clear(freeItems);
}

void TBloque::SetViewMode(int value) { FViewMode = value; }

int TBloque::GetCode() const { return FCode; }

TBackground* TBloque::GetBackground() const { return nullptr; }

void TBloque::LoadFromDatabase(int code) {
  Clear(true);
  if (code > 0) {
    TIBSQL& q = ModuloDatos()->SqlMaster;
    TSqlCloseGuard closer(q);
    SqlSetStatement(q, kBlockSql);
    SqlSetParamInt(q, QStringLiteral("codigo"), code);
    SqlOpen(q);
    if (!q.Eof()) {
      FCode = code;
      FBlockName = SqlGetString(q, QStringLiteral("nombre"));
      FDescription = SqlGetString(q, QStringLiteral("descripcion"));
      FType = SqlGetInt(q, QStringLiteral("tipo"));
      FOptions = static_cast<uint32_t>(SqlGetInt(q, QStringLiteral("opciones")));
      LoadElements(code);
    }
  }
  UpdateMarkFlags();
}

void TBloque::LoadElements(int code) {
  TIBSQL& q = ModuloDatos()->SqlDetail;
  TSqlCloseGuard closer(q);
  SqlSetStatement(q, kElementSql);
  SqlSetParamInt(q, QStringLiteral("codigo"), code);
  SqlOpen(q);
  while (!q.Eof()) {
    if (std::unique_ptr<TBookElement> element = CreateElement(q)) Add(element.release());
    q.Next();
  }
}

std::unique_ptr<TBookElement> TBloque::CreateElement(TIBSQL& query) {
  const QString className = ElementClassName(SqlGetInt(query, QStringLiteral("tipo_elem")));
  std::unique_ptr<TBaseObject> object = CreateControlByClassName(className);
  auto* element = dynamic_cast<TBookElement*>(object.get());
  if (!element) return nullptr;
  std::unique_ptr<TBookElement> result(element);
  object.release();
  // Any failure while the element reads its rows drops that element only; the unique_ptr frees it, and the
  // element query stays open on its current row for the next one. (Only class-library errors were caught
  // here once; a foreign exception then left the element half-built and ended the whole page load.)
  try {
    result->SetBlockCode(GetCode());
    result->SetElementCode(SqlGetInt(query, QStringLiteral("elemento")));
    result->SetPlacementCode(SqlGetInt(query, QStringLiteral("codigo")));
    result->LoadElement(query);
    result->LoadPlacement(query);
  } catch (...) {
    return nullptr;
  }
  return result;
}

void TBloque::UpdateMarkFlags() {
  FHasUnmarked = false;
  FHasMarked = false;
  for (int i = 0; i < Count(); ++i) {
    const auto* element = dynamic_cast<const TBookElement*>(GetItem(i));
    if (!element) continue;
    if (element->GetNoticeFlag()) {
      FHasMarked = true;
    } else {
      FHasUnmarked = true;
    }
  }
}

QString TBloque::GetMarkText() const {
  if (FHasMarked || HasMarkOption()) return FHasUnmarked ? PageSettings().ModifiedMarkText : PageSettings().MarkText;
  return QString();
}

void TBloque::PaintMark(Graphics* g, float bottom) const {
  if (g == nullptr) return;  // no drawing target: nothing to draw, as with the controls' own paints
  const QString text = GetMarkText();
  if (text.isEmpty()) return;
  const TextRenderingHint hint = g->GetTextRenderingHint();
  RectF bounds;
  g->MeasureString(text, -1, SmallBoldFont, RectF(), nullptr, &bounds);
  const float w = bounds.Width;
  const float h = bounds.Height;
  const RectF box(16.0f, bottom - (h + 8.0f) - 2.0f, w + 8.0f, h + 8.0f);
  g->FillRectangle(NoticeBackBrush, box);
  g->SetTextRenderingHint(TextRenderingHintAntiAlias);
  g->DrawString(text, -1, SmallBoldFont, PointF(20.0f, box.Y + 4.0f), NoticeTextBrush);
  g->SetTextRenderingHint(hint);
}
