// The tool windows of the viewer: layered pop-ups made for one showing and freed when they close.
//
// TWndToolBar is a tool window with drawn buttons that slides in and out, holds the mouse capture while it
// is shown (so that it sees presses anywhere over the program's windows), closes itself when it loses the
// activation, when a press falls outside it or inside its close area, and when one of its buttons fires,
// and hands the button's command to its parent. TWndToolButton is a drop-down bar of buttons built from a
// skin style and unfolded next to the button of another window that opened it; the search, insert, sound
// and zoom tools derive from it.
//
// Lifecycle: closing destroys the native window, which frees the object; the owner learns it through the
// on-destroy callback, which runs first, and makes a new object for the next showing. A command from a
// button closes the bar before the parent handles the command and frees it only after that handling (and
// the button's own click) is over.
//
// Coordinates: screen pixels for the windows, client pixels for the controls and the close area.
#pragma once

#include "shell/WndDialog.h"

class TCtrlButton;
class TCtrlObject;
class TStyleToolBar;

// Slide directions of a tool bar.
enum : int32_t { sdNone = 0, sdDownRight = 1, sdUpLeft = 2 };

class TWndToolBar : public TWndDialog {
 public:
  TWndToolBar();

  QString GetClassName() const override;
  // Shows or hides, sliding when a slide time and a direction are set; a shown bar takes the mouse capture
  // and remembers who had it.
  bool Show(bool visible) override;
  void Activate(bool active) override;
  void ShowHint() override;
  bool MouseDown(int x, int y) override;
  void HandleCommand(TActionBase* action) override;

  // Destroys the bar (which frees it) and gives the capture back to its previous holder.
  void Close();
  // The flags of the slide that shows (hide false) or hides (hide true) the bar.
  DWORD SlideFlags(bool hide) const;

  void SetCloseOnDeactivate(bool value) { FCloseOnDeactivate = value; }
  bool CloseOnDeactivate() const { return FCloseOnDeactivate; }
  void SetButtonDrawBack(bool value) { FButtonDrawBack = value; }
  void SetButtonBackground(TColor color) { FButtonBackground = color; }
  // A button with the named picture of the skin package at (x, y), its hint the interface text of the key,
  // owned by the bar.
  TCtrlButton* AddButton(int x, int y, const QString& hintKey, const QString& imageName, int32_t command);
  // AddButton at the running x, which then moves past the button.
  TCtrlButton* AddButtonAt(int& x, int y, const QString& hintKey, const QString& imageName, int32_t command);
  // Every button of the bar with the command gets the state.
  void SetButtonState(int32_t command, bool enabled);

  TWndBase* Opener() const { return FOpener; }
  void SetOpener(TWndBase* opener) { FOpener = opener; }
  int32_t SlideVertical() const { return FSlideVertical; }
  int32_t SlideHorizontal() const { return FSlideHorizontal; }
  void SetSlide(int32_t vertical, int32_t horizontal, int32_t timeMs) {
    FSlideVertical = vertical;
    FSlideHorizontal = horizontal;
    FSlideTime = timeMs;
  }
  int32_t SlideTime() const { return FSlideTime; }
  const TRect& CloseArea() const { return FCloseArea; }
  void SetCloseArea(const TRect& area) { FCloseArea = area; }
  HWND CaptureHolder() const { return FCaptureHolder; }

 protected:
  bool Animated() const { return FSlideTime > 0 && (FSlideVertical != sdNone || FSlideHorizontal != sdNone); }
  int32_t FSlideHorizontal = sdNone;
  int32_t FSlideTime = 0;

 private:
  TWndBase* FOpener = nullptr;
  HWND FCaptureHolder = nullptr;
  int32_t FSlideVertical = sdNone;
  bool FCloseOnDeactivate = true;
  bool FButtonDrawBack = false;
  TColor FButtonBackground = 0;
  TRect FCloseArea;
};

class TWndToolButton : public TWndToolBar {
 public:
  TWndToolButton();

  QString GetClassName() const override;
  // The tool's buttons from the running x; the base adds none.
  virtual void AddButtons(int& x, int y);
  // With a style: the buttons between the style's margins, the bar sized around them and framed by the
  // style's picture, unfolding towards the reading order's start (leftwards from left to right).
  void BuildButtons();
  // Builds the buttons and places the bar over the anchor: its right edge on the anchor's right edge (its
  // left edge on the anchor's left edge from right to left), 2 pixels higher.
  void AfterCreateHandle() override;
  // A press on the part that covers the anchor closes the bar.
  bool MouseDown(int x, int y) override;

  TStyleToolBar* Style() const { return FStyle; }
  void SetStyle(TStyleToolBar* style) { FStyle = style; }
  TCtrlObject* Anchor() const { return FAnchor; }
  void SetAnchor(TCtrlObject* anchor) { FAnchor = anchor; }

 private:
  TStyleToolBar* FStyle = nullptr;  // the skin's, not owned
  TCtrlObject* FAnchor = nullptr;   // a control of the opener, not owned
};
