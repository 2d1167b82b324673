// The note viewer and the note finder on the program's own skin, over a user database with the notes of
// three readers.
#include "shell/WndToolPostit.h"

#include "BookFixture.h"
#include "MessageBoxSupport.h"
#include "ReaderToolsSupport.h"
#include "ShellTestSupport.h"

#include "common/SqlUtils.h"
#include "common/Utils.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlListBox.h"
#include "page/CtrlScrollBar.h"
#include "page/CtrlStyles.h"
#include "page/CtrlTools.h"
#include "page/LstPagina.h"
#include "page/Paragraph.h"
#include "platform/ibx/IBSQL.h"
#include "platform/rtl/Strings.h"
#include "platform/win32/WindowQt.h"
#include "shell/ShellServices.h"
#include "shell/WndContent.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <vector>

namespace {

using readertest::CentreOf;

const char* const kNotesBook = R"json({
  "pages": {
    "elements": [{"codigo": 100, "tipo_elem": 8, "nombre": "fondo",
                  "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$00FFFFFF"}}}],
    "blocks": [{"codigo": 10, "elementos": [{"codigo": 1, "elemento": 100, "ancho": 300, "altura": 200, "flags": 2}]}],
    "pages": [{"codigo": 5, "bloque": 10}]
  }
})json";

int gAnswer = IDNO;
int AnswerBox(HWND owner, const QString& text, const QString& caption, UINT flags) {
  testsupport::RecordBox(owner, text, caption, flags);
  return gAnswer;
}

class NotesTest : public readertest::TBookToolsTest {
 protected:
  static void SetUpTestSuite() { OpenSuite(kNotesBook); }
  static void TearDownTestSuite() { CloseSuite(); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenBook(50, 50, 600, 500));  // the viewers go with the parent
    ResetNotes();
    testsupport::gBoxes.clear();
    SetMessageBoxProc(&AnswerBox);
  }
  void TearDown() override {
    CloseBook();
    SetMessageBoxProc(nullptr);
  }
  // The notes: reader 1 has two titled "Agua" (blocks 3 and 5) and one "Nube"; reader 2 one; reader 3 one.
  void ResetNotes() {
    TIBSQL& q = module.SqlQuery2;
    TSqlCloseGuard close(q);
    SqlOpenStatement(q, QStringLiteral("DELETE FROM postit"));
    struct Row {
      int code, user, block;
      const char *title, *text;
    };
    for (const Row& r : {Row{31, 1, 5, "Agua", "El agua del río."}, Row{32, 1, 5, "Nube", "La nube."},
                         Row{33, 1, 3, "Agua", "Otra agua."}, Row{34, 2, 5, "Agua", "Ajena."},
                         Row{35, 3, 5, "Sola", "Única."}}) {
      SqlSetStatement(q, QStringLiteral("INSERT INTO postit (codigo, usuario, bloque, titulo, texto, coorx, coory) "
                                        "VALUES (:codigo, :usuario, :bloque, :titulo, :texto, 30, 40)"));
      SqlSetParamInt(q, QStringLiteral("codigo"), r.code);
      SqlSetParamInt(q, QStringLiteral("usuario"), r.user);
      SqlSetParamInt(q, QStringLiteral("bloque"), r.block);
      SqlSetParamString(q, QStringLiteral("titulo"), QString::fromUtf8(r.title));
      SqlSetParamString(q, QStringLiteral("texto"), QString::fromUtf8(r.text));
      SqlExecute(q);
    }
    SqlCommit(q);
  }
  void DeleteNote(int code) {
    TIBSQL& q = module.SqlQuery2;
    TSqlCloseGuard close(q);
    SqlOpenStatement(q, QStringLiteral("DELETE FROM postit WHERE codigo = %1").arg(code));
    SqlCommit(q);
  }
  // A viewer of the reader's note over the parent, shown; freed with the parent.
  TWndToolPostit* OpenViewer(int user, int code) {
    auto* viewer = new TWndToolPostit;
    viewer->ApplyStyle(StyleList->ShowPostit.get());
    viewer->SetParent(parent);
    viewer->SetUserId(user);
    viewer->SetPostitCode(code);
    viewer->Show();
    return viewer;
  }
  void Press(TWndToolPostit* viewer, int32_t command) {
    readertest::Click(viewer->GetHandle(), CentreOf(viewer->Button(command)));
  }
};

