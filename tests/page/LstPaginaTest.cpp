#include "page/LstPagina.h"

#include "BookFixture.h"
#include "ViewTestSupport.h"

#include "common/SqlUtils.h"
#include "page/AnswerText.h"
#include "page/BaseDatos.h"
#include "page/BookPage.h"
#include "page/CtrlList.h"
#include "page/CtrlTools.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/Messages.h"

#include <gtest/gtest.h>

#include <climits>

#include <QDateTime>

#include <vector>

namespace {

using testsupport::TBookFiles;
using testview::TProbe;

// Page codes (100, 101) differ from body block codes (1000, 1001), and the "bloque" column of the
// user tables holds the page code. Each item table has one row for reader 1 and one for reader 2,
// so a query that forgets the reader shows up at once. The three elements cover the three ways an
// alias is resolved: 502 is placed in a block, 503 in a question, 40 in neither.
QJsonObject ReaderBook() {
  return testsupport::ParseJson(R"json({
  "book": {
    "libro": [{"codigo": 1, "nombre": "Libro", "pagina_inicio": 100}],
    "seccion": [{"codigo": 10, "libro": 1, "nombre": "Tema", "orden": 1}],
    "pagina": [
      {"codigo": 100, "seccion": 10, "bloque": 1000, "orden": 1, "alias": "intro"},
      {"codigo": 101, "seccion": 10, "bloque": 1001, "orden": 2, "alias": "capitulo"}
    ],
    "bloque": [{"codigo": 1000, "nombre": "Introducción"}, {"codigo": 1001, "nombre": "Capítulo"}],
    "bloque_elemento": [{"codigo": 1, "bloque": 1000, "elemento": 502, "orden": 1, "llamaele": 812}],
    "elemento": [
      {"codigo": 502, "tipo_elem": 24, "nombre": "ref"},
      {"codigo": 40, "tipo_elem": 9, "nombre": "solo"},
      {"codigo": 503, "tipo_elem": 24, "nombre": "enpregunta"}
    ],
    "pregunta": [{"codigo": 1, "nombre": "P1"}],
    "idioma": [{"guid": "{es}", "contenido": {"utf8": "<idioma/>"}}],
    "pregunta_elemento": [{"codigo": 1, "elemento": 503, "llamaele": 77}]
  },
  "user": {
    "punto_lectura": [
      {"codigo": 1, "usuario": 1, "bloque": 100, "nombre": "Aquí", "fecha": "2024-03-01T10:00:00", "coorx": 5, "coory": 6},
      {"codigo": 2, "usuario": 2, "bloque": 100, "nombre": "Ajeno", "fecha": "2024-03-01T10:00:00"}
    ],
    "postit": [
      {"codigo": 1, "usuario": 1, "bloque": 100, "titulo": "Nota", "texto": "Texto", "fecha": "2024-03-01T10:00:00",
       "coorx": 30, "coory": 40},
      {"codigo": 2, "usuario": 2, "bloque": 100, "titulo": "Ajena", "texto": "Otra"}
    ],
    "bloque_dos": [{"codigo": 100, "nombre": "Introducción"}]
  }
})json");
}

class LstPaginaTest : public testing::Test {
 protected:
  // The module is connected and made current before the view exists, and the window is created
  // before the page size and the services are set.
  void SetUp() override {
    settings.Database.FileName = files.Book;
    settings.Usuarios.FileName = files.User;
    ASSERT_TRUE(ConnectBookDatabases(module, settings));
    SetModuloDatos(&module);
    // The 24 x 24 size is part of the expected numbers: an item placed at a point is stored 12
    // units left of and above it.
    picture = std::make_unique<Gdiplus::Bitmap>(24, 24);
    PostitPictures().Normal = picture.get();
    ReadingPointPictures().Normal = picture.get();
    view = std::make_unique<TLstPagina>(nullptr);
    view->SetParentWindow(host.Handle);
    view->SetBounds(0, 0, 800, 600);
    ASSERT_NE(view->Handle(), nullptr);
    view->SetPageSize(800, 600);
    view->SetOwnerWindow(&owner);
    services.View = view.get();
    SetCursorPos(50 + 400, 40 + 300);
  }
  // The view goes first, while the module it works with is still current and connected. The
  // picture sets and the module pointer are global, so they are reset here or they would point
  // into a destroyed fixture during the next test.
  void TearDown() override {
    view.reset();
    PostitPictures() = {};
    ReadingPointPictures() = {};
    SetModuloDatos(nullptr);
    module.Disconnect();
  }

