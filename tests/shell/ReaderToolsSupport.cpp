/*
 * Puts the reader's skin, language, book and parent window in place for the tool tests and feeds
 * them mouse and key input. The suite's skin and book are made once, while each test connects the
 * book, swaps in the page-view services and shows a parent, then undoes this in CloseBook. Clicks
 * and keys become Qt events that go through one delivery routine, either queued for a modal loop
 * or sent at once. The language table, data module, services and timer clock are global, so what
 * is opened has to be closed.
 */
#include "ReaderToolsSupport.h"

#include "BookFixture.h"
#include "ShellTestSupport.h"
#include "SkinGen.h"

#include "page/CtrlCommon.h"
#include "page/CtrlObject.h"
#include "page/MainStyleList.h"
#include "platform/win32/WindowQt.h"
#include "page/ViewServices.h"
#include "shell/Language.h"
#include "shell/ShellServices.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace readertest {

namespace {

// The package is drawn once per test program and shared by the suites.
QString SkinPackagePath() {
  static testsupport::TempDir folder;
  // The comma expression turns the write into the initial value of a static, so the files are
  // written on the first call only. The folder is declared first because the write needs its path.
  static const bool written = (WriteSkinFiles(folder.Path()), true);
  static_cast<void>(written);
  return folder.File(QStringLiteral("voziv.dat"));
}

}  // namespace

TReaderSkin::TReaderSkin() {
  InitControlResources();
  FStyles = std::make_unique<TMainStyleList>(SkinPackagePath());
  FStyles->SelectStyle(0);
  FLanguage = std::make_unique<TLanguage>(0);
  FLanguage->LoadBuiltIn(0);
  FSavedLanguage = LanguageTable;
  LanguageTable = FLanguage.get();
}

TReaderSkin::~TReaderSkin() {
  // The global table goes back before the language is freed, so it never points at a deleted
  // object.
  LanguageTable = FSavedLanguage;
  FLanguage.reset();
  FStyles.reset();
  FreeControlResources();
}

QPoint CentreOf(const TCtrlObject* control) {
  return QPoint(control->Left() + control->Width() / 2, control->Top() + control->Height() / 2);
}

namespace {

// A system control's input goes to its Qt control, as Qt delivers it to the focused control.
void Deliver(HWND hwnd, QEvent* event, bool post) {
  QWidget* widget = IsWindow(hwnd) ? WidgetOfWindow(hwnd) : nullptr;
  if (widget == nullptr) {  // the window went meanwhile (a press closed it)
    // The event belongs to this function on each path: deleted here, handed to the queue by
    // postEvent, or deleted after sendEvent, which does not take it over.
    delete event;
    return;
  }
  // Mouse events stay with the widget because their position is in its coordinates; keys go to the
  // proxy that holds the focus for it.
  if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress &&
      event->type() != QEvent::MouseButtonRelease && widget->focusProxy() != nullptr)
    widget = widget->focusProxy();
  if (post) {
    QCoreApplication::postEvent(widget, event);
  } else {
    QCoreApplication::sendEvent(widget, event);
    delete event;
  }
}

void Mouse(HWND hwnd, QPoint at, bool post) {
  QWidget* widget = WidgetOfWindow(hwnd);
  if (widget == nullptr) return;
  const QPointF local(at);
  const QPointF global(widget->mapToGlobal(at));
  Deliver(hwnd, new QMouseEvent(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier), post);
  Deliver(hwnd, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier),
          post);
  // On a release the button is named as the cause but is no longer among those held, hence
  // NoButton where the press has LeftButton.
  Deliver(hwnd, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier),
          post);
}

void Keys(HWND hwnd, int qtKey, const QString& text, bool post) {
  Deliver(hwnd, new QKeyEvent(QEvent::KeyPress, qtKey, Qt::NoModifier, text), post);
  Deliver(hwnd, new QKeyEvent(QEvent::KeyRelease, qtKey, Qt::NoModifier, text), post);
}

}  // namespace

void PostClick(HWND hwnd, QPoint at) { Mouse(hwnd, at, true); }
void PostKey(HWND hwnd, int qtKey, const QString& text) { Keys(hwnd, qtKey, text, true); }
void Click(HWND hwnd, QPoint at) { Mouse(hwnd, at, false); }
void Key(HWND hwnd, int qtKey, const QString& text) { Keys(hwnd, qtKey, text, false); }

void Type(HWND hwnd, const QString& text) {
  // Qt's key codes for letters are those of the capitals, so "a" is sent as key 0x41 with the text
  // "a".
  for (QChar c : text) Keys(hwnd, c.toUpper().unicode(), QString(c), false);
}

void WhenLoopRuns(std::function<void()> step) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
}

// ---- TBookToolsTest -----------------------------------------------------------------------------------

void TBookToolsTest::OpenSuite(const char* bookJson) {
  FSkin = new TReaderSkin;
  FFiles = new testsupport::TBookFiles(testsupport::ParseJson(bookJson));
}

void TBookToolsTest::CloseSuite() {
  delete FFiles;
  FFiles = nullptr;
  delete FSkin;
  FSkin = nullptr;
}

void TBookToolsTest::OpenBook(int parentLeft, int parentTop, int parentWidth, int parentHeight) {
  SetManualTimerClock(true);
  TDatabaseSettings settings;
  settings.Database.FileName = FFiles->Book;
  settings.Usuarios.FileName = FFiles->User;
  // A failed assertion returns from this function at once, leaving parent null, which CloseBook
  // checks for.
  ASSERT_TRUE(ConnectBookDatabases(module, settings));
  SetModuloDatos(&module);
  FPrevious = SetPageViewServices(InstallShellPageViewServices());
  parent = new shelltest::RecordingParent;  // freed with its native window
  parent->SetBounds(parentLeft, parentTop, parentWidth, parentHeight);
  parent->Show(true);
}

void TBookToolsTest::CloseBook() {
  if (parent != nullptr) parent->DestroyHandle();
  parent = nullptr;
  // Windows waiting to be destroyed go now, while the services and the data module are still in
  // place.
  FlushDestroyedWindows();
  SetPageViewServices(FPrevious);
  SetModuloDatos(nullptr);
  module.Disconnect();
  SetManualTimerClock(false);
}

}  // namespace readertest
