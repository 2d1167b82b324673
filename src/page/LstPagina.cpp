/*
 * Ties the book page view to the database: it records visits, fills the overlay with the reader's
 * notes and reading points, resolves aliases and puts saved answers back on the page. Book tables
 * are read through SqlQuery1 and the reader's own tables are read and written through SqlQuery2,
 * so a statement has to be closed before a helper that uses the same query object runs.
 * UserDataReadOnly stands before every access to the reader's tables. A tool release in MouseUp
 * runs the dialog, stores the row and only then adds the item to the overlay, so what is drawn
 * there already has its code in the database.
 */
#include "page/LstPagina.h"

#include "common/DatabaseStatements.h"
#include "common/SqlUtils.h"
#include "page/AnswerText.h"
#include "page/BaseDatos.h"
#include "page/BookPage.h"
#include "page/CtrlTools.h"
#include "page/ViewServices.h"
#include "platform/rtl/SysUtils.h"
#include "page/CtrlOwner.h"

#include <functional>

namespace {

constexpr int kCursorPlacePoint = 2012;
constexpr int kCursorPlacePostit = 2013;
// Bound to tipo_elem in the first two lookups of FindElementByAlias; the third one searches
// elements whatever their type.
constexpr int kReferenceElementType = 24;
constexpr int kDeleteReadingPointCommand = 138;

QString PageName(TPagina* page) { return page ? page->GetBlockName() : QString(); }

int PageCode(TPagina* page) { return page ? page->GetCode() : 0; }

// Sets the statement text and runs it with the first row current; the caller reads and closes.
void AddItems(TLstPagina& view, TIBSQL& q, bool notes) {
  // Starts at the row that is already current and stops at the end of the result, so an empty
  // result adds nothing. The query stays open for the caller to close.
  while (!q.Eof()) {
    std::unique_ptr<TCtrlToolBase> item;
    if (notes) item = std::make_unique<TCtrlToolPostit>();
    else item = std::make_unique<TCtrlToolPoint>();
    item->SetUserId(view.UserId());
    item->SetCode(SqlGetInt(q, QStringLiteral("codigo")));
    item->SetLeft(SqlGetInt(q, QStringLiteral("coorx")));
    item->SetTop(SqlGetInt(q, QStringLiteral("coory")));
    // The two tables name their caption column differently: titulo for notes, nombre for reading
    // points. The other three columns are called the same in both.
    item->SetHint(SqlGetString(q, notes ? QStringLiteral("titulo") : QStringLiteral("nombre")));
    item->SetOwnerWindow(view.OwnerWindow());
    // The pointer is released here, so from this call on the overlay's list holds the item and the
    // loop must not touch it again.
    view.GetOverlay()->Add(item.release());
    q.Next();
  }
}

}  // namespace

// A missing data module counts as read-only. Code that has passed this test may therefore use
// ModuloDatos() without testing it for null.
bool UserDataReadOnly() {
  TModuloDatos* dm = ModuloDatos();
  return dm == nullptr || dm->BookOnly;
}

// ---- TLstPagina ----

TLstPagina::TLstPagina(TComponent* owner) : TLstContent(owner), FStartTime(QDateTime::currentDateTime()) {
  // The base view starts with user 0, for whom RecordVisit and LoadUserItems do nothing.
  FUserId = 1;
  // An empty page stands in until a real one is loaded, so the view has a page object from the
  // start.
  SetPagina(std::make_unique<TPagina>());
}

void TLstPagina::TimerTick(UINT_PTR id) {
  if (id != kVisitedTimerId) {
    TLstContent::TimerTick(id);
    return;
  }
  // Written once per showing of a page.
  KillViewTimer(kVisitedTimerId);
  // The timer is already stopped at this point, so an error from the database does not come round
  // again with the next tick.
  RecordVisit();
}

