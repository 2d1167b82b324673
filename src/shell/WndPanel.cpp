#include "shell/WndPanel.h"

namespace {

TWindowBackgroundPainter gBackgroundPainter = nullptr;

}  // namespace

void SetWindowBackgroundPainter(TWindowBackgroundPainter painter) { gBackgroundPainter = painter; }

TWndPanel::TWndPanel() = default;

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
