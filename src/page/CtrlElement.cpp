#include "page/CtrlElement.h"

void TCtrlElement::SetName(const QString& name) {
  // Kept apart from the object's own Name, which stays as it was.
  FElementName = name.left(kMaxName);
}

int TCtrlElement::GetFlags() const { return 2 | (FOption2 ? 8 : 0) | (FOption1 ? 16 : 0); }
