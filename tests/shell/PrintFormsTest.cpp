// The page selection, book printing and dictionary printing forms on a small book, printing onto the
// memory printer (or a PDF-file printer where the printed text is read back).
#include "shell/FormBookPrint.h"
#include "shell/FormPrintDictionary.h"
#include "shell/FormSelectPages.h"

#include "BookFixture.h"
#include "MessageBoxSupport.h"
#include "PdfTools.h"
#include "PrintSupport.h"
#include "TestSupport.h"

#include "common/Utils.h"
#include "page/BaseDatos.h"
#include "page/BookNodeData.h"
#include "page/BookPage.h"
#include "page/BookProject.h"
#include "page/BookTreeView.h"
#include "page/CtrlCommon.h"
#include "page/ListIndex.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/Window.h"
#include "shell/BookSettings.h"
#include "shell/WndIdxMateria.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace {

using testsupport::gBoxes;

// Book 1: section 10 "Tema uno" with pages 101..103, section 11 "Tema dos" with pages 111..117 (ten pages
// in all); book 2 with page 201. The dictionary: a long definition for "océano".
QString LongDefinition() {
  // Builds 150 sentences that carry their own number and one closing word that appears nowhere
  // else. The numbers let a test prove that no line is lost or repeated between sheets, and
  // "Finalmente" marks the sheet where the definition ends. The loop bound is tied to the 150
  // expected by the long definition test.
  QString text;
  for (int i = 1; i <= 150; ++i) text += QStringLiteral("Frase número %1 de una definición muy larga. ").arg(i);
  return text + QStringLiteral("Finalmente");
}

// Returns the tables of the test book as JSON, keyed by table and then by column. The counts and
// codes in the tests below rest on this data: three pages under section 10, seven under section 11
// and one under section 20, eleven in all.
QJsonObject PrintBook() {
  QJsonArray pages;
  QJsonArray blocks;
  // Adds a page together with the block that holds its name. The block's code is the page's plus
  // 1000, so page 112 points at block 1112, named "Página 112"; both rows must be added together
  // or the page has no caption.
  const auto page = [&](int code, int section, int order) {
    pages.append(QJsonObject{{"codigo", code}, {"seccion", section}, {"bloque", 1000 + code}, {"orden", order}});
    blocks.append(QJsonObject{{"codigo", 1000 + code}, {"nombre", QStringLiteral("Página %1").arg(code)}});
  };
  for (int i = 1; i <= 3; ++i) page(100 + i, 10, i);
  for (int i = 1; i <= 7; ++i) page(110 + i, 11, i);
  page(201, 20, 1);
  // The words are deliberately out of alphabetical order and mix cases and accents, so the
  // grouping by first letter has something to fold: "Ábaco" belongs with "abeja", while "Ñu" keeps
  // a letter of its own.
  const QJsonArray words{
      QJsonObject{{"codigo", 1}, {"palabra", "abeja"}, {"definicion", "Insecto que hace miel."}},
      QJsonObject{{"codigo", 2}, {"palabra", QStringLiteral("Ábaco")}, {"definicion", "Marco con bolas para contar."}},
      QJsonObject{{"codigo", 3}, {"palabra", QStringLiteral("Ñu")}, {"definicion", "Antílope africano."}},
      QJsonObject{{"codigo", 4}, {"palabra", QStringLiteral("océano")}, {"definicion", LongDefinition()}},
      QJsonObject{{"codigo", 5}, {"palabra", "barco"}, {"definicion", "Nave."}},
  };
  // Sections 10 and 11 carry "numerar", and the tests expect section 11 to be labelled "2." from
  // its place in the book. Changing an "orden" here changes those labels and the order in which
  // the checked pages are listed.
  return QJsonObject{{"book", QJsonObject{
                                  {"libro", QJsonArray{QJsonObject{{"codigo", 1}, {"nombre", "Ciencias"}, {"orden", 1}},
                                                       QJsonObject{{"codigo", 2}, {"nombre", "Lengua"}, {"orden", 2}}}},
                                  {"seccion", QJsonArray{QJsonObject{{"codigo", 10}, {"libro", 1}, {"seccion", 0},
                                                                     {"nombre", "Tema uno"}, {"orden", 1}, {"numerar", 1}},
                                                         QJsonObject{{"codigo", 11}, {"libro", 1}, {"seccion", 0},
                                                                     {"nombre", "Tema dos"}, {"orden", 2}, {"numerar", 1}},
                                                         QJsonObject{{"codigo", 20}, {"libro", 2}, {"seccion", 0},
                                                                     {"nombre", "Gramática"}, {"orden", 1}}}},
                                  {"pagina", pages},
                                  {"bloque", blocks},
                                  {"diccionario", words},
                              }}};
}

