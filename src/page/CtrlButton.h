// The picture button: a strip of four frames side by side (normal, hot, pressed, disabled) that turns
// clicks into numbered commands for its owning window and into a callback.
//
// TButtonModel is the button's press and toggle logic without the picture: what the mouse does to its
// state and when a command goes out. Kind 1 is a push button, kind 2 a toggle button; a toggle button of a
// group (Group other than 0) stays down when clicked again, as a radio button does.
#pragma once

#include <cstdint>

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