// Keeps one row per reader and page: the first visit inserts it, a later one only moves its date
// forward. GetLastVisitedPage relies on these dates.
void TLstPagina::RecordVisit() {
  const int code = PageCode(Page());
  // The empty page (code 0 or less) is no page of the book: it is never recorded as visited.
  if (code <= 0 || FUserId <= 0 || UserDataReadOnly()) return;
  TIBSQL& q = ModuloDatos()->SqlQuery2;
  const QDateTime now = QDateTime::currentDateTime();
  bool exists;
  {
    // The inner scope closes the select before StorePageName, which sets its own statements on the
    // same SqlQuery2.
    TSqlCloseGuard close(q);
    SqlSetStatement(q, QStringLiteral("SELECT fecha FROM bloque_visitado WHERE usuario= :usuario and bloque= :bloque"));
    SqlSetParamInt(q, QStringLiteral("usuario"), FUserId);
    SqlSetParamInt(q, QStringLiteral("bloque"), code);
    SqlOpen(q);
    exists = !q.Eof();
  }
  // Has to run before the insert text is set below, because it would replace that text. A page
  // visited before skips it, as its name was stored the first time.
  if (!exists) StorePageName(code, PageName(Page()));
  TSqlCloseGuard close(q);
  if (!exists) {
    SqlSetStatement(q, QStringLiteral("INSERT INTO bloque_visitado (bloque, usuario, fecha, visitado) VALUES "
                                      "( :bloque,:usuario,:fecha,1)"));
  } else {
    SqlSetStatement(q, QStringLiteral("UPDATE bloque_visitado SET fecha= :fecha WHERE usuario= :usuario and "
                                      "bloque= :bloque"));
  }
  // Both statements use the same three parameter names, so one set of bindings serves the insert
  // and the update.
  SqlSetParamInt(q, QStringLiteral("bloque"), code);
  SqlSetParamInt(q, QStringLiteral("usuario"), FUserId);
  SqlSetParamDateTime(q, QStringLiteral("fecha"), now);
  SqlExecute(q);
  SqlCommit(q);
}

// Only adds items and does not empty the overlay first, so a second call for the same page would
// bring every item in twice.
void TLstPagina::LoadUserItems(int pageCode) {
  if (UserDataReadOnly() || FUserId <= 0) return;
  TIBSQL& q = ModuloDatos()->SqlQuery2;
  TSqlCloseGuard close(q);
  // Reading points are loaded first and notes second, which is also their order in the overlay.
  for (bool notes : {false, true}) {
    SqlSetStatement(q, notes ? QStringLiteral("SELECT codigo, titulo, coorx, coory FROM postit WHERE bloque= :bloque "
                                              "and usuario= :usuario")
                             : QStringLiteral("SELECT codigo, nombre, coorx, coory FROM punto_lectura WHERE "
                                              "bloque= :bloque and usuario= :usuario"));
    SqlSetParamInt(q, QStringLiteral("bloque"), pageCode);
    SqlSetParamInt(q, QStringLiteral("usuario"), FUserId);
    SqlOpen(q);
    AddItems(*this, q, notes);
    // Closed in each round so that the next statement can be set; the guard covers the case where
    // reading a row raises.
    SqlClose(q);
  }
}

// Tests only for the data module and not for read-only use, since aliases belong to the book and
// must resolve without user data. The answer is 0 when nothing matches.
int TLstPagina::FindPageByAlias(const QString& alias) {
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return 0;
  TIBSQL& q = dm->SqlQuery1;
  TSqlCloseGuard close(q);
  SqlSetStatement(q, QStringLiteral("SELECT codigo FROM pagina WHERE alias= :alias"));
  SqlSetParamString(q, QStringLiteral("alias"), alias);
  SqlOpen(q);
  return q.Eof() ? 0 : SqlGetInt(q, QStringLiteral("codigo"));
}