// Base of the fixtures below. The book files are made once for a test suite and shared by its
// tests, while the connection, the project and the printer log are new for every test. Global
// state touched by a test, such as options, settings, hooks and the message box routine, is put
// back in TearDown.
class PrintFormsTest : public testing::Test {
 protected:
  // Runs once per suite, and so again for each derived fixture, before its first test.
  // TearDownTestSuite undoes both steps in reverse and clears the pointer, so the next suite
  // starts from a null one.
  static void SetUpTestSuite() {
    InitControlResources();
    files = new testsupport::TBookFiles(PrintBook());
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
    FreeControlResources();
  }
  // The module must be connected before it is published with SetModuloDatos and before a project
  // is created on it. A failed connection ends SetUp at the ASSERT, and googletest then skips the
  // test body but still runs TearDown.
  void SetUp() override {
    TDatabaseSettings settings;
    settings.Database.FileName = files->Book;
    settings.Usuarios.FileName = files->User;
    ASSERT_TRUE(ConnectBookDatabases(module, settings));
    SetModuloDatos(&module);
    project = CreateBookProject(module);
    gBoxes.clear();
    SetMessageBoxProc(&testsupport::RecordBox);
    // Copies of the global options and settings: printing and opening a selection write to them,
    // and without the copies one test's margins or folder would reach the next.
    savedOptions = BookPrintOptions();
    savedSettings = BookSettings();
  }
  // Undoes SetUp from the outside in: first the hooks, which can hold lambdas that capture this
  // fixture, then the globals, then the project before the module whose connection it was created
  // on. Derived fixtures destroy their form before calling this, as the form works on the project.
  void TearDown() override {
    SetPrintDialogRoutine(std::move(previousDialog));
    TOpenDialog::SetExecuteHook(nullptr);
    SetMessageBoxProc(nullptr);
    BookPrintOptions() = savedOptions;
    BookSettings() = savedSettings;
    project.reset();
    SetModuloDatos(nullptr);
    module.Disconnect();
    FlushDestroyedWindows();  // the forms' windows, whichever test ends the run
  }
  // Replaces the system print dialog with a routine that directs the job to the memory printer, or
  // with one that answers as if cancelled when confirm is false. Call it once in a test: a second
  // call would store the first routine as the previous one, and TearDown would then put back a
  // lambda that captures a dead fixture.
  void UseMemoryPrinter(bool confirm = true) {
    previousDialog = SetPrintDialogRoutine([this, confirm](HWND, DWORD, TPrinterSetup& setup) {
      ++dialogs;
      // The log is handed over when the dialog is asked for. Tests that print twice empty it by
      // assigning to *log, which keeps the same object in use on both sides.
      if (confirm) setup.SetMemoryPrinter(TMemoryPrinterCaps(), log);
      return confirm;
    });
  }
  // The node of the tree with the type and code.
  static PVirtualNode Find(TFormSelectBasePages& form, int type, int code) {
    // Walks the whole tree in display order and returns the first match, or null when there is
    // none. The type is compared as well as the code because books, sections and pages are
    // numbered separately.
    TVirtualStringTree* tree = form.Tree();
    for (PVirtualNode n = tree->GetFirst(); n != nullptr; n = tree->GetNext(n))
      if (const TBasicNodeData* d = form.GetNodeData(n); d->NodeType == type && d->Code == code) return n;
    return nullptr;
  }
  static void Check(TFormSelectBasePages& form, int code, bool on = true) {
    // Checks a page as code would, without a mouse event, so handlers bound to the mouse have to
    // be called by the test itself. A failed ASSERT here ends this helper and not the test that
    // called it.
    PVirtualNode n = Find(form, ntPage, code);
    ASSERT_NE(n, nullptr) << code;
    form.Tree()->SetCheckState(n, on ? TCheckState::csCheckedNormal : TCheckState::csUncheckedNormal);
  }
  static std::vector<int> CheckedPages(TFormSelectBasePages& form) {
    // The tree's checked nodes include sections and books whose pages are all checked, so these
    // are filtered out. The codes come in tree order, not in the order of checking: checking 111
    // and then 102 gives 102, 111.
    std::vector<int> codes;
    TVirtualStringTree* tree = form.Tree();
    for (PVirtualNode n = tree->GetFirstChecked(); n != nullptr; n = tree->GetNextChecked(n))
      if (const TBasicNodeData* d = form.GetNodeData(n); d->NodeType == ntPage) codes.push_back(d->Code);
    return codes;
  }
  std::vector<std::vector<QString>> SheetTexts() const {
    // Gives one list of texts per sheet, in drawing order; a sheet with no text still gets an
    // empty list, so the outer size is the number of sheets.
    std::vector<std::vector<QString>> sheets;
    for (const TMemorySheet& s : log->Sheets) {
      sheets.emplace_back();
      for (const TMemoryText& t : s.Texts) sheets.back().push_back(t.Text);
    }
    return sheets;
  }

  // Shared by the tests of the running suite; null outside SetUpTestSuite and TearDownTestSuite.
  static inline testsupport::TBookFiles* files = nullptr;
  TModuloDatos module;
  std::unique_ptr<TBookProject> project;
  // What the memory printer recorded: the sheets with their texts, and whether the job ended or
  // was aborted.
  std::shared_ptr<TMemoryPrinterLog> log = std::make_shared<TMemoryPrinterLog>();
  // The routine that UseMemoryPrinter displaced; stays empty in tests that never call it.
  TPrintDialogRoutine previousDialog;
  // How often the routine of UseMemoryPrinter was asked, whether it confirmed or cancelled.
  int dialogs = 0;
  TBookPrintOptions savedOptions;
  TBookSettings savedSettings;
};

// ---- Page selection ----

class SelectContentTest : public PrintFormsTest {
 protected:
  // The project has to be set before FormShow, which gives the tests a tree already filled with
  // its sections and pages.
  void SetUp() override {
    PrintFormsTest::SetUp();
    form = std::make_unique<TFormSelectContent>(nullptr);
    form->SetProject(project.get());
    form->FormShow();
  }
  void TearDown() override {
    form.reset();
    PrintFormsTest::TearDown();
  }
  // Writes to the same file name on each call, so a later call replaces the earlier content and
  // the path stays the same.
  QString Write(const QByteArray& bytes) {
    const QString path = dir.File(QStringLiteral("seleccion.idx"));
    testsupport::WriteFileBytes(path, bytes);
    return path;
  }
  // Builds the expected bytes of a selection file: the four-byte mark, then each page code as four
  // bytes, lowest first. Code 111 becomes 6F 00 00 00. The cast to unsigned gives negative codes
  // their two's complement bytes, so -5 becomes FB FF FF FF.
  static QByteArray Codes(std::initializer_list<int32_t> codes) {
    QByteArray bytes("\xD4\xC3\xB2\xA1", 4);
    for (int32_t c : codes)
      for (int i = 0; i < 4; ++i) bytes.append(char(uint32_t(c) >> (8 * i)));
    return bytes;
  }

