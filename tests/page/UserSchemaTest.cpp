/*
 * Runs the viewer's statements against a fresh user database and checks how many rows each returns
 * or changes. The fixture opens the database from TBookFiles, and Write runs one statement and
 * commits it, so later statements see its effect. The tests cover the plain statements, the search
 * for the previously visited page, the limit of one visit row per reader and page, the ownership
 * test in statements that pick an item by its code, and the generator procedure.
 */
#include "BookFixture.h"
#include "SchemaTestSupport.h"

#include "common/DatabaseStatements.h"
#include "common/SqlUtils.h"
#include "platform/ibx/IBStoredProc.h"

#include <gtest/gtest.h>

namespace {

using testsupport::RunCounting;
using testsupport::RunFirst;
using testsupport::TParams;

class UserSchema : public testing::Test {
 protected:
  void SetUp() override {
    database.SetDatabaseName(files.User);
    // The character set is a connection parameter and has to be set before Open; the accented
    // texts below depend on it.
    database.Params().SetValue(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
    database.SetDefaultTransaction(&transaction);
    database.Open();
    sql.SetDatabase(&database);
  }
  // Takes the UTF-16 statement constants; the overload below takes narrow literals. Rows are
  // counted before the commit, while the statement still holds its result. If the statement
  // throws, the commit is not reached.
  int Write(const char16_t* text, const TParams& params) {
    const int rows = RunCounting(sql, QString::fromUtf16(text), params);
    SqlCommit(sql);
    return rows;
  }
  int Write(const char* text, const TParams& params) {
    const int rows = RunCounting(sql, QString::fromUtf8(text), params);
    SqlCommit(sql);
    return rows;
  }

  // Members are destroyed in reverse order, so the query, the transaction and the database go
  // before the files they use.
  testsupport::TBookFiles files;
  TIBDatabase database;
  TIBTransaction transaction;
  TIBSQL sql;
};

// A time without milliseconds, which can be compared for equality after it has been stored and
// read back.
const QDateTime kNow(QDate(2024, 5, 6), QTime(7, 8, 9));

struct StatementCase {
  const char* text;
  TParams params;
  // Rows returned by a SELECT, or rows changed by any other statement.
  int rows;
};

// Every statement the viewer sends to the user database that the reader-ownership mend leaves unchanged.
TEST_F(UserSchema, EveryStatementRunsWithBoundParameters) {
  // The order matters, because later cases count rows that earlier ones inserted. Reader 1 has one
  // reading point on page 100 from the fixture; the first case adds one on page 101, so the SELECT
  // by reader alone expects 2. The notes follow the same pattern.
  const StatementCase cases[] = {
      {"INSERT INTO punto_lectura (codigo, usuario, bloque, nombre, fecha, coorx, coory) VALUES ( "
       ":codigo,:usuario,:bloque,:nombre,:fecha,:coorx,:coory)",
       {{"codigo", 10}, {"usuario", 1}, {"bloque", 101}, {"nombre", QStringLiteral("Marca")}, {"fecha", kNow},
        {"coorx", 1}, {"coory", 2}},
       1},
      {"SELECT codigo, nombre, coorx, coory FROM punto_lectura WHERE bloque= :bloque and usuario= :usuario",
       {{"bloque", 100}, {"usuario", 1}}, 1},
      {"SELECT codigo, nombre FROM punto_lectura WHERE usuario= :usuario", {{"usuario", 1}}, 2},
      {"INSERT INTO postit (codigo, usuario, bloque, titulo, texto, fecha, coorx, coory) VALUES ( "
       ":codigo,:usuario,:bloque,:titulo,:texto,:fecha,:coorx,:coory)",
       {{"codigo", 10}, {"usuario", 1}, {"bloque", 101}, {"titulo", QStringLiteral("A")},
        {"texto", QStringLiteral("Un texto\r\nlargo")}, {"fecha", kNow}, {"coorx", 3}, {"coory", 4}},
       1},
      {"SELECT codigo, titulo, coorx, coory FROM postit WHERE bloque= :bloque and usuario= :usuario",
       {{"bloque", 100}, {"usuario", 1}}, 1},
      {"SELECT codigo FROM postit WHERE usuario= :usuario ORDER BY titulo, bloque", {{"usuario", 1}}, 2},
      {"SELECT codigo, titulo FROM postit WHERE usuario= :usuario ORDER BY titulo, bloque", {{"usuario", 1}}, 2},
      {"SELECT fecha FROM bloque_visitado WHERE usuario= :usuario and bloque= :bloque",
       {{"usuario", 1}, {"bloque", 100}}, 1},
      {"INSERT INTO bloque_visitado (bloque, usuario, fecha, visitado) VALUES ( :bloque,:usuario,:fecha,1)",
       {{"bloque", 102}, {"usuario", 1}, {"fecha", kNow}}, 1},
      {"UPDATE bloque_visitado SET fecha= :fecha WHERE usuario= :usuario and bloque= :bloque",
       {{"fecha", kNow}, {"usuario", 1}, {"bloque", 100}}, 1},
      {"SELECT nombre FROM bloque_dos WHERE codigo= :codigo", {{"codigo", 100}}, 1},
      {"INSERT INTO bloque_dos (codigo, nombre) VALUES ( :codigo,:nombre)",
       {{"codigo", 101}, {"nombre", QStringLiteral("Capítulo")}}, 1},
      {"UPDATE bloque_dos SET nombre= :nombre WHERE codigo= :codigo",
       {{"nombre", QStringLiteral("Introducción 1")}, {"codigo", 100}}, 1},
  };
  for (const StatementCase& c : cases) {
    // Caught for each statement, so one that fails is reported with its text and the rest still
    // run.
    try {
      EXPECT_EQ(Write(c.text, c.params), c.rows) << c.text;
    } catch (const Exception& e) {
      ADD_FAILURE() << c.text << ": " << e.Message().toStdString();
    }
  }
  // Reads back the note inserted above, to show that the line break inside its text survives.
  RunFirst(sql, QStringLiteral("SELECT titulo, texto FROM postit WHERE codigo= :codigo and usuario= :usuario"),
           {{"codigo", 10}, {"usuario", 1}});
  EXPECT_EQ(SqlGetString(sql, QStringLiteral("texto")), QStringLiteral("Un texto\r\nlargo"));
  RunFirst(sql, QStringLiteral("SELECT fecha FROM bloque_visitado WHERE usuario= :usuario and bloque= :bloque"),
           {{"usuario", 1}, {"bloque", 100}});
  // The table's UPDATE case moved this visit to kNow, so its effect is checked here and not only
  // its row count.
  EXPECT_EQ(SqlFieldByName(sql, QStringLiteral("fecha"))->AsDateTime(), kNow);
}

TEST_F(UserSchema, PreviousVisitedPageIsTheLatestBeforeTheReferenceTime) {
  // The reader is bound twice under different names, usuario outside and codigo in the subquery,
  // and both must get the same value.
  const QString previous = QStringLiteral(
      "SELECT bloque FROM bloque_visitado WHERE usuario= :usuario and fecha= (SELECT MAX(fecha) FROM "
      "bloque_visitado WHERE usuario= :codigo and fecha< :fecha)");
  RunFirst(sql, previous, {{"usuario", 1}, {"codigo", 1}, {"fecha", QDateTime(QDate(2024, 3, 2), QTime(9, 0))}});
  ASSERT_FALSE(sql.Eof());
  EXPECT_EQ(SqlGetInt(sql, QStringLiteral("bloque")), 100);
  // With no visit before the reference time MAX gives null, and a comparison with null matches no
  // row.
  EXPECT_EQ(RunCounting(sql, previous, {{"usuario", 1}, {"codigo", 1}, {"fecha", QDateTime(QDate(2024, 1, 1), QTime(0, 0))}}), 0);
}

TEST_F(UserSchema, VisitedPageKeepsOneRowPerReader) {
  const TParams key = {{"usuario", 1}, {"bloque", 100}};
  Write("UPDATE bloque_visitado SET fecha= :fecha WHERE usuario= :usuario and bloque= :bloque",
        {{"fecha", kNow}, {"usuario", 1}, {"bloque", 100}});
  // The update replaced the time of the existing visit and added no second row.
  EXPECT_EQ(RunCounting(sql, QStringLiteral("SELECT fecha FROM bloque_visitado WHERE usuario= :usuario and bloque= :bloque"), key), 1);
  // A second insert for the same reader and page is refused by the key.
  EXPECT_THROW(Write("INSERT INTO bloque_visitado (bloque, usuario, fecha, visitado) VALUES ( :bloque,:usuario,:fecha,1)",
                     {{"bloque", 100}, {"usuario", 1}, {"fecha", kNow}}),
               EIBError);
}

// Statements on one reading point or note by its code also test the reader: reader 2's items are out of
// reader 1's reach, and reader 1's own items still work.
TEST_F(UserSchema, ItemsByCodeAreTiedToTheirReader) {
  struct Case {
    const char16_t* text;
    TParams params;  // without usuario
  };
  // The two deletes come last because the statements before them need reader 1's items to exist.
  const Case cases[] = {
      {SqlMoveReadingPoint, {{"coorx", 9}, {"coory", 9}}},
      {SqlRenameReadingPoint, {{"nombre", QStringLiteral("Mío")}}},
      {SqlMovePostit, {{"coorx", 9}, {"coory", 9}}},
      {SqlEditPostit, {{"titulo", QStringLiteral("T")}, {"texto", QStringLiteral("X")}}},
      {SqlReadingPointPosition, {}},
      {SqlPostitText, {}},
      {SqlPostitPosition, {}},
      {SqlDeleteReadingPoint, {}},
      {SqlDeletePostit, {}},
  };
  for (const Case& c : cases) {
    // Reader 1 asks for item 2, which belongs to reader 2: the statement runs without an error but
    // reaches no row. The same statement with code 1 must then reach exactly one.
    TParams other = c.params;
    other.push_back({QStringLiteral("codigo"), 2});  // reader 2's items
    other.push_back({QStringLiteral("usuario"), 1});
    EXPECT_EQ(Write(c.text, other), 0) << QString::fromUtf16(c.text).toStdString();
    TParams own = c.params;
    own.push_back({QStringLiteral("codigo"), 1});
    own.push_back({QStringLiteral("usuario"), 1});
    EXPECT_EQ(Write(c.text, own), 1) << QString::fromUtf16(c.text).toStdString();
  }
  // Reader 2 still has one reading point and one note, so the deletes sent with code 2 removed
  // nothing, while reader 1's only note is gone.
  EXPECT_EQ(RunCounting(sql, QStringLiteral("SELECT codigo FROM punto_lectura WHERE usuario= :usuario"), {{"usuario", 2}}), 1);
  EXPECT_EQ(RunCounting(sql, QStringLiteral("SELECT codigo FROM postit WHERE usuario= :usuario ORDER BY titulo, bloque"),
                        {{"usuario", 2}}),
            1);
  EXPECT_EQ(RunCounting(sql, QStringLiteral("SELECT codigo FROM postit WHERE usuario= :usuario ORDER BY titulo, bloque"),
                        {{"usuario", 1}}),
            0);
}

TEST_F(UserSchema, GeneratorGivesTheVersionAndFreshCodes) {
  // The procedure is executed directly and not through the Sql helpers, so the test starts the
  // transaction itself.
  transaction.StartTransaction();
  TIBStoredProc proc;
  proc.SetDatabase(&database);
  proc.SetStoredProcName(QStringLiteral("GET_GENERATOR"));
  // Passes the generator's number in Gen and reads the result from Val, reusing one procedure
  // object for successive calls.
  auto call = [&](int gen) {
    proc.ParamByName(QStringLiteral("Gen"))->SetAsInteger(gen);
    proc.ExecProc();
    return proc.ParamByName(QStringLiteral("Val"))->AsInteger();
  };
  EXPECT_EQ(call(0), 65541);
  // The fixture stored notes and reading points 1 and 2 with codes of their own: new codes pass them.
  const int note1 = call(203);
  // A second call on the same generator must give another code, or two new notes would share one.
  const int note2 = call(203);
  const int point1 = call(204);
  const int point2 = call(204);
  EXPECT_NE(note1, note2);
  EXPECT_NE(point1, point2);
  for (int code : {note1, note2, point1, point2}) EXPECT_GT(code, 2);
  // A number the procedure does not know raises an error instead of returning some value.
  EXPECT_THROW(call(999), EIBError);
}

}  // namespace
