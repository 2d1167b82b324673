#include "loader/FormMain.h"

#include "loader/Launch.h"
#include "loader/LoaderSettings.h"
#include "platform/rtl/Classes.h"

namespace {

constexpr int kDesignWidth = 471;
constexpr int kDesignHeight = 255;

}  // namespace

TFormMain::TFormMain(TComponent* owner) : TForm(owner) {
  SetCaption(Application()->Title());
  SetBorderStyle(TFormBorderStyle::bsNone);
  // Without a picture the form keeps its design size, in the middle of the screen.
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, kDesignWidth, kDesignHeight);
  Image1 = new TImage(this);  // owned by the form
  Image1->SetName(QStringLiteral("Image1"));
  Image1->SetStretch(true);
  Image1->SetProportional(true);
  Image1->SetParent(this);
  Image1->SetBounds(0, 0, kDesignWidth, kDesignHeight);
  OnShow = [this](TCustomForm*) { FormShow(); };
  FormCreate();
}

void TFormMain::FormCreate() {
  const QString picture = LoaderSiblingPath(QStringLiteral(".bmp"));
  // A picture that cannot be read leaves the plain form: the splash is no reason to keep the viewer from
  // starting.
  if (!FileExists(picture) || !Image1->LoadPictureFromFile(picture)) return;
  const int width = Image1->PictureWidth();
  const int height = Image1->PictureHeight();
  SetPosition(TPosition::poDesigned);
  SetBounds((Screen()->Width() - width) / 2, (Screen()->Height() - height) / 2, width, height);
}

void TFormMain::FormShow() {
  // The launch waits until the form has been shown and painted.
  PostMessageW(Handle(), WM_LOADER_LAUNCH, 0, 0);
}

void TFormMain::Resize() {
  TForm::Resize();
  if (Image1 != nullptr) Image1->SetBounds(0, 0, ClientWidth(), ClientHeight());
}

void TFormMain::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_ERASEBKGND:
      // The picture covers the whole form.
      message.Result = 1;
      return;
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(message.LParam);
      if (data != nullptr && data->dwData == kLoaderRestoreData && data->cbData == 0 && data->lpData == nullptr) {
        Application()->Restore();  // and brought to the front
      }
      return;
    }
    case WM_LOADER_LAUNCH:
      Launch();
      return;
    default: TForm::WndProc(message);
  }
}

void TFormMain::Launch() {
  const TLoaderSettings& s = LoaderSettings();
  if (s.ExecApplication) {
    RunAndWait(ExpandLoaderPath(s.FileApplication), WaitFromSetting(s.SleepTime));
  } else {
    PauseProcessingMessages(WaitFromSetting(s.SleepTime));
  }
  Application()->Terminate();
}
