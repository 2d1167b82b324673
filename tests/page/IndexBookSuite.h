// A test suite whose tests share the index book (IndexBook.h): generated once for the suite, with the
// process-wide data module connected to it while the suite runs.
#pragma once

#include "BookFixture.h"
#include "IndexBook.h"

#include "page/BaseDatos.h"
#include "page/CtrlCommon.h"

#include <gtest/gtest.h>

#include <memory>

namespace indextest {

class TIndexBookSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitControlResources();
    files = new testsupport::TBookFiles(testsupport::ParseJson(IndexBookJson()));
    module = new TModuloDatos;
    TDatabaseSettings settings;
    settings.Database.FileName = files->Book;
    settings.Usuarios.FileName = files->User;
    connected = ConnectBookDatabases(*module, settings);
    SetModuloDatos(module);
  }
  static void TearDownTestSuite() {
    SetModuloDatos(nullptr);
    if (module != nullptr) module->Disconnect();
    delete module;
    module = nullptr;
    delete files;
    files = nullptr;
    FreeControlResources();
  }
  void SetUp() override { ASSERT_TRUE(connected); }

  static inline testsupport::TBookFiles* files = nullptr;
  static inline TModuloDatos* module = nullptr;
  static inline bool connected = false;
};

}  // namespace indextest

// The one suite of the page tests on the index book.
class IndexBookTest : public indextest::TIndexBookSuite {};
