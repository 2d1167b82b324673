/*
 * Lists one exam's questions from the database and turns a picked row into a command that opens
 * the question. The base panel's Reload calls LoadRows, which appends a header and the numbered
 * questions and notes the first code; the base then measures the rows.
 */
#include "shell/WndIdxPregunta.h"

#include "common/SqlUtils.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "page/ListIndex.h"

QString TWndIdxPregunta::GetClassName() const { return QStringLiteral("TWndIdxPregunta"); }

void TWndIdxPregunta::LoadRows(intptr_t parameter) {
  SetFirstCode(0);
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return;
  const int exam = static_cast<int>(parameter);
  TIBSQL& sql = dm->SqlQuery1;
  auto header = std::make_unique<TIndexRow>();
  // The header has code 0 and level 0, so RowSelected ignores it; the questions go one level
  // deeper and fold under it.
  header->SetRow(0, 0, SqlLookupString(sql, QStringLiteral("examen"), QStringLiteral("nombre"), QStringLiteral("codigo"), exam),
                 QString());
  Rows()->Add(std::move(header));
  {
    TSqlCloseGuard close(sql);
    SqlOpenByInt(sql,
                 QStringLiteral("SELECT P.codigo, P.nombre FROM pregunta_examen PE INNER JOIN pregunta P ON "
                                "PE.pregunta= P.codigo WHERE PE.examen= :examen ORDER BY PE.orden"),
                 QStringLiteral("examen"), exam);
    int number = 0;
    while (!sql.Eof()) {
      const int code = SqlGetInt(sql, QStringLiteral("codigo"));
      auto row = std::make_unique<TIndexRow>();
      row->SetRow(code, 1, SqlGetString(sql, QStringLiteral("nombre")), QString::number(++number));
      Rows()->Add(std::move(row));
      if (FirstCode() == 0) SetFirstCode(code);
      sql.Next();
    }
  }
  // Without questions both codes stay 0, and GetStartCode then returns 0.
  SetStartCode(FirstCode());
}

void TWndIdxPregunta::RowSelected(TIndexRow* row) {
  if (row == nullptr || row->Value < 1) return;
  DispatchCommand(new TActionBase(this, cmdOpenQuestion, row->Value, 0));
}
