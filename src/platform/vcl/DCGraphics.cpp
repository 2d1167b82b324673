#include "platform/vcl/DCGraphics.h"

// FIXME: the drawing layer is not in the tree yet; until it is, a device context yields no graphics and
// windows paint nothing of their own. Replace with graphics over PainterOfDC / ImageOfDC.
void TGraphicsDeleter::operator()(Gdiplus::Graphics*) const {}

TGraphicsPtr CreateDCGraphics(HDC) { return TGraphicsPtr(); }

void ClearGraphics(Gdiplus::Graphics*, uint32_t) {}
