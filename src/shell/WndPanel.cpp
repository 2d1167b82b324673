#include "shell/WndPanel.h"

#include "common/Background.h"

namespace {

TWindowBackgroundPainter gBackgroundPainter = nullptr;

}  // namespace

void SetWindowBackgroundPainter(TWindowBackgroundPainter painter) { gBackgroundPainter = painter; }

// Mode 2: the window's own background draws nothing; the skin paints it in EraseBackground.
TWndPanel::TWndPanel() { Background()->SetBackMode(2); }

QString TWndPanel::GetClassName() const { return QStringLiteral("TWndPanel"); }

void TWndPanel::ReadProperty(const QString&, const QString&) {}

// The nested block is skipped whole, as the base object does, so the reader stays in step.
void TWndPanel::ReadChild(TStream* stream, const QString& className, const QString& name) {
  TBaseObject::ReadChild(stream, className, name);
}

void TWndPanel::EraseBackground(Gdiplus::Graphics* graphics) {
  if (gBackgroundPainter == nullptr) {
    TWndContainer::EraseBackground(graphics);
    return;
  }
  gBackgroundPainter(graphics, GetHandle(), Left(), Top(), Width(), Height());
}
