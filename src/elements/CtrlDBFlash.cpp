#include "elements/CtrlDBFlash.h"

#include "common/ResStrings.h"
#include "common/Utils.h"
#include "page/ContentAddress.h"
#include "page/ElementFiles.h"
#include "platform/activex/FlashPlayer.h"
#include "platform/vcl/Controls.h"
#include "platform/win32/WinTypes.h"
#include "platform/xml/XmlDocument.h"

namespace {

constexpr int kResErrorIn = 32864;

bool IsNumeric(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

bool IsVideoPath(const QString& path) {
  return !path.startsWith(QStringLiteral("http://")) && path.toLower().endsWith(QStringLiteral(".flv"));
}

}  // namespace

TCtrlDBFlash::TCtrlDBFlash() : TCtrlDBVisor(kElementTypeFlash) {
  FWidth = 320;
  FHeight = 240;
  FOptionBit0 = true;
}

TCtrlDBFlash::~TCtrlDBFlash() = default;

QString TCtrlDBFlash::GetClassName() const { return QStringLiteral("TCtrlDBFlash"); }

void TCtrlDBFlash::SetStretch(bool value) {
  if (value == FStretch) return;
  FStretch = value;
  SetChanged(true);
}

void TCtrlDBFlash::SetProportional(bool value) {
  if (value == FProportional) return;
  FProportional = value;
  SetChanged(true);
}

void TCtrlDBFlash::SetNoScale(bool value) {
  if (value == FNoScale) return;
  FNoScale = value;
  SetChanged(true);
}

TFlashPlayer* TCtrlDBFlash::Player() const { return dynamic_cast<TFlashPlayer*>(GetControl()); }

std::unique_ptr<TWinControl> TCtrlDBFlash::CreateControl(TComponent* owner) {
  std::unique_ptr<TFlashPlayer> player = CreateFlashPlayer(owner);
  player->OnReadyStateChange = [this](int state) { FReady = FReady || state == 2 || state == 4; };
  player->OnFSCommand = [this](const QString& command, const QString& arguments) { BookCommand(command, arguments); };
  player->OnInvoke = [this](const QString& name, const TXmlElement& arguments) { FlashCall(name, arguments); };
  return player;
}

void TCtrlDBFlash::ApplyPlacementFlags(uint32_t flags) {
  TCtrlDBVisor::ApplyPlacementFlags(flags);
  SetStretch((flags & (1u << 16)) == 0);
  SetProportional((flags & (1u << 17)) != 0);
  FTransparent = (flags & (1u << 20)) != 0;
}

void TCtrlDBFlash::ApplyElementOptions(uint16_t options) {
  TCtrlDBVisor::ApplyElementOptions(options);
  FLocalFile = (options & 0x002) != 0;
  SetNoScale((options & 0x004) != 0);
}

void TCtrlDBFlash::ApplyScaleMode() {
  FVideo = IsVideoPath(FPath);
  TFlashPlayer* player = Player();
  if (FVideo || player == nullptr) return;
  player->SetScaleMode(FStretch && FProportional ? kFlashShowAll : FStretch ? kFlashExactFit : kFlashNoScale);
  player->SetMenu(false);
}

void TCtrlDBFlash::ApplyNoScale() {
  TFlashPlayer* player = Player();
  if (player != nullptr && !FVideo && FNoScale) player->SetScaleMode(kFlashNoScale);
}

void TCtrlDBFlash::AfterAttach() {
  TFlashPlayer* player = Player();
  if (player == nullptr || FPath.isEmpty()) return;
  FReady = false;
  if (Host() != nullptr && FTransparent) player->SetBackgroundColor(static_cast<int>(Host()->Color() & 0xFFFFFF));
  ApplyScaleMode();
  FMovieAddress = FPath.startsWith(QStringLiteral("http://")) ? FPath : BuildElementUrl(FPath, GetElementCode(), -1, FLocalFile);
  player->SetMovie(FVideo ? BuildElementUrl(QStringLiteral("__VideoPlayer__.swf"), GetElementCode(), -1, false) : FMovieAddress);
}

void TCtrlDBFlash::ShowViewer() {
  ApplyNoScale();
  TCtrlDBVisor::ShowViewer();
}

void TCtrlDBFlash::ViewerClosed() {
  ApplyScaleMode();
  TCtrlDBVisor::ViewerClosed();
}

void TCtrlDBFlash::Stop() {
  if (TFlashPlayer* player = Player()) player->StopPlay();
}

bool TCtrlDBFlash::BookCommand(const QString& command, const QString& argument) {
  if (OwnerWindow() == nullptr) return false;
  const bool numeric = IsNumeric(argument);
  auto postText = [this, &argument](int code) {
    FCommandText = argument;
    PostCommand(code, reinterpret_cast<intptr_t>(&FCommandText));
  };
  if (command == u"elemento") {
    if (numeric) PostCommand(115, -argument.toLongLong());
    else postText(118);
    return true;
  }
  if (command == u"pagina" || command == u"bloque") {
    if (ViewerForm() != nullptr) return false;  // the page stays while the movie is maximised
    if (numeric) PostCommand(111, static_cast<intptr_t>(argument.toLongLong()));
    else postText(117);
    return true;
  }
  if (command == u"ejecutar") {
    if (FLlamaBlq > 0) {
      if (ViewerForm() != nullptr) return false;
      PostCommand(111, FLlamaBlq);
      return true;
    }
    if (FLlamaEle > 0) {
      PostCommand(115, FLlamaEle);
      return true;
    }
    return false;
  }
  if (command == u"exec_script") {
    // The handler of 141 frees the copy.
    PostScriptCall(argument);
    return true;
  }
  if (command == u"sig_pagina") {
    PostCommand(119, 0);
    return true;
  }
  if (command == u"ant_pagina") {
    PostCommand(120, 0);
    return true;
  }
  return false;
}

bool TCtrlDBFlash::GetScore(double& score) {
  TFlashPlayer* player = Player();
  if (player == nullptr) return false;
  try {
    const QString answer = FlashCallFunction(player, QStringLiteral("Evaluate"), QString());
    if (answer.isEmpty()) return false;
    TXmlDocument document;
    if (!document.LoadFromBytes(answer.toUtf8())) throw Exception(document.Error());
    if (document.Root().Name != u"number") return false;
    score = StrToFloatLoose(document.Root().Text);
    return true;
  } catch (const Exception& e) {
    ShowMessageBoxResCaption(LoadResString(kResErrorIn).replace(QStringLiteral("%s"), e.Message()) +
                                 QStringLiteral(":\r\n") + e.Message(),
                             SResError, MB_ICONERROR);
    return false;
  }
}

void TCtrlDBFlash::FlashCall(const QString& name, const TXmlElement& arguments) {
  if (name == u"BookCommand") {
    if (arguments.Children.size() >= 2) BookCommand(arguments.Children[0].Text, arguments.Children[1].Text);
    return;
  }
  if (name == u"getVideoData") {
    QString second;
    if (FLlamaEle > 0) {
      QString path;
      int options = 0;
      if (GetElementInfo(FLlamaEle, path, options) != 0) second = BuildElementUrl(path, FLlamaEle, 0, false);
    }
    FlashSetVideoData(Player(), FMovieAddress, second, false, false, GetElementName());
  }
}