// ---- The viewer -----------------------------------------------------------------------------------------

TEST_F(NotesTest, ViewerStepsThroughTheReadersNotesByTitleThenBlock) {
  struct Case {
    int user, code;
    std::vector<int32_t> presses;  // 101 next, 102 previous
    std::vector<int> codes;        // shown at the start and after each press
    std::vector<const char*> positions;
  };
  const Case cases[] = {
      // Two notes titled "Agua": the one on block 3 first.
      {1, 31, {101, 101, 101, 102, 102}, {31, 32, 33, 31, 33, 32}, {"2", "3", "1", "2", "1", "3"}},
      {2, 34, {101, 102}, {34, 34, 34}, {"1", "1", "1"}},  // a single note stays
      {4, 0, {101, 102}, {0, 0, 0}, {"", "", ""}},          // none: empty title, text and number
      {1, 34, {}, {33}, {"1"}},                               // another reader's note is not found
  };
  for (const Case& c : cases) {
    TWndToolPostit* viewer = OpenViewer(c.user, c.code);
    for (size_t i = 0; i <= c.presses.size(); ++i) {
      if (i > 0) Press(viewer, c.presses[i - 1]);
      const bool none = c.codes[i] == 0;
      EXPECT_EQ(viewer->PositionText(), QString::fromUtf8(c.positions[i])) << c.user << " step " << i;
      if (none) {
        EXPECT_EQ(viewer->Title(), QString());
        EXPECT_EQ(viewer->Text()->GetText(), QString());
      } else {
        EXPECT_EQ(viewer->CurrentCode(), c.codes[i]) << c.user << " step " << i;
      }
    }
    viewer->DestroyHandle();
  }
  TWndToolPostit* viewer = OpenViewer(1, 32);
  EXPECT_EQ(viewer->Title(), QStringLiteral("Nube"));
  EXPECT_EQ(viewer->Text()->GetText(), QStringLiteral("La nube."));

  // Opened past the desktop's corner, it is pulled back onto the desktop.
  auto* corner = new TWndToolPostit;  // freed with the parent
  corner->ApplyStyle(StyleList->ShowPostit.get());
  corner->SetParent(parent);
  corner->SetUserId(1);
  corner->SetPosition(GetSystemMetrics(SM_CXSCREEN) - 40, GetSystemMetrics(SM_CYSCREEN) - 30);
  corner->SetPostitCode(31);
  corner->Show();
  EXPECT_EQ(corner->Left(), GetSystemMetrics(SM_CXSCREEN) - corner->Width());
  EXPECT_EQ(corner->Top(), GetSystemMetrics(SM_CYSCREEN) - corner->Height());
}

