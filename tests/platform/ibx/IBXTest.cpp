/*
 * Exercises the database layer against real database files and checks the values, error codes and
 * states that come back. Most tests start from a Db, which runs kScript and leaves its default
 * transaction started, so a statement needs only SetDatabase before its text, parameters,
 * ExecQuery and field reads. Each test works on files in a temporary folder of its own, so no rows
 * pass from one to the next. The checks on parameter rewriting and script splitting feed plain
 * text to the functions and need no database. The locale test starts this same program again as a
 * child process to run one disabled test.
 */
#include "platform/ibx/IBBlob.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"
#include "platform/ibx/IBScript.h"
#include "platform/ibx/IBStoredProc.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>

namespace {

using testsupport::TempDir;

// The script is input for the splitter as well as a schema: the semicolons in the procedure body
// must not end the statement, hence the SET TERM pair, and :x there is a PSQL variable that has to
// reach the engine untouched. next_code returns the next value of gen_t plus a thousand times its
// input.
const char* const kScript = R"(
-- a small schema with every kind of column the system binds or reads
CREATE TABLE t (
  codigo INTEGER NOT NULL PRIMARY KEY,
  nombre VARCHAR(20),
  texto BLOB SUB_TYPE TEXT,
  datos BLOB SUB_TYPE BINARY,
  fecha TIMESTAMP,
  precio NUMERIC(9,2),
  letra CHAR(3)
);
CREATE SEQUENCE gen_t;
SET TERM ^ ;
/* a procedure with a PSQL variable, as the schemas have */
CREATE PROCEDURE next_code (gen INTEGER) RETURNS (val INTEGER) AS
DECLARE VARIABLE x INTEGER;
BEGIN
  x = GEN_ID(gen_t, 1);
  val = :x + gen * 1000;
END^
SET TERM ; ^
COMMIT;
)";

// A fresh database in a temporary folder, connected through the embedded engine, with a started default
// transaction.
struct Db {
  // Members are destroyed in reverse order, so the transaction goes first, then the database, and
  // the folder last, once nothing has the file open.
  TempDir dir;
  TIBDatabase database;
  TIBTransaction transaction;
  explicit Db(const char* script = kScript) {
    database.SetDatabaseName(dir.File(QStringLiteral("t.fdb")));
    database.Params().SetValue(QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    database.Params().SetValue(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
    // The statements in these tests mostly name no transaction of their own, so they run in this
    // default one.
    database.SetDefaultTransaction(&transaction);
    database.CreateDatabase();
    RunIBScript(database, QString::fromUtf8(script));
    // Started only after the script has run, so the tests' transaction begins with the table, the
    // generator and the procedure already there.
    transaction.StartTransaction();
  }
};

TEST(RewriteNamedParams, MarkersOutsideQuotesAndComments) {
  std::vector<QString> names;
  // The colons in the quoted text, the quoted identifier, the line comment and the block comment
  // are traps: only the three markers in the conditions may change.
  const QString out = RewriteNamedParams(
      QStringLiteral("SELECT ':no', \"a:b\" FROM x -- :c\nWHERE a= :codigo and b=:Usuario /* :d */ or c= :codigo"),
      names);
  EXPECT_EQ(out, QStringLiteral("SELECT ':no', \"a:b\" FROM x -- :c\nWHERE a= ? and b=? /* :d */ or c= ?"));
  // One name per question mark, in order, repeats included and with the case as written: the list
  // gives the position of each value, so codigo stands at both 0 and 2.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], QStringLiteral("codigo"));
  EXPECT_EQ(names[1], QStringLiteral("Usuario"));
  EXPECT_EQ(names[2], QStringLiteral("codigo"));
}

TEST(IBSQL, BindsAndReadsEveryTypeTheSystemUses) {
  Db db;
  TIBSQL sql;
  sql.SetDatabase(&db.database);
  sql.SetSQL(QStringLiteral("INSERT INTO t (codigo, nombre, texto, datos, fecha, precio, letra) VALUES "
                            "(:codigo, :nombre, :texto, :datos, :fecha, :precio, :letra)"));
  // A leap day with a fraction of a second: the 250 ms must survive the trip, because the value
  // read back is compared for equality.
  const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 7, 250));
  QByteArray bytes;
  // Multiplying by 7, which is odd, runs through all 256 byte values, zeros included, so a copy
  // that stopped at a zero byte would show. The length is more than the 65,535 bytes one blob
  // segment can hold.
  for (int i = 0; i < 100000; ++i) bytes.append(static_cast<char>(i * 7));
  sql.ParamByName(QStringLiteral("codigo"))->SetAsInteger(7);
  // The marker is written :nombre, so this also shows that parameter names are found whatever
  // their case.
  sql.ParamByName(QStringLiteral("NOMBRE"))->SetAsString(QStringLiteral("Añoranza ✓"));
  sql.ParamByName(QStringLiteral("texto"))->SetAsString(QStringLiteral("línea 1\nlínea 2"));
  sql.ParamByName(QStringLiteral("datos"))->SetAsBytes(bytes);
  sql.ParamByName(QStringLiteral("fecha"))->SetAsDateTime(when);
  // Text bound to a NUMERIC(9,2) column: the number is converted on the way in and read back below
  // as 12.5 and, as an integer, 12.
  sql.ParamByName(QStringLiteral("precio"))->SetAsString(QStringLiteral("12.5"));
  sql.ParamByName(QStringLiteral("letra"))->SetAsString(QStringLiteral("ab"));
  sql.ExecQuery();
  EXPECT_EQ(sql.RowsAffected(), 1);

