/*
 * Draws and tests a button beyond the element's right edge and lends the viewer control to a
 * separate form when it is clicked. MouseDown records where the press began, and MouseUp decides
 * whether ShowViewer calls the installed opener. FViewerForm stays set while the form is out,
 * which blocks a second one, until ViewerReturned clears it. Destruction and Detach both close an
 * open form first.
 */
#include "elements/CtrlDBVisor.h"

#include "common/ListObject.h"
#include "elements/CtrlDBLink.h"
#include "page/MainStyleList.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/Forms.h"

namespace {

// A local static is built on first use, so an opener can be installed at any point of start-up.
TVisorViewerOpener& ViewerOpener() {
  static TVisorViewerOpener opener;
  return opener;
}

// Without a loaded image the button measures zero, so no point hits it and the update rectangle
// does not grow.
int ButtonWidth() { return FlashMaxImage != nullptr ? static_cast<int>(FlashMaxImage->GetWidth()) : 0; }
int ButtonHeight() { return FlashMaxImage != nullptr ? static_cast<int>(FlashMaxImage->GetHeight()) : 0; }

}  // namespace

void SetVisorViewerOpener(TVisorViewerOpener opener) { ViewerOpener() = std::move(opener); }

TCtrlDBVisor::TCtrlDBVisor(int elementType) : TCtrlDBField(elementType) {}

TCtrlDBVisor::~TCtrlDBVisor() {
  // The derived part is already destroyed here, so a ViewerReturned during this Close reaches only
  // the base ViewerClosed.
  if (FViewerForm != nullptr) FViewerForm->Close();
}

void TCtrlDBVisor::WriteProperties(TProjectStream* writer) {
  TCtrlDBField::WriteProperties(writer);
  writer->WriteBool(QStringLiteral("ShowMaxButton"), ShowMaxButton);
}

void TCtrlDBVisor::ReadProperty(const QString& key, const QString& value) {
  if (key == u"ShowMaxButton") ShowMaxButton = ParseBoolValue(value);
  else TCtrlDBField::ReadProperty(key, value);
}

void TCtrlDBVisor::ApplyPlacementFlags(uint32_t flags) {
  TCtrlDBField::ApplyPlacementFlags(flags);
  ShowMaxButton = (flags & (1u << 18)) != 0;
}

// With Left 10, Width 300 and a 16 pixel image, x from 310 to 325 hits. Paint draws at the same
// offset, so change both together.
bool TCtrlDBVisor::HitMaxButton(int x, int y) const {
  if (!ShowMaxButton) return false;
  const int64_t dx = int64_t(x) - (int64_t(Left()) + Width());
  const int64_t dy = int64_t(y) - Top();
  return dx >= 0 && dx < ButtonWidth() && dy >= 0 && dy < ButtonHeight();
}

void TCtrlDBVisor::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  if (g == nullptr || !ShowMaxButton || FlashMaxImage == nullptr) return;
  g->DrawImage(FlashMaxImage, PaintLeft(originX) + Width(), PaintTop(originY));
}

TRect TCtrlDBVisor::GetUpdateRect() const {
  TRect r = TCtrlDBField::GetUpdateRect();
  if (ShowMaxButton) {
    // The button lies outside the base rectangle; adding its height as well covers an element
    // shorter than the button.
    r.Right = ClampToInt(int64_t(r.Right) + ButtonWidth());
    r.Bottom = ClampToInt(int64_t(r.Bottom) + ButtonHeight());
  }
  return r;
}

bool TCtrlDBVisor::ContainsPoint(int x, int y) const { return TCtrlDBField::ContainsPoint(x, y) || HitMaxButton(x, y); }

bool TCtrlDBVisor::MouseMove(int x, int y) {
  if (HitMaxButton(x, y)) SetCursor(LinkCursor());
  return TCtrlDBField::MouseMove(x, y);
}

bool TCtrlDBVisor::MouseDown(int x, int y) {
  FPressedOnButton = HitMaxButton(x, y);
  return TCtrlDBField::MouseDown(x, y);
}

bool TCtrlDBVisor::MouseUp(int x, int y) {
  // Only a press and a release both on the button opens the viewer.
  const bool click = FPressedOnButton && HitMaxButton(x, y);
  FPressedOnButton = false;
  // Without a control there is nothing to lend.
  if (click && GetControl() != nullptr) ShowViewer();
  return TCtrlDBField::MouseUp(x, y);
}

void TCtrlDBVisor::ShowViewer() {
  if (FViewerForm != nullptr || !ViewerOpener()) return;
  // If the opener returns null, the pointer stays null and a later click can try again.
  FViewerForm = ViewerOpener()(*this);
}

void TCtrlDBVisor::ViewerClosed() {}

void TCtrlDBVisor::ViewerReturned() {
  // Cleared first, so that an override of ViewerClosed already sees the element without a form.
  FViewerForm = nullptr;
  ViewerClosed();
}

void TCtrlDBVisor::Detach() {
  // The control goes with the element: take it back from the form first.
  if (FViewerForm != nullptr) FViewerForm->Close();
  TCtrlDBField::Detach();
}
