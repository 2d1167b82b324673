// The anchor of the page-row benchmarks: the Firebird client library alone, with nothing of the program's
// own code. It builds a book database of the same shape as bench_database's (the tables of a block, its
// placed elements and the elements, as sql/book.sql creates them, with 30 placed elements whose content
// blobs hold a compressed project text of the same size) and then, per round, runs the join a page load
// runs from one prepared statement and reads each row's content blob whole, in one transaction.
#include <firebird/Interface.h>

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Firebird;

namespace {

// Used to fill the tables and again to check the number of rows a round returns, so the two stay
// in step when it changes.
constexpr int kElements = 30;
constexpr int kBlock = 1000;

// The one parameter is the block code. Rows come back by orden, and codigo settles the order where
// several elements share the same orden.
const char kElementsOfBlock[] =
    "SELECT EL.codigo as elemento, EL.nombre as nombre, EL.opciones as opciones, EL.contenido as contenido, "
    "EL.tipo_elem as tipo_elem, EL.ruta as ruta, EL.descripcion as descripcion, BE.codigo as codigo, BE.bloque as "
    "bloque, BE.coorx as coorx, BE.coory as coory, BE.altura as altura, BE.ancho as ancho, BE.flags as flags, "
    "BE.llamapag as llamapag, BE.llamaele as llamaele, BE.marco as marco FROM bloque_elemento BE INNER JOIN "
    "elemento EL ON BE.elemento= EL.codigo WHERE BE.bloque= ? ORDER BY BE.orden, BE.codigo";

IMaster* Master() {
  static IMaster* master = fb_get_master_interface();
  return master;
}

// The statements of sql/book.sql that create the three tables and their indexes.
std::vector<std::string> SchemaStatements() {
  std::ifstream file(VOZIV_BOOK_SCHEMA);
  std::stringstream text;
  text << file.rdbuf();
  std::string all = text.str();
  for (size_t open; (open = all.find("/*")) != std::string::npos;) {
    const size_t close = all.find("*/", open);
    all.erase(open, close == std::string::npos ? std::string::npos : close + 2 - open);
  }
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t end; (end = all.find(';', start)) != std::string::npos; start = end + 1) {
    const std::string statement = all.substr(start, end - start);
    // The space and bracket after a table name matter: "TABLE bloque (" does not match the
    // statement that creates bloque_elemento. The marks with ON pick up the indexes, and also
    // grants on those tables, hence the GRANT test. The break keeps a statement with two marks
    // from being added twice.
    for (const char* mark : {"TABLE bloque (", "TABLE bloque_elemento (", "TABLE elemento (", " ON bloque_elemento ",
                             " ON elemento "}) {
      if (statement.find(mark) != std::string::npos && statement.find("GRANT") == std::string::npos) {
        out.push_back(statement);
        break;
      }
    }
  }
  // A file that cannot be opened reads as empty text and ends here too, with no statements found.
  // A table or index added to the schema for these tables changes the count and must be matched
  // here.
  if (out.size() != 7) throw std::runtime_error("the book schema was not found at " VOZIV_BOOK_SCHEMA);
  return out;
}

// The content of an element: a project text of about forty keys in UTF-16, compressed behind a 16-byte
// header, as the book generator stores it.
std::string ElementContent(int i) {
  std::u16string lines;
  auto add = [&lines](const std::string& s) {
    // Widens one char to one UTF-16 unit, which is right for ASCII text only.
    for (char c : s) lines.push_back(char16_t(c));
  };
  add("[TCtrlLabel:e");
  add(std::to_string(i));
  add("]\r\n");
  for (int k = 0; k < 40; ++k)
    add("   Key" + std::to_string(k) + "=value " + std::to_string(k * i) + " of element " + std::to_string(i) + "\r\n");
  add("[End]\r\n");
  std::string raw(lines.size() * 2, '\0');
  // Writes the low byte first whatever the byte order of the machine: 'K' (0x4B) becomes 4B 00.
  for (size_t k = 0; k < lines.size(); ++k) {
    raw[2 * k] = char(lines[k] & 0xFF);
    raw[2 * k + 1] = char(lines[k] >> 8);
  }
  // compressBound gives the largest size the result can have, so the buffer is made that big.
  // compress2 then puts the real size in the same variable, and the string is cut to it. The 16
  // header bytes stay zero.
  uLongf size = compressBound(uLong(raw.size()));
  std::string out(16 + size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[16]), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9);
  out.resize(16 + size);
  return out;
}

// A book database in a folder of its own, removed at the end of the program.
struct TBook {
  std::string Folder;
  std::string Path;
  IAttachment* Attachment = nullptr;

