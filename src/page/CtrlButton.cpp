#include "page/CtrlButton.h"

void TButtonModel::SetKind(int32_t kind) {
  Kind = kind;
  SetDown(false);
  if (kind == bkToggle) DownAction = false;
}

void TButtonModel::SetDown(bool down) {
  Down = down;
  State = down ? bsPressed : bsNormal;
}

void TButtonModel::Reset() {
  State = bsNormal;
  Pressed = false;
}

bool TButtonModel::Press() {
  Pressed = true;
  State = bsPressed;
  return DownAction;
}

bool TButtonModel::Move(bool inside) {
  int32_t state;
  if (!inside) state = Down ? bsPressed : bsNormal;
  else state = (Pressed || Down) ? bsPressed : bsHot;
  if (state == State) return false;
  State = state;
  return true;
}

bool TButtonModel::Release(bool inside) {
  if (!inside) {
    // Released elsewhere: nothing is sent, and a latched toggle shows as pressed again at the next move.
    Pressed = false;
    State = bsNormal;
    return false;
  }
  State = bsHot;
  if (!Pressed) return false;
  Pressed = false;
  if (Kind == bkToggle) {
    SetDown(Group != 0 ? true : !Down);
    if (!Down) return false;
  }
  return true;
}
