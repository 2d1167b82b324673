#include "platform/vcl/Forms.h"

#include "platform/rtl/SysUtils.h"
#include "platform/win32/MessageBox.h"

#include <QApplication>
#include <QIcon>

#include <memory>

TApplication::TApplication() : FMessageBox(&MessageBoxW) {
  SetPreDispatchHook([this](MSG& msg) {
    if (!OnMessage) return false;
    bool handled = false;
    OnMessage(msg, handled);
    return handled;
  });
  SetWindowExceptionHandler([this](std::exception_ptr error) { HandleException(error); });
}

TApplication::~TApplication() {
  SetPreDispatchHook(nullptr);
  SetWindowExceptionHandler(nullptr);
}

bool TApplication::LoadIconFile(const QString& path) {
  const QIcon icon(path);
  if (icon.availableSizes().isEmpty()) return false;
  QApplication::setWindowIcon(icon);
  return true;
}

void TApplication::Run() {
  while (!FTerminated) HandleMessage();
}

void TApplication::HandleMessage() {
  try {
    if (!PumpMessages(true)) FTerminated = true;
  } catch (...) {
    HandleException(std::current_exception());
  }
}

void TApplication::ProcessMessages() {
  try {
    if (!PumpMessages(false)) FTerminated = true;
  } catch (...) {
    HandleException(std::current_exception());
  }
}

void TApplication::Terminate() {
  FTerminated = true;
  PostQuitMessage(0);  // wakes a loop that waits for messages
}

void TApplication::HandleException(std::exception_ptr error) {
  if (!error) return;
  if (OnException) {
    OnException(error);
    return;
  }
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    ShowException(Exception(QStringLiteral("Unknown error")));
  }
}

void TApplication::ShowException(const std::exception& error) {
  if (dynamic_cast<const EAbort*>(&error) != nullptr) return;
  QString text;
  if (const auto* e = dynamic_cast<const Exception*>(&error)) text = e->Message();
  else text = QString::fromUtf8(error.what());
  text = text.trimmed();
  if (!text.isEmpty() && !text.endsWith(u'.')) text += u'.';
  FMessageBox(FMainWindow, text, FTitle, MB_OK | MB_ICONSTOP);
}

void TApplication::ModalStarted() {
  ++FModalLevel;
  if (OnModalBegin) OnModalBegin();
}

void TApplication::ModalFinished() {
  if (FModalLevel > 0) --FModalLevel;
  if (OnModalEnd) OnModalEnd();
}

void TApplication::SetMessageBoxRoutine(TMessageBoxRoutine routine) {
  FMessageBox = routine != nullptr ? routine : &MessageBoxW;
}

TApplication* Application() {
  static std::unique_ptr<TApplication> instance;
  if (!instance) instance = std::make_unique<TApplication>();
  return instance.get();
}
