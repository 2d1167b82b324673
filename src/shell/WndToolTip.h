// The hover pop-ups: short-lived pop-ups next to the pointer that close as the pop-up base decides (a
// timeout, a click, the pointer leaving their area).
//
// TWndToolTip is a skinned balloon with a short text: the hints of drawn controls, the tool tips of
// paragraph nodes and page tools (command 132), a text element's text and the page view's hints. Its tip
// (the balloon style's HotPoint) is put on the point; of the skin's four balloons it takes the first that
// fits the screen, in the order "LeftDown", "RightDown", "LeftTop", "RightTop". A click on it is handed to
// its owner window at the pointer, and the balloon closes.
// TWndToolImg is a frameless picture above the pointer (command 133); TWndToolTxt a framed text box with a
// book icon above the point (a dictionary word's definition, command 116).
//
// Screen pixels for the windows and points, client pixels for their contents. The pop-ups own their
// pictures and are freed with their native windows.
#pragma once

#include "shell/WndPopup.h"
#include "shell/WndToolImage.h"

#include <QString>

#include <memory>

namespace Gdiplus {
class Image;
}
class TCustomForm;
class TParagraph;
class TStyleToolTip;

class TWndToolTip : public TWndPopup {
 public:
  TWndToolTip();
  ~TWndToolTip() override;

  QString GetClassName() const override;
  void CreateParams(DWORD& style, DWORD& exStyle) override;
  // The label (300 pixels wide at most, several lines, in the skin's tool-tip font), then the layout.
  void AfterCreateHandle() override;
  // The balloon that fits, sized around the label, its tip on the point; without any balloon of the skin
  // the window keeps its bounds and shows the label unframed.
  void UpdateLayout() override;
  void MoveTo(int x, int y) override;
  // Only while a balloon is in use.
  void DrawBackground(Gdiplus::Graphics* graphics) override;
  // A press on the balloon is handed to the owner window where the pointer is, and the balloon closes.
  bool MouseDown(int x, int y) override;

  void SetX(int x);
  void SetY(int y);
  void SetText(const QString& text);
  const QString& Text() const { return FText; }
  TPoint Point() const { return TPoint{FX, FY}; }
  TCtrlLabel* Label() const { return FLabel; }
  // The balloon in use, or null.
  TStyleToolTip* Balloon() const { return FStyle; }

  // The first balloon of the skin that fits a W × H balloon (W, H from its own margins around a label of
  // that size) with its tip at the point, and the offsets from the point to the window's corner; null when
  // the skin has none with a picture.
  static TStyleToolTip* ChooseBalloon(int x, int y, int labelWidth, int labelHeight, int& ox, int& oy, int& width,
                                      int& height);

 private:
  TCtrlLabel* FLabel = nullptr;  // made with the native window; the control list owns it
  TStyleToolTip* FStyle = nullptr;  // the skin's
  QString FText;
  int FX = 0;
  int FY = 0;
};

class TWndToolImg : public TWndPopup {
 public:
  // No frame; the picture's own transparency shows.
  TWndToolImg();
  ~TWndToolImg() override;

  QString GetClassName() const override;
  // 0 = from the picture.
  void SetRequestedSize(int width, int height) {
    FRequestedWidth = width;
    FRequestedHeight = height;
  }
  // Takes the picture and sizes the window to it, keeping its bottom edge.
  void SetImage(std::unique_ptr<Gdiplus::Image> image);
  // Above the point when it fits there, and on the screen.
  void MoveTo(int x, int y) override;
  // The picture stretched over the whole window.
  void Draw(Gdiplus::Graphics* graphics) override;
  bool Show(bool visible) override;
  void Timer(UINT_PTR id) override;

  Gdiplus::Image* Image() const { return FImage.get(); }
  const TWindowAnimation& Animation() const { return FAnimation; }

 private:
  TWindowAnimation FAnimation;
  std::unique_ptr<Gdiplus::Image> FImage;
  int FRequestedWidth = 0;
  int FRequestedHeight = 0;
};

class TWndToolTxt : public TWndPopup {
 public:
  // The skin's "DialogoC.png" in its frame, a paragraph in Arial 9 wrapped at 360 pixels, the book icon.
  TWndToolTxt();
  ~TWndToolTxt() override;

  QString GetClassName() const override;
  // The text (paragraph markup), and the window sized around it.
  void SetText(const QString& text);
  // Its bottom at the point (not above the screen's top), not past the screen's right edge.
  void MoveTo(int x, int y) override;
  void DrawControls(Gdiplus::Graphics* graphics) override;

  TParagraph* Paragraph() const { return FParagraph.get(); }
  Gdiplus::Image* Icon() const { return FIcon.get(); }

 private:
  std::unique_ptr<TParagraph> FParagraph;
  std::unique_ptr<Gdiplus::Image> FIcon;
  QString FText;
};

// A balloon with the text at the point, owned by the owner window (also its parent); the anchor, when
// given, is the screen area it follows the pointer in. Returns the shown pop-up.
TWndToolTip* ShowToolTip(TWndBase* owner, int x, int y, const TRect* anchor, const QString& text);
// A picture tip of the size asked for (0 = from the picture) above the point, owned by the book window.
TWndToolImg* ShowToolImage(TWndBase* book, int x, int y, int width, int height, std::unique_ptr<Gdiplus::Image> image);
// A text box above the point; the owner window, when given, is its parent.
TWndToolTxt* ShowToolText(TWndBase* owner, int x, int y, const QString& text);
// The text of a text element in a balloon at the pointer, following it within 16 pixels; the owner form's
// window owns it. Nothing for an element without a text.
void ShowElementTooltip(TCustomForm* owner, int elementCode);
