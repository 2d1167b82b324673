/*
 * Runs the real viewer inside the test process and drives it from its own message loop.
 * TReaderHome points the environment to a temporary home with its own configuration and user
 * database, so it must exist before the viewer starts. TViewerScript holds a queue of steps: Run
 * posts a first message to a small window of its own and enters the viewer, and from then on a
 * tick tries the current step and posts the next message until the queue is done. The free
 * functions look at the shown page and send input to the widgets behind the windows. TViewerSuite
 * sets up what the tests of a suite share.
 */
#include "ViewerFixture.h"

#include "common/ConfigFile.h"
#include "page/BookPage.h"
#include "page/CtrlCommon.h"
#include "page/LstContent.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WindowQt.h"
#include "shell/ProgramEntry.h"
#include "shell/WndLibro.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <sys/stat.h>

namespace viewertest {

namespace {

const QString kProgram = QStringLiteral(VOZIV_PROGRAM_DIR);
// Counted for one step, not for the whole script: Tick restarts the clock at a step's first try.
constexpr qint64 kStepLimitMs = 60000;
constexpr UINT kStepMessage = WM_USER + 9;

// The message carries the script in lParam, so the script must outlive the messages posted to its
// window.
LRESULT StepProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kStepMessage) {
    TViewerScript::Call(reinterpret_cast<void*>(lParam));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// The same folder serves as XDG_RUNTIME_DIR, which is meant to be open to its owner alone, hence
// the mode 0700.
TReaderHome::TReaderHome() {
  ::chmod(QFile::encodeName(FDir.Path()).constData(), 0700);
  FEnv.push_back(std::make_unique<testsupport::EnvVar>("HOME", FDir.Path()));
  FEnv.push_back(std::make_unique<testsupport::EnvVar>("XDG_CONFIG_HOME", FDir.File(QStringLiteral("config"))));
  FEnv.push_back(std::make_unique<testsupport::EnvVar>("XDG_DATA_HOME", FDir.File(QStringLiteral("data"))));
  FEnv.push_back(std::make_unique<testsupport::EnvVar>("XDG_RUNTIME_DIR", FDir.Path()));
  // QFile::copy and the saving below need the folders to be there; copy creates none.
  QDir().mkpath(QFileInfo(ConfigPath()).absolutePath());
  QDir().mkpath(QFileInfo(UserDatabase()).absolutePath());
  QFile::copy(kProgram + QStringLiteral("/ciencias/usuarios.fdb"), UserDatabase());
  // QFile::copy takes over the permissions of the source, so a read-only original would give a
  // database that cannot be written.
  QFile(UserDatabase()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  TConfigFile config;
  config.LoadConfig(kProgram + QStringLiteral("/voziv.cfg"));
  // The book and its data are used in place; the user database is the private copy.
  config.WriteString(QStringLiteral("Database.FileName"), kProgram + QStringLiteral("/ciencias/libro.fdb"));
  config.WriteString(QStringLiteral("Usuarios.FileName"), UserDatabase());
  config.WriteString(QStringLiteral("DataFolder"), kProgram + QStringLiteral("/ciencias/datos"));
  config.SaveConfig(ConfigPath());
}

TReaderHome::~TReaderHome() = default;

// Loads the saved file first, so the paths from the constructor and earlier changes are kept.
void TReaderHome::Set(const QString& key, const QString& value) {
  TConfigFile config;
  config.LoadConfig(ConfigPath());
  config.WriteString(key, value);
  config.SaveConfig(ConfigPath());
}

QString TReaderHome::ConfigPath() const { return FDir.File(QStringLiteral("config/voziv/voziv.cfg")); }

QString TReaderHome::UserDatabase() const { return FDir.File(QStringLiteral("data/voziv/ciencias/usuarios.fdb")); }

TViewerScript::TViewerScript() {
  WNDCLASSEXW wc;
  wc.lpfnWndProc = &StepProc;
  wc.lpszClassName = QStringLiteral("ViewerScriptStep");
  RegisterClassExW(&wc);
  FWindow = CreateWindowExW(0, wc.lpszClassName, QString(), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

TViewerScript::~TViewerScript() {
  DestroyWindow(static_cast<HWND>(FWindow));
  FlushDestroyedWindows();
}

// A step that returns false is tried again on a later tick, so it may run many times and should
// only test a condition. Actions belong in Do, whose wrapper returns true and therefore runs once.
TViewerScript& TViewerScript::Then(std::function<bool()> step) {
  FSteps.push_back(std::move(step));
  return *this;
}

TViewerScript& TViewerScript::Do(std::function<void()> step) {
  return Then([step = std::move(step)] {
    step();
    return true;
  });
}

long long TViewerScript::Call(void* self) {
  static_cast<TViewerScript*>(self)->Tick();
  return 0;
}

void TViewerScript::Tick() {
  if (Finished()) return;
  // Zero tries marks a new step, since a success resets the count.
  if (FTries == 0) FClock.start();
  ++FTries;
  if (FSteps[FNext]()) {
    ++FNext;
    FTries = 0;
  } else if (FClock.elapsed() > kStepLimitMs) {
    ADD_FAILURE() << "step " << FNext << " still waits";
    // Moving to the end stops further ticks, and closing the main form lets Run return. Finished()
    // is then true as well; the failure added above is what marks the test.
    FNext = FSteps.size();
    if (TCustomForm* form = Application()->MainForm()) PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
    return;
  }
  // Posting instead of looping lets the viewer handle its own messages between tries. The post
  // comes after the step has returned, so a step that itself ran a modal form would hold up the
  // script; such forms are opened with a posted command.
  if (!Finished()) PostMessageW(static_cast<HWND>(FWindow), kStepMessage, 0, reinterpret_cast<LPARAM>(this));
}

int TViewerScript::Run(const QStringList& arguments) {
  // Posted before the viewer's loop exists; the message waits in the queue until the loop runs.
  PostMessageW(static_cast<HWND>(FWindow), kStepMessage, 0, reinterpret_cast<LPARAM>(this));
  return RunViewer(arguments);
}

TWndLibro* Book() { return BookWindow(); }

TLstContent* View() { return Book() != nullptr ? Book()->PageView() : nullptr; }

// Gives 0 while the window, its view or the page is still missing, so a step can poll it from the
// first tick.
int ShownPage() {
  TLstContent* view = View();
  return view != nullptr && view->GetPagina() != nullptr ? view->GetPagina()->GetCode() : 0;
}

void PressKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  // Without a focused widget the keys go to the main form. sendEvent delivers directly, so the
  // handlers have run when this returns.
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr && Application()->MainForm() != nullptr) target = WidgetOfWindow(Application()->MainForm()->Handle());
  QKeyEvent press(QEvent::KeyPress, qtKey, modifiers);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers);
  QCoreApplication::sendEvent(target, &release);
}

void Click(TWndBase* window, int x, int y) {
  QWidget* w = WidgetOfWindow(window->GetHandle());
  const QPointF at(x, y);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  // The button state is the one after the event: left is the cause of the release but is no longer
  // held.
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &release);
}

QImage Grab(TWndBase* window) { return WidgetOfWindow(window->GetHandle())->grab().toImage(); }

int CountNear(const QImage& image, const QRect& rect, QRgb colour, int tolerance) {
  int count = 0;
  // Clipping keeps pixel() inside the image; a rectangle wholly outside gives 0. The tolerance
  // holds for each channel by itself: with 10, a red of 200 matches 190 to 210, and alpha is
  // ignored.
  const QRect r = rect.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
          std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
        ++count;
    }
  return count;
}

void TViewerSuite::SetUpTestSuite() {
  // Firebird keeps its lock files in the folder named by FIREBIRD_LOCK, so the variable is set
  // before the viewer's units are registered.
  FLockFolder = new testsupport::TempDir;
  FLockVar = new testsupport::EnvVar("FIREBIRD_LOCK", FLockFolder->Path());
  InitControlResources();
  RegisterViewerUnits();
}

void TViewerSuite::TearDownTestSuite() {
  FreeControlResources();
  // The variable goes before the folder it names.
  delete FLockVar;
  FLockVar = nullptr;
  delete FLockFolder;
  FLockFolder = nullptr;
}

}  // namespace viewertest
