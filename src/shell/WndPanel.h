// A container whose background is the skin's window background for the panel's own rectangle: the base of
// the index panels. A panel stores nothing of its own.
#pragma once

#include "shell/WndContainer.h"

// Paints the skin's window background for a rectangle of a native window (left, top, width, height in the
// parent's client pixels): by default the installed skin's (TStyleList::PaintBackground); null puts the
// default back.
using TWindowBackgroundPainter = void (*)(Gdiplus::Graphics* graphics, HWND window, int left, int top, int width,
                                          int height);
void SetWindowBackgroundPainter(TWindowBackgroundPainter painter);

class TWndPanel : public TWndContainer {
 public:
  TWndPanel();

  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  // The skin's window background; a plain clear while no skin is installed.
  void EraseBackground(Gdiplus::Graphics* graphics) override;
};
