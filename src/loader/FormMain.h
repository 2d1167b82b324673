// The loader's splash form: a borderless window showing the picture "<loader>.bmp" at its own size in the
// middle of the screen (without the picture, the design size 471 x 255). Once it has been shown and
// painted it starts the viewer and waits for it (or pauses), then tells the application to terminate.
//
// User-interface thread only.
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

// The form's own message: the launch, posted by FormShow (WM_USER + 100).
constexpr UINT WM_LOADER_LAUNCH = WM_USER + 100;
// The request of a second start to bring the running program to the front.
constexpr uintptr_t kLoaderRestoreData = 0xF120;

class TFormMain : public TForm {
 public:
  explicit TFormMain(TComponent* owner);

  // The picture control filling the client area; owned by the form.
  TImage* Image1 = nullptr;

  void WndProc(TMessage& message) override;

 protected:
  void Resize() override;

 private:
  void FormCreate();
  void FormShow();
  void Launch();
};
