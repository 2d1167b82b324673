// TFormLibroPrincipal: the viewer's one main form. A borderless form that covers a whole monitor; what the
// reader sees inside it is drawn by the book window (TWndLibro), which wraps the form's native window. The
// form opens the databases, loads the interface language and the skin, creates the book project and the
// book window, routes keys, resizes and the second start's restore request to them, and takes everything
// down again when it closes.
//
// While the book window exists, the application's message hook turns Page Up, Page Down and Home into the
// book window's commands before any control sees them.
#pragma once

#include "platform/vcl/Forms.h"

#include <QString>

#include <functional>

// The form's own messages: the start request, posted at the end of FormShow, and the start picture request.
constexpr UINT WM_BOOK_START = WM_USER + 1024;    // 2048
constexpr UINT WM_BOOK_PICTURE = WM_USER + 1025;  // 2049

class TFormLibroPrincipal : public TForm {
 public:
  // Connects the data module when it is not connected yet; then covers the monitor named by "Monitor" (else
  // the primary one) and installs the message hook. A failure is shown, the databases are closed and the
  // form closes.
  explicit TFormLibroPrincipal(TComponent* owner);
  ~TFormLibroPrincipal() override;

  void FormShow();
  void FormClose(TCloseAction& action);
  void FormKeyDown(WORD& key, int shift);
  void FormResize();
  void WndProc(TMessage& message) override;

  const QString& ImagePackagePath() const { return FImagePackagePath; }
  int InterfaceLanguage() const { return FInterfaceLanguage; }
  bool HookInstalled() const { return FHookInstalled; }

 protected:
  void Resize() override;

 private:
  void InstallHook();
  void RemoveHook();
  // FormClose's steps; they run once, also when the form goes without closing.
  void TakeDown();

  QString FImagePackagePath;
  int FInterfaceLanguage = 0;
  bool FHookInstalled = false;
  bool FStylesAcquired = false;
  // The message-box routine that the skinned box replaced while the form was shown.
  bool FBoxInstalled = false;
  int (*FPreviousBox)(HWND, const QString&, const QString&, UINT) = nullptr;
  bool FTakenDown = false;
};

// What other units plug into the main form: content delivery to the embedded viewers, started when the
// book window is made and stopped when the form closes, and the start picture shown once after the first
// page. Unset, nothing happens.
struct TMainFormServices {
  std::function<void()> StartWebDelivery;
  std::function<void()> StopWebDelivery;
  std::function<void(TCustomForm* owner, const QString& text)> ShowSplash;
};
TMainFormServices& MainFormServices();
