// The dictionary entry window on the program's own skin and a book's dictionary.
#include "shell/WndDiccion.h"

#include "BookFixture.h"
#include "ReaderToolsSupport.h"
#include "ShellTestSupport.h"

#include "page/BaseDatos.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlLabel.h"
#include "page/CtrlStyles.h"
#include "page/CtrlText.h"

#include <gtest/gtest.h>

namespace {

const char* const kDictionaryBook = R"json({
  "book": {"diccionario": [
    {"codigo": 1, "palabra": "nube", "definicion": "Vapor de agua en el aire."},
    {"codigo": 2, "palabra": "río", "definicion": "Corriente de agua.", "llamaele": 77},
    {"codigo": 3, "palabra": "mar", "definicion": "Agua salada.", "llamapag": 5, "llamaele": 77},
    {"codigo": 4, "palabra": "océano", "llamapag": 5,
     "definicion": "Cada una de las grandes masas de agua salada que cubren la mayor parte de la superficie de la Tierra, separadas por los continentes, con sus corrientes, sus mareas y la vida que guardan."}
  ]}
})json";

class DictionaryWindowTest : public readertest::TBookToolsTest {
 protected:
  static void SetUpTestSuite() { OpenSuite(kDictionaryBook); }
  static void TearDownTestSuite() { CloseSuite(); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenBook(0, 0, 800, 600));  // the entry window goes with the parent
    window = new TWndDiccion;
    window->ApplyStyle(StyleList->InputDialog.get());
    window->SetParent(parent);
    window->SetOnDestroy([](TWndBase*, void* data) { ++*static_cast<int*>(data); }, &destroyed);
    window->Show(true);
  }
  void TearDown() override { CloseBook(); }
  int Bottom() const { return StyleList->InputDialog->BackInfo.ClRect.Bottom; }

  TWndDiccion* window = nullptr;
  int destroyed = 0;
};

TEST_F(DictionaryWindowTest, LinkButtonsAppearForTheLinksAnEntryHas) {
  TCtrlText* definition = window->Definition();
  TCtrlButton* close = window->CloseButton();
  TCtrlButton* page = window->PageButton();
  TCtrlButton* element = window->ElementButton();

  // Without links: no buttons, the definition reaches to 8 pixels before the close button's right edge.
  window->ShowWord(1);
  EXPECT_EQ(window->WordLabel()->Text(), QStringLiteral("nube"));
  EXPECT_FALSE(page->Visible());
  EXPECT_FALSE(element->Visible());
  EXPECT_EQ(definition->Left() + definition->Width(), close->Left() + close->Width() - 8);
  EXPECT_EQ(window->Height(), definition->Top() + definition->Height() + Bottom());
  // Placed once, centred on the screen; it keeps its place afterwards.
  const int left = window->Left();
  EXPECT_EQ(left, (GetSystemMetrics(SM_CXSCREEN) - 420) / 2);

  // Only an element link: its button at the definition's top.
  window->ShowWord(2);
  EXPECT_FALSE(page->Visible());
  ASSERT_TRUE(element->Visible());
  EXPECT_EQ(element->Top(), definition->Top());
  EXPECT_EQ(element->Left() + element->Width(), close->Left() + close->Width());
  EXPECT_EQ(definition->Left() + definition->Width(), element->Left() - 8);

  // Both: the element button below the page button; the window at least as tall as the column.
  window->ShowWord(3);
  ASSERT_TRUE(page->Visible());
  ASSERT_TRUE(element->Visible());
  EXPECT_EQ(page->Top(), definition->Top());
  EXPECT_EQ(element->Top(), definition->Top() + page->Height() + 4);
  EXPECT_GE(window->Height(), page->Height() + 4 + element->Height() + definition->Top() + Bottom());
  EXPECT_EQ(window->Left(), left);

  // A long definition makes the window taller.
  const int shortHeight = window->Height();
  window->ShowWord(4);
  EXPECT_GT(definition->Height(), page->Height() + 4 + element->Height());
  EXPECT_EQ(window->Height(), definition->Top() + definition->Height() + Bottom());
  EXPECT_GT(window->Height(), shortHeight);

  // A code without a row leaves the entry on display.
  const int tall = window->Height();
  window->ShowWord(99);
  EXPECT_EQ(window->WordLabel()->Text(), QStringLiteral("océano"));
  EXPECT_EQ(window->Height(), tall);
  EXPECT_EQ(window->PageLink(), 5);
}

TEST_F(DictionaryWindowTest, LinksGoUpAsTheirCommandsAndCloseRunsTheOnDestroy) {
  window->ShowWord(3);
  const HWND h = window->GetHandle();
  readertest::Click(h, readertest::CentreOf(window->PageButton()));
  readertest::Click(h, readertest::CentreOf(window->ElementButton()));
  ASSERT_EQ(parent->Records.size(), 2u);
  EXPECT_EQ(parent->Records[0].Code, 111);
  EXPECT_EQ(parent->Records[0].Param, 5);
  EXPECT_EQ(parent->Records[1].Code, 115);
  EXPECT_EQ(parent->Records[1].Param, 77);

  readertest::Click(h, readertest::CentreOf(window->CloseButton()));
  EXPECT_EQ(destroyed, 0);  // the button is still at work: the window goes from the queue
  PumpMessages(false);
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(parent->Records.size(), 2u);  // closing hands nothing up
}

}  // namespace
