// TCtrlDBFlash (element type 3): a Flash movie on the page. The movie comes from the element's file through
// the content addresses, or from an "http://" address. It steers the book by named commands (a page, an
// element, a script, the next or previous page) and, in a Flash question, reports the reader's score.
// Page coordinates; user-interface thread only.
#pragma once

#include "elements/CtrlDBVisor.h"

class TFlashPlayer;
class TXmlElement;

class TCtrlDBFlash : public TCtrlDBVisor {
 public:
  TCtrlDBFlash();
  ~TCtrlDBFlash() override;
  QString GetClassName() const override;

  bool GetStretch() const { return FStretch; }
  void SetStretch(bool value);
  bool GetProportional() const { return FProportional; }
  void SetProportional(bool value);
  bool GetNoScale() const { return FNoScale; }
  void SetNoScale(bool value);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool value) { FTransparent = value; }

  // A command of the movie as a window command; true when one was posted.
  bool BookCommand(const QString& command, const QString& argument);
  // Asks the movie's "Evaluate" for the reader's score; false without a player or a "number" answer.
  bool GetScore(double& score);
  // The movie's external call.
  void FlashCall(const QString& name, const TXmlElement& arguments);
  void ApplyScaleMode();
  void ApplyNoScale();

  const QString& MovieAddress() const { return FMovieAddress; }
  bool IsVideo() const { return FVideo; }
  bool Ready() const { return FReady; }
  const QString& CommandText() const { return FCommandText; }
  TFlashPlayer* Player() const;

  std::unique_ptr<TWinControl> CreateControl(TComponent* owner) override;
  void AfterAttach() override;
  void ApplyPlacementFlags(uint32_t flags) override;
  void ApplyElementOptions(uint16_t options) override;
  void ShowViewer() override;
  void ViewerClosed() override;
  void Stop() override;

 private:
  bool FStretch = true;
  bool FProportional = true;
  bool FNoScale = false;
  bool FTransparent = false;
  bool FLocalFile = false;
  bool FVideo = false;
  bool FReady = false;
  QString FMovieAddress;
  QString FCommandText;  // the text parameter of the last posted command
};
