#include "shell/WndPanel.h"

#include "common/Background.h"
#include "page/CtrlCommon.h"
#include "page/CtrlStyles.h"

namespace {

// The installed skin's window background.
void PaintSkinBackground(Gdiplus::Graphics* graphics, HWND window, int left, int top, int width, int height) {
  StyleList->PaintBackground(graphics, window, left, top, width, height);
}

TWindowBackgroundPainter gBackgroundPainter = &PaintSkinBackground;

}  // namespace

void SetWindowBackgroundPainter(TWindowBackgroundPainter painter) {
  gBackgroundPainter = painter != nullptr ? painter : &PaintSkinBackground;
}

// Mode 2: the window's own background draws nothing; the skin paints it in EraseBackground.
TWndPanel::TWndPanel() { Background()->SetBackMode(2); }

QString TWndPanel::GetClassName() const { return QStringLiteral("TWndPanel"); }

void TWndPanel::ReadProperty(const QString&, const QString&) {}

// The nested block is skipped whole, as the base object does, so the reader stays in step.
void TWndPanel::ReadChild(TStream* stream, const QString& className, const QString& name) {
  TBaseObject::ReadChild(stream, className, name);
}

void TWndPanel::EraseBackground(Gdiplus::Graphics* graphics) {
  if (gBackgroundPainter == &PaintSkinBackground && StyleList == nullptr) {
    TWndContainer::EraseBackground(graphics);
    return;
  }
  gBackgroundPainter(graphics, GetHandle(), Left(), Top(), Width(), Height());
}