  sql.SetSQL(QStringLiteral("SELECT codigo, nombre, texto, datos, fecha, precio, letra, nombre AS otro "
                            "FROM t WHERE codigo= :codigo"));
  sql.ParamByName(QStringLiteral("codigo"))->SetAsInteger(7);
  sql.ExecQuery();
  ASSERT_FALSE(sql.Eof());
  EXPECT_EQ(sql.FieldByName(QStringLiteral("CODIGO"))->AsInteger(), 7);
  EXPECT_EQ(sql.FieldByName(QStringLiteral("codigo"))->AsString(), QStringLiteral("7"));
  EXPECT_EQ(sql.FieldByName(QStringLiteral("nombre"))->AsString(), QStringLiteral("Añoranza ✓"));
  // The same column is selected twice; the second copy is reached by its alias.
  EXPECT_EQ(sql.FieldByName(QStringLiteral("otro"))->AsString(), QStringLiteral("Añoranza ✓"));
  EXPECT_EQ(sql.FieldByName(QStringLiteral("texto"))->AsString(), QStringLiteral("línea 1\nlínea 2"));
  EXPECT_EQ(sql.FieldByName(QStringLiteral("datos"))->AsBytes(), bytes);
  EXPECT_EQ(sql.FieldByName(QStringLiteral("fecha"))->AsDateTime(), when);
  EXPECT_DOUBLE_EQ(sql.FieldByName(QStringLiteral("precio"))->AsDouble(), 12.5);
  EXPECT_EQ(sql.FieldByName(QStringLiteral("precio"))->AsInteger(), 12);
  // CHAR columns are padded with blanks to their length, so "ab" comes back as three characters.
  EXPECT_EQ(sql.FieldByName(QStringLiteral("letra"))->AsString(), QStringLiteral("ab "));
  // The key matches one row, so a single step reaches the end of the cursor.
  sql.Next();
  EXPECT_TRUE(sql.Eof());
  EXPECT_THROW(sql.FieldByName(QStringLiteral("nombre"))->AsString(), EIBError);  // no current row
  EXPECT_THROW(sql.FieldByName(QStringLiteral("missing")), EIBError);
  EXPECT_THROW(sql.ParamByName(QStringLiteral("missing")), EIBError);
}

