/*
 * Reads the books with their sections and pages and flattens them into numbered index rows. For
 * each book LoadBookIndexRows has LoadSectionRows refill one working list, which
 * ArrangeSectionTree puts into depth-first order. AppendIndexRows then walks that list once and
 * relies on this order to find where a level ends. NextNumber and FormatSectionNumber give each
 * section its number, which becomes the prefix of everything under it.
 */
#include "page/BookIndexTree.h"

#include "common/SqlUtils.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "page/ListIndex.h"
#include "platform/ibx/IBSQL.h"

namespace {

constexpr int32_t kOrderBound = 0x40000000;

TBookSectionData* ItemAt(TListObject& list, int index) { return static_cast<TBookSectionData*>(list.GetItem(index)); }

}  // namespace

QString TBookSectionData::GetClassName() const { return QStringLiteral("TBookSectionData"); }

void ArrangeSectionTree(TListObject& list) {
  int i = 0;
  while (i < list.Count()) {
    TBookSectionData* item = ItemAt(list, i++);
    // Page and section codes come from different tables and may be equal, so a page must not
    // collect the children of a section with the same code.
    if (item->IsPage()) continue;
    const int32_t code = item->Code;
    // Slot b receives the lowest-ordered child not yet placed, directly behind the section and its
    // earlier children. The outer loop then reaches those children and inserts theirs behind them:
    // A, B, a (child of A) becomes A, a, B. Top-level sections are not sorted here and keep the
    // order of the query.
    for (int b = i; b < list.Count(); ++b) {
      int found = -1;
      int32_t bound = kOrderBound;
      for (int k = b; k < list.Count(); ++k) {
        TBookSectionData* child = ItemAt(list, k);
        // The strict comparison lets the earlier entry win among equal orders, so a section comes
        // before a page of the same order.
        if (child->Parent == code && child->Order < bound) {
          bound = child->Order;
          found = k;
        }
      }
      if (found < 0) break;
      list.Move(found, b);
    }
  }
}

bool NextNumber(uint32_t numbering, int& kind, int& counter) {
  const int kindByte = static_cast<int>(numbering & nwKindMask);
  if (kindByte > nkKeep) kind = kindByte;
  // The start number is used as it is, without counting on: 0x00050103 gives kind 3 and counter 5,
  // formatted "E."; a next sibling with 0x1 keeps the kind and gives "F.". An unnumbered item with
  // the restart bit still sets the counter, so the next numbered one shows the start number plus
  // one.
  if ((numbering & nwRestart) != 0) counter = static_cast<int>(numbering >> 16);
  else if (kindByte != nkNone) ++counter;
  return kindByte != nkNone;
}

QString RomanNumeral(int number) {
  if (number <= 0) return QString();
  if (number > 3999) return QString::number(number);
  struct Step {
    int Value;
    const char* Text;
    bool Repeat;
  };
  // The values descend and include the subtractive pairs, so taking the largest that fits is
  // enough: 1994 gives M, then CM (94 left), XC (4 left) and IV.
  static const Step steps[] = {{1000, "M", true}, {900, "CM", false}, {500, "D", false}, {400, "CD", false},
                               {100, "C", true},  {90, "XC", false},  {50, "L", false},  {40, "XL", false},
                               {10, "X", true},   {9, "IX", false},   {5, "V", false},   {4, "IV", false},
                               {1, "I", true}};
  QString text;
  for (const Step& s : steps) {
    if (s.Repeat) {
      while (number >= s.Value) {
        text += QLatin1String(s.Text);
        number -= s.Value;
      }
    } else if (number >= s.Value) {
      text += QLatin1String(s.Text);
      number -= s.Value;
    }
  }
  return text;
}

QString FormatSectionNumber(int kind, int number, const QString& prefix) {
  QString text;
  switch (kind) {
    case nkDecimal: text = QString::number(number) + u'.'; break;
    // 64 is the character code just before 'A', as 96 is before 'a', so 1 gives "A." and 26 gives
    // "Z.".
    case nkUpperLetter: text = QString(QChar(char16_t(64 + number))) + u'.'; break;
    case nkLowerLetter: text = QString(QChar(char16_t(96 + number))) + u'.'; break;
    case nkRoman: text = RomanNumeral(number) + u'.'; break;
    default: break;
  }
  if (!prefix.isEmpty() && !text.isEmpty()) return prefix + text;
  return text;
}

