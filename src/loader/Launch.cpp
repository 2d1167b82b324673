/*
 * Starts a program and keeps the application's message loop turning until something ends the wait.
 * Timer and process callbacks only record an end through Finish; Run sees it once the current
 * message has been handled. Both public functions share this loop, and only RunAndWait lets input
 * extend the time.
 */
#include "loader/Launch.h"

#include "common/Utils.h"
#include "platform/rtl/Classes.h"
#include "platform/shell/Shell.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/Messages.h"

#include <QFileInfo>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

constexpr DWORD kLongestTimedWait = 0x7FFFFFFE;

bool IsInputMessage(UINT msg) {
  return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST);
}

// One wait in the application's message loop. The limit, when there is one, is a timer that every input
// message taken from the queue starts again (restartOnInput) or that runs once regardless.
class TMessageWait {
 public:
  TMessageWait(DWORD ms, bool restartOnInput) {
    // Both cases leave the wait without a timer, so kNoWait would wait without a limit here; the
    // callers return on it beforehand. A setting of -5 becomes 0xFFFFFFFB and has no limit either.
    if (ms == kNoWait || ms > kLongestTimedWait) return;
    FTimer = std::make_unique<TTimer>(nullptr);
    FTimer->SetInterval(ms);
    FTimer->SetOnTimer([this](TTimer*) { Finish(TWaitEnd::TimedOut); });
    if (restartOnInput) {
      TApplication* app = Application();
      FSavedHook = app->OnMessage;
      // The earlier hook still runs for each message, and handled is left for it to decide.
      app->OnMessage = [this, previous = FSavedHook](MSG& msg, bool& handled) {
        if (IsInputMessage(msg.message) && FTimer) {
          // Switching the timer off and on starts the full interval over.
          FTimer->SetEnabled(false);
          FTimer->SetEnabled(true);
        }
        if (previous) previous(msg, handled);
      };
      FHooked = true;
    }
  }

  ~TMessageWait() {
    // The hook captures this object, so it must not outlive it.
    if (FHooked) Application()->OnMessage = std::move(FSavedHook);
  }

  TMessageWait(const TMessageWait&) = delete;
  TMessageWait& operator=(const TMessageWait&) = delete;

  void Finish(TWaitEnd end) {
    // The first end counts: a timeout arriving after the process has ended does not change the
    // result.
    if (!FEnd) FEnd = end;
  }

  TWaitEnd Run() {
    TApplication* app = Application();
    while (!FEnd) {
      if (app->Terminated()) {
        Finish(TWaitEnd::Terminated);
        break;
      }
      app->HandleMessage();
    }
    if (FTimer) FTimer->SetEnabled(false);
    return *FEnd;
  }

 private:
  std::unique_ptr<TTimer> FTimer;
  std::function<void(MSG&, bool&)> FSavedHook;
  bool FHooked = false;
  std::optional<TWaitEnd> FEnd;
};

}  // namespace

DWORD WaitFromSetting(int ms) { return static_cast<DWORD>(ms); }

bool RunAndWait(const QString& path, DWORD wait, TWaitEnd* end) {
  if (end != nullptr) *end = TWaitEnd::NotWaited;
  const QFileInfo info(path);
  QString folder = info.absolutePath();
  // A root folder already ends in a slash.
  if (!folder.endsWith(u'/')) folder += u'/';
  if (!FileExists(path)) {
    ShowMessageBox(QStringLiteral("El archivo \"") + info.fileName() + QStringLiteral("\" no aparece en la carpeta \"") +
                       folder + u'"',
                   QStringLiteral("Error"), MB_ICONERROR);
    return false;
  }
  int error = 0;
  const std::unique_ptr<TChildProcess> child = TChildProcess::Start(info.absoluteFilePath(), folder, error);
  if (!child) {
    ShowMessageBox(QStringLiteral("No se puede ejecutar el archivo \"") + info.absoluteFilePath() +
                       QStringLiteral("\": ") + SystemErrorText(error),
                   QStringLiteral("Error"), MB_ICONERROR);
    return false;
  }
  if (wait == kNoWait) return true;
  if (!child->Watched()) {
    if (end != nullptr) *end = TWaitEnd::Failed;
    return true;
  }
  TMessageWait waiting(wait, true);
  child->SetOnEnded([&waiting] { waiting.Finish(TWaitEnd::ProcessEnded); });
  const TWaitEnd how = waiting.Run();
  // The callback refers to the local waiting, which is destroyed before child, so it is detached
  // first.
  child->SetOnEnded(nullptr);
  if (end != nullptr) *end = how;
  return true;
}

void PauseProcessingMessages(DWORD ms) {
  if (ms == kNoWait) return;
  TMessageWait waiting(ms, false);
  waiting.Run();
}
