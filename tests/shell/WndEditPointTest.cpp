// The reading-point dialog, the note dialog and the reading-point finder, on the program's own skin and on
// a user database with the points of two readers.
#include "shell/WndEditPoint.h"

#include "BookFixture.h"
#include "ReaderToolsSupport.h"
#include "ShellTestSupport.h"

#include "common/Background.h"
#include "common/SqlUtils.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlEdit.h"
#include "page/CtrlLabel.h"
#include "page/CtrlListBox.h"
#include "page/CtrlStyles.h"
#include "page/CtrlTools.h"
#include "page/LstPagina.h"
#include "platform/ibx/IBSQL.h"
#include "shell/ModalDialog.h"
#include "shell/ShellServices.h"
#include "shell/WndContent.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using readertest::CentreOf;
using readertest::OpenWindow;
using readertest::PostClick;
using readertest::PostKey;
using readertest::WhenLoopRuns;

// One page; the reading points of readers 1 and 2 come from ResetPoints.
const char* const kPointsBook = R"json({
  "pages": {
    "elements": [{"codigo": 100, "tipo_elem": 8, "nombre": "fondo",
                  "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$00FFFFFF"}}}],
    "blocks": [{"codigo": 10, "elementos": [{"codigo": 1, "elemento": 100, "ancho": 300, "altura": 200, "flags": 2}]}],
    "pages": [{"codigo": 5, "bloque": 10}]
  }
})json";

// The book is opened once for the suite, while each test gets its own reader window and the same
// four points. The finder tests below inherit the static pair, so their suite opens and closes the
// book for itself.
class ReaderDialogsTest : public readertest::TBookToolsTest {
 protected:
  static void SetUpTestSuite() { OpenSuite(kPointsBook); }
  static void TearDownTestSuite() { CloseSuite(); }
  void SetUp() override {
    // A fatal failure inside OpenBook ends only that function; the macro makes SetUp return too,
    // so no points are written for a book that did not open.
    ASSERT_NO_FATAL_FAILURE(OpenBook(100, 80, 640, 480));
    ResetPoints();
  }
  void TearDown() override { CloseBook(); }
  TStyleInputDialog* Style() const { return StyleList->InputDialog.get(); }
  // The points of the description again, whatever a test deleted.
  void ResetPoints() {
    // This query object is shared by the helpers and tests here that touch the table. Each use is
    // paired with a close guard, so one has ended before the next begins.
    TIBSQL& q = module.SqlQuery2;
    TSqlCloseGuard close(q);
    // The table is emptied first, so the same codes 21 to 24 can be inserted again for each test.
    SqlOpenStatement(q, QStringLiteral("DELETE FROM punto_lectura"));
    struct Row {
      int code, user, block;
      const char* name;
      int x, y;
    };
    // Point 22 belongs to reader 2 and shows whether a finder mixes up readers. Point 24 has block
    // 0, which means it lies on no page.
    for (const Row& r : {Row{21, 1, 5, "Uno", 10, 120}, Row{22, 2, 5, "Ajeno", 30, 40}, Row{23, 1, 5, "Dos", 20, 240},
                         Row{24, 1, 0, "Sin página", 0, 0}}) {
      SqlSetStatement(q, QStringLiteral("INSERT INTO punto_lectura (codigo, usuario, bloque, nombre, coorx, coory) "
                                        "VALUES (:codigo, :usuario, :bloque, :nombre, :coorx, :coory)"));
      SqlSetParamInt(q, QStringLiteral("codigo"), r.code);
      SqlSetParamInt(q, QStringLiteral("usuario"), r.user);
      SqlSetParamInt(q, QStringLiteral("bloque"), r.block);
      SqlSetParamString(q, QStringLiteral("nombre"), QString::fromUtf8(r.name));
      SqlSetParamInt(q, QStringLiteral("coorx"), r.x);
      SqlSetParamInt(q, QStringLiteral("coory"), r.y);
      SqlExecute(q);
    }
    SqlCommit(q);
  }
  // Looks a point up by its own code in the table, so a test can tell a real deletion from a name
  // that merely left the list.
  int CountPoints(int code) {
    TIBSQL& q = module.SqlQuery2;
    TSqlCloseGuard close(q);
    SqlOpenByInt(q, QStringLiteral("SELECT COUNT(*) FROM punto_lectura WHERE codigo= :codigo"), QStringLiteral("codigo"),
                 code);
    return q.Fields(0)->AsInteger();
  }

};