TEST(IBSQL, OneNameInSeveralPlacesAndReuseAfterClose) {
  Db db;
  TIBSQL sql;
  sql.SetDatabase(&db.database);
  for (int code : {1, 2, 3}) {
    // Setting the text again in each round also shows that a statement that has just run an insert
    // can take a new text without a Close.
    sql.SetSQL(QStringLiteral("INSERT INTO t (codigo, nombre) VALUES (:c, :n)"));
    sql.ParamByName(QStringLiteral("c"))->SetAsInteger(code);
    sql.ParamByName(QStringLiteral("n"))->SetAsString(QStringLiteral("n%1").arg(code));
    sql.ExecQuery();
  }
  sql.SetSQL(QStringLiteral("SELECT COUNT(*) AS n FROM t WHERE codigo >= :k AND codigo <= :k + 1"));
  // :k stands in two places but counts as one parameter, and the one value set below must reach
  // both.
  EXPECT_EQ(sql.ParamCount(), 1);
  sql.ParamByName(QStringLiteral("k"))->SetAsInteger(2);
  sql.ExecQuery();
  // With k = 2 the range is 2 to 3, which holds two of the codes 1, 2 and 3.
  EXPECT_EQ(sql.FieldByName(QStringLiteral("n"))->AsInteger(), 2);
  // The same prepared statement runs again with a new value once its cursor is closed.
  sql.Close();
  sql.ParamByName(QStringLiteral("k"))->SetAsInteger(3);
  sql.ExecQuery();
  // With k = 3 the range is 3 to 4, and only code 3 exists.
  EXPECT_EQ(sql.FieldByName(QStringLiteral("n"))->AsInteger(), 1);
  // A null parameter matches nothing.
  sql.Close();
  sql.ParamByName(QStringLiteral("k"))->Clear();
  sql.ExecQuery();
  // A comparison with null is never true, but COUNT still returns its one row, here with 0.
  EXPECT_EQ(sql.FieldByName(QStringLiteral("n"))->AsInteger(), 0);
}

// Page loads set the same few texts again and again: a text set again runs on the form prepared for it
// (with its parameters cleared), a few such forms are kept, and none of them keeps a schema change from
// dropping the table it reads.
TEST(IBSQL, TextSetAgainKeepsItsPreparedFormUntilTheSchemaChanges) {
  Db db;
  TIBSQL sql;
  sql.SetDatabase(&db.database);
  sql.SetSQL(QStringLiteral("INSERT INTO t (codigo) VALUES (7)"));
  sql.ExecQuery();
  const QString select = QStringLiteral("SELECT COUNT(*) AS n FROM t WHERE codigo >= :k");
  sql.SetSQL(select);
  sql.ParamByName(QStringLiteral("k"))->SetAsInteger(5);
  sql.ExecQuery();
  // The row's code is 7, so 7 >= 5 counts it. The same text gives 0 further down, first with a
  // null k and then with k = 8.
  EXPECT_EQ(sql.FieldByName(QStringLiteral("n"))->AsInteger(), 1);
  sql.SetSQL(QString());
  // Prepared() speaks of the current text only; the form made for the select has been put aside,
  // not lost.
  EXPECT_FALSE(sql.Prepared());
  sql.SetSQL(select);
  // True before any ExecQuery, which is how the test sees that the kept form was taken up instead
  // of a new one being made.
  EXPECT_TRUE(sql.Prepared());
  // The 5 bound earlier must not leak into the next use of the text; the run below therefore
  // counts with a null.
  EXPECT_EQ(sql.ParamByName(QStringLiteral("k"))->Kind(), TIBXSQLVAR::TKind::Null);
  sql.ExecQuery();
  EXPECT_EQ(sql.FieldByName(QStringLiteral("n"))->AsInteger(), 0);
  sql.Close();
  sql.ParamByName(QStringLiteral("k"))->SetAsInteger(8);
  sql.ExecQuery();
  EXPECT_EQ(sql.FieldByName(QStringLiteral("n"))->AsInteger(), 0);

  for (int i = 0; i < 6; ++i) {
    // The number is part of the text and not a parameter, so these are six different texts and six
    // forms to keep.
    sql.SetSQL(QStringLiteral("SELECT %1 AS v FROM rdb$database").arg(i));
    sql.ExecQuery();
    EXPECT_EQ(sql.FieldByName(QStringLiteral("v"))->AsInteger(), i);
  }
  // Six texts have been set after the earlier ones, yet at most four forms remain. The last text
  // is still among them, as the next check shows.
  EXPECT_LE(sql.KeptFormCount(), 4);
  sql.SetSQL(QStringLiteral("SELECT 5 AS v FROM rdb$database"));
  EXPECT_TRUE(sql.Prepared());

  // Forms kept by any statement of the database give way to DDL, through a statement or a script.
  sql.SetSQL(select);
  sql.ParamByName(QStringLiteral("k"))->SetAsInteger(0);
  sql.ExecQuery();
  sql.SetSQL(QString());
  // Ends the transaction that read t, so that the table is created in a fresh one.
  db.transaction.Commit();
  db.transaction.StartTransaction();
  TIBSQL ddl;
  ddl.SetDatabase(&db.database);
  ddl.SetSQL(QStringLiteral("CREATE TABLE u (a INTEGER)"));
  ddl.ExecQuery();
  // The DDL ran through another statement object, yet the forms kept by sql are gone: they are
  // given up for the whole database, not just by the statement that changes the schema.
  EXPECT_EQ(sql.KeptFormCount(), 0);
  db.transaction.Commit();
  // Set between two transactions: taking a text needs no active transaction, only running it does.
  sql.SetSQL(select);
  db.transaction.StartTransaction();
  sql.ParamByName(QStringLiteral("k"))->SetAsInteger(0);
  sql.ExecQuery();
  sql.SetSQL(QString());
  db.transaction.Commit();
  // A form still prepared on t would count as a use of the table and make the engine refuse the
  // drop. No transaction of the test is active here, so ExecuteImmediate has to manage without
  // one.
  EXPECT_NO_THROW(db.database.ExecuteImmediate(QStringLiteral("DROP TABLE t")));
}