TEST_F(NotesTest, EditIsSentGoToAndDeleteArePostedWithTheNotesCode) {
  TWndToolPostit* viewer = OpenViewer(1, 32);
  // The edit is carried out while the press is handled: the viewer shows the edited note when it returns.
  parent->OnCommand = [&](TActionBase* action) {
    if (action->Code != 135) return;
    TIBSQL& q = module.SqlQuery2;
    TSqlCloseGuard close(q);
    SqlOpenStatement(q, QStringLiteral("UPDATE postit SET titulo = 'Abeja' WHERE codigo = 32"));
    SqlCommit(q);
  };
  Press(viewer, 103);
  EXPECT_EQ(viewer->Title(), QStringLiteral("Abeja"));
  EXPECT_EQ(viewer->PositionText(), QStringLiteral("1"));  // found again in the new order
  ASSERT_EQ(parent->Records.size(), 1u);  // sent: there at once
  EXPECT_EQ(parent->Records[0].Code, 135);
  EXPECT_EQ(parent->Records[0].Param, 32);
  EXPECT_EQ(parent->Records[0].Sender, viewer);

  Press(viewer, 104);
  EXPECT_EQ(parent->Records.size(), 1u);  // posted: not yet
  PumpMessages(false);
  ASSERT_EQ(parent->Records.size(), 2u);
  EXPECT_EQ(parent->Records[1].Code, 136);
  EXPECT_EQ(parent->Records[1].Param, 32);
  EXPECT_EQ(parent->Records[1].Value, 0);

  // Delete asks first, with the same text as text and caption; No leaves the note.
  gAnswer = IDNO;
  Press(viewer, 105);
  PumpMessages(false);
  ASSERT_EQ(testsupport::gBoxes.size(), 1u);
  EXPECT_EQ(testsupport::gBoxes[0].text, GetLanguageText(QStringLiteral("DialogDelete")));
  EXPECT_EQ(testsupport::gBoxes[0].caption, testsupport::gBoxes[0].text);
  EXPECT_EQ(parent->Records.size(), 2u);
  gAnswer = IDYES;
  Press(viewer, 105);
  EXPECT_EQ(parent->Records.size(), 2u);
  PumpMessages(false);
  ASSERT_EQ(parent->Records.size(), 3u);
  EXPECT_EQ(parent->Records[2].Code, 137);
  EXPECT_EQ(parent->Records[2].Param, 32);

  // Without a note nothing goes up; the bar's own commands stay too.
  TWndToolPostit* empty = OpenViewer(4, 0);
  for (int32_t command : {103, 104, 105, 129, 130}) empty->DispatchCommand(new TActionBase(empty, command));
  PumpMessages(false);
  EXPECT_EQ(parent->Records.size(), 3u);
  EXPECT_EQ(testsupport::gBoxes.size(), 2u);
}

TEST_F(NotesTest, RefreshAfterDeletingTheLastNoteShowsTheNewLast) {
  TWndToolPostit* viewer = OpenViewer(1, 32);
  EXPECT_EQ(viewer->PositionText(), QStringLiteral("3"));
  DeleteNote(32);
  RefreshPostitViewers(1, true);
  EXPECT_EQ(viewer->CurrentCode(), 31);
  EXPECT_EQ(viewer->PositionText(), QStringLiteral("2"));
  EXPECT_EQ(UserPostitCodes(), (std::vector<int32_t>{33, 31}));
}

TEST_F(NotesTest, FillingTitlesLeavesTheViewersNotesAndSteps) {
  TWndToolPostit* viewer = OpenViewer(1, 33);
  TStringList titles;
  FillPostitTitles(&titles, 2);  // another reader's titles
  ASSERT_EQ(titles.Count(), 1);
  EXPECT_EQ(titles.Get(0), QStringLiteral("Agua"));
  EXPECT_EQ(titles.GetObject(0), reinterpret_cast<void*>(intptr_t{34}));
  RefreshPostitViewers(1, false);
  EXPECT_EQ(viewer->CurrentCode(), 33);
  Press(viewer, 101);
  EXPECT_EQ(viewer->CurrentCode(), 31);  // still reader 1's order
  Press(viewer, 102);
  Press(viewer, 102);
  EXPECT_EQ(viewer->CurrentCode(), 32);
}

TEST_F(NotesTest, LongTextShowsTheBarAndTheTextFollowsIt) {
  {
    TIBSQL& q = module.SqlQuery2;
    TSqlCloseGuard close(q);
    SqlSetStatement(q, QStringLiteral("UPDATE postit SET texto = :texto WHERE codigo = 31"));
    QString text;
    for (int i = 0; i < 40; ++i) text += QStringLiteral("Línea %1\n").arg(i);
    SqlSetParamString(q, QStringLiteral("texto"), text);
    SqlExecute(q);
    SqlCommit(q);
  }
  TWndToolPostit* viewer = OpenViewer(1, 31);
  TCtrlScrollBar* bar = viewer->ScrollBar();
  ASSERT_TRUE(bar->Visible());
  EXPECT_EQ(bar->GetMax(), viewer->Text()->Height());
  EXPECT_EQ(bar->GetPosition(), 0);
  EXPECT_EQ(bar->GetPageSize(), bar->Height());
  Press(viewer, 101);  // a short note: no bar
  EXPECT_FALSE(bar->Visible());
}

