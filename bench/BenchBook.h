// The book database of a page benchmark, made once per program: the control resources are set up, the
// program's stand-in element classes registered, and the book built from its description (see
// PageFixture.h) for the whole run.
#pragma once

#include "common/CtrlFactory.h"
#include "page/CtrlCommon.h"

#include "PageFixture.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <memory>
#include <utility>

namespace benchbook {

// A class name and the constructor registered for it.
using TElementClass = std::pair<QString, TObjectCreator>;

class TBenchBook {
 public:
  TBenchBook(std::initializer_list<TElementClass> classes, const QByteArray& description) {
    InitControlResources();
    for (const TElementClass& c : classes) RegisterControlClass(c.first, c.second);
    FBook = std::make_unique<testpage::TPageBook>(description);
  }
  ~TBenchBook() {
    FBook.reset();
    FreeControlResources();
  }
  TBenchBook(const TBenchBook&) = delete;
  TBenchBook& operator=(const TBenchBook&) = delete;

  // False, with the benchmark skipped for the reason, when the book could not be made.
  bool Ready(benchmark::State& state) const {
    if (FBook->IsOpen()) return true;
    state.SkipWithError(FBook->Error().toUtf8().constData());
    return false;
  }

 private:
  std::unique_ptr<testpage::TPageBook> FBook;
};

}  // namespace benchbook