TEST(IBSQL, TextLongerThanItsColumnIsRefused) {
  Db db;
  TIBSQL sql;
  sql.SetDatabase(&db.database);
  sql.SetSQL(QStringLiteral("INSERT INTO t (codigo, nombre) VALUES (1, :n)"));
  // One character more than VARCHAR(20) takes. The binding itself is accepted; the error comes
  // when the statement runs.
  sql.ParamByName(QStringLiteral("n"))->SetAsString(QString(21, u'x'));
  try {
    sql.ExecQuery();
    FAIL() << "no error";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.SQLCode(), -802);
  }
  // Twenty accented letters are 40 bytes but fit the twenty characters of the column.
  sql.ParamByName(QStringLiteral("n"))->SetAsString(QString(20, u'é'));
  EXPECT_NO_THROW(sql.ExecQuery());
}

TEST(IBSQL, EngineErrorsCarryTheirSqlCodeAndMessage) {
  Db db;
  TIBSQL sql;
  sql.SetDatabase(&db.database);
  sql.SetSQL(QStringLiteral("SELECT nada FROM tabla_que_no_existe"));
  try {
    sql.ExecQuery();
    FAIL() << "no error";
  } catch (const EIBError& e) {
    // -204 is the engine's code for an unknown table. The message has the name in capitals because
    // unquoted identifiers are folded to upper case.
    EXPECT_EQ(e.SQLCode(), -204);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("TABLA_QUE_NO_EXISTE"))) << e.Message().toStdString();
  }
  sql.SetSQL(QStringLiteral("INSERT INTO t (codigo) VALUES (1)"));
  sql.ExecQuery();
  try {
    // An insert leaves no cursor open, so the same statement can run twice without a Close; the
    // second run meets the key 1 again.
    sql.ExecQuery();
    FAIL() << "no error";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.SQLCode(), -803);  // duplicate primary key
  }
}

TEST(IBSQL, MisuseIsAClearError) {
  TIBSQL sql;
  // Accepted without a database: the lack of one is reported only by ExecQuery.
  sql.SetSQL(QStringLiteral("SELECT 1 FROM rdb$database"));
  EXPECT_THROW(sql.ExecQuery(), EIBError);  // no database
  Db db;
  sql.SetDatabase(&db.database);
  // The statement has no transaction of its own and falls back on the database's default one,
  // which this ends.
  db.transaction.Commit();
  try {
    sql.ExecQuery();
    FAIL() << "no error";
  } catch (const EIBError& e) {
    // Code 0 tells an error raised by the layer itself from one reported by the engine, which
    // carries a code other than 0.
    EXPECT_EQ(e.SQLCode(), 0);
    EXPECT_EQ(e.Message(), QStringLiteral("Transaction is not active"));
  }
}