  std::unique_ptr<TFormSelectContent> form;
  testsupport::TempDir dir;
};

TEST_F(SelectContentTest, SelectionFilesCheckTheirPagesAndRefuseOtherFiles) {
  // Each case states the pages left checked afterwards. Accepted files replace the checks,
  // dropping codes the book doesn't have and an incomplete code at the end; refused ones leave the
  // starting pair 101 and 117. The file with the wrong mark holds 65 hex, which is 101, so reading
  // it anyway would leave 101 alone and fail the comparison.
  const struct {
    const char* name;
    QByteArray bytes;
    bool accepted;
    std::vector<int> checked;
  } cases[] = {
      {"magic only", Codes({}), true, {}},
      {"codes and two trailing bytes", Codes({111, 102}) + QByteArray("\x01\x02", 2), true, {102, 111}},
      {"another book's codes", Codes({9001, -5, 0}), true, {}},
      {"some known", Codes({9001, 201}), true, {201}},
      {"wrong magic", QByteArray("\xA1\xB2\xC3\xD4\x65\x00\x00\x00", 8), false, {101, 117}},
      {"shorter than the magic", QByteArray("\xD4\xC3", 2), false, {101, 117}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Every case starts from the same two checked pages. Without them, a file that checks nothing
    // could not be told from one that was refused.
    form->CmdUncheckAllClick();
    Check(*form, 101);
    Check(*form, 117);
    EXPECT_EQ(form->OpenSelection(Write(k.bytes)), k.accepted);
    EXPECT_EQ(CheckedPages(*form), k.checked);
  }
  // Opening a selection also leaves its folder in the settings, as an absolute path; TearDown puts
  // the old folder back.
  EXPECT_EQ(BookSettings().IndexFolder, QFileInfo(dir.Path()).absoluteFilePath());

  // Through the button: a wrong file shows the box and changes nothing.
  const QString wrong = Write(QByteArray("nada", 4));
  // The hook answers in place of the file dialog: it sets the file name and returns true as if the
  // user had confirmed. Saving() tells whether the open or the save dialog was asked for.
  TOpenDialog::SetExecuteHook([&](TOpenDialog& d) {
    EXPECT_FALSE(d.Saving());
    d.FileName = wrong;
    return true;
  });
  form->BtnOpenClick();
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].flags, UINT(MB_OK | MB_ICONERROR));
  EXPECT_EQ(CheckedPages(*form), (std::vector<int>{101, 117}));
}

TEST_F(SelectContentTest, SavingWritesTheCheckedPagesAndTheExtensionIdx) {
  // Saving with nothing checked still writes a valid file, holding the mark and no codes.
  form->CmdUncheckAllClick();
  const QString none = dir.File(QStringLiteral("nada.idx"));
  form->SaveSelection(none);
  EXPECT_EQ(testsupport::ReadFileBytes(none), Codes({}));

  // A whole section checks its pages; only pages are written, in the tree's order.
  form->Tree()->SetCheckState(Find(*form, ntSection, 10), TCheckState::csCheckedNormal);
  // Page 201 lies in the other book, so the file must gather pages across books: 101, 102 and 103
  // from the section and then 201.
  Check(*form, 201);
  TOpenDialog::SetExecuteHook([&](TOpenDialog& d) {
    EXPECT_TRUE(d.Saving());
    // The name is given with another extension on purpose: the form must replace it, so
    // "elegidas.txt" is not created and "elegidas.idx" is.
    d.FileName = dir.File(QStringLiteral("elegidas.txt"));
    return true;
  });
  form->BtnSaveClick();
  EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("elegidas.txt"))));
  const QString saved = dir.File(QStringLiteral("elegidas.idx"));
  EXPECT_EQ(testsupport::ReadFileBytes(saved), Codes({101, 102, 103, 201}));

  // What was saved opens again into the same checks.
  form->CmdCheckAllClick();
  EXPECT_TRUE(form->OpenSelection(saved));
  EXPECT_EQ(CheckedPages(*form), (std::vector<int>{101, 102, 103, 201}));
}

TEST_F(SelectContentTest, ClosingRebuildsTheContentsRowsOfWhatIsChecked) {
  TWndIdxMateria panel;
  form->ContentsPanel = &panel;
  form->CmdUncheckAllClick();
  Check(*form, 112);
  Check(*form, 113);
  // Book 1 and section 11 are mixed now; book 2 is unchecked and gets no row.
  EXPECT_EQ(form->Tree()->CheckState(Find(*form, ntSection, 11)), TCheckState::csMixedNormal);
  // Closing is what fills the panel; until then it holds no rows from this form.
  form->FormClose();
  // Holds value, level, caption and expanded state for each row. Pages carry their code as the
  // value, while books and sections carry 0, so a caption is needed to tell those apart.
  std::vector<std::tuple<int, int, QString, bool>> rows;
  for (int i = 0; i < panel.Rows()->Count(); ++i) {
    const TIndexRow* r = panel.Row(i);
    rows.emplace_back(r->Value, r->Level, r->Caption, r->Expanded);
  }
  const std::vector<std::tuple<int, int, QString, bool>> expected{
      {0, 0, QStringLiteral("Ciencias"), true},
      {0, 1, QStringLiteral("Tema dos"), false},
      {112, 2, QStringLiteral("Página 112"), false},
      {113, 2, QStringLiteral("Página 113"), false},
  };
  EXPECT_EQ(rows, expected);
  // The label is the section's place in its book and not among the listed rows: section 10 gets no
  // row here, yet section 11 keeps "2.".
  EXPECT_EQ(panel.Row(1)->Label, QStringLiteral("2."));
}

