#include "LoaderSupport.h"

#include "platform/win32/Window.h"
#include "platform/win32/WindowQt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QWidget>

#include <chrono>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace loadertest {

namespace {

constexpr UINT kStepMessage = WM_USER + 9;
constexpr int kMaxTries = 5000;

LRESULT StepProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kStepMessage) {
    TStepScript::Call(reinterpret_cast<void*>(lParam));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

TStandInReport ReadStandInReport(const QString& path) {
  TStandInReport report;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return report;
  report.Read = true;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
    // Only the first blank separates, so "arg /a b/c" gives the key "arg" and the value "/a b/c".
    const qsizetype blank = line.indexOf(u' ');
    const QString key = blank < 0 ? line : line.left(blank);
    const QString value = blank < 0 ? QString() : line.mid(blank + 1);
    if (key == u"pid") report.Pid = value.toInt();
    else if (key == u"arg") report.Args.append(value);
    else if (key == u"cwd") report.Cwd = value;
    else if (key == u"fd") report.Fds.push_back(value.toInt());
    else if (key == u"marker") report.Marker = value;
  }
  return report;
}

bool WaitForFile(const QString& path, int timeoutMs) {
  const QFileInfo info(path);
  const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return false;
  ::inotify_add_watch(fd, QFile::encodeName(info.absolutePath()).constData(), IN_CREATE | IN_MOVED_TO);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool found = false;
  for (;;) {
    // The watch is set before this first look, so a file created between the look and the poll
    // leaves an event that wakes it.
    if (QFileInfo::exists(path)) {
      found = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) > 0) {
      char events[4096];
      // Empties the queue until the non-blocking read fails; an event about another file just
      // leads to one more look, within the same deadline.
      while (::read(fd, events, sizeof events) > 0) {
      }
    }
  }
  ::close(fd);
  return found;
}

void CopyStandIn(const QString& path, unsigned mode) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  // QFile::copy does not overwrite, so an older copy has to go first.
  QFile::remove(path);
  ASSERT_TRUE(QFile::copy(QStringLiteral(STANDIN_PROGRAM), path)) << path.toStdString();
  ::chmod(QFile::encodeName(path).constData(), mode);
}

int AnswerBox(HWND, const QString& text, const QString& caption, UINT flags) {
  gShown.push_back({text, caption, flags});
  // The low four bits hold the button set: MB_ICONQUESTION | MB_YESNO is 0x24, which leaves 4,
  // MB_YESNO.
  return (flags & 0x0F) == MB_YESNO ? gAnswer : IDOK;
}

TStepScript::TStepScript() {
  WNDCLASSEXW wc;
  wc.lpfnWndProc = &StepProc;
  wc.lpszClassName = QStringLiteral("LoaderTestStep");
  RegisterClassExW(&wc);
  FWindow = CreateWindowExW(0, wc.lpszClassName, QString(), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

TStepScript::~TStepScript() {
  DestroyWindow(static_cast<HWND>(FWindow));
  FlushDestroyedWindows();
}

TStepScript& TStepScript::Do(std::function<void()> step) {
  FSteps.push_back([step = std::move(step)] {
    step();
    return true;
  });
  return *this;
}

TStepScript& TStepScript::Until(std::function<bool()> step) {
  FSteps.push_back(std::move(step));
  return *this;
}

void TStepScript::Start() {
  PostMessageW(static_cast<HWND>(FWindow), kStepMessage, 0, reinterpret_cast<LPARAM>(this));
}

long long TStepScript::Call(void* self) {
  static_cast<TStepScript*>(self)->Tick();
  return 0;
}

void TStepScript::Tick() {
  if (Finished()) return;
  // The next message is posted only after the step returns, so a step that pumps messages itself
  // is not entered twice. A false answer leaves FNext in place; the 5001st in a row fails the test
  // and drops the remaining steps.
  if (FSteps[FNext]()) {
    ++FNext;
    FTries = 0;
  } else if (++FTries > kMaxTries) {
    ADD_FAILURE() << "step " << FNext << " still waits";
    FNext = FSteps.size();
    return;
  }
  if (!Finished()) Start();
}

void MoveMouseOver(HWND window, int x, int y) {
  QWidget* w = WidgetOfWindow(window);
  ASSERT_NE(w, nullptr);
  const QPointF at(x, y);
  QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
}

}  // namespace loadertest