TEST(IBDatabase, MissingOrDamagedFileFailsWithTheEngineError) {
  TempDir dir;
  // A file that exists but whose contents are no database, to set beside the file that is not
  // there at all.
  testsupport::WriteFileBytes(dir.File(QStringLiteral("bad.fdb")), QByteArray(20000, 'x'));
  for (const QString& name : {dir.File(QStringLiteral("none.fdb")), dir.File(QStringLiteral("bad.fdb"))}) {
    TIBDatabase database;
    database.SetDatabaseName(name);
    try {
      database.Open();
      FAIL() << "opened " << name.toStdString();
    } catch (const EIBError& e) {
      EXPECT_NE(e.SQLCode(), 0);
      EXPECT_FALSE(e.Message().isEmpty());
    }
    // A failed Open must not leave the object half connected.
    EXPECT_FALSE(database.Connected());
  }
  TIBDatabase database;
  database.SetDatabaseName(dir.File(QStringLiteral("x.fdb")));
  database.Params().SetValue(QStringLiteral("no_such_param"), QStringLiteral("1"));
  EXPECT_THROW(database.Open(), EIBError);
}

TEST(IBDatabase, CloseEndsOpenCursorsAndTransactions) {
  Db db;
  // Held by pointer so that the statement can be freed while its database still exists; the next
  // test takes the opposite order.
  auto sql = std::make_unique<TIBSQL>();
  sql->SetDatabase(&db.database);
  sql->SetSQL(QStringLiteral("INSERT INTO t (codigo) VALUES (5)"));
  sql->ExecQuery();
  sql->SetSQL(QStringLiteral("SELECT codigo FROM t"));
  sql->ExecQuery();
  ASSERT_TRUE(sql->Open());
  db.database.Close();  // commits the insert
  EXPECT_FALSE(sql->Open());
  EXPECT_FALSE(db.transaction.InTransaction());
  db.database.Open();
  db.transaction.StartTransaction();
  // The text outlives the connection: the statement runs again after the reopening without a new
  // SetSQL or SetDatabase.
  sql->ExecQuery();
  EXPECT_EQ(sql->FieldByName(QStringLiteral("codigo"))->AsInteger(), 5);
  // Statements and transactions may outlive or predecease the database in either order.
  sql.reset();
}

TEST(IBDatabase, FreedBeforeItsTransactionAndStatements) {
  TempDir dir;
  // Declared outside the inner block, so both are still alive when the database is destroyed with
  // a transaction running and a cursor open.
  TIBTransaction transaction;
  TIBSQL sql;
  {
    TIBDatabase database;
    database.SetDatabaseName(dir.File(QStringLiteral("f.fdb")));
    database.SetDefaultTransaction(&transaction);
    database.CreateDatabase();
    transaction.StartTransaction();
    sql.SetDatabase(&database);
    sql.SetSQL(QStringLiteral("SELECT 1 AS one FROM rdb$database"));
    sql.ExecQuery();
    ASSERT_TRUE(sql.Open());
  }
  EXPECT_FALSE(transaction.InTransaction());
  // The destroyed database has taken itself out of the objects that pointed to it; otherwise their
  // own destructors would reach for a dead one.
  EXPECT_EQ(transaction.DefaultDatabase(), nullptr);
  EXPECT_EQ(sql.Database(), nullptr);
  EXPECT_FALSE(sql.Open());
  EXPECT_THROW(sql.ExecQuery(), EIBError);
}