  TBook() {
    // Firebird reads its lock folder from the environment when the library starts, so this must
    // come before the first call to Master(). A folder already set by the user is kept.
    if (!std::getenv("FIREBIRD_LOCK")) {
      std::string lock = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/fblock-XXXXXX");
      if (mkdtemp(lock.data())) setenv("FIREBIRD_LOCK", lock.c_str(), 1);
    }
    Folder = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/fbbench-XXXXXX");
    // mkdtemp replaces the XXXXXX inside the string itself, so Path can be put together only after
    // this call.
    if (!mkdtemp(Folder.data())) throw std::runtime_error("no temporary folder");
    Path = Folder + "/bench.fdb";
    // This wrapper turns an error status into an FbException, which is why the results of the
    // calls below are not tested one by one.
    ThrowStatusWrapper status(Master()->getStatus());
    IProvider* provider = Master()->getDispatcher();
    IXpbBuilder* dpb = Master()->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    // The connection and the database both use UTF8, so text sent as UTF-8 bytes, such as the page
    // name below, is stored without conversion.
    dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
    dpb->insertString(&status, isc_dpb_set_db_charset, "UTF8");
    dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
    Attachment = provider->createDatabase(&status, Path.c_str(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
    dpb->dispose();
    provider->release();

    ITransaction* ddl = Attachment->startTransaction(&status, 0, nullptr);
    for (const std::string& statement : SchemaStatements())
      Attachment->execute(&status, ddl, 0, statement.c_str(), SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
    // The tables are committed in a transaction of their own, because Firebird cannot prepare
    // statements against new tables until their creation is committed.
    ddl->commit(&status);

    ITransaction* fill = Attachment->startTransaction(&status, 0, nullptr);
    Attachment->execute(&status, fill, 0, ("INSERT INTO bloque (codigo, nombre) VALUES (" + std::to_string(kBlock) +
                                           ", 'P\xC3\xA1gina')").c_str(),
                        SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
    // Prepared once and run for each element. The offsets of the three parameters come from the
    // statement's metadata, not from a fixed struct.
    IStatement* insert = Attachment->prepare(
        &status, fill, 0, "INSERT INTO elemento (codigo, tipo_elem, nombre, ruta, contenido) VALUES (?, 9, ?, '', ?)",
        SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* in = insert->getInputMetadata(&status);
    std::vector<unsigned char> message(in->getMessageLength(&status));
    for (int i = 0; i < kElements; ++i) {
      std::fill(message.begin(), message.end(), 0);  // no column is null
      const int32_t code = 100 + i;
      std::memcpy(&message[in->getOffset(&status, 0)], &code, 4);
      std::string name = "e";
      name += std::to_string(i);
      const uint16_t length = uint16_t(name.size());
      // A VARCHAR in a message is a two-byte length followed by the characters with no closing
      // zero: "e12" is stored as 3, then the three bytes.
      std::memcpy(&message[in->getOffset(&status, 1)], &length, 2);
      std::memcpy(&message[in->getOffset(&status, 1) + 2], name.data(), name.size());
      const std::string content = ElementContent(i);
      ISC_QUAD id;
      IBlob* blob = Attachment->createBlob(&status, fill, &id, 0, nullptr);
      // The content goes in as a single segment, so it must stay within the 64 KB that a segment
      // can hold.
      blob->putSegment(&status, unsigned(content.size()), content.data());
      blob->close(&status);
      // The row stores just the blob's id. The blob is written and closed in the same transaction
      // before the insert that refers to it.
      std::memcpy(&message[in->getOffset(&status, 2)], &id, sizeof id);
      insert->execute(&status, fill, in, message.data(), nullptr, nullptr);
      // orden is i % 7, so elements 0, 7, 14, 21 and 28 share the value 0 and the query's second
      // sort key has ties to settle.
      Attachment->execute(&status, fill, 0,
                          ("INSERT INTO bloque_elemento (codigo, bloque, elemento, orden, coorx, coory, ancho, altura) "
                           "VALUES (" + std::to_string(i + 1) + ", " + std::to_string(kBlock) + ", " +
                           std::to_string(100 + i) + ", " + std::to_string(i % 7) + ", " + std::to_string(i * 10) +
                           ", " + std::to_string(i * 20) + ", 100, 30)").c_str(),
                          SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
    }
    in->release();
    insert->free(&status);
    // The benchmark reads from a later transaction of its own, which sees these rows only once
    // they are committed.
    fill->commit(&status);
    status.dispose();
  }

  // Dropping the database deletes its file and ends the attachment. If that fails the file is
  // removed by hand, since rmdir takes away only an empty folder. The exception is caught because
  // one leaving a destructor would end the program.
  ~TBook() {
    ThrowStatusWrapper status(Master()->getStatus());
    try {
      Attachment->dropDatabase(&status);
    } catch (const FbException&) {
      std::remove(Path.c_str());
    }
    status.dispose();
    rmdir(Folder.c_str());
  }
};

// Creating the book, preparing the statement and looking up the columns happen before the loop. A
// round therefore measures opening the cursor, fetching the rows and reading their blobs. The book
// is declared first so that it is destroyed last, after the transaction has ended.
void BM_FbClientPageRows(benchmark::State& state) {
  TBook book;
  ThrowStatusWrapper status(Master()->getStatus());
  IAttachment* a = book.Attachment;
  ITransaction* transaction = a->startTransaction(&status, 0, nullptr);
  IStatement* statement = a->prepare(&status, transaction, 0, kElementsOfBlock, SQL_DIALECT_V6,
                                     IStatement::PREPARE_PREFETCH_METADATA);
  IMessageMetadata* out = statement->getOutputMetadata(&status);
  const unsigned columns = out->getCount(&status);
  unsigned elemento = 0, coorx = 0, nombre = 0, contenido = 0;
  for (unsigned i = 0; i < columns; ++i) {
    const std::string alias = out->getAlias(&status, i);
    // Firebird folds unquoted names to upper case, so the aliases written in lower case in the
    // query are compared in capitals here.
    if (alias == "ELEMENTO") elemento = i;
    else if (alias == "COORX") coorx = i;
    else if (alias == "NOMBRE") nombre = i;
    else if (alias == "CONTENIDO") contenido = i;
  }
  std::vector<unsigned char> row(out->getMessageLength(&status));
  IMessageMetadata* in = statement->getInputMetadata(&status);
  // The zeros also leave the null indicator clear, so the block code copied in below counts as a
  // value.
  std::vector<unsigned char> param(in->getMessageLength(&status), 0);
  const int32_t block = kBlock;
  std::memcpy(&param[in->getOffset(&status, 0)], &block, 4);
  char buffer[4096];
  int64_t bytes = 0;
  for (auto _ : state) {
    IResultSet* cursor = statement->openCursor(&status, transaction, in, param.data(), out, 0);
    int rows = 0;
    // One row buffer serves the whole cursor and the next fetch overwrites it, so what is needed
    // from a row is read before then. The end of the rows gives another result code, while an
    // error throws.
    while (cursor->fetchNext(&status, row.data()) == IStatus::RESULT_OK) {
      ++rows;
      int32_t code, x;
      std::memcpy(&code, &row[out->getOffset(&status, elemento)], 4);
      std::memcpy(&x, &row[out->getOffset(&status, coorx)], 4);
      uint16_t length;
      std::memcpy(&length, &row[out->getOffset(&status, nombre)], 2);
      benchmark::DoNotOptimize(code);
      benchmark::DoNotOptimize(x);
      // The name starts after its two-byte length and has no closing zero, so the string must be
      // built with that length.
      benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(&row[out->getOffset(&status, nombre) + 2]), length));
      ISC_QUAD id;
      std::memcpy(&id, &row[out->getOffset(&status, contenido)], sizeof id);
      IBlob* blob = a->openBlob(&status, transaction, &id, 0, nullptr);
      unsigned got = 0;
      // RESULT_SEGMENT means that the segment is larger than the buffer and its rest comes with
      // the next call. A segment of 10000 bytes would arrive as 4096, 4096 and 1808. Stopping at
      // that code would cut off a long content.
      for (int r; (r = blob->getSegment(&status, sizeof buffer, buffer, &got)) == IStatus::RESULT_OK ||
                  r == IStatus::RESULT_SEGMENT;)
        bytes += got;
      blob->close(&status);
    }
    cursor->close(&status);
    // An empty or partial result would otherwise pass for a fast round.
    if (rows != kElements) state.SkipWithError("wrong number of element rows");
  }
  in->release();
  out->release();
  statement->free(&status);
  transaction->commit(&status);
  status.dispose();
  state.SetBytesProcessed(bytes);
  state.counters["elements"] = kElements;
  // The bytes of one round, thus of the 30 blobs together and not of one element. The test avoids
  // a division by zero when no round was run.
  state.counters["blob_bytes"] = state.iterations() ? double(bytes) / double(state.iterations()) : 0;
}
BENCHMARK(BM_FbClientPageRows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