int TLstPagina::FindElementByAlias(const QString& alias) {
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return 0;
  TIBSQL& q = dm->SqlQuery1;
  TSqlCloseGuard close(q);
  // Tried in this order, and the first that finds a row wins: elements called from a page, then
  // those called from a question, then an element that bears the name itself. The first two return
  // the calling element (llamaele), not the one named by the alias.
  const QString queries[] = {
      QStringLiteral("SELECT P.llamaele as elemento FROM bloque_elemento P, elemento E WHERE E.tipo_elem= :tipo_elem "
                     "and E.nombre= :alias and E.codigo= P.elemento"),
      QStringLiteral("SELECT P.llamaele as elemento FROM pregunta_elemento P, elemento E WHERE E.tipo_elem= "
                     ":tipo_elem and E.nombre= :alias and E.codigo= P.elemento"),
      QStringLiteral("SELECT codigo as elemento FROM elemento WHERE nombre= :alias"),
  };
  for (int i = 0; i < 3; ++i) {
    SqlSetStatement(q, queries[i]);
    // The third statement has no tipo_elem parameter, so it must not be bound there.
    if (i < 2) SqlSetParamInt(q, QStringLiteral("tipo_elem"), kReferenceElementType);
    SqlSetParamString(q, QStringLiteral("alias"), alias);
    SqlOpen(q);
    if (!q.Eof()) return SqlGetInt(q, QStringLiteral("elemento"));
    SqlClose(q);
  }
  return 0;
}

void TLstPagina::RestoreAnswers(const QString& text) {
  // Repaints on every way out, including a missing page and an exception halfway through the
  // answers.
  struct TInvalidate {
    TLstPagina* view;
    ~TInvalidate() { view->Invalidate(); }
  } invalidate{this};
  TPagina* page = Page();
  if (page == nullptr) return;

  // Everything is cleared before the lines are applied, so an exercise that the text does not
  // mention ends up empty instead of keeping its former answer.
  for (int i = 0; i < page->Count(); ++i) {
    if (auto* exercise = dynamic_cast<TExerciseAnswer*>(page->GetControl(i))) exercise->ClearAnswer();
  }
  for (const QString& line : SplitAnswerLines(text)) {
    TAnswerLine answer;
    if (!ParseAnswerLine(line, answer)) continue;
    if (answer.Radio) {
      // A radio button is found by its group and caption together; without a caption there is
      // nothing to tell the buttons of a group apart, and the line is skipped.
      if (!answer.HasCaption) continue;
      for (int i = 0; i < page->Count(); ++i) {
        auto* radio = dynamic_cast<TRadioAnswer*>(page->GetControl(i));
        if (radio != nullptr && radio->GetRadioGroup() == answer.Group && radio->GetRadioCaption() == answer.Caption) {
          radio->CheckRadio();
          // Only the first button that matches is checked, even if the group repeats a caption.
          break;
        }
      }
      continue;
    }
    // A name that is not on the page, or that belongs to a control without an answer, gives null
    // here and the line is passed over.
    if (auto* exercise = dynamic_cast<TExerciseAnswer*>(page->FindByName(answer.Name))) exercise->SetAnswer(answer.Value);
  }
}

int TLstPagina::GetLastVisitedPage() {
  if (UserDataReadOnly()) return 0;
  // Zero means not looked up yet; any other value is returned without asking the database again.
  if (FPreviousPage == 0) {
    TIBSQL& q = ModuloDatos()->SqlQuery2;
    TSqlCloseGuard close(q);
    SqlSetStatement(q, QStringLiteral("SELECT bloque FROM bloque_visitado WHERE usuario= :usuario and fecha= "
                                      "(SELECT MAX(fecha) FROM bloque_visitado WHERE usuario= :codigo and fecha< "
                                      ":fecha)"));
    SqlSetParamInt(q, QStringLiteral("usuario"), FUserId);
    SqlSetParamInt(q, QStringLiteral("codigo"), FUserId);
    // Only visits from before this view was created count. With a view created at 10:00, page 12
    // visited yesterday and page 40 visited at 10:05, the answer is 12, although 40 is the newest
    // row.
    SqlSetParamDateTime(q, QStringLiteral("fecha"), FStartTime);
    SqlOpen(q);
    FPreviousPage = q.Eof() ? TLstContent::GetLastVisitedPage() : SqlGetInt(q, QStringLiteral("bloque"));
  }
  return FPreviousPage;
}

void TLstPagina::MouseDown(TMouseButton button, int shift, int x, int y) {
  // A placing tool swallows the press; the release places the item.
  if (FToolMode != tmNone && !UserDataReadOnly()) return;
  TLstContent::MouseDown(button, shift, x, y);
}