TEST(IBBlobStream, ReadsForwardSeeksBackAndClosesWithItsTransaction) {
  Db db;
  QByteArray bytes(200000, '\0');
  // A period of 251 does not divide the usual power-of-two buffer sizes, so data taken from a
  // wrong block would not match. The byte at 150000, for example, is 150000 % 251 = 153.
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  TIBBlobStream writer;
  writer.SetMode(bmWrite);
  writer.SetDatabase(&db.database);
  writer.SetTransaction(&db.transaction);
  writer.WriteBuffer(bytes.constData(), bytes.size());
  // The blob is completed before its id is handed to the insert.
  writer.Finalize();
  TIBSQL sql;
  sql.SetDatabase(&db.database);
  sql.SetSQL(QStringLiteral("INSERT INTO t (codigo, datos) VALUES (1, :d)"));
  // Binds the id of the blob just written instead of its contents. Writer and insert share one
  // transaction, which matters because the id of a blob not yet stored in a row holds only in the
  // transaction that made it.
  sql.ParamByName(QStringLiteral("d"))->SetAsQuad(writer.BlobID());
  sql.ExecQuery();
  sql.SetSQL(QStringLiteral("INSERT INTO t (codigo, datos) VALUES (2, :d)"));
  sql.ParamByName(QStringLiteral("d"))->SetAsBytes(QByteArray());
  sql.ExecQuery();

  sql.SetSQL(QStringLiteral("SELECT codigo, datos FROM t ORDER BY codigo"));
  sql.ExecQuery();
  TIBBlobStream reader;
  reader.SetDatabase(&db.database);
  reader.SetTransaction(&db.transaction);
  reader.SetBlobID(sql.FieldByName(QStringLiteral("datos"))->AsQuad());
  ASSERT_EQ(reader.GetSize(), bytes.size());
  char chunk[10];
  reader.SetPosition(150000);
  reader.ReadBuffer(chunk, 10);
  EXPECT_EQ(QByteArray(chunk, 10), bytes.mid(150000, 10));
  // Back from 150010 to 3: the stream must deliver the early bytes again although it has already
  // read past them.
  reader.SetPosition(3);
  reader.ReadBuffer(chunk, 10);
  EXPECT_EQ(QByteArray(chunk, 10), bytes.mid(3, 10));
  reader.SetPosition(bytes.size() - 4);
  // Read returns what it got: 4 of the 10 bytes asked for, then 0 at the end, without an error.
  EXPECT_EQ(reader.Read(chunk, 10), 4);
  EXPECT_EQ(reader.Read(chunk, 10), 0);

  sql.Next();
  TIBBlobStream empty;
  empty.SetDatabase(&db.database);
  empty.SetTransaction(&db.transaction);
  empty.SetBlobID(sql.FieldByName(QStringLiteral("datos"))->AsQuad());
  EXPECT_EQ(empty.GetSize(), 0);

  // A stream still reading when its transaction ends fails clearly on its next read.
  TIBBlobStream open;
  open.SetDatabase(&db.database);
  open.SetTransaction(&db.transaction);
  // The cursor stands on the second row, whose blob is empty; running the query again returns to
  // the first, which has data to read.
  sql.Close();
  sql.ExecQuery();
  open.SetBlobID(sql.FieldByName(QStringLiteral("datos"))->AsQuad());
  // This read gets the stream going before the commit, so the commit meets a stream in use.
  open.ReadBuffer(chunk, 1);
  db.transaction.Commit();
  // Moving the position still succeeds after the commit; only the read that follows may throw.
  open.SetPosition(190000);
  EXPECT_THROW(open.ReadBuffer(chunk, 10), EIBError);
}

TEST(IBStoredProc, ExecutesWithInputsAndReadsOutputs) {
  Db db;
  TIBStoredProc proc;
  proc.SetDatabase(&db.database);
  proc.SetStoredProcName(QStringLiteral("NEXT_CODE"));
  // Inputs and outputs are reached through the same ParamByName, and "Gen" and "Val" again match
  // whatever their case.
  proc.ParamByName(QStringLiteral("Gen"))->SetAsInteger(2);
  proc.ExecProc();
  // The generator gives 1, plus 2 * 1000. The second call keeps the input and gets 2 from the
  // generator, hence 2002.
  EXPECT_EQ(proc.ParamByName(QStringLiteral("Val"))->AsInteger(), 2001);
  proc.ExecProc();
  EXPECT_EQ(proc.ParamByName(QStringLiteral("Val"))->AsInteger(), 2002);
  TIBStoredProc missing;
  missing.SetDatabase(&db.database);
  missing.SetStoredProcName(QStringLiteral("NO_SUCH_PROC"));
  // Naming an unknown procedure is accepted; the error comes from ExecProc.
  EXPECT_THROW(missing.ExecProc(), EIBError);
}

