// The book window's command dispatcher and key table, in the running viewer on the sample book.
#include "ViewerFixture.h"

#include "MessageBoxSupport.h"
#include "common/ActionBase.h"
#include "common/ExamResult.h"
#include "common/Utils.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlObject.h"
#include "page/LstContent.h"
#include "platform/shell/Shell.h"
#include "platform/vcl/Forms.h"
#include "page/BasicNodeData.h"
#include "page/ListIndex.h"
#include "shell/BookSettings.h"
#include "shell/FormBookPrint.h"
#include "shell/FormPrintDictionary.h"
#include "shell/FormSelectPages.h"
#include "shell/History.h"
#include "shell/ProgramEntry.h"
#include "shell/WndContent.h"
#include "shell/WndIndexer.h"
#include "shell/WndLibro.h"
#include "shell/WndPanel.h"
#include "shell/ShellServices.h"
#include "platform/win32/WindowQt.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVariant>

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace viewertest;
using testsupport::EnvVar;
using testsupport::TempDir;

TCtrlButton* ButtonOf(TWndBase* bar, const QString& name) {
  for (int i = 0; i < bar->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TCtrlButton*>(bar->GetControl(i)); b != nullptr && b->Name() == name) return b;
  return nullptr;
}

void ClickButton(TWndBase* bar, const QString& name) {
  TCtrlButton* b = ButtonOf(bar, name);
  ASSERT_NE(b, nullptr) << name.toStdString();
  Click(bar, b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
}

void Send(int32_t code, intptr_t parameter = 0) { Book()->DispatchCommand(new TActionBase(Book(), code, parameter, 0)); }

void CloseViewer() { Send(cmdClose); }

float Zoom() { return Book()->Content()->GetZoom(); }

// A record that counts its deletions.
struct CountedAction : TActionLinkUrl {
  CountedAction(void* sender, int32_t code, int* deleted) : TActionLinkUrl(sender, code), Deleted(deleted) {
    Url = QStringLiteral("una dirección que vive en el montón, larga como para no caber en la cadena");
  }
  ~CountedAction() override { ++*Deleted; }
  int* Deleted;
};

std::vector<QString> gTips;
void RecordTip(TWndBase*, TPoint, const TRect*, TCtrlObject*, const QString& text) { gTips.push_back(text); }

class DispatcherTest : public TViewerSuite {
 protected:
  void SetUp() override {
    testsupport::gBoxes.clear();
    SetMessageBoxProc(&testsupport::RecordBox);
    gTips.clear();
    SetShowToolTipProc(&RecordTip);
    // A stand-in for the desktop's opener, first on PATH: it logs the targets it is given.
    const QString script = bin.File(QStringLiteral("xdg-open"));
    testsupport::WriteFileBytes(script, QByteArray("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"") +
                                            QFile::encodeName(bin.File(QStringLiteral("log"))) + "\"\n");
    ::chmod(QFile::encodeName(script).constData(), 0755);
    const char* old = std::getenv("PATH");
    path = std::make_unique<EnvVar>("PATH", bin.Path() + u':' + QString::fromLocal8Bit(old ? old : ""));
  }
  void TearDown() override {
    SetShowToolTipProc(nullptr);
    SetMessageBoxProc(nullptr);
    SetManualTimerClock(false);
    for (const auto& box : testsupport::gBoxes) ADD_FAILURE() << "box: " << box.text.toStdString();
  }
  QStringList Opened() {
    const QString text = QString::fromLocal8Bit(testsupport::ReadFileBytes(bin.File(QStringLiteral("log"))));
    QFile::remove(bin.File(QStringLiteral("log")));
    return text.split(u'\n', Qt::SkipEmptyParts);
  }
  static bool Started() { return ShownPage() == 101; }

  TempDir bin;
  std::unique_ptr<EnvVar> path;
  TReaderHome home;
};

TEST_F(DispatcherTest, ZoomFitAndBars) {
  std::vector<float> zooms;
  TViewerScript script;
  script.Then(&Started).Do([&] {
    auto key = [](int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier) { PressKey(qtKey, mods); };
    key(Qt::Key_F6);
    zooms.push_back(Zoom());
    key(Qt::Key_F6);
    zooms.push_back(Zoom());
    Book()->Content()->SetZoom(1.2F);
    key(Qt::Key_F6);
    zooms.push_back(Zoom());
    // Steps of 0.01 up and down come back to 1.0 within rounding: F6 then enlarges.
    for (int i = 0; i < 7; ++i) key(Qt::Key_F8);
    for (int i = 0; i < 7; ++i) key(Qt::Key_F7);
    key(Qt::Key_F6);
    zooms.push_back(Zoom());
    Book()->Content()->SetZoom(0.505F);
    key(Qt::Key_F7);
    zooms.push_back(Zoom());
    key(Qt::Key_F7);
    zooms.push_back(Zoom());

    // Fit modes in turn, each named in a tip at the pointer: from 3 the next is 0.
    Book()->Content()->SetFitMode(3);
    key(Qt::Key_F3);
    EXPECT_EQ(Book()->Content()->GetFitMode(), 0);
    ASSERT_EQ(gTips.size(), 1u);
    EXPECT_EQ(gTips[0], LanguageTable->GetText(QStringLiteral("PageStretch3")));

    // F5 hides both bars, Escape shows them; F4 hides the index area, again shows the contents.
    key(Qt::Key_F5);
    EXPECT_FALSE(Book()->MainBar()->Visible());
    EXPECT_FALSE(Book()->ToolPanel()->Visible());
    EXPECT_EQ(Book()->Content()->Width(), Book()->Width() - Book()->ContentsPanel()->Width());
    key(Qt::Key_Escape);
    EXPECT_TRUE(Book()->MainBar()->Visible());
    key(Qt::Key_F4);
    EXPECT_FALSE(Book()->ContentsPanel()->Visible());
    EXPECT_EQ(Book()->Content()->Left(), 0);
    key(Qt::Key_F4);
    EXPECT_TRUE(Book()->ContentsPanel()->Visible());
    // The dictionary panel takes the place of the contents; its command again hides it.
    Send(cmdDictionaryPanel);
    EXPECT_TRUE(Book()->DictionaryPanel()->Visible());
    EXPECT_FALSE(Book()->ContentsPanel()->Visible());
    Send(cmdDictionaryPanel);
    EXPECT_FALSE(Book()->DictionaryPanel()->Visible());
    Send(cmdContentsPanel);
    EXPECT_TRUE(Book()->ContentsPanel()->Visible());
  });
  // Alt+F4 is the form's own close: the viewer ends.
  script.Do([] { PressKey(Qt::Key_F4, Qt::AltModifier); });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_TRUE(script.Finished());
  ASSERT_EQ(zooms.size(), 6u);
  EXPECT_FLOAT_EQ(zooms[0], 1.3F);
  EXPECT_FLOAT_EQ(zooms[1], 1.0F);
  EXPECT_FLOAT_EQ(zooms[2], 1.0F);
  EXPECT_FLOAT_EQ(zooms[3], 1.3F);
  EXPECT_NEAR(zooms[4], 0.5F, 1e-6);
  EXPECT_NEAR(zooms[5], 0.5F, 1e-6);
}

TEST_F(DispatcherTest, HistoryButtonsStepThroughThePagesReached) {
  std::vector<int> shown;
  TViewerScript script;
  auto at = [&](int page) {
    return [&shown, page] {
      if (ShownPage() != page) return false;
      shown.push_back(page);
      return true;
    };
  };
  script.Then(&Started)
      .Do([] {
        Send(cmdGotoPage, 201);
        Send(cmdGotoPage, 302);
        Send(cmdGotoPage, 403);
        EXPECT_EQ(Book()->History()->Count(), 4);  // the first page too
        EXPECT_TRUE(Book()->BackButton()->Enabled());
        EXPECT_FALSE(Book()->ForwardButton()->Enabled());
        ClickButton(Book()->MainBar(), QStringLiteral("BtnHistPrev"));
      })
      .Then(at(302))
      .Do([] { ClickButton(Book()->MainBar(), QStringLiteral("BtnHistPrev")); })
      .Then(at(201))
      .Do([] {
        EXPECT_TRUE(Book()->ForwardButton()->Enabled());
        ClickButton(Book()->MainBar(), QStringLiteral("BtnHistNext"));
      })
      .Then(at(302))
      .Do([] {
        // A new page cuts off what lay ahead; 111 of the page shown loads nothing and still pushes.
        Send(cmdGotoPage, 501);
        Send(cmdGotoPage, 501);
        EXPECT_EQ(Book()->History()->Count(), 5);
        EXPECT_FALSE(Book()->ForwardButton()->Enabled());
        // A code below 1 (no contents read) pushes nothing.
        Send(cmdGotoPage, 0);
        EXPECT_EQ(Book()->History()->Count(), 5);
        CloseViewer();
      });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_EQ(shown, (std::vector<int>{302, 201, 302}));
}

TEST_F(DispatcherTest, TheLastPageReadInThePreviousRun) {
  SetManualTimerClock(true);
  TViewerScript first;
  first.Then(&Started).Do([] { Send(cmdGotoPage, 402); }).Then([] { return ShownPage() == 402; }).Do([] {
    AdvanceTimerClock(25000);  // the visit of page 402
    CloseViewer();
  });
  EXPECT_EQ(first.Run(), 0);
  TViewerScript second;
  second.Then(&Started).Do([] { Send(cmdLastRead); }).Then([] { return ShownPage() == 402; }).Do(&CloseViewer);
  EXPECT_EQ(second.Run(), 0);
  EXPECT_TRUE(second.Finished());
}

TEST_F(DispatcherTest, ScriptCallsAliasesAndElements) {
  TViewerScript script;
  script.Then(&Started).Do([&] {
    TWndLibro* book = Book();
    const QVariant control = book->ScriptCall(nullptr, QString(), QStringLiteral("FINDCTRL"), {QStringLiteral("portada titulo")});
    ASSERT_NE(control.value<TCtrlObject*>(), nullptr);
    EXPECT_EQ(control.value<TCtrlObject*>()->Name(), QStringLiteral("portada titulo"));
    EXPECT_EQ(book->ScriptCall(nullptr, QString(), QStringLiteral("FindCtrl"), {QStringLiteral("nadie")}).value<TCtrlObject*>(),
              nullptr);
    // The last of the page's labels (type 11).
    EXPECT_EQ(book->ScriptCall(nullptr, QString(), QStringLiteral("findbytype"), {11}).value<TCtrlObject*>()->Name(),
              QStringLiteral("portada subtitulo"));
    EXPECT_FALSE(book->ScriptCall(nullptr, QString(), QStringLiteral("Desconocida"), {1}).isValid());
    book->ScriptCall(nullptr, QString(), QStringLiteral("NextPage"), {});
    EXPECT_EQ(ShownPage(), 102);
    book->ScriptCall(nullptr, QString(), QStringLiteral("PrevPage"), {});
    EXPECT_EQ(ShownPage(), 101);
    // An alias in capitals reaches the page of the same alias in lower case, and is a history step.
    book->ScriptCall(nullptr, QString(), QStringLiteral("GotoPage"), {QStringLiteral("ESTADOS")});
    EXPECT_EQ(ShownPage(), 301);
    EXPECT_EQ(book->History()->Count(), 2);
    book->ScriptCall(nullptr, QString(), QStringLiteral("Invalidate"), {});
    // ShowElement keeps the letter case: the reference "ficha" opens the worksheet, "FICHA" nothing.
    book->ScriptCall(nullptr, QString(), QStringLiteral("ShowElement"), {QStringLiteral("FICHA")});
    EXPECT_TRUE(Opened().isEmpty());
    book->ScriptCall(nullptr, QString(), QStringLiteral("ShowElement"), {QStringLiteral("ficha")});
    const QStringList opened = Opened();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/00001042/ficha-agua.pdf")));
    // Command 115 opens the element of the parameter's absolute value.
    Send(cmdOpenMedia, -1042);
    EXPECT_EQ(Opened().size(), 1);
    CloseViewer();
  });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_TRUE(script.Finished());
}

// The widgets of the book's own edits and lists that show in the page window.
template <typename T>
int ShownWidgets() {
  int shown = 0;
  for (T* w : WidgetOfWindow(Book()->Content()->GetHandle())->findChildren<T*>())
    if (w->isVisible()) ++shown;
  return shown;
}

TEST_F(DispatcherTest, AnExercisePageShowsItsEditsAndTheMagnifierOpens) {
  TViewerScript script;
  script.Then([] { return ShownPage() == 101; })
      .Do([] {
        // The shell's page-view services are those of the run: F9 opens and closes the magnifier.
        EXPECT_NE(dynamic_cast<TShellPageViewServices*>(PageViewServices()), nullptr);
        PressKey(Qt::Key_F9);
        EXPECT_TRUE(Book()->Content()->IsMagnifierActive());
        PressKey(Qt::Key_F9);
        EXPECT_FALSE(Book()->Content()->IsMagnifierActive());
        EXPECT_EQ(ShownWidgets<QLineEdit>() + ShownWidgets<QComboBox>() + ShownWidgets<QPlainTextEdit>(), 0);
        Send(cmdGotoPage, 504);
      })
      .Then([] { return ShownPage() == 504; })
      .Do([] {
        // The self-assessment page: a drop-down list, a one-line answer and a written answer.
        EXPECT_EQ(ShownWidgets<QComboBox>(), 1);
        EXPECT_EQ(ShownWidgets<QLineEdit>(), 1);
        EXPECT_EQ(ShownWidgets<QPlainTextEdit>(), 1);
        Send(cmdGotoPage, 102);
      })
      .Then([] { return ShownPage() == 102; })
      .Do([] {
        // They go with their page.
        EXPECT_EQ(ShownWidgets<QLineEdit>() + ShownWidgets<QComboBox>() + ShownWidgets<QPlainTextEdit>(), 0);
        CloseViewer();
      });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_TRUE(script.Finished());
}

TEST_F(DispatcherTest, UnknownAndUnwiredCodesEndFreedAndTheExamPluginAnswers) {
  int deleted = 0;
  TViewerScript script;
  script.Then(&Started).Do([&] {
    // An unknown code, codes the book window leaves to the windows that raise them, and tips given the
    // wrong kind of record.
    for (int32_t code : {9999, 114, 142, 116, 132, 133}) Book()->DispatchCommand(new CountedAction(Book(), code, &deleted));
    Book()->PostCommand(new CountedAction(Book(), 9998, &deleted));
  }).Then([&] { return deleted == 7; }).Do([] {
    // F11: the exam-result plug-in of the program folder is asked for the page shown (it stays loaded from
    // one run to the next: its count goes on).
    void* before = dlopen(QFile::encodeName(ExamResultPluginPath()).constData(), RTLD_NOW | RTLD_NOLOAD);
    const int calls = before != nullptr ? *static_cast<int*>(dlsym(before, "ExamTestCreateCalls")) : 0;
    if (before != nullptr) dlclose(before);
    PressKey(Qt::Key_F11);
    void* plugin = dlopen(QFile::encodeName(ExamResultPluginPath()).constData(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(*static_cast<int*>(dlsym(plugin, "ExamTestCreateCalls")), calls + 1);
    EXPECT_EQ(*static_cast<void**>(dlsym(plugin, "ExamTestLastForm")), Application()->MainForm());
    dlclose(plugin);
    CloseViewer();
  });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_EQ(deleted, 7);
}

// The form of the class among the main form's components while it runs modally, or null.
template <class TFormClass>
TFormClass* OpenForm() {
  TCustomForm* main = Application()->MainForm();
  for (int i = 0; main != nullptr && i < main->ComponentCount(); ++i)
    if (auto* form = dynamic_cast<TFormClass*>(main->Component(i))) return form;
  return nullptr;
}

TEST_F(DispatcherTest, ThePrintCommandOpensThePagePrintingOrTheDictionaryForm) {
  const TBookSettings saved = BookSettings();
  bool pageForm = false, pageChecked = false, dictionaryForm = false;
  QString footer;
  TViewerScript script;
  script.Then(&Started).Do([&] {
    // The page printing form over the book, the page shown checked, the footer lines of the settings; OK
    // writes them back.
    BookSettings().ImprDescrip1 = QStringLiteral("Colegio");
    QTimer::singleShot(0, [&] {
      TFormBookPrint* form = OpenForm<TFormBookPrint>();
      pageForm = form != nullptr && form->Modal();
      if (form == nullptr) return;
      for (PVirtualNode n = form->Tree()->GetFirstChecked(); n != nullptr; n = form->Tree()->GetNextChecked(n))
        if (const TBasicNodeData* d = form->GetNodeData(n); d->NodeType == ntPage && d->Code == 101) pageChecked = true;
      footer = form->GetFooter1();
      form->SetFooter1(QStringLiteral("Colegio nuevo"));
      form->SetModalResult(mrOk);
    });
    Send(cmdPrintPages);
    // With the dictionary panel shown: the dictionary's form.
    Send(cmdDictionaryPanel);
    QTimer::singleShot(0, [&] {
      TFormPrintDictionary* form = OpenForm<TFormPrintDictionary>();
      dictionaryForm = form != nullptr && form->Modal() && form->TreeView->GetFirst() != nullptr;
      if (form != nullptr) form->SetModalResult(mrCancel);
    });
    Send(cmdPrintPages);
    CloseViewer();
  });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_TRUE(pageForm);
  EXPECT_TRUE(pageChecked);
  EXPECT_EQ(footer, QStringLiteral("Colegio"));
  EXPECT_EQ(BookSettings().ImprDescrip1, QStringLiteral("Colegio nuevo"));
  EXPECT_TRUE(dictionaryForm);
  BookSettings() = saved;
}

TEST_F(DispatcherTest, WithSelectContentTheReaderChoosesTheContentsRowsAtTheStart) {
  home.Set(QStringLiteral("SelectContent"), QStringLiteral("1"));
  bool shown = false;
  std::vector<int> pages;
  TViewerScript script;
  script.Then([] { return OpenForm<TFormSelectContent>() != nullptr; }).Do([&] {
    // The form runs modally over the main form while the book window starts: only one page stays checked.
    TFormSelectContent* form = OpenForm<TFormSelectContent>();
    shown = form->Modal() && form->ContentsPanel != nullptr;
    TVirtualStringTree* tree = form->Tree();
    form->CmdUncheckAllClick();
    for (PVirtualNode n = tree->GetFirst(); n != nullptr; n = tree->GetNext(n))
      if (const TBasicNodeData* d = form->GetNodeData(n); d->NodeType == ntPage && d->Code == 101)
        tree->SetCheckState(n, TCheckState::csCheckedNormal);
    form->Close();
  }).Then([] { return Book() != nullptr && Book()->ContentsPanel() != nullptr && OpenForm<TFormSelectContent>() == nullptr; })
    .Do([&] {
      TWndIndexer* panel = Book()->ContentsPanel();
      for (int i = 0; i < panel->Rows()->Count(); ++i)
        if (panel->Row(i)->Value != 0) pages.push_back(panel->Row(i)->Value);
      CloseViewer();
    });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(pages, std::vector<int>{101});
}

}  // namespace
