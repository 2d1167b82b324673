// TCtrlContent: the topic navigator of the book window, a drawn bar on the main panel that shows the number
// and title of the current topic of the table of contents between the titles of the previous and the next
// topic, with buttons to go to either (commands 200 and 201). It slides open (202) and closed (203)
// sideways on a 25 ms timer; closed, only a tab at its right end remains with the open button and the
// topic number.
//
// Coordinates: the owning window's client pixels. The bar owns its labels, buttons, background, timer and
// fonts; the owning window must be set before a slide starts (every tick repaints through it).
#pragma once

#include "page/CtrlObject.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace Gdiplus {
class Font;
class StringFormat;
}  // namespace Gdiplus
class TBackground;
class TCtrlButton;
class TCtrlLabel;
class TTimer;

// Commands of the navigator's buttons.
constexpr int32_t cmdTopicNext = 200;
constexpr int32_t cmdTopicPrev = 201;
constexpr int32_t cmdTopicOpen = 202;
constexpr int32_t cmdTopicClose = 203;

constexpr int kTopicSlideStep = 32;
constexpr unsigned kTopicSlideMs = 25;

class TCtrlContent : public TCtrlObject {
 public:
  TCtrlContent();
  ~TCtrlContent() override;

  QString GetClassName() const override;
  void SetOwnerWindow(TCtrlOwnerWindow* window) override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  void UpdateLayout(Gdiplus::Graphics* g) override;
  void MoveTo(int x, int y) override;
  void Resize(int width, int height) override;
  // Only the visible part takes the mouse: a closed bar leaves what lies under its hidden part to others.
  bool ContainsPoint(int x, int y) const override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;

  void SetExpanded(bool expanded);
  // Shows the previous and next buttons and slides open.
  void Open();
  // Slides closed; the previous and next buttons go once it is closed.
  void Close();
  void SetTopicNumber(int number);
  // The buttons are enabled only beside a title that is not empty.
  void SetTopics(const QString& previous, const QString& next, int number, const QString& current);
  // One tick of the slide: 32 pixels towards open or closed, then the layout and a repaint.
  void SlideStep();

  bool Expanded() const { return FExpanded; }
  bool Opening() const { return FOpening; }
  bool Sliding() const;
  int SlideOffset() const { return FSlideOffset; }
  int CollapsedWidth() const { return FCollapsedWidth; }
  int LeftX() const { return FLeftX; }
  int FirstSplitX() const { return FFirstSplitX; }
  int SecondSplitX() const { return FSecondSplitX; }
  int RightX() const { return FRightX; }
  int RowTop() const { return FRowTop; }
  int RowBottom() const { return FRowBottom; }
  int TopicNumber() const { return FTopicNumber; }
  const QString& NumberText() const { return FNumberText; }
  TBackground* GetBackground() const { return FBackground.get(); }
  TCtrlLabel* TitleLabel() const { return FTitle.get(); }
  TCtrlLabel* PrevLabel() const { return FPrevTitle.get(); }
  TCtrlLabel* NextLabel() const { return FNextTitle.get(); }
  TCtrlLabel* CurrentLabel() const { return FCurrentTitle.get(); }
  TCtrlButton* NextButton() const { return FNextButton.get(); }
  TCtrlButton* PrevButton() const { return FPrevButton.get(); }
  TCtrlButton* OpenButton() const { return FOpenButton.get(); }
  TCtrlButton* CloseButton() const { return FCloseButton.get(); }
  TTimer* SlideTimer() const { return FTimer.get(); }
  // The visible part of the bar (left, top, right, bottom).
  const TRect& ClipRect() const { return FClip; }

 private:
  // The button under the point (a click on a title counts as its button while that is enabled); the point
  // moves onto such a button. Null when none.
  TCtrlButton* RouteButton(int& x, int& y);
  void StartSlide(bool opening);

  std::unique_ptr<TCtrlLabel> FTitle;
  std::unique_ptr<TCtrlLabel> FPrevTitle;
  std::unique_ptr<TCtrlLabel> FNextTitle;
  std::unique_ptr<TCtrlLabel> FCurrentTitle;
  std::unique_ptr<TCtrlButton> FNextButton;
  std::unique_ptr<TCtrlButton> FPrevButton;
  std::unique_ptr<TCtrlButton> FOpenButton;
  std::unique_ptr<TCtrlButton> FCloseButton;
  std::unique_ptr<TBackground> FBackground;
  TCtrlButton* FHotButton = nullptr;
  std::unique_ptr<TTimer> FTimer;
  TRect FClip;
  bool FPressing = false;
  bool FOpening = false;
  int32_t FSlideOffset = 0;
  int32_t FCollapsedWidth = 0;
  int32_t FLeftX = 0;
  int32_t FFirstSplitX = 0;
  int32_t FSecondSplitX = 0;
  int32_t FRightX = 0;
  int32_t FRowTop = 0;
  int32_t FRowBottom = 0;
  int32_t FTopicNumber = 0;
  bool FExpanded = false;
  QString FNumberText;
  std::unique_ptr<Gdiplus::Font> FNumberFont;
  std::unique_ptr<Gdiplus::StringFormat> FNumberFormat;
};