// ---- The reading-point dialog ----------------------------------------------------------------------------

TEST_F(ReaderDialogsTest, PointNameEnablesOkFromASingleCharacter) {
  TModalDialog<TWndEditPoint> dialog(new TWndEditPoint);
  dialog->ApplyStyle(Style());
  dialog->SetParent(parent);
  // The rule is length, not content: the empty name keeps OK disabled, a single space is kept
  // untrimmed and enables it, and deleting that space disables it again.
  dialog->SetPointName(QString());
  dialog->Show(true);
  const HWND h = dialog->GetHandle();
  EXPECT_FALSE(dialog->AcceptButton()->Enabled());
  readertest::Key(h, Qt::Key_Space, QStringLiteral(" "));
  EXPECT_EQ(dialog->GetPointName(), QStringLiteral(" "));
  EXPECT_TRUE(dialog->AcceptButton()->Enabled());
  readertest::Key(h, Qt::Key_Backspace, QString());
  EXPECT_FALSE(dialog->AcceptButton()->Enabled());
  // A name longer than the column is cut to it.
  dialog->SetPointName(QString(200, u'x'));
  EXPECT_EQ(dialog->GetPointName().size(), kReaderItemNameLength);
}

TEST_F(ReaderDialogsTest, PointDialogResultsFormOneTable) {
  // Close and Closed differ: Close clicks the dialog's own close button, while Closed posts
  // WM_CLOSE, which destroys the window and the dialog with it.
  enum class Input { Ok, Enter, Delete, Cancel, Close, Escape, Closed };
  struct Case {
    const char* name;
    Input input;
    int result;
  };
  // With an empty name OK and Enter do nothing.
  const Case cases[] = {
      {"Casa", Input::Ok, 1},     {"Casa", Input::Enter, 1},  {"Casa", Input::Delete, 6},
      {"Casa", Input::Cancel, 2}, {"Casa", Input::Close, 2},  {"Casa", Input::Escape, 2},
      {"Casa", Input::Closed, 2}, {"", Input::Ok, 2},         {"", Input::Enter, 2},
  };
  for (const Case& c : cases) {
    // A new dialog for each row, because the Closed row destroys its dialog and the others leave a
    // modal result behind.
    TModalDialog<TWndEditPoint> dialog(new TWndEditPoint);
    dialog->ApplyStyle(Style());
    dialog->SetParent(parent);
    dialog->SetPointName(QString::fromUtf8(c.name));
    const HWND h = dialog->GetHandle();
    // The input is posted rather than sent, so it waits in the queue until the modal loop below
    // starts and takes it.
    switch (c.input) {
      case Input::Ok: PostClick(h, CentreOf(dialog->AcceptButton())); break;
      case Input::Enter: PostKey(h, Qt::Key_Return, QStringLiteral("\r")); break;
      case Input::Delete: PostClick(h, CentreOf(dialog->DeleteButton())); break;
      case Input::Cancel: PostClick(h, CentreOf(dialog->CancelButton())); break;
      case Input::Close: PostClick(h, CentreOf(dialog->CloseButton())); break;
      case Input::Escape: PostKey(h, Qt::Key_Escape); break;
      case Input::Closed: PostMessageW(h, WM_CLOSE, 0, 0); break;
    }
    EXPECT_EQ(readertest::RunModal(dialog), c.result) << c.name << " " << static_cast<int>(c.input);
    EXPECT_EQ(dialog.Alive(), c.input != Input::Closed);  // a closed dialog went with its window, once
  }
}