// While a tool is active the base view gets no moves, so the controls under the mouse do not react
// and only the tool's cursor shows.
void TLstPagina::MouseMove(int shift, int x, int y) {
  if (FToolMode == tmPlaceReadingPoint) PageViewServices()->ShowToolCursor(kCursorPlacePoint);
  else if (FToolMode == tmPlacePostit) PageViewServices()->ShowToolCursor(kCursorPlacePostit);
  else TLstContent::MouseMove(shift, x, y);
}

void TLstPagina::MouseUp(TMouseButton button, int shift, int x, int y) {
  if (FToolMode == tmNone || UserDataReadOnly()) {
    TLstContent::MouseUp(button, shift, x, y);
    return;
  }
  const int mode = FToolMode;
  // The tool serves one placement, whatever the button and whatever happens below.
  struct TEndTool {
    TLstPagina* view;
    ~TEndTool() { view->SetToolMode(tmNone); }
  } endTool{this};
  if (button != TMouseButton::mbLeft) return;

  int px = x, py = y;
  ClientToPage(px, py);
  // A point left of or above the page, such as the blank strip beside a centred page, converts to
  // a negative value and is moved to the page's edge.
  if (px < 0) px = 0;
  if (py < 0) py = 0;

  std::unique_ptr<TCtrlToolBase> item;
  if (mode == tmPlaceReadingPoint) item = CreateReadingPoint(FOwnerWindow, FUserId, Page(), px, py);
  else if (mode == tmPlacePostit) item = CreatePostit(FOwnerWindow, FUserId, Page(), px, py);
  // Null when the dialog was cancelled or no code could be drawn; no row was written then, so
  // there is nothing to show.
  if (!item) return;
  // The page is already laid out when the item joins it, so the scroll position, scale and anchors
  // are handed over here, before the first paint.
  item->SetViewport(FGeometry.ScrollX, FGeometry.ScrollY, FGeometry.Scale);
  item->StoreAnchors(Width(), Height());
  item->SetOwnerWindow(FOwnerWindow);
  GetOverlay()->Add(item.release());
  PaintNow();
  PageViewServices()->RefreshPostitViewers(FUserId, true);
}

// ---- Item operations ----

namespace {

// Places a new item centred on the page point, with its code and hint.
template <typename T>
std::unique_ptr<T> NewItem(int code, int userId, int x, int y, const QString& hint) {
  auto item = std::make_unique<T>();
  // Must come before the placing, which divides the width and height that this call sets.
  item->UpdateLayout(nullptr);  // the size of its picture
  // With x = 200 and a picture 24 wide, the left edge lands at 188. This corner, not the point
  // clicked, is what gets stored, so AddItems can use the stored values as they are.
  item->SetLeft(x - item->Width() / 2);
  item->SetTop(y - item->Height() / 2);
  item->SetCode(code);
  item->SetUserId(userId);
  item->SetHint(hint);
  return item;
}

// Stores a new note or reading point of the page: the page's name first, then the row with the columns
// both kinds share (code, user, page, date, place); bindOwn binds the kind's own text columns.
void InsertPageItem(const QString& sql, int code, int userId, TPagina* page, const TCtrlToolBase& item,
                    const std::function<void(TIBSQL&)>& bindOwn) {
  // Uses SqlQuery2 too, so it has to finish before the insert is set on it.
  StorePageName(PageCode(page), PageName(page));
  TIBSQL& q = ModuloDatos()->SqlQuery2;
  TSqlCloseGuard close(q);
  SqlSetStatement(q, sql);
  SqlSetParamInt(q, QStringLiteral("codigo"), code);
  SqlSetParamInt(q, QStringLiteral("usuario"), userId);
  SqlSetParamInt(q, QStringLiteral("bloque"), PageCode(page));
  // Called after the statement is set, since the parameters belong to that statement. It may bind
  // only the columns that the shared bindings around it leave out.
  bindOwn(q);
  SqlSetParamDateTime(q, QStringLiteral("fecha"), QDateTime::currentDateTime());
  SqlSetParamInt(q, QStringLiteral("coorx"), item.Left());
  SqlSetParamInt(q, QStringLiteral("coory"), item.Top());
  SqlExecute(q);
  SqlCommit(q);
}

}  // namespace

