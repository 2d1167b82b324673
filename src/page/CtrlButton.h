// The picture button: a strip of four frames side by side (normal, hot, pressed, disabled) that turns
// clicks into numbered commands for its owning window and into a callback.
//
// TButtonModel is the button's press and toggle logic without the picture: what the mouse does to its
// state and when a command goes out. Kind 1 is a push button, kind 2 a toggle button; a toggle button of a
// group (Group other than 0) stays down when clicked again, as a radio button does.
#pragma once

#include "page/CtrlBitmap.h"

#include <QString>

#include <cstdint>
#include <functional>

enum : int32_t { bkPush = 1, bkToggle = 2 };
// Drawn states; frame 3 of the strip is the disabled look.
enum : int32_t { bsNormal = 0, bsHot = 1, bsPressed = 2, bsDisabledFrame = 3 };

class TButtonModel {
 public:
  // A kind change releases the button; a toggle button never sends on the press.
  void SetKind(int32_t kind);
  // Latches a toggle button down (drawn pressed) or releases it.
  void SetDown(bool down);
  // Disabling or hiding: back to normal, the press forgotten.
  void Reset();

  // The mouse went down on the button: pressed. True when the command goes out now (with value 1).
  bool Press();
  // True when the drawn state changed.
  bool Move(bool inside);
  // The mouse was released, inside the button or not. True when the command goes out now (with value 0).
  bool Release(bool inside);
  // The frame of the strip to draw.
  int32_t Frame(bool enabled) const { return enabled ? State : bsDisabledFrame; }

  bool Pressed = false;
  int32_t State = bsNormal;
  int32_t Action = 0;
  bool DownAction = false;
  bool DrawBack = false;
  int32_t Group = 0;
  int32_t Kind = bkPush;
  int32_t Spacing = 0;
  bool Down = false;
};

class TCtrlButton : public TCtrlBitmap {
 public:
  // Called after each command with (sender, action, param, value): the button, its Action, the button
  // again, and 1 for the press of a DownAction button or 0 for the release.
  using TClickEvent = std::function<void(TCtrlButton* sender, int32_t action, TCtrlButton* param, int32_t value)>;

  TCtrlButton();
  // Leaves its owning window.
  ~TCtrlButton() override;

  QString GetClassName() const override;
  // After the picture keys: "Action", "DrawBack", "DownAction".
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  // Disabling or hiding also returns the button to normal and forgets a press.
  void SetEnabled(bool value) override;
  void SetVisible(bool value) override;
  // The frame of its state (frame 3 while disabled); no border.
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  // A release inside sends the command; an exception of the class library raised by it is shown.
  bool MouseUp(int x, int y) override;

  void SetAction(int32_t value) { FButton.Action = value; }
  void SetDownAction(bool value) { FButton.DownAction = value; }
  void SetDrawBack(bool value) { FButton.DrawBack = value; }
  void SetGroup(int32_t value) { FButton.Group = value; }
  void SetSpacing(int32_t value) { FButton.Spacing = value; }
  void SetKind(int32_t kind) { FButton.SetKind(kind); }
  void SetDown(bool value) { FButton.SetDown(value); }
  void SetOnClick(TClickEvent event) { FOnClick = std::move(event); }

  int32_t Action() const { return FButton.Action; }
  bool DownAction() const { return FButton.DownAction; }
  bool DrawBack() const { return FButton.DrawBack; }
  int32_t Group() const { return FButton.Group; }
  int32_t Kind() const { return FButton.Kind; }
  int32_t Spacing() const { return FButton.Spacing; }
  bool Down() const { return FButton.Down; }
  bool Pressed() const { return FButton.Pressed; }
  int32_t State() const { return FButton.State; }

 private:
  bool Inside(int x, int y) const;
  void SendCommand(int32_t value);

  TButtonModel FButton;
  TClickEvent FOnClick;
};
