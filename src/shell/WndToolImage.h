// The picture window and the splash.
//
// TWndToolImage shows one picture in a framed, layered pop-up with a close button, run modally: sized to
// the picture (or to a size asked for), never larger than the screen allows, playing animated pictures and
// optionally drawing the publisher's mark in its lower left corner. Every command ends its modal run with
// the command's code (the close button: 1).
//
// TWndSplash is the picture window of the program's start picture, with the program's version at the
// bottom left, a text at the bottom right and an OK button.
//
// TWindowAnimation is the frame clock both windows and the picture tip share: timer 1002 every 40 ms while
// the window shows a picture of two frames or more, on the window layer's timer clock.
//
// Screen pixels for the windows, client pixels for their contents. The windows own their pictures.
#pragma once

#include "common/ImageAnimation.h"
#include "shell/WndDialog.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace Gdiplus {
class Font;
class Image;
}
class TCustomForm;

constexpr UINT_PTR kPictureTimerId = 1002;
constexpr UINT kPictureFrameInterval = 40;

class TWindowAnimation {
 public:
  // A new frame table for the picture (none for a still picture or none at all).
  void SetImage(Gdiplus::Image* image);
  // Starts the timer when the window exists and the picture animates; the elapsed time counts from now.
  void Start(TWndBase& window);
  void Stop(TWndBase& window);
  // The frame for the time elapsed since Start; true when another frame was selected.
  bool Tick();

  bool Running() const { return FRunning; }
  const TImageAnimation& Table() const { return FTable; }

 private:
  TImageAnimation FTable;
  DWORD FStart = 0;
  bool FRunning = false;
};

class TWndToolImage : public TWndDialog {
 public:
  // The skin's "DialogoB.png" in its frame, the close button (command 1), centred.
  TWndToolImage();
  ~TWndToolImage() override;

  QString GetClassName() const override;
  // Takes the picture (null for none), builds its frame table and lays the window out.
  void SetImage(std::unique_ptr<Gdiplus::Image> image);
  // The window around the picture: its size (the requested one, the picture's, or the frame's minimum for
  // a picture without a size) within the screen less 80 × 60, and its place (centred, or its right edge on
  // its current left edge); then the close button.
  virtual void UpdateLayout();
  // The frame, the picture stretched into the client area and, when asked, the publisher's mark.
  void DrawBackground(Gdiplus::Graphics* graphics) override;
  bool Show(bool visible) override;
  void Timer(UINT_PTR id) override;
  // Every command ends the modal run with its code.
  void HandleCommand(TActionBase* action) override;

  void SetRequestedSize(int width, int height) {
    FRequestedWidth = width;
    FRequestedHeight = height;
  }
  void SetCentered(bool value) { FCentered = value; }
  void SetNotice(bool value) { FNotice = value; }
  Gdiplus::Image* Image() const { return FImage.get(); }
  bool Centered() const { return FCentered; }
  bool Notice() const { return FNotice; }
  const TWindowAnimation& Animation() const { return FAnimation; }
  TCtrlButton* CloseButton() const { return FClose; }
  // The rectangle the picture is stretched into, client pixels.
  TRect PictureRect() const;

 private:
  std::unique_ptr<Gdiplus::Image> FImage;
  int32_t FRequestedWidth = 0;
  int32_t FRequestedHeight = 0;
  bool FCentered = true;
  bool FNotice = false;
  TWindowAnimation FAnimation;
  TCtrlButton* FClose;  // the window's control list owns it
};

class TWndSplash : public TWndToolImage {
 public:
  // "Versión a.b.c.d" of the program file; the OK button takes the close button's command.
  TWndSplash();
  ~TWndSplash() override;

  QString GetClassName() const override;
  void UpdateLayout() override;
  // The controls, then the version at the bottom left and the text right-aligned at the right client
  // margin, in the default bold font.
  void DrawControls(Gdiplus::Graphics* graphics) override;

  void SetText(const QString& text);
  const QString& Text() const { return FText; }
  const QString& VersionText() const { return FVersion; }
  int TextWidth() const { return FTextWidth; }
  TCtrlButton* OkButton() const { return FOk; }

 private:
  void PlaceButton();

  QString FVersion;
  int FTextWidth = 0;  // 0: to be measured
  TCtrlButton* FOk;
  QString FText;
  std::unique_ptr<Gdiplus::Font> FFont;
};

// The picture of an image element, modally in a picture window over the owner form: centred, or at the
// screen point (its right edge there) with the size asked for. The publisher's mark shows when the element
// asks for it. Nothing for an element without a picture.
void ShowImageElement(TCustomForm* owner, int elementCode);
void ShowImageElementAt(TCustomForm* owner, int elementCode, int x, int y, int width, int height);
// The start picture: the program's path with ".img", when that file holds a picture, shown modally over the
// owner with the text; nothing otherwise.
void ShowSplash(TCustomForm* owner, const QString& text);