TEST(IBScript, SplitsAtTheTerminatorOutsideQuotesAndComments) {
  // Of the pieces here, the SET commands and the COMMIT are not returned as statements, the
  // comments between statements are dropped, and the last statement counts although no terminator
  // follows it.
  const QStringList statements = SplitIBScript(QStringLiteral(
      "SET SQL DIALECT 3;\nINSERT INTO a VALUES ('x;y'); -- c;\n/* d; */ SET TERM ^ ;\n"
      "CREATE PROCEDURE p AS BEGIN x = 1; END^\nSET TERM ; ^\nCOMMIT WORK;\nSELECT 1 FROM b"));
  ASSERT_EQ(statements.size(), 3);
  EXPECT_EQ(statements[0], QStringLiteral("INSERT INTO a VALUES ('x;y')"));
  EXPECT_EQ(statements[1], QStringLiteral("CREATE PROCEDURE p AS BEGIN x = 1; END"));
  EXPECT_EQ(statements[2], QStringLiteral("SELECT 1 FROM b"));
}

TEST(IBScript, AFailingStatementNamesItsLine) {
  TempDir dir;
  TIBDatabase database;
  database.SetDatabaseName(dir.File(QStringLiteral("s.fdb")));
  database.CreateDatabase();
  try {
    // The second CREATE TABLE fails because a exists by then. It stands after a blank line, so the
    // number counts the lines of the whole script, not the statements.
    RunIBScript(database, QStringLiteral("CREATE TABLE a (x INTEGER);\n\nCREATE TABLE a (x INTEGER);"));
    FAIL() << "no error";
  } catch (const EIBError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Line 3: "))) << e.Message().toStdString();
  }
  // A script runs inside a database already connected, so one that creates a database is refused.
  EXPECT_THROW(RunIBScript(database, QStringLiteral("CREATE DATABASE 'x.fdb';")), EIBError);
}

TEST(FirebirdLock, SetToAFolderOfTheUsersOwn) {
  const QString folder = EnsureFirebirdLockFolder();
  EXPECT_FALSE(folder.isEmpty());
  // The folder is passed on through the environment variable that the client library reads.
  EXPECT_EQ(QString::fromLocal8Bit(qgetenv("FIREBIRD_LOCK")), folder);
  EXPECT_EQ(EnsureFirebirdLockFolder(), folder);  // set once, then kept
}

// Run by the test below in a process of its own, started in the "C" locale: a database in a folder whose
// name has accents is created, closed and opened again.
TEST(IBDatabaseInCLocale, DISABLED_FolderWithAccents) {
  const QByteArray folder = qgetenv("VOZIV_ACCENTED_FOLDER");
  // The variable is set by the test below; without it this test fails here, so it is of use only
  // when started from there.
  ASSERT_FALSE(folder.isEmpty());
  // Decoded as UTF-8 explicitly, because the "C" locale this process runs in says nothing useful
  // about accents.
  const QString path = QString::fromUtf8(folder) + QStringLiteral("/libro.fdb");
  TIBDatabase database;
  database.SetDatabaseName(path);
  database.Params().SetValue(QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
  database.CreateDatabase();
  database.Close();
  database.Open();
  EXPECT_TRUE(database.Connected());
  EXPECT_TRUE(QFileInfo::exists(path));
}

TEST(IBDatabase, FileNamesWithAccentsOpenInAnyLocale) {
  TempDir dir;
  const QString folder = dir.File(QStringLiteral("Física y Química"));
  ASSERT_TRUE(QDir().mkpath(folder));
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("LANGUAGE"));
  // LC_ALL overrides the other locale variables, so the child is in the "C" locale whatever the
  // user's settings are.
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
  env.insert(QStringLiteral("VOZIV_ACCENTED_FOLDER"), folder);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // Both switches are needed: the first lets disabled tests run at all, the second limits the run
  // to this one.
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"),
               QStringLiteral("--gtest_filter=IBDatabaseInCLocale.DISABLED_FolderWithAccents")});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // A filter that matches nothing also ends with exit code 0, so the output has to show that one
  // test really ran.
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
  // Looked for from this process, under the name as it was meant: a child that garbled the accents
  // in the same way on writing and reading would pass its own checks.
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/libro.fdb")));
}

}  // namespace
