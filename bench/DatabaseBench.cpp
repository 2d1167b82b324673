// One page's element rows loaded through the database layer, as a page load does: the block row, then its
// placed elements joined with their elements in drawing order, each element's content blob read whole.
#include "BookGen.h"

#include "common/SqlUtils.h"
#include "platform/ibx/IBDatabase.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kElements = 30;
constexpr int kBlock = 1000;

// The inner join drops a placement whose element row is absent, so the row count matches kElements
// only while both tables use the same element codes, here 100 to 129. Two columns are called
// codigo, so the aliases keep them apart: elemento is the element's code, codigo the placement's.
const char16_t kElementsOfBlock[] =
    u"SELECT EL.codigo as elemento, EL.nombre as nombre, EL.opciones as opciones, EL.contenido as contenido, "
    u"EL.tipo_elem as tipo_elem, EL.ruta as ruta, EL.descripcion as descripcion, BE.codigo as codigo, BE.bloque as "
    u"bloque, BE.coorx as coorx, BE.coory as coory, BE.altura as altura, BE.ancho as ancho, BE.flags as flags, "
    u"BE.llamapag as llamapag, BE.llamaele as llamaele, BE.marco as marco FROM bloque_elemento BE INNER JOIN "
    u"elemento EL ON BE.elemento= EL.codigo WHERE BE.bloque= :codigo ORDER BY BE.orden, BE.codigo";

// A book with one block of kElements placed elements, each with a property block of about 1 KB.
struct TBenchBook {
  // Dir must stay declared before Book: members are built in declaration order, and Book's path is
  // taken from Dir. The folder is deleted with this object.
  QTemporaryDir Dir;
  QString Book;
  TBenchBook() : Book(Dir.filePath(QStringLiteral("bench.fdb"))) {
    QJsonArray elements;
    QJsonArray placements;
    for (int i = 0; i < kElements; ++i) {
      QJsonArray lines;
      lines.append(QStringLiteral("[TCtrlLabel:e%1]").arg(i));
      // For k = 3 and i = 5 the line is "   Key3=value 15 of element 5".
      for (int k = 0; k < 40; ++k) lines.append(QStringLiteral("   Key%1=value %2 of element %3").arg(k).arg(k * i).arg(i));
      lines.append(QStringLiteral("[End]"));
      elements.append(QJsonObject{{"codigo", 100 + i},
                                  {"tipo_elem", 9},
                                  {"nombre", QStringLiteral("e%1").arg(i)},
                                  {"ruta", QStringLiteral("")},
                                  {"contenido", QJsonObject{{"project", lines}}}});
      // The orden values repeat every seven elements, so the query must sort and also break ties
      // by codigo: orden 0 is shared by i = 0, 7, 14, 21 and 28, which come out first as codigo 1,
      // 8, 15, 22 and 29.
      placements.append(QJsonObject{{"codigo", i + 1}, {"bloque", kBlock}, {"elemento", 100 + i},
                                    {"orden", i % 7}, {"coorx", i * 10}, {"coory", i * 20},
                                    {"ancho", 100}, {"altura", 30}});
    }
    QJsonObject book{{"bloque", QJsonArray{QJsonObject{{"codigo", kBlock}, {"nombre", "Página"}}}},
                     {"elemento", elements},
                     {"bloque_elemento", placements}};
    GenerateBook(QJsonObject{{"book", book}}, Dir.path(), Book, QString());
  }
};

// The library may call this function several times while it settles on an iteration count, and
// each call makes a new book. That work and the opening of the database lie outside the timed
// loop. The book is declared first so that its folder outlives the database and queries using it.
void BM_LoadPageElements(benchmark::State& state) {
  TBenchBook book;
  TIBDatabase database;
  TIBTransaction transaction;
  database.SetDatabaseName(book.Book);
  // The connection's character set is a connect parameter, so it has to be set before Open.
  database.Params().SetValue(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
  database.SetDefaultTransaction(&transaction);
  database.Open();
  TIBSQL master;
  TIBSQL detail;
  master.SetDatabase(&database);
  detail.SetDatabase(&database);
  char buffer[4096];
  int64_t bytes = 0;
  for (auto _ : state) {
    SqlOpenByInt(master, QStringLiteral("SELECT codigo, nombre, descripcion, tipo, opciones FROM bloque WHERE codigo= :codigo"),
                 QStringLiteral("codigo"), kBlock);
    benchmark::DoNotOptimize(SqlGetString(master, QStringLiteral("nombre")));
    SqlClose(master);
    SqlOpenByInt(detail, QString::fromUtf16(kElementsOfBlock), QStringLiteral("codigo"), kBlock);
    int rows = 0;
    for (; !detail.Eof(); detail.Next(), ++rows) {
      benchmark::DoNotOptimize(SqlGetInt(detail, QStringLiteral("elemento")));
      benchmark::DoNotOptimize(SqlGetInt(detail, QStringLiteral("coorx")));
      benchmark::DoNotOptimize(SqlGetString(detail, QStringLiteral("nombre")));
      std::unique_ptr<TIBBlobStream> blob =
          SqlCreateBlobStream(detail, SqlFieldByName(detail, QStringLiteral("contenido")), bmRead);
      // Read may return fewer bytes than asked for, so the loop runs until it returns zero or
      // less. The bytes add up over all iterations.
      for (int64_t n; (n = blob->Read(buffer, sizeof buffer)) > 0;) bytes += n;
    }
    SqlClose(detail);
    // A short or empty result would look like a fast load, so any count other than 30 marks the
    // run as failed.
    if (rows != kElements) state.SkipWithError("wrong number of element rows");
  }
  state.SetBytesProcessed(bytes);
  state.counters["elements"] = kElements;
  // The total is divided by the iterations to give the blob bytes of one page load; the test
  // avoids a division by zero.
  state.counters["blob_bytes"] = state.iterations() ? double(bytes) / double(state.iterations()) : 0;
}
BENCHMARK(BM_LoadPageElements)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