TEST_F(SelectContentTest, SelectionButtonsAndThePreview) {
  TVirtualStringTree* tree = form->Tree();
  form->CmdUncheckAllClick();
  EXPECT_TRUE(CheckedPages(*form).empty());
  // A selected section stands for its pages, so page 102 and section 11 together check 1 + 7 = 8
  // pages.
  tree->SetSelected(Find(*form, ntPage, 102), true);
  tree->SetSelected(Find(*form, ntSection, 11), true);
  form->CmdCheckSelectionClick();
  EXPECT_EQ(CheckedPages(*form), (std::vector<int>{102, 111, 112, 113, 114, 115, 116, 117}));
  // With the section no longer selected, unchecking reaches page 102 alone and leaves the seven
  // pages of section 11.
  tree->SetSelected(Find(*form, ntSection, 11), false);
  form->CmdUncheckSelectionClick();
  EXPECT_EQ(CheckedPages(*form).size(), 7u);
  form->CmdCheckAllClick();
  EXPECT_EQ(CheckedPages(*form).size(), 11u);

  // Focusing a page shows it in the preview; a section hides the preview again.
  tree->SetFocusedNode(Find(*form, ntPage, 103));
  EXPECT_TRUE(form->Preview->Visible());
  EXPECT_EQ(form->Preview->GetPagina()->GetCode(), 103);
  tree->SetFocusedNode(Find(*form, ntSection, 10));
  EXPECT_FALSE(form->Preview->Visible());
}

TEST_F(SelectContentTest, DraggingTheSplitterWidensTheTreeAndThePreviewFollows) {
  // Asking for the handle creates the windows; the mouse messages below are sent to the splitter's
  // own window and need it to exist.
  ASSERT_NE(form->Handle(), nullptr);
  TSplitter* splitter = form->Splitter;
  EXPECT_EQ(splitter->Left(), form->VirtualTree->Width());
  EXPECT_EQ(form->Preview->Left(), splitter->Left() + splitter->Width());
  HWND h = splitter->Handle();
  // Kept to show that the drag moves the preview's left edge while its right edge stays where it
  // was.
  const int rightEdge = form->Preview->Left() + form->Preview->Width();
  // Mouse positions are relative to the splitter. From 1 to 41 is a move of 40, which takes the
  // tree from 361 to 401 wide; the button is released at 1 because the splitter has by then moved
  // under the pointer. The splitter is 3 wide, so the preview starts at 401 + 3 = 404.
  SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 50));
  SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(41, 50));
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(1, 50));
  EXPECT_EQ(form->VirtualTree->Width(), 401);
  EXPECT_EQ(splitter->Left(), 401);
  EXPECT_EQ(form->Preview->Left(), 404);
  EXPECT_EQ(form->Preview->Left() + form->Preview->Width(), rightEdge);
  EXPECT_EQ(form->BtnCheckAll->Left(), 406);  // the tool bar moves with the preview

  // The width chosen stays when the form is resized; dragging far right leaves the preview its minimum.
  form->SetClientWidth(800);
  EXPECT_EQ(form->VirtualTree->Width(), 401);
  EXPECT_EQ(form->Preview->Left() + form->Preview->Width(), 800);
  SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 50));
  // Asks for 999 more, far beyond the form. The preview stops at the splitter's MinSize, and the
  // tree gets what is left of the 800 after the 3 of the splitter.
  SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1000, 50));
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(1, 50));
  EXPECT_EQ(form->Preview->Width(), splitter->MinSize());
  EXPECT_EQ(form->VirtualTree->Width(), 800 - 3 - splitter->MinSize());
}

TEST_F(SelectContentTest, ThePopUpMenusItemsMarkAndUnmarkAsTheToolBarsButtons) {
  TVirtualStringTree* tree = form->Tree();
  ASSERT_EQ(tree->PopupMenu, form->PopupMenu);
  std::vector<QString> captions;
  for (TMenuItem* item : form->PopupMenu->Items()) captions.push_back(item->Caption);
  EXPECT_EQ(captions, (std::vector<QString>{"Mark the selection", "Unmark the selection", "-", "Mark all", "Unmark all"}));

  // From a section's pages checked and another section and a page selected, each item leaves what its button does.
  auto start = [&] {
    form->CmdUncheckAllClick();
    tree->SetCheckState(Find(*form, ntSection, 10), TCheckState::csCheckedNormal);
    for (PVirtualNode n : tree->SelectedNodes()) tree->SetSelected(n, false);
    tree->SetSelected(Find(*form, ntSection, 11), true);
    tree->SetSelected(Find(*form, ntPage, 101), true);
  };
  struct Case {
    const char* item;
    TButton* button;
    size_t checked;
  };
  // The start has three pages checked, with section 11 and page 101 selected. Marking adds seven
  // for 10, unmarking takes 101 away for 2, and the commands for all pages give 11 and 0.
  for (const Case c : {Case{"Mark the selection", form->BtnCheckSelect, 10}, Case{"Unmark the selection", form->BtnUncheckSelect, 2},
                       Case{"Mark all", form->BtnCheckAll, 11}, Case{"Unmark all", form->BtnUncheckAll, 0}}) {
    SCOPED_TRACE(c.item);
    start();
    const std::vector<int> before = CheckedPages(*form);
    // The hook picks the item in place of a user, by its caption. It captures locals of this loop,
    // so it is removed right after the menu has been used.
    TPopupMenu::SetPopupHook([&](TPopupMenu& menu, int, int) -> TMenuItem* {
      for (TMenuItem* item : menu.Items())
        if (item->Caption == QString::fromUtf8(c.item)) return item;
      return nullptr;
    });
    form->PopupMenu->Popup(10, 10);
    TPopupMenu::SetPopupHook(nullptr);
    const std::vector<int> byMenu = CheckedPages(*form);
    start();
    c.button->Click();
    EXPECT_EQ(byMenu, CheckedPages(*form));
    // Guards against a command that does nothing: the menu and the button would then agree without
    // either having worked.
    EXPECT_NE(byMenu, before);
    EXPECT_EQ(byMenu.size(), c.checked);
  }
}

// ---- Book printing ----

