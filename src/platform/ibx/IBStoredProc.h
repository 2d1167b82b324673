// An executable stored procedure.
//
// `TIBStoredProc` finds the procedure's input parameters in the database's catalogue when it is prepared,
// runs "EXECUTE PROCEDURE name(?, ...)" and gives the output parameters as values. `ParamByName` reaches
// inputs and, after `ExecProc`, outputs, by name without letter case ("Gen" is the parameter GEN).
#pragma once

#include "platform/ibx/IBSQL.h"

#include <QString>

#include <memory>

class TIBStoredProc {
 public:
  TIBStoredProc();
  ~TIBStoredProc();
  TIBStoredProc(const TIBStoredProc&) = delete;
  TIBStoredProc& operator=(const TIBStoredProc&) = delete;

  void SetDatabase(TIBDatabase* database);
  TIBDatabase* Database() const { return FSql.Database(); }
  void SetTransaction(TIBTransaction* transaction) { FSql.SetTransaction(transaction); }
  TIBTransaction* Transaction() const { return FSql.Transaction(); }
  const QString& StoredProcName() const { return FName; }
  void SetStoredProcName(const QString& name);

  // Reads the input parameters from the catalogue; raises EIBError for an unknown procedure.
  void Prepare();
  bool Prepared() const { return FSql.Prepared(); }
  // Runs the procedure in its transaction (which must be active); outputs are then readable.
  void ExecProc();
  // Input parameters, and output parameters after ExecProc.
  TIBXSQLVAR* ParamByName(const QString& name);

 private:
  QString FName;
  TIBSQL FSql;
};
