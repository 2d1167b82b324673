/*
 * Runs the SQL of the book database against a book file and checks row counts, column values,
 * order and errors. The suite makes its files once through TBookFiles, while each test gets its
 * own connection, transaction and statement. A query test passes text and named parameters to the
 * helpers, which use the fixture's one TIBSQL, and then reads columns from the current row. That
 * object holds one result at a time, so values must be read before the next query runs. The
 * expected numbers depend on the rows in the book, so the two have to change together.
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

// There is no TearDown: the members clean up in their destructors, in reverse order of
// declaration. The statement therefore goes before the database it points to, so keep that order
// when adding members.
class BookSchema : public testing::Test {
 protected:
  // Runs once before the first test of the suite. The tests share these files, so each must leave
  // the book as it found it.
  static void SetUpTestSuite() { files = new testsupport::TBookFiles(); }
  static void TearDownTestSuite() {
    delete files;
    // Cleared so that no dangling pointer is left; if gtest repeats the suite, SetUpTestSuite
    // assigns a new object.
    files = nullptr;
  }
  void SetUp() override {
    database.SetDatabaseName(files->Book);
    // The character set is fixed when the connection is made, so it has to be set before Open. The
    // accented names expected below, such as "Introducción", rely on it.
    database.Params().SetValue(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
    // The statement is only told its database, never a transaction, so it depends on this default
    // being in place.
    database.SetDefaultTransaction(&transaction);
    database.Open();
    sql.SetDatabase(&database);
  }

  // Static because SetUpTestSuite runs before any fixture object exists.
  static testsupport::TBookFiles* files;
  TIBDatabase database;
  TIBTransaction transaction;
  TIBSQL sql;
};
testsupport::TBookFiles* BookSchema::files = nullptr;

// One query with its expected result size. The text is decoded as UTF-8, the parameter names are
// written without the colon, so {"libro", 1} fills :libro, and rows is the exact number of rows,
// where 0 means the query must run and find nothing.
struct StatementCase {
  const char* text;
  TParams params;
  int rows;
};

// Every statement the viewer sends to the book database, with its parameters bound by type.
TEST_F(BookSchema, EveryStatementRunsWithBoundParameters) {
  // Some entries differ only in their filter, to show that it takes part. Element 500 is found by
  // code alone (1 row) but not together with tipo_elem 1 (0 rows), while element 501 passes both
  // conditions (1 row).
  const StatementCase cases[] = {
      {"SELECT codigo, nombre, opciones, pagina_inicio, pagina_volver FROM libro ORDER BY orden", {}, 2},
      {"SELECT codigo, nombre, estilo, opciones FROM libro ORDER BY orden", {}, 2},
      {"SELECT codigo, nombre, estilo, seccion, orden, numerar, opciones FROM seccion WHERE libro= :libro ORDER BY "
       "seccion, orden",
       {{"libro", 1}}, 2},
      {"SELECT P.codigo, P.bloque, P.seccion, P.orden, B.nombre, P.opciones FROM seccion S INNER JOIN pagina P ON "
       "S.codigo= P.seccion INNER JOIN bloque B ON P.bloque= B.codigo WHERE S.libro= :libro",
       {{"libro", 1}}, 2},
      {"SELECT P.codigo, P.bloque, P.seccion, P.orden, B.nombre FROM seccion S INNER JOIN pagina P ON S.codigo= "
       "P.seccion INNER JOIN bloque B ON P.bloque= B.codigo WHERE S.libro= :libro",
       {{"libro", 1}}, 2},
      {"SELECT codigo, bloque, seccion, cab_pagina, cab_coorx, cab_coory, cab_flags, pie_pagina, pie_coorx, "
       "pie_coory, pie_flags, propiedades, orden, alias FROM pagina WHERE codigo= :codigo",
       {{"codigo", 100}}, 1},
      {"SELECT codigo FROM pagina WHERE alias= :alias", {{"alias", QStringLiteral("intro")}}, 1},
      {"SELECT codigo, nombre, descripcion, tipo, opciones FROM bloque WHERE codigo= :codigo", {{"codigo", 1000}}, 1},
      {"SELECT EL.codigo as elemento, EL.nombre as nombre, EL.opciones as opciones, EL.contenido as contenido, "
       "EL.tipo_elem as tipo_elem, EL.ruta as ruta, EL.descripcion as descripcion, BE.codigo as codigo, BE.bloque as "
       "bloque, BE.coorx as coorx, BE.coory as coory, BE.altura as altura, BE.ancho as ancho, BE.flags as flags, "
       "BE.llamapag as llamapag, BE.llamaele as llamaele, BE.marco as marco FROM bloque_elemento BE INNER JOIN "
       "elemento EL ON BE.elemento= EL.codigo WHERE BE.bloque= :codigo ORDER BY BE.orden, BE.codigo",
       {{"codigo", 1000}}, 3},
      {"SELECT P.llamaele as elemento FROM bloque_elemento P, elemento E WHERE E.tipo_elem= :tipo_elem and "
       "E.nombre= :alias and E.codigo= P.elemento",
       {{"tipo_elem", 24}, {"alias", QStringLiteral("intro")}}, 1},
      {"SELECT P.llamaele as elemento FROM pregunta_elemento P, elemento E WHERE E.tipo_elem= :tipo_elem and "
       "E.nombre= :alias and E.codigo= P.elemento",
       {{"tipo_elem", 24}, {"alias", QStringLiteral("intro")}}, 1},
      {"SELECT codigo as elemento FROM elemento WHERE nombre= :alias", {{"alias", QStringLiteral("solo")}}, 1},
      {"SELECT tipo_elem, ruta, nombre, opciones FROM elemento WHERE codigo= :codigo", {{"codigo", 501}}, 1},
      {"SELECT tipo_elem, ruta, opciones FROM elemento WHERE codigo= :codigo", {{"codigo", 501}}, 1},
      {"SELECT contenido FROM elemento WHERE codigo= :codigo", {{"codigo", 501}}, 1},
      {"SELECT contenido FROM elemento WHERE codigo= :codigo and tipo_elem= :tipo_elem",
       {{"codigo", 501}, {"tipo_elem", 1}}, 1},
      {"SELECT contenido, opciones FROM elemento WHERE codigo= :codigo and tipo_elem= :tipo_elem",
       {{"codigo", 500}, {"tipo_elem", 1}}, 0},
      {"SELECT contenido, opciones, tipo_elem FROM elemento WHERE codigo= :codigo", {{"codigo", 500}}, 1},
      {"SELECT ruta FROM elemento WHERE codigo= :codigo", {{"codigo", 503}}, 1},
      {"SELECT codigo, nombre, opciones FROM elemento WHERE tipo_elem= :tipo_elem", {{"tipo_elem", 2}}, 1},
      {"SELECT DISTINCT(codigo), nombre, opciones, ruta, opciones, categoria FROM elemento WHERE tipo_elem= "
       ":tipo_elem and opciones<> 0",
       {{"tipo_elem", 1}}, 1},
      {"SELECT contenido FROM elemento WHERE nombre= :nombre and tipo_elem= :tipo_elem",
       {{"nombre", QStringLiteral("lib")}, {"tipo_elem", 33}}, 1},
      {"SELECT contenido, opciones FROM elemento WHERE codigo= :codigo", {{"codigo", 504}}, 1},
      {"SELECT E.contenido, A.nombre, E.ruta, A.archivo FROM elemento E LEFT JOIN archivo A ON E.codigo= A.archivo "
       "WHERE E.codigo= :codigo or A.elemento= :elemento",
       {{"codigo", 500}, {"elemento", 503}}, 2},
      {"SELECT E.codigo, ruta FROM elemento E, archivo A WHERE E.codigo= A.archivo and A.elemento= :elemento",
       {{"elemento", 503}}, 1},
      {"SELECT E.contenido FROM elemento E LEFT JOIN archivo A ON E.codigo= A.archivo WHERE A.elemento= :elemento "
       "and E.tipo_elem= :tipo_elem",
       {{"elemento", 503}, {"tipo_elem", 37}}, 1},
      {"SELECT contenido FROM marco WHERE codigo= :codigo", {{"codigo", 1}}, 1},
      {"SELECT codigo, palabra FROM diccionario ORDER BY palabra", {}, 6},
      {"SELECT codigo, palabra FROM diccionario ORDER BY UPPER(palabra)", {}, 6},
      {"SELECT definicion FROM diccionario WHERE codigo= :codigo", {{"codigo", 1}}, 1},
      {"SELECT palabra, definicion, llamapag, llamaele FROM diccionario WHERE codigo= :codigo", {{"codigo", 1}}, 1},
      {"SELECT guid, contenido FROM idioma", {}, 1},
      {"SELECT nombre, contenido FROM estilo WHERE codigo= :codigo and not contenido is null", {{"codigo", 1}}, 1},
      {"SELECT nombre, contenido FROM estilo WHERE codigo= :codigo and not contenido is null", {{"codigo", 2}}, 0},
      {"SELECT * FROM fuente", {}, 1},
      {"SELECT contenido, syntax FROM script WHERE nombre= :nombre", {{"nombre", QStringLiteral("inicio")}}, 1},
      {"SELECT codigo, nombre FROM examen", {}, 1},
      {"SELECT P.codigo, P.nombre FROM pregunta_examen PE INNER JOIN pregunta P ON PE.pregunta= P.codigo WHERE "
       "PE.examen= :examen ORDER BY PE.orden",
       {{"examen", 1}}, 2},
  };
  for (const StatementCase& c : cases) {
    // Caught inside the loop so that one rejected statement is reported with its text and the
    // remaining ones still run. Without this, the first exception would end the test and hide
    // later failures.
    try {
      EXPECT_EQ(RunCounting(sql, QString::fromUtf8(c.text), c.params), c.rows) << c.text;
    } catch (const Exception& e) {
      ADD_FAILURE() << c.text << ": " << e.Message().toStdString();
    }
  }
  // The lookups take the table, the wanted column, the key column and the key, so this one reads
  // the nombre of the bloque whose codigo is 1000. They build no row count; the exact text is
  // compared, accents included.
  EXPECT_EQ(SqlLookupString(sql, QStringLiteral("bloque"), QStringLiteral("nombre"), QStringLiteral("codigo"), 1000),
            QStringLiteral("Introducción"));
  EXPECT_EQ(SqlLookupString(sql, QStringLiteral("categoria"), QStringLiteral("nombre"), QStringLiteral("codigo"), 1),
            QStringLiteral("Vídeos"));
  EXPECT_EQ(SqlLookupString(sql, QStringLiteral("examen"), QStringLiteral("nombre"), QStringLiteral("codigo"), 1),
            QStringLiteral("Examen final"));
  EXPECT_EQ(SqlLookupString(sql, QStringLiteral("diccionario"), QStringLiteral("definicion"),
                            QStringLiteral("codigo"), 6),
            QStringLiteral("Planta."));
}

// The same column name is read in different ways: contenido as blob text for element 500, as raw
// bytes for element 501 and as a plain string for a script. A change to one reading path can break
// here without affecting the row counts above.
TEST_F(BookSchema, ColumnsReadWithTheirKinds) {
  RunFirst(sql, QStringLiteral("SELECT contenido, opciones, tipo_elem FROM elemento WHERE codigo= :codigo"),
           {{"codigo", 500}});
  EXPECT_EQ(SqlGetBlobText(sql, QStringLiteral("contenido")), QStringLiteral("Hola, <B>mundo</B>"));
  RunFirst(sql, QStringLiteral("SELECT contenido, opciones FROM elemento WHERE codigo= :codigo and tipo_elem= :tipo_elem"),
           {{"codigo", 501}, {"tipo_elem", 1}});
  // The literal is decoded first, so the stored content is compared byte by byte with no character
  // conversion in between.
  EXPECT_EQ(SqlFieldByName(sql, QStringLiteral("contenido"))->AsBytes(), QByteArray::fromBase64("iVBORw0KGgo="));
  EXPECT_EQ(SqlGetInt(sql, QStringLiteral("opciones")), 256);
  RunFirst(sql, QStringLiteral("SELECT contenido, syntax FROM script WHERE nombre= :nombre"),
           {{"nombre", QStringLiteral("inicio")}});
  EXPECT_EQ(SqlGetString(sql, QStringLiteral("contenido")), QStringLiteral("begin end."));
  EXPECT_EQ(SqlGetString(sql, QStringLiteral("syntax")), QStringLiteral("PascalScript"));
  // RunFirst leaves the statement on its row for the reads above, so it is closed once they are
  // done.
  SqlClose(sql);
}

// Two different codes meet in this query. The parameter :codigo is the block, while the result
// column codigo is the placement's own code; the element's code comes back as elemento.
TEST_F(BookSchema, PlacementsComeInStoredOrderWithTheCodeAsTieBreak) {
  const QString elements = QStringLiteral(
      "SELECT EL.codigo as elemento, BE.codigo as codigo FROM bloque_elemento BE INNER JOIN elemento EL ON "
      "BE.elemento= EL.codigo WHERE BE.bloque= :codigo ORDER BY BE.orden, BE.codigo");
  // Opening already stands on the first row, so the loop tests Eof before reading and calls Next
  // only afterwards. An empty block would simply leave the vector empty.
  SqlOpenByInt(sql, elements, QStringLiteral("codigo"), 1000);
  std::vector<int> order;
  for (; !sql.Eof(); sql.Next()) order.push_back(SqlGetInt(sql, QStringLiteral("codigo")));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(RunCounting(sql, elements, {{"codigo", 1003}}), 0);  // a block without placements
}

// The query finds the element of type 24 named "intro", goes to its placement and returns that
// placement's llamaele. The expected 506 is thus the element referred to, not the one that carries
// the name.
TEST_F(BookSchema, ReferenceAliasWinsOverAPlainElementOfTheSameName) {
  RunFirst(sql, QStringLiteral("SELECT P.llamaele as elemento FROM bloque_elemento P, elemento E WHERE E.tipo_elem= "
                               ":tipo_elem and E.nombre= :alias and E.codigo= P.elemento"),
           {{"tipo_elem", 24}, {"alias", QStringLiteral("intro")}});
  // Stops the test when no row came back, since the next line would read a column without a
  // current row.
  ASSERT_FALSE(sql.Eof());
  EXPECT_EQ(SqlGetInt(sql, QStringLiteral("elemento")), 506);
}

// The dictionary pre-selection binds the first letter, so quotes and wildcards in a word are plain letters.
TEST_F(BookSchema, DictionaryInitialIsBoundNotFormattedIntoTheText) {
  // The rows field counts the dictionary words that share the initial of the given word, in either
  // case, not the matches of the whole word.
  struct Case {
    QString word;
    int rows;
  };
  const Case cases[] = {
      {QStringLiteral("casa"), 2},      // "casa" and "Cosa"
      {QStringLiteral("'comilla"), 1},  // a leading quote does not break the statement
      {QStringLiteral("%raro"), 1},     // "%" does not widen it to every word
      {QStringLiteral("_bajo"), 1},     // nor does "_"
      {QStringLiteral("árbol"), 1},
      {QStringLiteral("zeta"), 0},
  };
  for (const Case& c : cases) {
    // Only the initial reaches the query. For "casa" the two parameters are "c" and "C", which is
    // why "Cosa" counts too; for "%raro" both are "%", as the sign has no case.
    const QString first = c.word.left(1);
    // Uses the shared constant rather than a copy of the text, so an edit to that statement is
    // tested here. If "%" acted as a wildcard, the result would be the 6 words counted earlier
    // instead of 1.
    EXPECT_EQ(RunCounting(sql, QString::fromUtf16(SqlDictionaryByInitial),
                          {{"minuscula", first.toLower()}, {"mayuscula", first.toUpper()}}),
              c.rows)
        << c.word.toStdString();
  }
}

// The procedure is executed directly rather than through the query helpers, so the test starts the
// transaction itself.
TEST_F(BookSchema, GeneratorGivesTheSchemaVersion) {
  transaction.StartTransaction();
  TIBStoredProc proc;
  proc.SetDatabase(&database);
  proc.SetStoredProcName(QStringLiteral("GET_GENERATOR"));
  // Gen is the input and Val the output, which is read only after ExecProc has run.
  proc.ParamByName(QStringLiteral("Gen"))->SetAsInteger(0);
  proc.ExecProc();
  EXPECT_EQ(proc.ParamByName(QStringLiteral("Val"))->AsInteger(), 65543);
  // The same object runs again with nothing but Gen changed, so the error can be put down to the
  // value 203.
  proc.ParamByName(QStringLiteral("Gen"))->SetAsInteger(203);  // the book has no row codes to give
  EXPECT_THROW(proc.ExecProc(), EIBError);
}

}  // namespace
