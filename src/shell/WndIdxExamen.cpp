/*
 * Reads the exams into rows under one header and sends a chosen exam's code as a command. The
 * header has value 0, so RowSelected ignores it.
 */
#include "shell/WndIdxExamen.h"

#include "common/ResStrings.h"
#include "common/SqlUtils.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "page/ListIndex.h"

QString TWndIdxExamen::GetClassName() const { return QStringLiteral("TWndIdxExamen"); }

void TWndIdxExamen::LoadRows(intptr_t) {
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return;
  TIBSQL& sql = dm->SqlQuery1;
  TSqlCloseGuard close(sql);
  SqlOpenStatement(sql, QStringLiteral("SELECT codigo, nombre FROM examen"));
  // Leaving before the header is built keeps the panel empty when there are no exams.
  if (sql.Eof()) return;
  auto header = std::make_unique<TIndexRow>();
  header->SetRow(0, 0, LoadResString(32773), QString());
  Rows()->Add(std::move(header));
  int number = 0;
  while (!sql.Eof()) {
    auto row = std::make_unique<TIndexRow>();
    // The shown number is a running count in the order the query returns, not the exam's code.
    row->SetRow(SqlGetInt(sql, QStringLiteral("codigo")), 1, SqlGetString(sql, QStringLiteral("nombre")),
                QString::number(++number));
    Rows()->Add(std::move(row));
    sql.Next();
  }
}

void TWndIdxExamen::RowSelected(TIndexRow* row) {
  if (row == nullptr || row->Value < 1) return;
  DispatchCommand(new TActionBase(this, cmdOpenExam, row->Value, 0));
}