class BookPrintTest : public PrintFormsTest {
 protected:
  void SetUp() override {
    PrintFormsTest::SetUp();
    form = std::make_unique<TFormBookPrint>(nullptr);
    form->SetProject(project.get());
    // Takes the place of showing the printing form. It records the pages and the title the form
    // was given, and prints when the test has set print; otherwise the tests look at what would be
    // printed without needing a printer.
    form->RunPrinting = [this](TFormBookPrinting& printing) {
      printed = printing.Pages;
      title = printing.Title;
      if (print) printing.PrintPages();
      return printing.ModalResult();
    };
    form->Handle();  // the edits' windows, which the up-down reads the typed number from
    form->FormShow();
    // Unchecking the root unchecks everything below it, so each test starts with no page checked.
    form->Tree()->SetCheckState(form->Tree()->GetFirst(), TCheckState::csUncheckedNormal);
  }
  void TearDown() override {
    form.reset();
    PrintFormsTest::TearDown();
  }
  std::vector<std::pair<int, int>> Printed() const {
    // Reduces the recorded entries to pairs of page code and printed number, which can be compared
    // with a plain list.
    std::vector<std::pair<int, int>> out;
    for (const TPrintPageEntry& e : printed) out.emplace_back(e.PageCode, e.PageNumber);
    return out;
  }

  std::unique_ptr<TFormBookPrint> form;
  // Filled by RunPrinting and kept between clicks, so a test that expects nothing to be printed
  // must clear it first.
  std::vector<TPrintPageEntry> printed;
  QString title;
  // Set by a test that wants sheets in the log; UseMemoryPrinter should then have been called, or
  // the usual print dialog would be asked.
  bool print = false;
};

TEST_F(BookPrintTest, TheTreeOpensWithTheRootCollapsedUnlikeTheContentSelections) {
  EXPECT_FALSE(form->Tree()->Expanded(form->Tree()->GetFirst()));
  TFormSelectContent content(nullptr);
  content.SetProject(project.get());
  content.FormShow();
  EXPECT_TRUE(content.Tree()->Expanded(content.Tree()->GetFirst()));
}

TEST_F(BookPrintTest, KeptNumberingCountsTheSkippedPages) {
  UseMemoryPrinter();
  print = true;
  // Numbering starts at 5 with pages 101 and 103 checked. Kept numbering counts the unchecked 102
  // as 6, so 103 gets 7; otherwise the printed pages are numbered without gaps and 103 gets 6.
  const struct {
    bool keep;
    std::vector<std::pair<int, int>> pages;
    std::vector<std::vector<QString>> sheets;
  } cases[] = {
      {true, {{101, 5}, {103, 7}}, {{QStringLiteral(" 5")}, {QStringLiteral(" 7")}}},
      {false, {{101, 5}, {103, 6}}, {{QStringLiteral(" 5")}, {QStringLiteral(" 6")}}},
  };
  for (const auto& k : cases) {
    *log = TMemoryPrinterLog();
    Check(*form, 101);
    Check(*form, 103);
    form->CheckEnumPages->SetChecked(k.keep);
    // Without the description the page number is the one text on a sheet, so the sheets can be
    // compared whole.
    form->CheckDescription->SetChecked(false);
    form->UpDnPageNum->SetPosition(5);
    form->BtnPrintClick();
    EXPECT_EQ(Printed(), k.pages);
    EXPECT_EQ(SheetTexts(), k.sheets);
    EXPECT_TRUE(log->Ended);
    EXPECT_EQ(form->ModalResult(), mrOk);
    EXPECT_EQ(BookPrintOptions().KeepNumbering, k.keep);
  }
}

TEST_F(BookPrintTest, CheckingByMouseRecomputesTheFirstNumberUntilOneIsTyped) {
  // The proposed number is the place of the first checked page: 103 is the third page, so 3.
  // Checking 112, further down, leaves it; checking 102 brings it to 2.
  Check(*form, 103);
  form->VirtualTreeTreeViewMouseUp();
  EXPECT_EQ(form->UpDnPageNum->Position(), 3);
  Check(*form, 112);
  form->VirtualTreeTreeViewMouseUp();
  EXPECT_EQ(form->UpDnPageNum->Position(), 3);
  Check(*form, 102);
  form->VirtualTreeTreeViewMouseUp();
  EXPECT_EQ(form->UpDnPageNum->Position(), 2);

  // A typed number takes precedence over the computed one, so checking page 101 leaves 40. The
  // calculate button gives up the typed number and returns to computing, which yields 1 for page
  // 101.
  form->EditPageNum->SetText(QStringLiteral("40"));
  EXPECT_TRUE(form->NumberTyped());
  Check(*form, 101);
  form->VirtualTreeTreeViewMouseUp();
  EXPECT_EQ(form->UpDnPageNum->Position(), 40);
  form->BtnCalcPageNumClick();
  EXPECT_EQ(form->UpDnPageNum->Position(), 1);
  EXPECT_FALSE(form->NumberTyped());
}