  // One integer of the first row of a user-database query, -1 without a row.
  int UserInt(const QString& sql) {
    // The query object is shared by the three SQL helpers, so each one closes it before returning.
    // A COUNT always yields a row, which leaves -1 to mean that a lookup by code matched nothing.
    TIBSQL& q = module.SqlQuery2;
    SqlOpenStatement(q, sql);
    const int value = q.Eof() ? -1 : q.Fields(0)->AsInteger();
    SqlClose(q);
    return value;
  }
  QString UserText(const QString& sql) {
    TIBSQL& q = module.SqlQuery2;
    SqlOpenStatement(q, sql);
    const QString value = q.Eof() ? QStringLiteral("<none>") : q.Fields(0)->AsString();
    SqlClose(q);
    return value;
  }
  void UserExec(const QString& sql) {
    TIBSQL& q = module.SqlQuery2;
    SqlSetStatement(q, sql);
    SqlExecute(q);
    SqlCommit(q);
    SqlClose(q);
  }
  int Count(const QString& table) { return UserInt(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)); }
  // A page 600 units wide, so that items may be dragged across it (they stop at the content's right edge).
  void WidePage() {
    view->GetPagina()->Add(new TProbe(0, 0, 600, 400));
    view->UpdateContentSize();
  }
  // A release of the class library's mouse event at a client point.
  void Release(UINT message, int x, int y) { SendMessageW(view->Handle(), message, 0, MAKELPARAM(x, y)); }

  // Members are destroyed in reverse order, so the view goes before the picture, the services and
  // the module, and the database files go last. This also holds when SetUp stops early at an
  // ASSERT.
  TBookFiles files{ReaderBook()};
  TDatabaseSettings settings;
  TModuloDatos module;
  testview::THost host;
  testview::TServices services;
  testview::TOwner owner;
  std::unique_ptr<Gdiplus::Bitmap> picture;
  std::unique_ptr<TLstPagina> view;
};

TEST_F(LstPaginaTest, VisitIsWrittenAfter25SecondsOnScreen) {
  // The clock counts milliseconds: 24000 leaves the page one second short of the limit, and the
  // next 1000 reach it exactly.
  view->ShowPage(101, 0);
  AdvanceTimerClock(24000);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT COUNT(*) FROM bloque_visitado WHERE bloque=101")), 0);
  AdvanceTimerClock(1000);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT visitado FROM bloque_visitado WHERE bloque=101 AND usuario=1")), 1);
  // The first visit names the page by its body block.
  EXPECT_EQ(UserText(QStringLiteral("SELECT nombre FROM bloque_dos WHERE codigo=101")), QStringLiteral("Capítulo"));

  // A later visit only moves the date; the page name is not touched.
  UserExec(QStringLiteral("UPDATE bloque_visitado SET fecha='2020-01-01 00:00:00' WHERE bloque=101"));
  // Together with the old date set just above, this plants values that a second visit either
  // replaces (the date) or must leave alone (the name).
  UserExec(QStringLiteral("UPDATE bloque_dos SET nombre='Otro' WHERE codigo=101"));
  view->ShowPage(101, 0);
  AdvanceTimerClock(25000);
  // Still one row: a repeated visit updates the row of the page and reader instead of adding
  // another.
  EXPECT_EQ(UserInt(QStringLiteral("SELECT COUNT(*) FROM bloque_visitado WHERE bloque=101")), 1);
  // The planted date lies in 2020, so any date after the start of 2021 must come from the second
  // visit.
  EXPECT_EQ(UserInt(QStringLiteral("SELECT COUNT(*) FROM bloque_visitado WHERE bloque=101 AND "
                                   "fecha > '2021-01-01 00:00:00'")),
            1);
  EXPECT_EQ(UserText(QStringLiteral("SELECT nombre FROM bloque_dos WHERE codigo=101")), QStringLiteral("Otro"));

  // Written once per showing.
  AdvanceTimerClock(60000);
  EXPECT_EQ(Count(QStringLiteral("bloque_visitado")), 1);
}

TEST_F(LstPaginaTest, NoVisitForTheEmptyPageOrAReaderZero) {
  view->ShowPage(0, 0);
  AdvanceTimerClock(25000);
  EXPECT_EQ(Count(QStringLiteral("bloque_visitado")), 0);
  // The one row is the name of page 100 from the fixture's data, so nothing was added.
  EXPECT_EQ(Count(QStringLiteral("bloque_dos")), 1);

  // The reader is changed before the page is shown, because showing a page is what loads that
  // reader's items and starts the wait for the visit.
  view->SetUserId(0);
  view->ShowPage(100, 0);
  AdvanceTimerClock(25000);
  EXPECT_EQ(Count(QStringLiteral("bloque_visitado")), 0);
  // With no reader the view may have no overlay at all or an empty one; both count as zero items.
  EXPECT_EQ(view->Overlay() ? view->Overlay()->Count() : 0, 0);
}

