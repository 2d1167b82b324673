// A test suite whose tests share one book database: made once for the suite from TSuite::Description()
// with the stand-in element classes registered, inside the control resources, and freed after the last
// test of the suite. A suite derives as `class MySuite : public testpage::TSharedBookTest<MySuite>` and
// gives `static const char* Description()`.
#pragma once

#include "page/CtrlCommon.h"

#include "PageFixture.h"
#include "TestElements.h"

#include <gtest/gtest.h>

namespace testpage {

template <typename TSuite>
class TSharedBookTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitControlResources();
    RegisterTestElements();
    book = new TPageBook(TSuite::Description());
  }
  static void TearDownTestSuite() {
    delete book;
    book = nullptr;
    FreeControlResources();
  }

  static inline TPageBook* book = nullptr;
};

}  // namespace testpage
