/*
 * Builds the flat list of index rows for one element type, grouped by category.
 * BuildElementIndexRows reads the elements, puts each row into the TIndexCat of its category or
 * into one for uncategorised rows, sorts the categories and adds a title. MoveRowsTo then empties
 * each category into the list, sorting and numbering its rows. Ownership moves along with the
 * rows, so each object must leave its old container unfreed before or as the list takes it.
 */
#include "page/ListElement.h"

#include "common/SqlUtils.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "platform/ibx/IBSQL.h"
#include "platform/rtl/Collate.h"

QString TIndexAni::GetClassName() const { return QStringLiteral("TIndexAni"); }

TIndexCat::TIndexCat() : FRows(std::make_unique<TListObject>(32)) {}

TIndexCat::~TIndexCat() { TIndexCat::Clear(true); }

QString TIndexCat::GetClassName() const { return QStringLiteral("TIndexCat"); }

void TIndexCat::Clear(bool freeItems) { FRows->Clear(freeItems); }

void TIndexCat::AddRow(TIndexRow* row) { FRows->Add(row); }

// Category 0 adds no header, and the object then stays with its caller; otherwise the list takes
// this object too, ahead of its rows.
void TIndexCat::MoveRowsTo(TListObject& list) {
  if (Category != 0) list.Add(this);
  FRows->Sort(&CompareIndexRows);
  int counter = 0;
  while (FRows->Count() > 0) {
    auto* row = static_cast<TIndexRow*>(FRows->GetItem(0));
    // Counts unnumbered rows as well: if the second of three rows is NotNumbered, the labels are 1
    // and 3.
    ++counter;
    auto* media = dynamic_cast<TIndexAni*>(row);
    if (media == nullptr || !media->NotNumbered) row->Label = QString::number(counter);
    FRows->Delete(0, false);  // the new list owns the row from here on
    list.Add(row);
  }
}

// Both objects are cast to TIndexAni without a check, so a list sorted with this must hold that
// type or types derived from it. Kind outranks the caption: "Z" of kind 1 comes before "A" of kind
// 2.
int CompareIndexRows(TListObject*, TBaseObject* a, TBaseObject* b) {
  auto* x = static_cast<TIndexAni*>(a);
  auto* y = static_cast<TIndexAni*>(b);
  if (x->Kind != y->Kind) return x->Kind < y->Kind ? -1 : 1;
  return AnsiCompareText(x->Caption, y->Caption);
}

void BuildElementIndexRows(TListObject& list, int elementType, const QString& title) {
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return;
  TListObject categories(32);  // owns the categories until they move into the list
  auto uncategorised = std::make_unique<TIndexCat>();
  TIBSQL& sql = dm->SqlQueryA;
  TSqlCloseGuard close(sql);
  SqlOpenByInt(sql,
               QStringLiteral("SELECT DISTINCT(codigo), nombre, opciones, ruta, opciones, categoria FROM elemento "
                              "WHERE tipo_elem= :tipo_elem and opciones<> 0"),
               QStringLiteral("tipo_elem"), elementType);
  while (!sql.Eof()) {
    const int options = SqlGetInt(sql, QStringLiteral("opciones"));
    // An element is listed only with option bit 0 set and a path stored. Options of 0x02000009
    // give a listed row of kind 2 that is not numbered.
    if ((options & 1) != 0 && !SqlGetString(sql, QStringLiteral("ruta")).isEmpty()) {
      auto row = std::make_unique<TIndexAni>();
      row->Kind = static_cast<uint8_t>(static_cast<uint32_t>(options) >> 24);
      row->NotNumbered = (options & 8) != 0;
      row->SetRow(SqlGetInt(sql, QStringLiteral("codigo")), 1,
                  SqlVarAsOptionText(SqlFieldByName(sql, QStringLiteral("nombre")),
                                     SqlFieldByName(sql, QStringLiteral("opciones"))),
                  QString());
      const int code = SqlGetInt(sql, QStringLiteral("categoria"));
      TIndexCat* category = uncategorised.get();
      if (code >= 1) {
        category = nullptr;
        for (int i = categories.Count() - 1; i >= 0 && category == nullptr; --i) {
          auto* c = static_cast<TIndexCat*>(categories.GetItem(i));
          if (c->Category == code) category = c;
        }
        if (category == nullptr) {
          auto made = std::make_unique<TIndexCat>();
          made->Category = code;
          made->Expanded = false;
          // The name is read through SqlQuery1, as SqlQueryA is still walking the elements.
          made->SetRow(0, 1,
                       SqlLookupString(dm->SqlQuery1, QStringLiteral("categoria"), QStringLiteral("nombre"),
                                       QStringLiteral("codigo"), code),
                       QString());
          category = made.get();
          categories.Add(std::move(made));
        }
        row->SetLevel(2);
      }
      category->AddRow(row.release());
    }
    sql.Next();
  }
  // Without rows the list is left untouched and gets no title.
  if (categories.Count() == 0 && uncategorised->Rows()->Count() == 0) return;
  categories.Sort(&CompareIndexRows);
  auto header = std::make_unique<TIndexAni>();
  header->SetRow(0, 0, title, QString());
  list.Add(std::move(header));
  while (categories.Count() > 0) {
    auto* category = static_cast<TIndexCat*>(categories.GetItem(0));
    // Released without freeing first, so the category never has two owners. Its code is at least
    // 1, so MoveRowsTo does hand it to the list.
    categories.Delete(0, false);
    category->MoveRowsTo(list);  // the list owns the category's header from here on
  }
  // Uncategorised rows come last, and their numbering starts again at 1.
  uncategorised->MoveRowsTo(list);
}