// Returns the item with its row already committed, or null with nothing stored. If the insert
// raises, the item is freed on the way out.
std::unique_ptr<TCtrlToolPostit> CreatePostit(TCtrlOwnerWindow* owner, int userId, TPagina* page, int x, int y) {
  if (UserDataReadOnly()) return nullptr;
  QString title = PageName(page);
  QString text;
  if (PageViewServices()->EditPostitDialog(owner, title, text) != mrDialogOk) return nullptr;
  TModuloDatos* dm = ModuloDatos();
  // Drawn only after the dialog is confirmed, so a cancelled note uses up no code.
  const int code = dm->NextUserGeneratorValue(GenPostit);
  if (code <= 0) return nullptr;
  auto item = NewItem<TCtrlToolPostit>(code, userId, x, y, title);
  InsertPageItem(QStringLiteral("INSERT INTO postit (codigo, usuario, bloque, titulo, texto, fecha, coorx, coory) "
                                "VALUES ( :codigo,:usuario,:bloque,:titulo,:texto,:fecha,:coorx,:coory)"),
                 code, userId, page, *item, [&](TIBSQL& q) {
                   SqlSetParamString(q, QStringLiteral("titulo"), title);
                   SqlSetParamString(q, QStringLiteral("texto"), text);
                 });
  return item;
}

std::unique_ptr<TCtrlToolPoint> CreateReadingPoint(TCtrlOwnerWindow* owner, int userId, TPagina* page, int x,
                                                   int y) {
  if (UserDataReadOnly()) return nullptr;
  QString name = PageName(page);
  // The flag is false for a new reading point and true in EditReadingPoint, where the dialog's
  // delete answer is also handled.
  if (PageViewServices()->EditReadingPointDialog(owner, name, false) != mrDialogOk) return nullptr;
  TModuloDatos* dm = ModuloDatos();
  const int code = dm->NextUserGeneratorValue(GenPuntoLectura);
  if (code <= 0) return nullptr;
  auto item = NewItem<TCtrlToolPoint>(code, userId, x, y, name);
  InsertPageItem(QStringLiteral("INSERT INTO punto_lectura (codigo, usuario, bloque, nombre, fecha, coorx, "
                                "coory) VALUES ( :codigo,:usuario,:bloque,:nombre,:fecha,:coorx,:coory)"),
                 code, userId, page, *item,
                 [&](TIBSQL& q) { SqlSetParamString(q, QStringLiteral("nombre"), name); });
  return item;
}

// Keeps a copy of the page's name in bloque_dos, beside the reader's rows. A missing row is always
// inserted, but an existing one is changed only by a name that is not empty and differs.
void StorePageName(int pageCode, const QString& name) {
  if (UserDataReadOnly()) return;
  TModuloDatos* dm = ModuloDatos();
  TIBSQL& q = dm->SqlQuery2;
  TSqlCloseGuard close(q);
  SqlSetStatement(q, QStringLiteral("SELECT nombre FROM bloque_dos WHERE codigo= :codigo"));
  SqlSetParamInt(q, QStringLiteral("codigo"), pageCode);
  SqlOpen(q);
  if (q.Eof()) {
    SqlClose(q);
    QString stored = name;
    // Without a name from the caller, the book's own table supplies it, through SqlQuery1 so that
    // SqlQuery2 stays free for the insert.
    if (stored.isEmpty())
      stored = SqlLookupString(dm->SqlQuery1, QStringLiteral("bloque"), QStringLiteral("nombre"),
                               QStringLiteral("codigo"), pageCode);
    SqlSetStatement(q, QStringLiteral("INSERT INTO bloque_dos (codigo, nombre) VALUES ( :codigo,:nombre)"));
    SqlSetParamInt(q, QStringLiteral("codigo"), pageCode);
    SqlSetParamString(q, QStringLiteral("nombre"), stored);
    SqlExecute(q);
    SqlCommit(q);
    return;
  }
  if (name.isEmpty() || SqlGetString(q, QStringLiteral("nombre")) == name) return;
  SqlClose(q);
  SqlSetStatement(q, QStringLiteral("UPDATE bloque_dos SET nombre= :nombre WHERE codigo= :codigo"));
  SqlSetParamString(q, QStringLiteral("nombre"), name);
  SqlSetParamInt(q, QStringLiteral("codigo"), pageCode);
  SqlExecute(q);
  SqlCommit(q);
}

