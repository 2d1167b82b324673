// TCtrlDBFlash (element type 3): a Flash movie on the page. The movie comes from the element's file through
// the content addresses, or from an "http://" address. It steers the book by named commands (a page, an
// element, a script, the next or previous page) and, in a Flash question, reports the reader's score.
//
// A Flash video (an ".flv" file of the book, in any letter case) plays in the program's own movie player
// instead: the element's film, with the file of its LlamaEle element as the second film, each read from the
// book as its content address would deliver it. An "http://" address is always a movie.
// Page coordinates; user-interface thread only.
#pragma once

#include "elements/CtrlDBVisor.h"

namespace Gdiplus {
class Image;
}  // namespace Gdiplus

class TFlashPlayer;
class TMoviePlayer;
class TMovieWindow;
class TXmlElement;

// Whether a stored path names a Flash video: not an "http://" address, extension ".flv" in any letter case.
bool IsFlashVideoPath(const QString& path);

// One film of a Flash video: its content address (which also names it for the player; the extension gives
// the kind) and where its bytes are: the element's stored file read by the content kind, or with Local the
// data folder's file that the address then is, as it is.
struct TFlashVideoFile {
  QString Address;
  int Code = 0;
  QString Path;
  int Kind = 0;
  bool Local = false;
};
// Gives the movie window its title and its films; the window reads each through OnGetStream, whole, before
// its graph starts (an unreadable film gives an empty stream, which the player reports). A film without an
// address is left out.
void LoadFlashVideo(TMovieWindow& window, const QString& title, const TFlashVideoFile& main,
                    const TFlashVideoFile& second);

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
  // The movie player of a Flash video (null for a movie).
  TMoviePlayer* VideoPlayer() const;
  // getVideoData's second address: the file of the LlamaEle element (kind 0, as stored), with its code and
  // path; empty without LlamaEle or its row.
  QString SecondVideoAddress(int& code, QString& path) const;

  std::unique_ptr<TWinControl> CreateControl(TComponent* owner) override;
  void AfterAttach() override;
  void ApplyPlacementFlags(uint32_t flags) override;
  void ApplyElementOptions(uint16_t options) override;
  void ShowViewer() override;
  void ViewerClosed() override;
  void Stop() override;
  // A video's media are closed first.
  void Detach() override;
  // Off-screen painting (printing): without a stored preview picture, waits until the movie is ready (at
  // most 25 s, running the event loop), then keeps the deadline at least 10 s ahead.
  void ExtendReadyDeadline(uint32_t* deadline) override;
  // The stored preview picture scaled into the element, else a picture of the running control on white.
  void PaintOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // The preview picture (an element of type 37 attached to this one); null until loaded or without one.
  const Gdiplus::Image* PreviewPicture() const { return FPreview.get(); }

 private:
  void LoadVideo(TMoviePlayer& player);
  void LoadPreview();
  std::unique_ptr<Gdiplus::Image> FPreview;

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