TEST_F(LstPaginaTest, LoadsTheReadersItemsNotesOverReadingPoints) {
  view->ShowPage(100, 0);
  TCtrlList* overlay = view->Overlay();
  ASSERT_NE(overlay, nullptr);
  ASSERT_EQ(overlay->Count(), 2);
  // The index is the stacking order: reading points come first and notes after them, so a note
  // lies over a point at the same place. The casts also prove that each row became an item of the
  // right class.
  auto* point = dynamic_cast<TCtrlToolPoint*>(overlay->GetControl(0));
  auto* note = dynamic_cast<TCtrlToolPostit*>(overlay->GetControl(1));
  ASSERT_NE(point, nullptr);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(point->Code(), 1);
  EXPECT_EQ(point->Hint(), QStringLiteral("Aquí"));
  EXPECT_EQ((TPoint{point->Left(), point->Top()}), (TPoint{5, 6}));
  // The content size counts them at their pictures' size, before any paint.
  view->UpdateContentSize();
  EXPECT_EQ((TSize{point->Width(), point->Height()}), (TSize{24, 24}));
  EXPECT_EQ(note->Hint(), QStringLiteral("Nota"));
  EXPECT_EQ(note->UserId(), 1);
  // Both items have code 1, because notes and reading points are numbered separately. The class
  // name has to match as well as the code for the lookup to be unambiguous.
  EXPECT_EQ(view->FindOverlayControl(QStringLiteral("TCtrlToolPostit"), 1), note);
  EXPECT_EQ(view->FindOverlayControl(QStringLiteral("TCtrlToolPoint"), 1), point);
  // Point 2 exists in the database but belongs to reader 2, so it was never loaded.
  EXPECT_EQ(view->FindOverlayControl(QStringLiteral("TCtrlToolPoint"), 2), nullptr);

  // The items are shown over the page and freed with the next page.
  view->ClearContent();
  view->ShowPage(101, 0);
  EXPECT_EQ(view->Overlay()->Count(), 0);
}

