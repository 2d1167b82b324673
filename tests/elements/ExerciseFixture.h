// The exercise tests' book and view: one book database of small exercise pages, made with the book
// generator once per test program, and a book page view (with an owner, so that the embedded controls
// exist) in a host window on the manual timer clock.
#pragma once

#include "page/BookPage.h"
#include "page/LstPagina.h"
#include "platform/vcl/Controls.h"

#include "../page/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace exercisetest {

// Page codes of the book.
enum : int {
  kChecksPage = 1,
  kRadiosPage = 2,
  kCombosPage = 3,
  kTypedPage = 4,
  kMemoPage = 5,
  kBlocksPage = 6,
  kNoScorePage = 7,
  kClaimsPage = 8,
  kOverlapPage = 9,
  kRestorePage = 10,
  kStoredPage = 11,
  kMousePage = 12,
};

// The lines of a stored object: "[Class:name]", its keys, its child blocks, "[End]".
using TKeys = std::vector<std::pair<QString, QString>>;
QStringList Obj(const QString& header, const TKeys& keys, const QStringList& children = {});
// A "TStringsObject" block named as given.
QStringList StringsBlock(const QString& name, const QStringList& items);
// The UTF-8 bytes of the text in the old ANSI container version.
QByteArray AnsiContainer(const QByteArray& utf8Text);


// The book page view showing one page of the book.
class TExerciseView {
 public:
  TExerciseView();
  ~TExerciseView();

  // Shows the page and paints the view once (the controls lay themselves out as they are painted).
  void Show(int page);
  // The view's window as painted now.
  QImage Paint();
  TLstPagina& View() { return *FView; }
  TPagina& Page() { return *FView->GetPagina(); }
  // The exercise of that name on the page (cast), or null.
  template <class T>
  T* Find(const QString& name) {
    return dynamic_cast<T*>(Page().FindByName(name));
  }
  // The page totals as the page view adds them.
  std::pair<double, double> Totals();
  // The score out of 10; -1 when the page cannot be scored.
  double Score();
  // A page point in the view's client pixels, and mouse messages sent to the view's window there.
  TPoint ToClient(int x, int y);
  void Press(int x, int y);
  void Move(int x, int y);
  void Release(int x, int y);

 private:
  testview::THost FHost;
  testview::TServices FServices;
  testview::TOwner FOwnerWindow;
  TComponent FOwner{nullptr};
  std::unique_ptr<TLstPagina> FView;
};

// A suite on the book: the book is made for the suite, a view for each test.
class TExerciseSuite : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<TExerciseView> View;
};

}  // namespace exercisetest