namespace {

// The statement passed in must have both parameters, codigo and usuario.
void DeleteUserRow(const char16_t* sql, int userId, int code) {
  if (UserDataReadOnly()) return;
  TIBSQL& q = ModuloDatos()->SqlQuery2;
  TSqlCloseGuard close(q);
  SqlSetStatement(q, QString::fromUtf16(sql));
  SqlSetParamInt(q, QStringLiteral("codigo"), code);
  SqlSetParamInt(q, QStringLiteral("usuario"), userId);
  SqlExecute(q);
  SqlCommit(q);
}

}  // namespace

void DeleteReadingPoint(int userId, int code) { DeleteUserRow(SqlDeleteReadingPoint, userId, code); }

void DeletePostit(int userId, int code) { DeleteUserRow(SqlDeletePostit, userId, code); }

void EditReadingPoint(TCtrlOwnerWindow* owner, int userId, int code, QString& name) {
  if (UserDataReadOnly()) return;
  // The dialog edits a copy, so the caller's name stays as it was unless the reader confirms.
  QString entered = name;
  const int result = PageViewServices()->EditReadingPointDialog(owner, entered, true);
  if (result == mrDialogOk) {
    name = entered;
    TIBSQL& q = ModuloDatos()->SqlQuery2;
    TSqlCloseGuard close(q);
    SqlSetStatement(q, QString::fromUtf16(SqlRenameReadingPoint));
    SqlSetParamString(q, QStringLiteral("nombre"), name);
    SqlSetParamInt(q, QStringLiteral("codigo"), code);
    SqlSetParamInt(q, QStringLiteral("usuario"), userId);
    SqlExecute(q);
    SqlCommit(q);
  } else if (result == mrDialogDelete && owner != nullptr) {
    // The content window deletes the row and removes the item from the view.
    owner->PostControlCommand(owner, kDeleteReadingPointCommand, code, 0);
  }
}

void EditPostit(TCtrlOwnerWindow* owner, int userId, int code) {
  if (UserDataReadOnly()) return;
  TIBSQL& q = ModuloDatos()->SqlQuery2;
  TSqlCloseGuard close(q);
  SqlSetStatement(q, QString::fromUtf16(SqlPostitText));
  SqlSetParamInt(q, QStringLiteral("codigo"), code);
  SqlSetParamInt(q, QStringLiteral("usuario"), userId);
  SqlOpen(q);
  // A note that no longer exists opens no dialog.
  if (q.Eof()) return;
  QString title = SqlGetString(q, QStringLiteral("titulo"));
  QString text = SqlGetString(q, QStringLiteral("texto"));
  // Closed before the dialog, so the shared query is not held open while the reader types, and the
  // update below can be set on it.
  SqlClose(q);
  if (PageViewServices()->EditPostitDialog(owner, title, text) != mrDialogOk) return;
  SqlSetStatement(q, QString::fromUtf16(SqlEditPostit));
  SqlSetParamString(q, QStringLiteral("titulo"), title);
  SqlSetParamString(q, QStringLiteral("texto"), text);
  SqlSetParamInt(q, QStringLiteral("codigo"), code);
  SqlSetParamInt(q, QStringLiteral("usuario"), userId);
  SqlExecute(q);
  SqlCommit(q);
}

// In read-only use the three results are left untouched, so the caller has to give them values
// beforehand; a note that is not found sets all three to 0.
void GetPostitPosition(int userId, int code, int& pageCode, int& x, int& y) {
  if (UserDataReadOnly()) return;
  TIBSQL& q = ModuloDatos()->SqlQuery2;
  TSqlCloseGuard close(q);
  SqlSetStatement(q, QString::fromUtf16(SqlPostitPosition));
  SqlSetParamInt(q, QStringLiteral("codigo"), code);
  SqlSetParamInt(q, QStringLiteral("usuario"), userId);
  SqlOpen(q);
  if (q.Eof()) {
    pageCode = x = y = 0;
    return;
  }
  pageCode = SqlGetInt(q, QStringLiteral("bloque"));
  x = SqlGetInt(q, QStringLiteral("coorx"));
  y = SqlGetInt(q, QStringLiteral("coory"));
}