TEST_F(ReaderDialogsTest, NewPointOffersNoDeleteAndPlacesItsControlsInTheFrame) {
  // The page view asks for a new point's name without the delete button; the dialog shows over the owner.
  bool seen = false;
  // EditReadingPointDialog blocks until its dialog closes, so the checks are queued beforehand and
  // run inside its loop, where the open dialog is found by its type.
  WhenLoopRuns([&] {
    TWndEditPoint* dialog = OpenWindow<TWndEditPoint>();
    ASSERT_NE(dialog, nullptr);
    // An assertion in the lambda leaves only the lambda. This flag lets the test itself notice if
    // the callback never ran and its checks were skipped.
    seen = true;
    const TRect& client = Style()->BackInfo.ClRect;
    EXPECT_FALSE(dialog->DeleteButton()->Visible());
    EXPECT_EQ(dialog->Width(), 430);
    EXPECT_EQ(dialog->Height(), 140);
    // The parent starts at 100 and leaves 210 pixels spare, so half of them puts the dialog at
    // 205.
    EXPECT_EQ(dialog->Left(), 100 + (640 - 430) / 2);  // centred on its parent
    TCtrlLabel* label = dialog->DescriptionLabel();
    EXPECT_EQ(label->Left(), client.Left);
    EXPECT_EQ(label->Top(), client.Top);
    TCtrlEdit* edit = dialog->NameEdit();
    EXPECT_EQ(edit->Left(), client.Left);
    EXPECT_EQ(edit->Top(), label->Top() + label->Height());
    EXPECT_GT(label->Height(), 0);
    EXPECT_EQ(edit->Width(), 430 - client.Left - client.Right);
    EXPECT_EQ(dialog->DeleteButton()->Left(), client.Left);
    EXPECT_EQ(dialog->DeleteButton()->Top(), dialog->CancelButton()->Top());
    EXPECT_EQ(dialog->FocusedControl(), edit);
    // Ends the modal call below. It is posted, so the dialog closes only after the lambda has
    // returned.
    PostKey(dialog->GetHandle(), Qt::Key_Escape);
  });
  QString name = QStringLiteral("Página 5");
  // The last argument says whether the delete button is offered: false here for a new point, true
  // below for an existing one.
  EXPECT_EQ(PageViewServices()->EditReadingPointDialog(parent, name, false), 2);
  EXPECT_TRUE(seen);
  EXPECT_EQ(name, QStringLiteral("Página 5"));  // cancelled: unchanged

  // An existing point's dialog shows it, and OK hands back the typed name.
  WhenLoopRuns([&] {
    TWndEditPoint* dialog = OpenWindow<TWndEditPoint>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->DeleteButton()->Visible());
    EXPECT_EQ(dialog->GetPointName(), QStringLiteral("Página 5"));
    // End puts the caret after the existing name, so the typed letter is appended whatever was
    // selected when the dialog opened.
    readertest::Key(dialog->GetHandle(), Qt::Key_End);
    readertest::Type(dialog->GetHandle(), QStringLiteral("b"));
    PostKey(dialog->GetHandle(), Qt::Key_Return, QStringLiteral("\r"));
  });
  EXPECT_EQ(PageViewServices()->EditReadingPointDialog(parent, name, true), 1);
  EXPECT_EQ(name, QStringLiteral("Página 5b"));
}

// ---- The note dialog ----------------------------------------------------------------------------------