// ---- The finder -----------------------------------------------------------------------------------------

TEST_F(NotesTest, FinderRowsShowNumberAndTitleAtTheirColumns) {
  ShowNoteFinder(parent, 1);
  TWndFindPostit* finder = NoteFinder();
  ASSERT_NE(finder, nullptr);
  TCtrlListBox* list = finder->ListBox();
  ASSERT_EQ(list->Items()->Count(), 3);
  EXPECT_EQ(list->Items()->Get(2), QStringLiteral("Nube"));
  finder->Invalidate(true);
  const QImage* picture = LayeredPictureOfWindow(finder->GetHandle());
  ASSERT_NE(picture, nullptr);
  ASSERT_GT(list->ItemHeight(), 0);
  // Ink of the first row: the number ends before 28 pixels from the row's left, the title starts at 39
  // (plus the default string format's padding and the first glyph's bearing).
  int numberEnd = -1, titleStart = -1;
  for (int x = list->Left(); x < list->Left() + 120; ++x)
    for (int y = list->Top(); y < list->Top() + list->ItemHeight(); ++y) {
      const QRgb p = picture->pixel(x, y);
      if (qAlpha(p) < 200 || qRed(p) + qGreen(p) + qBlue(p) > 300) continue;
      if (x < list->Left() + 34) numberEnd = std::max(numberEnd, x);
      else if (titleStart < 0) titleStart = x;
    }
  EXPECT_GE(numberEnd, list->Left() + 22);
  EXPECT_LT(numberEnd, list->Left() + 28);
  EXPECT_GE(titleStart, list->Left() + 39);
  EXPECT_LE(titleStart, list->Left() + 46);
  // One finder at a time.
  ShowNoteFinder(parent, 1);
  EXPECT_EQ(NoteFinder(), finder);
  finder->DispatchCommand(new TActionBase(finder, 100));
  PumpMessages(false);
  EXPECT_EQ(NoteFinder(), nullptr);
}

TEST_F(NotesTest, ChoosingRowsReusesOneViewerUntilItIsClosed) {
  parent->SetBounds(0, 50, 400, 500);  // room for the viewer beside the finder on the desktop
  ShowNoteFinder(parent, 1);
  TWndFindPostit* finder = NoteFinder();
  ASSERT_NE(finder, nullptr);
  finder->Choose(-1);  // a change to no row opens nothing
  EXPECT_EQ(finder->Viewer(), nullptr);
  finder->Choose(0);
  TWndToolPostit* viewer = finder->Viewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->CurrentCode(), 33);
  EXPECT_EQ(viewer->Left(), finder->Left() + finder->Width() + 12);
  EXPECT_EQ(viewer->Top(), finder->Top() + StyleList->FindPostit->BackInfo.ClRect.Top);
  EXPECT_EQ(viewer->Parent(), parent);
  finder->Choose(2);
  EXPECT_EQ(finder->Viewer(), viewer);
  EXPECT_EQ(viewer->CurrentCode(), 32);
  EXPECT_EQ(OpenPostitViewers().size(), 1u);

  Press(viewer, 100);
  PumpMessages(false);
  EXPECT_EQ(finder->Viewer(), nullptr);  // closed by the reader: forgotten
  EXPECT_TRUE(OpenPostitViewers().empty());
  finder->Choose(1);
  ASSERT_NE(finder->Viewer(), nullptr);
  EXPECT_EQ(finder->Viewer()->CurrentCode(), 31);
  // Closing the finder frees its viewer.
  finder->DispatchCommand(new TActionBase(finder, 100));
  PumpMessages(false);
  EXPECT_TRUE(OpenPostitViewers().empty());
}

// ---- A page's note ----------------------------------------------------------------------------------------