TEST_F(BookPrintTest, MarginsFollowTheDecimalSeparatorAndRefuseWhatIsNoMargin) {
  Check(*form, 101);
  // The separator is global to the program and is not among the things TearDown restores, so the
  // test puts it back itself.
  const QChar saved = FormatSettings().DecimalSeparator;
  const struct {
    QChar separator;
    const char* margin;
    bool accepted;
  } cases[] = {{u',', "20,5", true}, {u',', "20.5", false}, {u'.', "20.5", true}, {u'.', "20,5", false},
               {u'.', "-1", false},   {u'.', "abc", false},  {u'.', "", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.margin);
    FormatSettings().DecimalSeparator = k.separator;
    gBoxes.clear();
    printed.clear();
    // Set to a value that none of the cases uses, so an unchanged 15 proves that a refused margin
    // was not stored. The modal result is reset for the same reason, as mrOk would remain from an
    // accepted case.
    BookPrintOptions().MarginY = 15;
    form->SetModalResult(mrNone);
    form->EditMarginX->SetText(QString::fromUtf8(k.margin));
    form->EditMarginY->SetText(QString::fromUtf8(k.margin));
    form->BtnPrintClick();
    EXPECT_EQ(gBoxes.size(), k.accepted ? 0u : 1u);
    EXPECT_EQ(printed.size(), k.accepted ? 1u : 0u);
    // A refused margin leaves the result at mrNone, so the form would stay open for correction.
    EXPECT_EQ(form->ModalResult(), k.accepted ? mrOk : mrNone);
    EXPECT_FLOAT_EQ(BookPrintOptions().MarginY, k.accepted ? 20.5f : 15.0f);
  }
  FormatSettings().DecimalSeparator = saved;
  // Nothing checked: the print button does nothing.
  form->Tree()->SetCheckState(form->Tree()->GetFirst(), TCheckState::csUncheckedNormal);
  gBoxes.clear();
  printed.clear();
  // Gives valid margins, so that the missing box and the missing pages come from the empty
  // selection and not from the last refused margin.
  form->EditMarginX->SetText(QStringLiteral("10"));
  form->EditMarginY->SetText(QStringLiteral("10"));
  form->BtnPrintClick();
  EXPECT_TRUE(printed.empty());
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(BookPrintTest, TitleIsTheSectionsWhenSeveralOfItsPagesAreChecked) {
  Check(*form, 112);
  // With a single page of the section checked, the title is that page's own; once 115 is checked
  // as well, it becomes the section's label and name, although the same page is asked about.
  EXPECT_EQ(form->MakeTitle(Find(*form, ntPage, 112)), QStringLiteral("Página 112"));
  Check(*form, 115);
  EXPECT_EQ(form->MakeTitle(Find(*form, ntPage, 112)), QStringLiteral("2. Tema dos"));
  form->BtnPrintClick();
  EXPECT_EQ(title, QStringLiteral("2. Tema dos"));
}

TEST_F(BookPrintTest, CancellingOrAFailureAbortsTheJob) {
  UseMemoryPrinter();
  for (int code : {101, 102, 103, 111, 112, 113, 114, 115, 116, 117}) Check(*form, code);

  // Cancelled after the second of ten pages: a job of two sheets, dropped.
  auto printing = std::make_unique<TFormBookPrinting>(nullptr);
  printing->Pages = form->CollectPages(1, true);
  ASSERT_EQ(printing->Pages.size(), 10u);
  // Called after each page with the number done so far. Cancelling from inside it stops the job
  // before the third page, with the bar at 2 of 10 pages, or 20.
  printing->OnPagePrinted = [&](int done) {
    if (done == 2) printing->BtnCancelClick();
  };
  printing->PrintPages();
  EXPECT_EQ(log->Sheets.size(), 2u);
  EXPECT_TRUE(log->Aborted);
  EXPECT_FALSE(log->Ended);
  EXPECT_EQ(printing->ModalResult(), mrCancel);
  EXPECT_EQ(printing->ProgressBar->Position(), 20);

  // A page that cannot print (margins past the paper): its error in a box, the job dropped.
  *log = TMemoryPrinterLog();
  printing = std::make_unique<TFormBookPrinting>(nullptr);
  printing->Pages = form->CollectPages(1, true);
  // Wider than the paper, so the first page already fails and no sheet is recorded. The job had
  // been started, which is why it must end as aborted.
  printing->MarginX = 500;
  printing->PrintPages();
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].caption, QStringLiteral("Error"));
  EXPECT_TRUE(log->Sheets.empty());
  EXPECT_TRUE(log->Aborted);
  EXPECT_EQ(printing->ModalResult(), mrCancel);
}

TEST_F(BookPrintTest, ACancelledPrintDialogPrintsNothing) {
  UseMemoryPrinter(false);
  Check(*form, 101);
  auto printing = std::make_unique<TFormBookPrinting>(nullptr);
  printing->Pages = form->CollectPages(1, true);
  printing->PrintPages();
  // The dialog was asked once, but no document was begun. A cancelled dialog is the user's choice,
  // so it must show no error box either.
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(log->Documents, 0);
  EXPECT_TRUE(log->Sheets.empty());
  EXPECT_EQ(printing->ModalResult(), mrCancel);
  EXPECT_TRUE(gBoxes.empty());
}

// ---- Dictionary printing ----

class DictionaryPrintTest : public PrintFormsTest {
 protected:
  // The connection must be set before FormShow, which reads the words and builds the tree of
  // letters from it.
  void SetUp() override {
    PrintFormsTest::SetUp();
    form = std::make_unique<TFormPrintDictionary>(nullptr);
    form->Connection = project->BookConnection();
    form->FormShow();
  }
  void TearDown() override {
    form.reset();
    PrintFormsTest::TearDown();
  }
  PVirtualNode Node(const QString& caption) {
    // Finds a node by its exact caption, so the letter "Ñ" and the word "Ñu" are told apart.
    // Returns null when no caption matches.
    TVirtualStringTree* tree = form->TreeView;
    for (PVirtualNode n = tree->GetFirst(); n != nullptr; n = tree->GetNext(n))
      if (tree->GetText(n) == caption) return n;
    return nullptr;
  }
  void Only(std::initializer_list<const char*> words) {
    // Unchecking the root clears every letter and word, so that afterwards the given words are the
    // ones checked.
    form->TreeView->SetCheckState(form->Root, TCheckState::csUncheckedNormal);
    for (const char* w : words) form->TreeView->SetCheckState(Node(QString::fromUtf8(w)), TCheckState::csCheckedNormal);
  }
  // Every text drawn on the sheet, joined by blanks.
  QString SheetText(size_t sheet) const {
    QStringList parts;
    for (const TMemoryText& t : log->Sheets.at(sheet).Texts) parts << t.Text;
    return parts.join(u' ');
  }