TEST_F(ReaderDialogsTest, NoteNeedsBothEditsAndTabAlternatesBetweenThem) {
  TModalDialog<TWndEditPostit> dialog(new TWndEditPostit);
  dialog->ApplyStyle(Style());
  dialog->SetParent(parent);
  dialog->Show(true);
  // Unlike the point dialog's name edit, these are native child windows. Keys go to their own
  // handles, and focus and text are read with Win32 calls.
  const HWND title = dialog->TitleEdit();
  const HWND text = dialog->TextEdit();
  ASSERT_NE(title, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(GetFocus(), title);  // shown: the title takes the keyboard
  EXPECT_FALSE(dialog->AcceptButton()->Enabled());

  // Tab alternates between the edits only, from either of them.
  const HWND order[] = {text, title, text};
  // Starting from the title, three Tabs cover both directions and one repeat. Each key goes to the
  // window that has the focus at that moment, not to the dialog.
  for (HWND next : order) {
    readertest::Key(GetFocus(), Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(GetFocus(), next);
  }
  EXPECT_EQ(GetWindowTextString(text), QString());  // no tab was typed

  // The loop left the focus on the text edit.
  SetFocus(title);
  readertest::Type(title, QStringLiteral("Río"));
  EXPECT_FALSE(dialog->AcceptButton()->Enabled());  // a title without a text
  readertest::Type(text, QStringLiteral("a"));
  readertest::Key(text, Qt::Key_Return, QStringLiteral("\r"));
  readertest::Type(text, QStringLiteral("b"));
  EXPECT_EQ(dialog->GetText(), QStringLiteral("a\r\nb"));  // Return adds a line
  EXPECT_TRUE(dialog->AcceptButton()->Enabled());
  // Return in the text edit must not close the dialog, although the same key in the title edit
  // accepts it, as the next test shows.
  EXPECT_EQ(dialog->ModalResult(), 0);
  // Emptied through the API and not by keys, which shows that the button follows any change of the
  // text and not just typing.
  SetWindowTextW(title, QString());
  EXPECT_FALSE(dialog->AcceptButton()->Enabled());  // a text without a title

  // The captions and the edits under them, in the frame; the edits in Arial 18 bold.
  const TRect& client = Style()->BackInfo.ClRect;
  EXPECT_EQ(dialog->TitleCaption()->Left(), client.Left);
  EXPECT_EQ(dialog->TitleCaption()->Top(), client.Top);
  EXPECT_EQ(dialog->TextCaption()->Top(), client.Top + 48);
  TRect r;
  // GetWindowRect answers in screen coordinates, so the dialog's client origin is converted to the
  // screen too and subtracted before comparing with the frame's insets.
  GetWindowRect(text, &r);
  TPoint origin{0, 0};
  ClientToScreen(dialog->GetHandle(), &origin);
  EXPECT_EQ(r.Left - origin.X, client.Left);
  EXPECT_EQ(r.Top - origin.Y, client.Top + 48 + 18);
  EXPECT_EQ(r.Height(), 145);
  EXPECT_EQ(r.Width(), 390 - client.Left - client.Right);
  LOGFONTW font;
  // GetObjectW returns the number of bytes it stored. Checking that first keeps the lines below
  // from reading an unfilled structure.
  ASSERT_EQ(GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(title, WM_GETFONT, 0, 0)), sizeof(font), &font),
            static_cast<int>(sizeof(font)));
  EXPECT_EQ(font.lfFaceName, QStringLiteral("Arial"));
  EXPECT_EQ(font.lfHeight, 18);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
}

TEST_F(ReaderDialogsTest, NoteDialogHandsBackWhatWasTypedOnOkOnly) {
  struct Case {
    int qtKey;  // typed in the title edit
    int result;
    const char* title;
  };
  // Both rows type the same X into the title. Return hands back "Mi notaX", while Escape must
  // leave the caller's "Mi nota" as it was.
  const Case cases[] = {{Qt::Key_Return, 1, "Mi notaX"}, {Qt::Key_Escape, 2, "Mi nota"}};
  for (const Case& c : cases) {
    QString title = QStringLiteral("Mi nota");
    QString text = QStringLiteral("Primera\r\nSegunda");
    WhenLoopRuns([&] {
      TWndEditPostit* dialog = OpenWindow<TWndEditPostit>();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(GetWindowTextString(dialog->TextEdit()), QStringLiteral("Primera\r\nSegunda"));
      EXPECT_TRUE(dialog->AcceptButton()->Enabled());
      readertest::Key(dialog->TitleEdit(), Qt::Key_End);
      readertest::Type(dialog->TitleEdit(), QStringLiteral("X"));
      // The key goes to the title because the text edit would take Return as a new line. It is
      // posted so that the dialog does not close under the running lambda.
      PostKey(dialog->TitleEdit(), c.qtKey, c.qtKey == Qt::Key_Return ? QStringLiteral("\r") : QString());
    });
    EXPECT_EQ(PageViewServices()->EditPostitDialog(parent, title, text), c.result);
    EXPECT_EQ(title, QString::fromUtf8(c.title));
    EXPECT_EQ(text, QStringLiteral("Primera\r\nSegunda"));
  }
  // The title takes 128 characters at most.
  TModalDialog<TWndEditPostit> dialog(new TWndEditPostit);
  dialog->SetTitle(QString(300, u't'));
  dialog->Show(true);
  EXPECT_EQ(dialog->GetTitle().size(), kReaderItemNameLength);
}

// ---- The reading-point finder -------------------------------------------------------------------------