// A note stored at the end of the coordinate range (a damaged or hostile user database): its sizes and
// rectangles overflowed once the item was placed.
TEST_F(LstPaginaTest, ItemsAtTheEndOfTheRangeAreShownWithoutOverflow) {
  // The coordinates are the largest and the smallest int, so adding a width to the left edge or
  // subtracting from the top edge leaves the range.
  UserExec(QStringLiteral("INSERT INTO postit (codigo, usuario, bloque, titulo, texto, coorx, coory) "
                          "VALUES (9, 1, 101, 'Lejos', 'x', 2147483647, -2147483648)"));
  view->ShowPage(101, 0);
  ASSERT_EQ(view->Overlay()->Count(), 1);
  TCtrlObject* note = view->Overlay()->GetControl(0);
  EXPECT_EQ((TPoint{note->Left(), note->Top()}), (TPoint{INT_MAX, INT_MIN}));
  // Left is already INT_MAX, so left plus width has to stop there; a wrapped sum would give a
  // negative right edge.
  EXPECT_EQ(note->GetBoundsRect().Right, INT_MAX);
  // No expectation follows: painting and the hover test only have to get through with these
  // coordinates. UpdateWindow makes the paint happen now rather than at some later message.
  view->Invalidate();
  UpdateWindow(view->Handle());
  SendMessageW(view->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
}

TEST_F(LstPaginaTest, PlacedNoteIsStoredAtItsComputedPlaceAndMovedByADrag) {
  view->ShowPage(101, 0);
  // At zoom 2 every client distance is twice the page distance, so a coordinate that was not
  // converted shows up in the stored values.
  view->SetZoom(2.0f);
  services.EnteredTitle = QStringLiteral("Mi nota");
  services.EnteredText = QStringLiteral("Texto de la nota");
  view->SetToolMode(tmPlacePostit);
  ASSERT_EQ(view->ToolMode(), tmPlacePostit);

  // The press is swallowed; the release at client (100, 80) is page (50, 40).
  SendMessageW(view->Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(100, 80));
  Release(WM_LBUTTONUP, 100, 80);
  EXPECT_EQ(view->ToolMode(), tmNone);
  ASSERT_EQ(services.PostitDialogs.size(), 1u);
  // The dialog starts with the page's name as the title, taken from body block 1001 of page 101.
  EXPECT_EQ(services.PostitDialogs[0].Preset, QStringLiteral("Capítulo"));
  const int code = UserInt(QStringLiteral("SELECT MAX(codigo) FROM postit"));
  // Codes 1 and 2 are taken by the fixture's notes, so the new code must be greater; the row is
  // then followed by this code.
  EXPECT_GT(code, 2);
  const QString row = QStringLiteral("FROM postit WHERE codigo=%1").arg(code);
  // The item is centred on the release point: 50 - 24 / 2 = 38, and 40 - 12 = 28 for the vertical
  // coordinate.
  EXPECT_EQ(UserInt(QStringLiteral("SELECT coorx ") + row), 38);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT coory ") + row), 28);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT bloque ") + row), 101);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT usuario ") + row), 1);
  EXPECT_EQ(UserText(QStringLiteral("SELECT titulo ") + row), QStringLiteral("Mi nota"));
  EXPECT_EQ(UserText(QStringLiteral("SELECT texto ") + row), QStringLiteral("Texto de la nota"));
  // Storing an item also records the page's name in the user database, without waiting for a visit
  // to be written.
  EXPECT_EQ(UserText(QStringLiteral("SELECT nombre FROM bloque_dos WHERE codigo=101")), QStringLiteral("Capítulo"));
  ASSERT_EQ(services.Refreshes.size(), 1u);
  EXPECT_EQ(services.Refreshes[0], (TPoint{1, 1}));
  ASSERT_EQ(view->Overlay()->Count(), 1);
  auto* note = dynamic_cast<TCtrlToolPostit*>(view->Overlay()->GetControl(0));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->Code(), code);
  // TRect serves here only to compare four numbers at once; its last two values are the width and
  // height, not the right and bottom edges.
  EXPECT_EQ((TRect{note->Left(), note->Top(), note->Width(), note->Height()}), (TRect{38, 28, 24, 24}));
  WidePage();

  // Hover, press, a move of 3 units starts the drag, the next move moves it, the release saves it.
  view->MouseMove(100, 80);
  view->MouseDown(100, 80);
  // Client 106 is page 53, three units from the press at page 50. This move switches the item to
  // dragging but does not shift it yet.
  view->MouseMove(106, 80);
  EXPECT_TRUE(note->Dragging());
  EXPECT_EQ(note->Left(), 38);
  view->MouseMove(120, 100);  // page (60, 50)
  // The shift is measured from the press at page (50, 40), not from where the drag began: (60, 50)
  // is 10 further each way, so (38, 28) becomes (48, 38).
  EXPECT_EQ((TPoint{note->Left(), note->Top()}), (TPoint{48, 38}));
  view->MouseUp(120, 100);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT coorx ") + row), 48);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT coory ") + row), 38);
  EXPECT_TRUE(services.ViewerLog.empty());  // a drag is no click

  // Dragged past the left edge, the item stops at 0 while the pointer goes on; the release outside the
  // item still stores where the item was left.
  view->MouseMove(120, 100);
  view->MouseDown(120, 100);
  // The press was at page (60, 50), inside the item at (48, 38). This move to page (30, 50) only
  // starts the drag.
  view->MouseMove(60, 100);
  // Page x is now -100, which is 160 left of the press. The item would land at 48 - 160 = -112 and
  // is held at 0.
  view->MouseMove(-200, 100);
  EXPECT_EQ(note->Left(), 0);
  view->MouseUp(-200, 100);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT coorx ") + row), 0);
  // The pointer stayed at page y 50 throughout, so the stored vertical coordinate keeps its
  // earlier value.
  EXPECT_EQ(UserInt(QStringLiteral("SELECT coory ") + row), 38);
}