  std::unique_ptr<TFormPrintDictionary> form;
};

TEST_F(DictionaryPrintTest, WordsGoUnderTheirFoldedFirstLetters) {
  TVirtualStringTree* tree = form->TreeView;
  std::vector<std::pair<QString, std::vector<QString>>> letters;
  // Reads the two levels below the root, letters and then their words, into nested lists.
  for (PVirtualNode l = tree->GetFirstChild(form->Root); l != nullptr; l = tree->GetNextSibling(l)) {
    letters.emplace_back(tree->GetText(l), std::vector<QString>{});
    for (PVirtualNode w = tree->GetFirstChild(l); w != nullptr; w = tree->GetNextSibling(w))
      letters.back().second.push_back(tree->GetText(w));
  }
  const std::vector<std::pair<QString, std::vector<QString>>> expected{
      {QStringLiteral("A"), {QStringLiteral("Ábaco"), QStringLiteral("abeja")}},
      {QStringLiteral("B"), {QStringLiteral("barco")}},
      {QStringLiteral("Ñ"), {QStringLiteral("Ñu")}},
      {QStringLiteral("O"), {QStringLiteral("océano")}},
  };
  // The letters and their words follow the order the database gives the words in.
  auto sorted = expected;
  // Sorts both sides the same way, first the words inside each letter and then the letters, so the
  // comparison covers the grouping and leaves the order out.
  for (auto* list : {&letters, &sorted}) {
    for (auto& letter : *list) std::sort(letter.second.begin(), letter.second.end());
    std::sort(list->begin(), list->end());
  }
  EXPECT_EQ(letters, sorted);
  EXPECT_EQ(tree->CheckState(form->Root), TCheckState::csCheckedNormal);
  EXPECT_EQ(tree->GetText(form->Root), QStringLiteral("Words"));
  // The image tells the level: 0 for the root, 1 for a letter and 2 for a word.
  EXPECT_EQ(tree->GetImageIndex(form->Root, TVTImageKind::ikNormal), 0);
  EXPECT_EQ(tree->GetImageIndex(Node(QStringLiteral("Ñ")), TVTImageKind::ikNormal), 1);
  EXPECT_EQ(tree->GetImageIndex(Node(QStringLiteral("Ñu")), TVTImageKind::ikSelected), 2);
  EXPECT_EQ(tree->ImageCount(), 3);
}

TEST_F(DictionaryPrintTest, SheetGeometryAndNumbersOnlyWhenSeveralSheets) {
  UseMemoryPrinter();
  Only({"barco"});
  form->BtnPrintClick();
  ASSERT_EQ(log->Sheets.size(), 1u);
  EXPECT_TRUE(log->Ended);
  EXPECT_EQ(log->DocName, QStringLiteral("Technical dictionary"));
  EXPECT_TRUE(SheetText(0).contains(QStringLiteral("barco"))) << SheetText(0).toStdString();
  // A single sheet gets no number at its foot.
  EXPECT_FALSE(SheetText(0).contains(QStringLiteral(" 1")));
  // 768 x 1056 units: 25 mm in, 15 mm down, less the 100-pixel offsets (16 units).
  EXPECT_NEAR(form->PageLeft, 25.0 * 768 / 203 - 16, 0.01);
  EXPECT_NEAR(form->PageTop, 15.0 * 1056 / 279 - 16, 0.01);
  EXPECT_NEAR(form->PageWidth, 165.5 * 768 / 203, 0.01);
  EXPECT_NEAR(form->PageHeight, 249.0 * 1056 / 279, 0.01);
  // The word at the band's left plus 4 units (and the drawing layer's padding of a sixth of its size), in
  // printer pixels (600 / 96 a unit).
  const TMemoryText& word = log->Sheets[0].Texts.front();
  // About (78.58 + 4 + 2.67) x 6.25 = 532.8 pixels, with 3 pixels allowed for rounding.
  EXPECT_NEAR(word.X, (form->PageLeft + 4 + 16.0 / 6) * 6.25, 3);
}

TEST_F(DictionaryPrintTest, ALongDefinitionGoesOnOverTheNextSheetsAndAllAreNumbered) {
  UseMemoryPrinter();
  Only({"barco", "océano"});
  form->BtnPrintClick();
  // "barco" on the first sheet; "océano" does not fit below it and starts the second, its definition
  // going on over the third.
  ASSERT_GE(log->Sheets.size(), 3u);
  const size_t last = log->Sheets.size() - 1;
  EXPECT_TRUE(SheetText(0).contains(QStringLiteral("barco")));
  EXPECT_FALSE(SheetText(0).contains(QStringLiteral("océano")));
  EXPECT_TRUE(SheetText(1).startsWith(QStringLiteral("océano Frase número 1 de")));
  EXPECT_TRUE(SheetText(last).contains(QStringLiteral("Finalmente"))) << SheetText(last).toStdString();
  EXPECT_FALSE(SheetText(1).contains(QStringLiteral("Finalmente")));
  // Each line once: the sentence numbers run on over the sheets without a gap or a repeat.
  int sentence = 0;
  // Starts at the second sheet because the first holds just "barco". Words are drawn as separate
  // texts, so a text that converts to a number is a sentence number. The last text of a sheet is
  // the number at its foot, and is left out by its address since it could pass for a sentence
  // number.
  for (size_t i = 1; i <= last; ++i)
    for (const TMemoryText& t : log->Sheets[i].Texts) {
      bool number = false;
      const int n = t.Text.toInt(&number);
      if (number && &t != &log->Sheets[i].Texts.back()) {
        EXPECT_EQ(n, ++sentence) << i;
      }
    }
  EXPECT_EQ(sentence, 150);
  for (size_t i = 0; i <= last; ++i) {
    // Each sheet ends with its number at the foot, right-aligned at the text area's right edge.
    const TMemoryText& number = log->Sheets[i].Texts.back();
    EXPECT_EQ(number.Text, QStringLiteral(" %1").arg(i + 1)) << i;
    // The right edge lies at about (78.58 + 626.13) x 6.25 = 4404 pixels; the tolerance of 20
    // allows for the measured width of the digits.
    EXPECT_NEAR(number.X + number.Width, (form->PageLeft + form->PageWidth) * 6.25, 20) << i;
    // No line of a definition lies below the text area.
    for (const TMemoryText& t : log->Sheets[i].Texts)
      if (&t != &number) {
        EXPECT_LT(t.Y, (form->PageTop + form->PageHeight) * 6.25) << i << " " << t.Text.toStdString();
      }
  }
}

