// SQL statements with named parameters, and their parameter and column values.
//
// `TIBSQL` runs one statement on a database in a transaction. Its text may hold parameters written ":name"
// (outside quotes and comments); they are rewritten to positional markers when the statement is prepared,
// and one name may stand in several places: `ParamByName` sets all of them. Names are compared without
// letter case. A SELECT opens a cursor positioned on its first row (`Eof` when there is none); other
// statements run at once, and an EXECUTE PROCEDURE or a RETURNING clause gives its one row as fields.
// Parameter values survive `Close` and re-execution; setting new text clears them.
//
// A statement keeps the prepared forms of the last few texts it ran: text set again (also after it was
// cleared in between) runs without being prepared anew. The kept forms are freed with the statement, its
// database or its attachment, and before any DDL runs on the database, so that they never hold a table
// that a schema change needs.
//
// `TIBXSQLVAR` is one parameter or one column of the current row. Values convert as the engine would: an
// integer parameter may fill a text or a numeric column, a text parameter fills a text blob column, a
// text blob column reads as a string. Dates and times are local QDateTime values without a time zone.
// Texts travel as UTF-8 (the connection character set should be UTF8).
#pragma once

#include "platform/ibx/IBDatabase.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TStream;
struct TIBStatementHandle;
struct TIBColumnInfo;

// A blob id as the engine stores it.
struct TISCQuad {
  uint32_t High = 0;
  uint32_t Low = 0;
  bool IsZero() const { return High == 0 && Low == 0; }
};

// Engine column types (the SQL_* codes of the client library, without the nullable bit).
enum TIBSqlType : int {
  ibtText = 452,
  ibtVarying = 448,
  ibtShort = 500,
  ibtLong = 496,
  ibtFloat = 482,
  ibtDouble = 480,
  ibtTimestamp = 510,
  ibtBlob = 520,
  ibtDate = 570,
  ibtTime = 560,
  ibtInt64 = 580,
  ibtBoolean = 32764,
  ibtNull = 32766,
};

class TIBXSQLVAR {
 public:
  TIBXSQLVAR(TIBSQL* owner, const QString& name);
  ~TIBXSQLVAR();
  TIBXSQLVAR(const TIBXSQLVAR&) = delete;
  TIBXSQLVAR& operator=(const TIBXSQLVAR&) = delete;

  const QString& Name() const { return FName; }
  // The engine type of a column (or of the parameter's first place once prepared).
  int SqlType() const;
  // For blobs: 1 for text, 0 for binary.
  int SqlSubType() const;

  bool IsNull() const;
  // Reading. A null value reads as 0, an empty text or an invalid date. Text that is not a number raises
  // EConvertError when read as a number.
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  double AsDouble() const;
  QString AsString() const;
  QDateTime AsDateTime() const;
  TISCQuad AsQuad() const;
  // The bytes of a blob column (read whole), or the bytes of a text column.
  QByteArray AsBytes() const;

  // Writing (parameters only; a column raises EIBError).
  void SetAsInteger(int32_t value);
  void SetAsInt64(int64_t value);
  void SetAsDouble(double value);
  void SetAsString(const QString& value);
  void SetAsDateTime(const QDateTime& value);
  // A blob parameter from bytes: the blob is written when the statement runs.
  void SetAsBytes(const QByteArray& value);
  // An existing blob (from a TIBBlobStream written in the same transaction).
  void SetAsQuad(TISCQuad value);
  void LoadFromStream(TStream* stream);  // the stream's bytes from its position to its end
  void Clear();                          // null

  // Internal: the column's place in the statement's row, -1 for a parameter.
  int ColumnIndex = -1;

  enum class TKind { Null, Int, Double, Text, DateTime, Bytes, Quad };
  TKind Kind() const { return FKind; }
  int64_t IntValue() const { return FInt; }
  double DoubleValue() const { return FDouble; }
  const QByteArray& TextValue() const { return FBytes; }
  const QDateTime& DateTimeValue() const { return FDateTime; }
  TISCQuad QuadValue() const { return FQuad; }

 private:
  void CheckParam() const;

  TIBSQL* FOwner;  // not owned
  QString FName;
  TKind FKind = TKind::Null;
  int64_t FInt = 0;
  double FDouble = 0;
  QByteArray FBytes;  // UTF-8 text or blob bytes
  QDateTime FDateTime;
  TISCQuad FQuad;
};

class TIBSQL {
 public:
  TIBSQL();
  ~TIBSQL();
  TIBSQL(const TIBSQL&) = delete;
  TIBSQL& operator=(const TIBSQL&) = delete;

