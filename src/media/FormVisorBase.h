// TFormVisorBase: the floating viewer form without a border of the desktop's. It lives above the window
// of its owner control, keeps a thin dialog frame of its own, and while it is in the normal state its
// outer 5 pixels size it: the form answers the desktop's hit test itself, so that its edges and corners
// size it and the rest is client area (the forms built on it move themselves by their own bars). A
// maximised or minimised form gives the default answers: it is neither sized nor moved at its edges.
//
// The video form (FormVisorVideo.h) and the shell's viewer forms derive from it. Screen pixels;
// user-interface thread only.
#pragma once

#include "platform/vcl/Forms.h"

class TFormVisorBase : public TForm {
 public:
  // No border, no border icons.
  explicit TFormVisorBase(TComponent* owner);

  void WndProc(TMessage& message) override;

  // The edge table for a point relative to the form's top-left corner in a form of width × height: 4
  // pixels and less from an edge, and more than width − 5 (height − 5), are the edge.
  static LRESULT EdgeHitTest(int x, int y, int width, int height);
  // The width of the dialog frame around the client area (0 while maximised).
  int FrameWidth();

 protected:
  // The owner control's window is the parent window; the style gains WS_CLIPCHILDREN and WS_DLGFRAME.
  void CreateParams(TCreateParams& params) override;
};
