// Runs statements of the schemas with bound parameters and counts what they return.
#pragma once

#include "common/SqlUtils.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace testsupport {

using TParams = std::vector<std::pair<QString, QVariant>>;

// Sets the text, binds the parameters by their type (int, text, date/time) and runs the statement, leaving
// it on its first row.
inline void RunFirst(TIBSQL& sql, const QString& text, const TParams& params) {
  SqlSetStatement(sql, text);
  for (const auto& [name, value] : params) {
    if (value.typeId() == QMetaType::Int) SqlSetParamInt(sql, name, value.toInt());
    else if (value.typeId() == QMetaType::QDateTime) SqlSetParamDateTime(sql, name, value.toDateTime());
    else SqlSetParamString(sql, name, value.toString());
  }
  SqlOpen(sql);
}

// The same, then returns the number of rows of a SELECT (the cursor is left at its end) or of rows changed
// by an INSERT, UPDATE or DELETE.
inline int RunCounting(TIBSQL& sql, const QString& text, const TParams& params) {
  RunFirst(sql, text, params);
  if (!text.trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive)) return sql.RowsAffected();
  int rows = 0;
  for (; !sql.Eof(); sql.Next()) ++rows;
  return rows;
}

}  // namespace testsupport