class PointFinderTest : public ReaderDialogsTest {
 protected:
  void SetUp() override {
    // The base goes first: it opens the window that the finder sits on and writes the points it
    // lists.
    ReaderDialogsTest::SetUp();
    Open(1, parent);
  }
  // A new finder of the reader over the parent window, shown.
  void Open(int user, TWndBase* over) {
    // A test may call this again to replace the finder from SetUp. The new one is built before the
    // assignment destroys the old one.
    finder = std::make_unique<TModalDialog<TWndFindPoint>>(new TWndFindPoint);
    (*finder)->ApplyStyle(Style());
    (*finder)->SetUserCode(user);
    (*finder)->SetParent(over);
    (*finder)->Show(true);
  }
  void TearDown() override {
    // The finder sits on the parent window and reads the book's database, so it must go before the
    // base closes the book.
    finder.reset();
    ReaderDialogsTest::TearDown();
  }
  TWndFindPoint* Finder() const { return finder->Get(); }
  QStringList Names() const {
    QStringList names;
    TStringList* items = Finder()->ListBox()->Items();
    for (int i = 0; i < items->Count(); ++i) names << items->Get(i);
    return names;
  }
  // Setting the index from code is followed by an explicit SelectionChanged, the step that updates
  // the buttons and the chosen point. The index is read back from the list box, so the finder gets
  // what the box really holds.
  void Select(int index) {
    Finder()->ListBox()->SetItemIndex(index);
    Finder()->SelectionChanged(Finder()->ListBox()->ItemIndex());
  }
  // One answer stands for both buttons because they must be enabled together; a mismatch is
  // reported here, whichever test asked.
  bool GoAndDelete() const {
    EXPECT_EQ(Finder()->GoButton()->Enabled(), Finder()->DeleteButton()->Enabled());
    return Finder()->GoButton()->Enabled();
  }

  std::unique_ptr<TModalDialog<TWndFindPoint>> finder;
};

TEST_F(PointFinderTest, ListsTheReadersOwnPointsAndEnablesGoForAPointOnAPage) {
  // "Ajeno" is missing because it belongs to reader 2. "Sin página" is listed even though there is
  // no page to go to.
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("Uno"), QStringLiteral("Dos"), QStringLiteral("Sin página")}));
  EXPECT_FALSE(GoAndDelete());  // nothing selected
  struct Case {
    int index;
    bool enabled;
    int block, x, y;
  };
  // Points on a page alternate with choices that lead nowhere, so leftovers show: index 2 after
  // index 0 must bring block 5 and (10, 120) back to zeros, and -1 must do the same after index 1.
  for (const Case& c : {Case{0, true, 5, 10, 120}, Case{2, false, 0, 0, 0}, Case{1, true, 5, 20, 240}, Case{-1, false, 0, 0, 0}}) {
    Select(c.index);
    EXPECT_EQ(GoAndDelete(), c.enabled) << c.index;
    EXPECT_EQ(Finder()->ChosenBlock(), c.block) << c.index;
    EXPECT_EQ(Finder()->ChosenX(), c.x) << c.index;
    EXPECT_EQ(Finder()->ChosenY(), c.y) << c.index;
  }
  // A point that vanished meanwhile is chosen as nothing.
  {
    TIBSQL& q = module.SqlQuery2;
    TSqlCloseGuard close(q);
    SqlOpenStatement(q, QStringLiteral("DELETE FROM punto_lectura WHERE codigo = 23"));
    SqlCommit(q);
  }
  // The list still has "Dos" at index 1, but its row 23 is gone. The finder therefore has to look
  // in the table at each selection and not rely on what it read when it filled the list.
  Select(1);
  EXPECT_FALSE(GoAndDelete());
  EXPECT_EQ(Finder()->ChosenBlock(), 0);
}