TEST_F(LstPaginaTest, ToolModeServesOnePlacementAndCancelCostsNoCode) {
  view->ShowPage(101, 0);
  // The expectations below are relative to this count, so they do not depend on how many notes the
  // fixture brings.
  const int notes = Count(QStringLiteral("postit"));

  // The right button places nothing but ends the tool.
  view->SetToolMode(tmPlaceReadingPoint);
  SendMessageW(view->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  // Exactly one cursor request: the move over the page asks for the tool's cursor while the tool
  // is active.
  EXPECT_EQ(services.Cursors, std::vector<int>{2012});
  Release(WM_RBUTTONUP, 10, 10);
  EXPECT_EQ(view->ToolMode(), tmNone);
  EXPECT_TRUE(services.PointDialogs.empty());

  // A cancelled dialog creates nothing and takes no code.
  services.DialogResult = mrDialogCancel;
  view->SetToolMode(tmPlacePostit);
  // The release ends the tool even when the dialog is cancelled, so each further placement has to
  // set the mode again.
  Release(WM_LBUTTONUP, 10, 10);
  EXPECT_EQ(Count(QStringLiteral("postit")), notes);
  services.DialogResult = mrDialogOk;
  services.EnteredText = QStringLiteral("t");
  view->SetToolMode(tmPlacePostit);
  Release(WM_LBUTTONUP, 10, 10);
  view->SetToolMode(tmPlacePostit);
  Release(WM_LBUTTONUP, 300, 10);
  EXPECT_EQ(Count(QStringLiteral("postit")), notes + 2);
  // The two new notes have neighbouring codes, for instance 3 and 4, which gives a difference of
  // 1. The condition leaves out the fixture's codes 1 and 2.
  EXPECT_EQ(UserInt(QStringLiteral("SELECT MAX(codigo) - MIN(codigo) FROM postit WHERE codigo > 2")), 1);

  // A reading point, with its name preset to the page's name; negative page points become 0.
  services.EnteredName = QStringLiteral("Marca");
  // With this scroll position client 10 is page 10 - 100 = -90, so the release falls left of and
  // above the page.
  view->SetScrollPos(-100, -100);
  view->SetToolMode(tmPlaceReadingPoint);
  Release(WM_LBUTTONUP, 10, 10);
  ASSERT_EQ(services.PointDialogs.size(), 1u);
  EXPECT_EQ(services.PointDialogs[0].Preset, QStringLiteral("Capítulo"));
  // An item that is only being created has nothing to delete, so the button is hidden; editing an
  // existing one shows it.
  EXPECT_FALSE(services.PointDialogs[0].DeleteVisible);
  EXPECT_EQ(UserText(QStringLiteral("SELECT nombre FROM punto_lectura WHERE bloque=101")), QStringLiteral("Marca"));
  // The point is raised from -90 to 0 first and centred afterwards, 0 - 12 = -12. Centring first
  // and then limiting would have stored 0.
  EXPECT_EQ(UserInt(QStringLiteral("SELECT coorx FROM punto_lectura WHERE bloque=101")), -12);

  // The empty page takes no tool.
  view->ShowPage(0, 0);
  view->SetToolMode(tmPlacePostit);
  EXPECT_EQ(view->ToolMode(), tmNone);
}

TEST_F(LstPaginaTest, ReadOnlyModeWritesNothing) {
  view->ShowPage(100, 0);
  // The note is taken while the writable module is current, because under the read-only one the
  // page loads no items and there would be nothing to drag.
  TCtrlToolBase* note = dynamic_cast<TCtrlToolBase*>(view->Overlay()->GetControl(1));
  ASSERT_NE(note, nullptr);
  WidePage();
  const int points = Count(QStringLiteral("punto_lectura"));
  const int notes = Count(QStringLiteral("postit"));

  // A second module is opened on the same two files, differing only in the read-only flag, and
  // then made current. The fixture's module stays connected, so UserInt and Count still read the
  // real tables.
  TDatabaseSettings roSettings = settings;
  roSettings.DBReadOnly = true;
  TModuloDatos readOnly;
  ASSERT_TRUE(ConnectBookDatabases(readOnly, roSettings));
  SetModuloDatos(&readOnly);

  // A drag still moves the item on the screen, but stores nothing.
  view->MouseMove(40, 50);
  view->MouseDown(40, 50);
  view->MouseMove(50, 50);
  view->MouseMove(60, 60);
  view->MouseUp(60, 60);
  // The note lay at x 30 and was pressed at 40. The move to 50 starts the drag, and the one to 60
  // is 20 from the press, so 30 + 20 = 50.
  EXPECT_EQ(note->Left(), 50);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT coorx FROM postit WHERE codigo=1")), 30);

  view->ClearContent();
  view->ShowPage(100, 0);
  EXPECT_EQ(view->Overlay()->Count(), 0);
  AdvanceTimerClock(25000);
  view->SetToolMode(tmPlacePostit);
  Release(WM_LBUTTONUP, 10, 10);
  EXPECT_TRUE(services.PostitDialogs.empty());
  // Read-only mode answers 0, whereas a writable database without a fitting visit answers -1.
  EXPECT_EQ(view->GetLastVisitedPage(), 0);

  QString name = QStringLiteral("Aquí");
  EditReadingPoint(&owner, 1, 1, name);
  EditPostit(&owner, 1, 1);
  DeletePostit(1, 1);
  DeleteReadingPoint(1, 1);
  StorePageName(101, QStringLiteral("x"));
  // The odd start value shows that the call returns without touching its output parameters. With a
  // writable database a missing note sets all three to 0 instead.
  int page = -5, x = -5, y = -5;
  GetPostitPosition(1, 1, page, x, y);
  EXPECT_EQ((TRect{page, x, y, 0}), (TRect{-5, -5, -5, 0}));
  EXPECT_TRUE(services.PointDialogs.empty());

  // The fixture's module becomes current again before the local one is disconnected and destroyed;
  // otherwise the global pointer would outlive its object.
  SetModuloDatos(&module);
  EXPECT_EQ(Count(QStringLiteral("bloque_visitado")), 0);
  EXPECT_EQ(Count(QStringLiteral("punto_lectura")), points);
  EXPECT_EQ(Count(QStringLiteral("postit")), notes);
  EXPECT_EQ(Count(QStringLiteral("bloque_dos")), 1);
  readOnly.Disconnect();
}

TEST_F(LstPaginaTest, ItemOperations) {
  // Renaming a reading point changes its row and the name the caller holds.
  services.EnteredName = QStringLiteral("Nuevo");
  QString name = QStringLiteral("Aquí");
  // The numbers are the reader and then the item's code. The name goes in as the dialog's preset
  // and comes back changed only when the dialog is confirmed.
  EditReadingPoint(&owner, 1, 1, name);
  EXPECT_EQ(name, QStringLiteral("Nuevo"));
  ASSERT_EQ(services.PointDialogs.size(), 1u);
  EXPECT_EQ(services.PointDialogs[0].Preset, QStringLiteral("Aquí"));
  EXPECT_TRUE(services.PointDialogs[0].DeleteVisible);
  EXPECT_EQ(UserText(QStringLiteral("SELECT nombre FROM punto_lectura WHERE codigo=1")), QStringLiteral("Nuevo"));

  // The delete button posts command 138 to the owner window; the row stays until the content window acts.
  services.DialogResult = mrDialogDelete;
  EditReadingPoint(&owner, 1, 1, name);
  ASSERT_EQ(owner.Commands.size(), 1u);
  EXPECT_EQ(owner.Commands[0].Code, 138);
  EXPECT_EQ(owner.Commands[0].Parameter, 1);
  EXPECT_TRUE(owner.Commands[0].Posted);
  // Deleting through the dialog leaves the caller's name as it was, although the entered name is
  // still set in the services.
  EXPECT_EQ(name, QStringLiteral("Nuevo"));
  DeleteReadingPoint(1, 1);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT COUNT(*) FROM punto_lectura WHERE codigo=1")), 0);

  services.DialogResult = mrDialogOk;
  services.EnteredTitle = QStringLiteral("Título");
  services.EnteredText = QStringLiteral("Cuerpo");
  EditPostit(&owner, 1, 1);
  EXPECT_EQ(services.PostitDialogs.back().Preset, QStringLiteral("Nota"));
  EXPECT_EQ(services.PostitDialogs.back().PresetText, QStringLiteral("Texto"));
  EXPECT_EQ(UserText(QStringLiteral("SELECT titulo FROM postit WHERE codigo=1")), QStringLiteral("Título"));
  EXPECT_EQ(UserText(QStringLiteral("SELECT texto FROM postit WHERE codigo=1")), QStringLiteral("Cuerpo"));
  const size_t dialogs = services.PostitDialogs.size();
  EditPostit(&owner, 1, 99);  // no such note: no dialog
  EXPECT_EQ(services.PostitDialogs.size(), dialogs);

  int page = -1, x = -1, y = -1;
  GetPostitPosition(1, 1, page, x, y);
  EXPECT_EQ((TRect{page, x, y, 0}), (TRect{100, 30, 40, 0}));
  GetPostitPosition(1, 99, page, x, y);
  // A code that matches no note clears the outputs, so the values 100, 30 and 40 left from the
  // call before cannot be taken for an answer.
  EXPECT_EQ((TRect{page, x, y, 0}), (TRect{0, 0, 0, 0}));
  DeletePostit(1, 1);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT COUNT(*) FROM postit WHERE codigo=1")), 0);

  // Page names: an empty name is looked up in the book's blocks under the same code; an empty name never
  // overwrites a stored one.
  StorePageName(1001, QString());
  EXPECT_EQ(UserText(QStringLiteral("SELECT nombre FROM bloque_dos WHERE codigo=1001")), QStringLiteral("Capítulo"));
  // The name is already stored, so this second empty call must leave it; the last expectation of
  // the test checks that.
  StorePageName(1001, QString());
  // Page 100 already has a stored name, "Introducción"; a name that is not empty replaces it.
  StorePageName(100, QStringLiteral("Inicio"));
  EXPECT_EQ(UserText(QStringLiteral("SELECT nombre FROM bloque_dos WHERE codigo=100")), QStringLiteral("Inicio"));
  EXPECT_EQ(UserText(QStringLiteral("SELECT nombre FROM bloque_dos WHERE codigo=1001")), QStringLiteral("Capítulo"));
}

// Reader 2's reading point and note (code 2 each) share the user database with reader 1: every operation
// by code that reader 1 runs leaves them as they are, and a drag saves only its own reader's row.
TEST_F(LstPaginaTest, ItemOperationsReachOnlyTheReadersOwnItems) {
  // These query tails fix both the code and the reader, so each check reads exactly reader 2's
  // row.
  const QString point2 = QStringLiteral("FROM punto_lectura WHERE codigo=2 AND usuario=2");
  const QString note2 = QStringLiteral("FROM postit WHERE codigo=2 AND usuario=2");
  services.DialogResult = mrDialogOk;
  services.EnteredName = QStringLiteral("Robado");
  services.EnteredTitle = QStringLiteral("Robada");
  services.EnteredText = QStringLiteral("Cambiada");

  QString name = QStringLiteral("Ajeno");
  EditReadingPoint(&owner, 1, 2, name);
  EXPECT_EQ(UserText(QStringLiteral("SELECT nombre ") + point2), QStringLiteral("Ajeno"));
  const size_t dialogs = services.PostitDialogs.size();
  EditPostit(&owner, 1, 2);  // not reader 1's note: no dialog, no change
  EXPECT_EQ(services.PostitDialogs.size(), dialogs);
  EXPECT_EQ(UserText(QStringLiteral("SELECT titulo ") + note2), QStringLiteral("Ajena"));
  int page = -1, x = -1, y = -1;
  GetPostitPosition(1, 2, page, x, y);
  EXPECT_EQ((TRect{page, x, y, 0}), (TRect{0, 0, 0, 0}));

  // An item with reader 2's code held by reader 1 saves no position; held by reader 2 it does.
  auto save = [](int reader) {
    TCtrlToolPoint point;
    TCtrlToolPostit note;
    // The casts give both pointers the same base type, without which the braced list would have no
    // single element type.
    for (TCtrlToolBase* item : {static_cast<TCtrlToolBase*>(&point), static_cast<TCtrlToolBase*>(&note)}) {
      item->SetCode(2);
      item->SetUserId(reader);
      item->SetLeft(70);
      item->SetTop(80);
      item->SavePosition();
    }
  };
  // Reader 2's rows come without coordinates in the fixture's data, so known values are written
  // first for the comparison.
  UserExec(QStringLiteral("UPDATE punto_lectura SET coorx=5 WHERE codigo=2"));
  UserExec(QStringLiteral("UPDATE postit SET coory=6 WHERE codigo=2"));
  save(1);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT coorx ") + point2), 5);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT coory ") + note2), 6);
  // The same save under the owning reader goes through. This shows that the refusal above depends
  // on the reader, not on the code or the item.
  save(2);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT coorx ") + point2), 70);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT coory ") + note2), 80);

  DeleteReadingPoint(1, 2);
  DeletePostit(1, 2);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT COUNT(*) ") + point2), 1);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT COUNT(*) ") + note2), 1);
  DeleteReadingPoint(2, 2);
  DeletePostit(2, 2);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT COUNT(*) ") + point2), 0);
  EXPECT_EQ(UserInt(QStringLiteral("SELECT COUNT(*) ") + note2), 0);
}

