// The viewer as a reader meets it, on the sample book of the program folder:
//   BM_EntryToFirstPaintedPage  the program entry from the configuration to the first page painted, and its
//                               end (each iteration a whole run of the viewer);
//   BM_PageDownThroughTheViewer a Page Down and a Page Up typed into the running viewer: the message hook,
//                               the dispatcher, the contents panel and the content window load and paint;
//   BM_PageViewTurn             the anchor: the page view's own turn between the same two pages, load and
//                               paint, in the same viewer and the same run.
#include "common/ConfigFile.h"
#include "page/BookPage.h"
#include "page/CtrlCommon.h"
#include "page/LstContent.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WindowQt.h"
#include "shell/ProgramEntry.h"
#include "shell/WndLibro.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>

namespace {

const QString kProgram = QStringLiteral(VOZIV_PROGRAM_DIR);

int ShownPage() {
  TWndLibro* book = BookWindow();
  TLstContent* view = book != nullptr ? book->PageView() : nullptr;
  return view != nullptr && view->GetPagina() != nullptr ? view->GetPagina()->GetCode() : 0;
}

void Close() {
  if (TWndLibro* book = BookWindow()) book->SendCommand(cmdClose, 0);
}

// Runs the viewer; the step runs from its event loop once its first page is shown, then the viewer closes.
void RunWithFirstPage(const std::function<void()>& step) {
  struct TStep {
    std::function<void()> Step;
    HWND Window = nullptr;
  } state{step, nullptr};
  static constexpr UINT kMessage = WM_USER + 11;
  WNDCLASSEXW wc;
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg != kMessage) return DefWindowProcW(hwnd, msg, w, l);
    auto* s = reinterpret_cast<TStep*>(l);
    if (ShownPage() == 0) {
      PostMessageW(hwnd, kMessage, 0, l);
    } else {
      s->Step();
      Close();
    }
    return 0;
  };
  wc.lpszClassName = QStringLiteral("ViewerBenchStep");
  RegisterClassExW(&wc);
  state.Window = CreateWindowExW(0, wc.lpszClassName, QString(), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  PostMessageW(state.Window, kMessage, 0, reinterpret_cast<LPARAM>(&state));
  RunViewer({});
  DestroyWindow(state.Window);
  FlushDestroyedWindows();
}

void PressKey(int key) {
  QWidget* target = WidgetOfWindow(Application()->MainForm()->Handle());
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
}

void BM_EntryToFirstPaintedPage(benchmark::State& state) {
  for (auto _ : state) RunWithFirstPage([] { BookWindow()->PageView()->PaintNow(); });
}
BENCHMARK(BM_EntryToFirstPaintedPage)->Unit(benchmark::kMillisecond);

void BM_PageDownThroughTheViewer(benchmark::State& state) {
  for (auto _ : state) {
    PressKey(Qt::Key_PageDown);
    PressKey(Qt::Key_PageUp);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PageDownThroughTheViewer)->Unit(benchmark::kMillisecond);

void BM_PageViewTurn(benchmark::State& state) {
  TLstContent* view = BookWindow()->PageView();
  const int first = ShownPage();
  int other = 0;
  PressKey(Qt::Key_PageDown);
  other = ShownPage();
  PressKey(Qt::Key_PageUp);
  for (auto _ : state) {
    for (int code : {other, first}) {
      view->ClearContent();
      view->ShowPage(code, 0);
      view->PaintNow();
    }
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PageViewTurn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // A reader's home of the run's own: the reader database and the configuration made for the sample.
  QTemporaryDir home;
  setenv("HOME", home.path().toLocal8Bit().constData(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
  setenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit().constData(), 1);
  ::chmod(home.path().toLocal8Bit().constData(), 0700);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QDir().mkpath(home.path() + QStringLiteral("/config/voziv"));
  const QString user = home.path() + QStringLiteral("/usuarios.fdb");
  QFile::copy(kProgram + QStringLiteral("/ciencias/usuarios.fdb"), user);
  QFile(user).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  {
    TConfigFile config;
    config.LoadConfig(kProgram + QStringLiteral("/voziv.cfg"));
    config.WriteString(QStringLiteral("Database.FileName"), kProgram + QStringLiteral("/ciencias/libro.fdb"));
    config.WriteString(QStringLiteral("Usuarios.FileName"), user);
    config.WriteString(QStringLiteral("DataFolder"), kProgram + QStringLiteral("/ciencias/datos"));
    config.SaveConfig(home.path() + QStringLiteral("/config/voziv/voziv.cfg"));
  }
  InitControlResources();
  RegisterViewerUnits();
  // One reporter for both runs: the library's default one is freed at the end of the first run.
  benchmark::ConsoleReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter, "BM_EntryToFirstPaintedPage");
  RunWithFirstPage([&reporter] {
    benchmark::RunSpecifiedBenchmarks(&reporter, "BM_PageDownThroughTheViewer|BM_PageViewTurn");
  });
  benchmark::Shutdown();
  FreeControlResources();
  return 0;
}