  TIBDatabase* Database() const { return FDatabase; }
  void SetDatabase(TIBDatabase* database);
  // The statement's transaction; the database's default transaction when none was set.
  TIBTransaction* Transaction() const;
  void SetTransaction(TIBTransaction* transaction);

  const QString& SQL() const { return FSQL; }
  // Closes the statement and clears its parameters; the prepared form of the old text is kept for a later
  // SetSQL of the same text, and the new text takes its own kept form when there is one.
  void SetSQL(const QString& text);
  // Appends a line to the text (with a line break), like adding to the class library's SQL list.
  void AddSQL(const QString& line);
  // When false, ":name" is left in the text as it is (for PSQL bodies that name variables).
  bool ParamCheck = true;

  void Prepare();
  bool Prepared() const { return FHandle != nullptr; }
  void Unprepare();
  // Runs the statement in its transaction, which must be active. A SELECT fetches its first row.
  void ExecQuery();
  // Closes the cursor; the text, the prepared form and the parameter values stay.
  void Close();
  bool Open() const { return FCursorOpen; }
  bool Eof() const { return FEof; }
  // Fetches the next row; at the end Eof becomes true.
  void Next();
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int RowsAffected() const { return FRowsAffected; }

  // Parameters by name; raises EIBError for a name that the text does not hold.
  TIBXSQLVAR* ParamByName(const QString& name);
  TIBXSQLVAR* FindParam(const QString& name);  // null when unknown
  int ParamCount() const { return static_cast<int>(FParams.size()); }
  // Columns of the current row (available while the cursor is open or after a singleton row); by name,
  // raises EIBError for an unknown column. Names are the columns' aliases, compared without letter case.
  TIBXSQLVAR* FieldByName(const QString& name);
  int FieldIndex(const QString& name) const;  // -1 when unknown
  TIBXSQLVAR* Fields(int index);
  int FieldCount() const { return static_cast<int>(FFields.size()); }

  // Internal, for the values and blob streams of this layer.
  TIBStatementHandle* Handle() const { return FHandle; }
  const TIBColumnInfo& ColumnInfo(int index) const;
  // The raw bytes of a column of the current row and whether it is null; raises when there is no row.
  const uint8_t* ColumnData(int index, bool& isNull) const;
  const TIBColumnInfo* ParamInfoFor(const TIBXSQLVAR* param) const;
  // Called by the transaction when it ends, and by the database when it closes.
  void ForceClose();
  // Called by the database and the transaction when they are freed before the statement.
  void DatabaseFreed();
  // Frees the prepared forms kept for other texts (the database calls it before DDL runs).
  void FreeKeptForms();
  // How many prepared forms are kept (for tests).
  int KeptFormCount() const { return static_cast<int>(FKept.size()); }
  void TransactionFreed(TIBTransaction* transaction);

 private:
  void CheckDatabase() const;
  void Fetch();
  void BindParams(TIBTransaction* transaction);
  void SetParamNames(const std::vector<QString>& names);
  static void FreeHandle(TIBStatementHandle* handle);

  // A prepared form kept for its text, with the columns made for it and the names of its parameters in
  // the order of their markers.
  struct TKeptForm {
    QString Text;
    bool ParamCheck = true;
    TIBStatementHandle* Handle = nullptr;
    std::vector<std::unique_ptr<TIBXSQLVAR>> Fields;
    std::vector<QString> ParamNames;
  };
  static constexpr size_t kKeptForms = 4;

  TIBDatabase* FDatabase = nullptr;
  TIBTransaction* FTransaction = nullptr;
  TIBTransaction* FCursorTransaction = nullptr;  // where the open cursor is registered
  QString FSQL;
  TIBStatementHandle* FHandle = nullptr;
  std::vector<std::unique_ptr<TIBXSQLVAR>> FParams;  // one per distinct name
  std::vector<int> FParamPlaces;                    // for each positional marker: index into FParams
  std::vector<std::unique_ptr<TIBXSQLVAR>> FFields;
  std::vector<QString> FParamNames;                 // one per marker, as written
  bool FTextParamCheck = true;                      // ParamCheck when the text was set
  std::vector<TKeptForm> FKept;                     // most recently used last
  bool FCursorOpen = false;
  bool FHasRow = false;
  bool FEof = true;
  int FRowsAffected = 0;
};

// The text with each ":name" parameter replaced by "?", and the names in order of appearance (one entry per
// marker). Quoted texts, quoted identifiers and comments are left alone.
QString RewriteNamedParams(const QString& sql, std::vector<QString>& names);