TEST_F(LstPaginaTest, LastVisitedPageBeforeTheViewWasMade) {
  view.reset();
  const QDateTime now = QDateTime::currentDateTime();
  // Inserts a visit at a time relative to now, so the order of the visits holds whenever the test
  // is run.
  auto visit = [&](int page, int user, const QDateTime& when) {
    UserExec(QStringLiteral("INSERT INTO bloque_visitado (bloque, usuario, fecha, visitado) VALUES (%1, %2, '%3', 1)")
                 .arg(page)
                 .arg(user)
                 .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
  };
  visit(5, 1, now.addSecs(-7200));
  visit(7, 1, now.addSecs(-3600));
  visit(8, 2, now.addSecs(-60));
  // The moment of creation is the limit for the visits that count. Of those before it, page 7 is
  // reader 1's latest; page 8 is more recent but belongs to reader 2.
  TLstPagina fresh(nullptr);
  visit(9, 1, now.addSecs(3600));  // after the view was made: never counts
  EXPECT_EQ(fresh.GetLastVisitedPage(), 7);

  TLstPagina other(nullptr);
  other.SetUserId(3);
  EXPECT_EQ(other.GetLastVisitedPage(), -1);
  // Two hours ago would qualify for a lookup made now, so the unchanged -1 can only be the
  // remembered first answer.
  visit(5, 3, now.addSecs(-7200));
  EXPECT_EQ(other.GetLastVisitedPage(), -1);  // the answer is kept, -1 too
}

TEST_F(LstPaginaTest, LanguageIsLoadedFromTheBooksTable) {
  view->LoadLanguage();
  EXPECT_EQ(services.LanguageColumn, QStringLiteral("contenido"));
  EXPECT_TRUE(services.LanguageRowShown);
  EXPECT_FALSE(module.SqlQuery1.Open());  // closed afterwards
}

TEST_F(LstPaginaTest, AliasesOfPagesAndElements) {
  EXPECT_EQ(view->FindPageByAlias(QStringLiteral("capitulo")), 101);
  EXPECT_EQ(view->FindPageByAlias(QStringLiteral("nada")), 0);
  // The element's own code 502 is not the answer: its row in bloque_elemento leads on to 812.
  // Likewise 503 leads to 77 through pregunta_elemento, and only an element found in neither table
  // answers with its own code.
  EXPECT_EQ(view->FindElementByAlias(QStringLiteral("ref")), 812);        // a placed reference element
  EXPECT_EQ(view->FindElementByAlias(QStringLiteral("enpregunta")), 77);  // a reference in a question
  EXPECT_EQ(view->FindElementByAlias(QStringLiteral("solo")), 40);        // the element itself
  EXPECT_EQ(view->FindElementByAlias(QStringLiteral("nada")), 0);
}

// An exercise stand-in: records what it is told; a radio one also answers by group and caption.
class TExercise : public TProbe, public TExerciseAnswer, public TRadioAnswer {
 public:
  TExercise(const QString& name, int group = 0, const QString& caption = QString())
      : TProbe(0, 0, 10, 10), Group(group), Caption(caption) {
    SetName(name);
  }
  // The marker keeps an exercise that was cleared apart from one that was then given an empty
  // answer.
  void ClearAnswer() override {
    Answer = QStringLiteral("<clear>");
    Checked = false;
  }
  void SetAnswer(const QString& answer) override { Answer = answer; }
  int GetRadioGroup() const override { return Group; }
  QString GetRadioCaption() const override { return Caption; }
  void CheckRadio() override { Checked = true; }

  int Group;
  QString Caption;
  QString Answer;
  bool Checked = false;
};

TEST_F(LstPaginaTest, RestoreAnswersTable) {
  TPagina* page = view->GetPagina();
  auto* q1 = new TExercise(QStringLiteral("q1"));
  auto* q2 = new TExercise(QStringLiteral("Q2"));
  auto* london = new TExercise(QStringLiteral("r1"), 2, QStringLiteral("Londres"));
  auto* paris = new TExercise(QStringLiteral("r2"), 2, QStringLiteral("Paris"));
  auto* parisOther = new TExercise(QStringLiteral("r3"), 3, QStringLiteral("Paris"));
  auto* paris2 = new TExercise(QStringLiteral("r4"), 2, QStringLiteral("Paris"));
  // The order of adding decides which of two equal radio answers counts as the first match.
  for (TExercise* e : {q1, q2, london, paris, parisOther, paris2}) page->Add(e);

  // Lines may end in any of the three line break styles. The table mixes two usable lines with
  // ones to be skipped: text without brackets, an unknown exercise, a group that is not a number
  // and a radio value without its "]-[" separator.
  view->RestoreAnswers(QStringLiteral("[Q1]:[yes]\r\n[#RadGrp#2]:[1]-[Paris]\rgarbage\n[nadie]:[x]\n"
                                      "[#RadGrp#x]:[1]-[Londres]\n[#RadGrp#3]:[Paris]"));
  EXPECT_EQ(q1->Answer, QStringLiteral("yes"));  // names match in any letter case
  // No line names this exercise, so the marker shows that restoring clears all exercises before it
  // applies the table.
  EXPECT_EQ(q2->Answer, QStringLiteral("<clear>"));
  EXPECT_TRUE(paris->Checked);
  EXPECT_FALSE(paris2->Checked);  // the first match only
  EXPECT_FALSE(london->Checked);
  EXPECT_FALSE(parisOther->Checked);  // no "]-[": nothing

  view->RestoreAnswers(QStringLiteral("[Q2]:[a]b]\n[q1]:[abc"));
  // The value runs to the closing bracket at the end of the line, so a bracket inside the answer
  // survives.
  EXPECT_EQ(q2->Answer, QStringLiteral("a]b"));
  // The value has no closing bracket and is read as empty. It is still assigned, since otherwise
  // the "<clear>" marker would remain.
  EXPECT_EQ(q1->Answer, QString());
  EXPECT_FALSE(paris->Checked);  // cleared again
}

}  // namespace