TEST_F(PointFinderTest, EnterAcceptsOnlyWithAPointToGoTo) {
  const HWND h = Finder()->GetHandle();
  // Sent directly and not through RunModal, because a Return that is ignored would not end a modal
  // loop.
  readertest::Key(h, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(Finder()->ModalResult(), 0);  // nothing selected: stays
  Select(1);
  PostKey(h, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(readertest::RunModal(*finder), 1);
  EXPECT_EQ(Finder()->ChosenY(), 240);
  // The same finder is run again: accepting or cancelling ends the loop but leaves the dialog and
  // its selection in place, so "Dos" need not be selected a second time.
  PostClick(h, CentreOf(Finder()->GoButton()));
  EXPECT_EQ(readertest::RunModal(*finder), 1);
  PostClick(h, CentreOf(Finder()->CancelButton()));
  EXPECT_EQ(readertest::RunModal(*finder), 2);
  PostClick(h, CentreOf(Finder()->CloseButton()));
  EXPECT_EQ(readertest::RunModal(*finder), 2);
}

TEST_F(PointFinderTest, DeletingKeepsTheIndexOrTakesTheNewLastThroughARealContentWindow) {
  // The finder's parent is the book's content window showing page 5: it deletes the row and the page's item.
  auto view = std::make_unique<TLstPagina>(nullptr);
  auto* content = new TWndContent(std::move(view));  // a child of the parent, freed with it
  content->SetParent(parent);
  content->SetBounds(0, 0, 640, 480);
  auto picture = std::make_unique<Gdiplus::Bitmap>(24, 24);
  // The shared picture set only borrows this bitmap. It is filled before LoadPage, which creates
  // the page's point items, and emptied again at the end of the test.
  ReadingPointPictures().Normal = picture.get();
  content->LoadPage(5, 0);
  ASSERT_NE(content->HostedView()->FindOverlayControl(QStringLiteral("TCtrlToolPoint"), 21), nullptr);
  // Replaces the finder from SetUp with one whose parent is the content window, so its delete
  // command reaches a window that really removes the point.
  Open(1, content);

  const HWND h = Finder()->GetHandle();
  Select(0);  // "Uno"
  readertest::Click(h, CentreOf(Finder()->DeleteButton()));
  // A deletion has to show in three places: the row in the table, the item on the open page and
  // the name in the list.
  EXPECT_EQ(CountPoints(21), 0);
  EXPECT_EQ(content->HostedView()->FindOverlayControl(QStringLiteral("TCtrlToolPoint"), 21), nullptr);
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("Dos"), QStringLiteral("Sin página")}));
  EXPECT_EQ(Finder()->ListBox()->ItemIndex(), 0);  // the point now at the same index
  EXPECT_TRUE(GoAndDelete());
  EXPECT_EQ(Finder()->ChosenY(), 240);

  readertest::Click(h, CentreOf(Finder()->DeleteButton()));  // "Dos", the last point on a page
  EXPECT_EQ(CountPoints(23), 0);
  EXPECT_EQ(Names(), QStringList{QStringLiteral("Sin página")});
  EXPECT_EQ(Finder()->ListBox()->ItemIndex(), 0);  // the new last
  EXPECT_FALSE(GoAndDelete());                      // which lies on no page
  EXPECT_EQ(CountPoints(22), 1);                    // the other reader's point stays
  // The bitmap dies when this function returns, but the content window lives on until tear-down.
  // The pointer and the page's items are therefore dropped now, so that neither outlasts the
  // picture.
  ReadingPointPictures().Normal = nullptr;
  content->HostedView()->ClearContent();
}

TEST_F(PointFinderTest, DeletingTheOnlyPointLeavesNothingSelected) {
  Open(2, parent);
  EXPECT_EQ(Names(), QStringList{QStringLiteral("Ajeno")});
  Select(0);
  EXPECT_TRUE(GoAndDelete());
  // Command 101 deletes the selected point, here without a click on the button.
  Finder()->DispatchCommand(new TActionBase(Finder(), 101));
  ASSERT_FALSE(parent->Records.empty());
  // This is a reference into the record list, so it is read before the second dispatch, which
  // could add a record and move the others.
  const shelltest::RecordedCommand& handed = parent->Records.back();
  EXPECT_EQ(handed.Code, 138);
  EXPECT_EQ(handed.Param, 22);
  // The command carries the parent as its sender, not the finder, and the point's code 22 as its
  // parameter.
  EXPECT_EQ(handed.Sender, parent);
  EXPECT_TRUE(Names().isEmpty());
  EXPECT_EQ(Finder()->ListBox()->ItemIndex(), -1);
  EXPECT_FALSE(GoAndDelete());
  Finder()->DispatchCommand(new TActionBase(Finder(), 101));  // nothing selected: nothing handed on
  EXPECT_EQ(parent->Records.size(), 1u);
}

}  // namespace