TEST_F(NotesTest, ViewerOfAPagesNoteClosedByTheReaderIsFreedOnce) {
  auto picture = std::make_unique<Gdiplus::Bitmap>(24, 24);
  PostitPictures().Normal = picture.get();
  auto* content = new TWndContent(std::make_unique<TLstPagina>(nullptr));  // freed with the parent
  content->SetParent(parent);
  content->SetBounds(0, 0, 600, 500);
  content->LoadPage(5, 0);
  auto noteOfPage = [content] {
    return dynamic_cast<TCtrlToolPostit*>(
        content->HostedView()->FindOverlayControl(QStringLiteral("TCtrlToolPostit"), 31));
  };
  TCtrlToolPostit* note = noteOfPage();
  ASSERT_NE(note, nullptr);

  note->ItemClicked(0, 0);
  auto* viewer = dynamic_cast<TWndToolPostit*>(note->Viewer());
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->Visible());
  EXPECT_EQ(viewer->CurrentCode(), 31);
  EXPECT_EQ(viewer->Parent(), content);
  Press(viewer, 100);
  PumpMessages(false);
  EXPECT_EQ(note->Viewer(), nullptr);
  EXPECT_TRUE(OpenPostitViewers().empty());

  // Open again, then the page goes with the viewer still open: the note frees it.
  note->ItemClicked(0, 0);
  ASSERT_NE(note->Viewer(), nullptr);
  content->HostedView()->ClearContent();
  EXPECT_TRUE(OpenPostitViewers().empty());

  // Open again, then the content window itself goes: the viewer goes once, with its note or its window.
  content->LoadPage(5, 0);
  note = noteOfPage();
  ASSERT_NE(note, nullptr);
  note->ItemClicked(0, 0);
  ASSERT_EQ(OpenPostitViewers().size(), 1u);
  content->DestroyHandle();
  FlushDestroyedWindows();
  EXPECT_TRUE(OpenPostitViewers().empty());
  PostitPictures().Normal = nullptr;
}

TEST_F(NotesTest, DeletingFromAPagesViewerTakesTheNoteItsControlAndViewerAndRefreshesTheFinder) {
  auto picture = std::make_unique<Gdiplus::Bitmap>(24, 24);
  PostitPictures().Normal = picture.get();
  auto* content = new TWndContent(std::make_unique<TLstPagina>(nullptr));  // freed with the parent
  content->SetParent(parent);
  content->SetBounds(0, 0, 600, 500);
  content->LoadPage(5, 0);
  auto noteOfPage = [content] {
    return content->HostedView()->FindOverlayControl(QStringLiteral("TCtrlToolPostit"), 31);
  };
  auto* note = dynamic_cast<TCtrlToolPostit*>(noteOfPage());
  ASSERT_NE(note, nullptr);
  note->ItemClicked(0, 0);
  auto* viewer = dynamic_cast<TWndToolPostit*>(note->Viewer());
  ASSERT_NE(viewer, nullptr);
  ShowNoteFinder(content, 1);
  TWndFindPostit* finder = NoteFinder();
  ASSERT_NE(finder, nullptr);
  finder->Choose(1);  // "Agua" of block 5: the same note
  ASSERT_NE(finder->Viewer(), nullptr);
  EXPECT_EQ(finder->Viewer()->CurrentCode(), 31);

  gAnswer = IDYES;
  Press(viewer, 105);
  PumpMessages(false);
  EXPECT_EQ(noteOfPage(), nullptr);               // the page's note went, and its viewer with it
  EXPECT_EQ(OpenPostitViewers().size(), 1u);      // the finder's stays
  EXPECT_EQ(UserPostitCodes(), (std::vector<int32_t>{33, 32}));
  EXPECT_EQ(finder->ListBox()->Items()->Count(), 2);
  EXPECT_EQ(finder->Viewer()->CurrentCode(), 32);  // its place now holds the next note
  EXPECT_EQ(finder->Viewer()->PositionText(), QStringLiteral("2"));
  PostitPictures().Normal = nullptr;
}

}  // namespace