TEST_F(DictionaryPrintTest, OnlyFullyCheckedWordsPrint) {
  UseMemoryPrinter();
  // Unchecking a letter unchecks its words. The root then becomes mixed, yet "barco" and "Ñu" are
  // still checked themselves and print on one sheet.
  form->TreeView->SetCheckState(Node(QStringLiteral("A")), TCheckState::csUncheckedNormal);
  form->TreeView->SetCheckState(Node(QStringLiteral("O")), TCheckState::csUncheckedNormal);
  EXPECT_EQ(form->TreeView->CheckState(form->Root), TCheckState::csMixedNormal);
  form->BtnPrintClick();
  ASSERT_EQ(log->Sheets.size(), 1u);
  const QString text = SheetText(0);
  EXPECT_TRUE(text.contains(QStringLiteral("barco")));
  EXPECT_TRUE(text.contains(QStringLiteral("Ñu")));
  EXPECT_FALSE(text.contains(QStringLiteral("abeja")));
  EXPECT_FALSE(text.contains(QStringLiteral("Ábaco")));

  // Nothing checked, or a cancelled dialog: nothing printed.
  *log = TMemoryPrinterLog();
  form->TreeView->SetCheckState(form->Root, TCheckState::csUncheckedNormal);
  form->BtnPrintClick();
  // Still 1 from the first print: with nothing checked, the dialog is not even asked for.
  EXPECT_EQ(dialogs, 1);
  // Replaces the memory printer's routine with one that refuses. TearDown still restores the
  // routine from before the test, as previousDialog is not touched here.
  SetPrintDialogRoutine([](HWND, DWORD, TPrinterSetup&) { return false; });
  Only({"barco"});
  form->BtnPrintClick();
  EXPECT_EQ(log->Documents, 0);
}

TEST_F(DictionaryPrintTest, TheLongDefinitionsLastLineReadsOnTheSecondSheetOfAPdf) {
  testsupport::TempDir dir;
  const QString path = dir.File(QStringLiteral("diccionario.pdf"));
  testsupport::TPdfPrintDialog dialog{path, 300, 5};
  Only({"océano"});
  form->BtnPrintClick();
  // The text of the pages is separated by form feeds, so the list has an entry per page and may
  // end with an empty one. The size is therefore checked as a minimum, and before the second page
  // is read.
  const QStringList pages = testsupport::PdfText(path).split(u'\f');
  ASSERT_GE(pages.size(), 2);
  const QString first = pages[0];
  const QString second = pages[1];
  EXPECT_TRUE(first.contains(QStringLiteral("océano"))) << first.toStdString();
  EXPECT_FALSE(first.contains(QStringLiteral("Finalmente")));
  EXPECT_TRUE(second.contains(QStringLiteral("Finalmente"))) << second.toStdString();
}

// ---- Right to left ----

TEST_F(PrintFormsTest, FormsThatReadRightToLeftMirrorTheirControls) {
  // An application host that asks for right-to-left reading. It lives on this function's stack, so
  // the previous host has to be put back before the function returns.
  struct TRightToLeft : TApplicationHost {
    bool RightToLeftReading() override { return true; }
  } rightToLeft;
  TApplicationHost& previous = ApplicationHost();
  SetApplicationHost(&rightToLeft);
  {
    // These forms live in an inner block so that they are created and destroyed while the mirrored
    // host is in place.
    TFormBookPrint form(nullptr);
    EXPECT_EQ(form.VirtualTree->Left() + form.VirtualTree->Width(), form.ClientWidth());
    EXPECT_LT(form.BtnPrint->Left(), form.VirtualTree->Left());
    EXPECT_GT(form.BtnPrint->Left(), form.BtnExit->Left());
    EXPECT_GT(form.EditPageNum->Left(), form.UpDnPageNum->Left());
    TFormPrintDictionary dictionary(nullptr);
    EXPECT_EQ(dictionary.TreeView->Left() + dictionary.TreeView->Width(), dictionary.ClientWidth());
    EXPECT_LT(dictionary.BtnExit->Left(), dictionary.BtnPrint->Left());
    // The content selection's splitter sits left of the tree; dragging it left widens the tree.
    TFormSelectContent content(nullptr);
    ASSERT_NE(content.Handle(), nullptr);
    EXPECT_EQ(content.Splitter->Left() + content.Splitter->Width(), content.VirtualTree->Left());
    HWND h = content.Splitter->Handle();
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 50));
    // The mirror of the earlier drag: from 1 to -39 is 40 to the left, which widens the tree from
    // 361 to 401 because it lies to the splitter's right.
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-39, 50));
    SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(1, 50));
    EXPECT_EQ(content.VirtualTree->Width(), 401);
    EXPECT_EQ(content.VirtualTree->Left() + content.VirtualTree->Width(), content.ClientWidth());
    EXPECT_EQ(content.Preview->Left() + content.Preview->Width(), content.Splitter->Left());
  }
  SetApplicationHost(&previous);
  // A form made after the host is restored reads left to right again: the tree is back at 0 and
  // the print button is left of the exit button.
  TFormBookPrint form(nullptr);
  EXPECT_EQ(form.VirtualTree->Left(), 0);
  EXPECT_LT(form.BtnPrint->Left(), form.BtnExit->Left());
}

}  // namespace