void LoadSectionRows(TListObject& list, int bookCode, bool withPages) {
  TModuloDatos* dm = ModuloDatos();
  list.Clear(true);
  if (dm == nullptr) return;
  TIBSQL sql;  // the book query stays open on SqlQuery1 meanwhile
  sql.SetDatabase(&dm->IBDatabase1);
  {
    // The inner scope closes the section cursor before the same statement is opened again for the
    // pages.
    TSqlCloseGuard close(sql);
    SqlOpenByInt(sql,
                 QStringLiteral("SELECT codigo, nombre, estilo, seccion, orden, numerar, opciones FROM seccion "
                                "WHERE libro= :libro ORDER BY seccion, orden"),
                 QStringLiteral("libro"), bookCode);
    while (!sql.Eof()) {
      auto item = std::make_unique<TBookSectionData>();
      item->Caption = SqlGetOptionText(sql, QStringLiteral("nombre"));
      item->Code = SqlGetInt(sql, QStringLiteral("codigo"));
      item->Order = SqlGetInt(sql, QStringLiteral("orden"));
      item->Parent = SqlGetInt(sql, QStringLiteral("seccion"));
      item->Numbering = static_cast<uint32_t>(SqlGetInt(sql, QStringLiteral("numerar")));
      item->Style = SqlGetInt(sql, QStringLiteral("estilo"));
      if (list.Count() == list.Capacity()) list.SetCapacity(list.Capacity() + 64);
      list.Add(std::move(item));
      sql.Next();
    }
  }
  if (withPages) {
    TSqlCloseGuard close(sql);
    SqlOpenByInt(sql,
                 QStringLiteral("SELECT P.codigo, P.bloque, P.seccion, P.orden, B.nombre, P.opciones FROM seccion S "
                                "INNER JOIN pagina P ON S.codigo= P.seccion INNER JOIN bloque B ON P.bloque= "
                                "B.codigo WHERE S.libro= :libro"),
                 QStringLiteral("libro"), bookCode);
    while (!sql.Eof()) {
      auto item = std::make_unique<TBookSectionData>();
      item->Code = SqlGetInt(sql, QStringLiteral("codigo"));
      // This value is what makes IsPage answer true, and with it the item is kept from having
      // children and is numbered as a page.
      item->PageBlock = SqlGetInt(sql, QStringLiteral("bloque"));
      item->Caption = SqlGetString(sql, QStringLiteral("nombre"));
      item->Order = SqlGetInt(sql, QStringLiteral("orden"));
      item->Parent = SqlGetInt(sql, QStringLiteral("seccion"));
      if (list.Count() == list.Capacity()) list.SetCapacity(list.Capacity() + 64);
      list.Add(std::move(item));
      sql.Next();
    }
  }
  // The pages were appended behind all sections and in no stated order; only this step brings them
  // under their sections.
  ArrangeSectionTree(list);
}

int AppendIndexRows(TListObject& list, TListObject& rows, int index, const QString& prefix, int depth,
                    int parentCode) {
  // Kind and counters are local to one call, so every group of siblings starts in decimal at 1
  // unless its numbering words say otherwise.
  int kind = nkDecimal;
  int counter = 0;
  int pageCounter = 1;
  // In depth-first order the first item with another parent ends this level, and the caller goes
  // on from there.
  while (index < list.Count() && ItemAt(list, index)->Parent == parentCode) {
    TBookSectionData* item = ItemAt(list, index++);
    auto row = std::make_unique<TIndexRow>();
    TIndexRow* r = row.get();
    // The row joins the list before its children are appended, so it stands ahead of them; r stays
    // usable for filling it in.
    rows.Add(std::move(row));
    if (item->IsPage()) {
      // Pages count on their own and do not advance the section counter: under section "2." they
      // become "2.1." and "2.2.".
      r->SetRow(item->Code, depth, item->Caption, prefix + QString::number(pageCounter) + u'.');
      r->Expanded = false;
      ++pageCounter;
      continue;
    }
    QString number;
    if (NextNumber(item->Numbering, kind, counter))
      number = FormatSectionNumber(kind, counter, (item->Numbering & nwNoPrefix) != 0 ? QString() : prefix);
    r->SetRow(0, depth, item->Caption, number);
    r->Expanded = depth == 0;
    r->Extra = item->Style;
    // The call consumes the whole subtree and returns the index of the next sibling. An unnumbered
    // section passes an empty prefix, so the numbers below it start afresh as "1." and not "2.1.".
    index = AppendIndexRows(list, rows, index, number, depth + 1, item->Code);
  }
  return index;
}

void LoadBookIndexRows(TListObject& rows, int& startPage, int& returnPage) {
  startPage = 0;
  returnPage = 0;
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return;
  TListObject sections(32);  // the working list, freed on the way out
  TIBSQL& sql = dm->SqlQuery1;
  TSqlCloseGuard close(sql);
  SqlOpenStatement(sql, QStringLiteral("SELECT codigo, nombre, opciones, pagina_inicio, pagina_volver FROM libro "
                                       "ORDER BY orden"));
  while (!sql.Eof()) {
    if (startPage == 0) startPage = SqlGetInt(sql, QStringLiteral("pagina_inicio"));
    if (returnPage == 0) returnPage = SqlGetInt(sql, QStringLiteral("pagina_volver"));
    auto book = std::make_unique<TIndexRow>();
    book->SetRow(0, 0, SqlGetOptionText(sql, QStringLiteral("nombre")), QString());
    rows.Add(std::move(book));
    LoadSectionRows(sections, SqlGetInt(sql, QStringLiteral("codigo")), true);
    // Parent 0 selects the top-level sections, and depth 1 puts them under the book's row at depth
    // 0.
    AppendIndexRows(sections, rows, 0, QString(), 1, 0);
    sql.Next();
  }
  // With only one of the two found, both end up equal; when no book names a page, both stay 0.
  if (returnPage == 0) returnPage = startPage;
  if (startPage == 0) startPage = returnPage;
}
