/*
 * Turns a procedure name into an EXECUTE PROCEDURE statement held by FSql, which then does the
 * running and keeps the values. The database, the transaction and the name must be set before
 * Prepare, which asks the catalogue for the inputs and builds the text. ExecProc and ParamByName
 * call Prepare themselves, so callers may go straight to either.
 */
#include "platform/ibx/IBStoredProc.h"

#include <QStringList>

TIBStoredProc::TIBStoredProc() = default;
TIBStoredProc::~TIBStoredProc() = default;

void TIBStoredProc::SetDatabase(TIBDatabase* database) { FSql.SetDatabase(database); }

void TIBStoredProc::SetStoredProcName(const QString& name) {
  if (name == FName) return;
  FName = name;
  // Prepare returns at once while FSql is prepared, so the statement of the former name has to be
  // dropped here.
  FSql.SetSQL(QString());
}

void TIBStoredProc::Prepare() {
  if (FSql.Prepared()) return;
  if (FName.isEmpty()) IBClientError(QStringLiteral("Stored procedure name is missing"));
  // The input parameters in their declared order, from the catalogue.
  TIBSQL catalogue;
  catalogue.SetDatabase(FSql.Database());
  catalogue.SetTransaction(FSql.Transaction());
  catalogue.SetSQL(QStringLiteral(
      "SELECT P.RDB$PROCEDURE_NAME, (SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS X WHERE "
      "X.RDB$PROCEDURE_NAME = P.RDB$PROCEDURE_NAME AND X.RDB$PARAMETER_TYPE = 0) AS INPUTS "
      "FROM RDB$PROCEDURES P WHERE P.RDB$PROCEDURE_NAME = :name"));
  // Unquoted names are stored in capitals.
  const bool quoted = FName.startsWith(u'"');
  // The catalogue is searched by the bare name: gen becomes GEN, while "My""Proc" loses its outer
  // quotes and becomes My"Proc with its case kept.
  const QString stored = quoted ? FName.mid(1, FName.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""))
                                : FName.toUpper();
  catalogue.ParamByName(QStringLiteral("name"))->SetAsString(stored);
  catalogue.ExecQuery();
  if (catalogue.Eof()) IBClientError(QStringLiteral("Stored procedure %1 not found").arg(FName));
  // This count comes from a separate query and serves as a check on the list read next; a
  // difference stops the preparation.
  const int inputs = catalogue.FieldByName(QStringLiteral("INPUTS"))->AsInteger();
  catalogue.SetSQL(QStringLiteral(
      "SELECT RDB$PARAMETER_NAME FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = :name AND "
      "RDB$PARAMETER_TYPE = 0 ORDER BY RDB$PARAMETER_NUMBER"));
  catalogue.ParamByName(QStringLiteral("name"))->SetAsString(stored);
  catalogue.ExecQuery();
  QStringList markers;
  for (; !catalogue.Eof(); catalogue.Next()) {
    QString param = catalogue.Fields(0)->AsString().trimmed();
    // Parameter names become the statement's named markers; a name that is not a plain identifier
    // cannot be one, so it gets a positional stand-in.
    bool plain = !param.isEmpty() && (param[0].isLetter() || param[0] == u'_');
    for (QChar c : param) plain = plain && (c.isLetterOrNumber() || c == u'_' || c == u'$');
    markers << (u':' + (plain ? param : QStringLiteral("P%1").arg(markers.size() + 1)));
  }
  catalogue.Close();
  if (markers.size() != inputs) IBClientError(QStringLiteral("Cannot read the parameters of %1").arg(FName));
  // The stored name is quoted again in every case, so the statement names exactly the procedure
  // that was found.
  const QString quotedName = u'"' + QString(stored).replace(u'"', QStringLiteral("\"\"")) + u'"';
  QString text = QStringLiteral("EXECUTE PROCEDURE ") + quotedName;
  if (!markers.isEmpty()) text += u'(' + markers.join(QStringLiteral(", ")) + u')';
  FSql.SetSQL(text);
  FSql.Prepare();
}

void TIBStoredProc::ExecProc() {
  Prepare();
  FSql.ExecQuery();
}

TIBXSQLVAR* TIBStoredProc::ParamByName(const QString& name) {
  Prepare();
  // Inputs are looked up first, so an input hides an output of the same name.
  if (TIBXSQLVAR* input = FSql.FindParam(name)) return input;
  return FSql.FieldByName(name);
}
