// A book database made at run time for the page-model tests and benchmarks: the book generator builds it in
// a temporary folder from the "pages" part of a description (pages, blocks, placed elements, frames), and
// the data module is connected to it, read-only, while the fixture lives.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QTemporaryDir;

namespace testpage {

class TPageBook {
 public:
  // pagesJson: the JSON object of the description's "pages" member; bookJson, when given, the object of
  // its "book" member (rows of other tables, such as scripts).
  explicit TPageBook(const QByteArray& pagesJson, const QByteArray& bookJson = QByteArray());
  ~TPageBook();
  TPageBook(const TPageBook&) = delete;
  TPageBook& operator=(const TPageBook&) = delete;

  // False when the database could not be made or connected; Error says why.
  bool IsOpen() const { return FOpen; }
  const QString& Error() const { return FError; }

 private:
  struct TModule;
  std::unique_ptr<QTemporaryDir> FDir;
  std::unique_ptr<TModule> FModule;
  QString FError;
  bool FOpen = false;
};

}  // namespace testpage
