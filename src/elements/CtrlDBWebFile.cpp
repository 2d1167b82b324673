/*
 * Chooses a viewer control from the element's path and hands it an address once it is attached.
 * CreateControl only builds the control; AfterAttach does the loading, with ViewerAddress deciding
 * between the path itself and a built address. Until a control exists, Paint fills the area with
 * grey.
 */
#include "elements/CtrlDBWebFile.h"

#include "page/ContentAddress.h"
#include "page/ElementFiles.h"
#include "platform/activex/FileViewers.h"
#include "platform/gdiplus/Gdiplus.h"

TCtrlDBWebFile::TCtrlDBWebFile() : TCtrlDBVisor(kElementTypeFile) {
  SetWidth(320);  // through the setters, which keep the anchor size in step
  SetHeight(240);
  FOptionBit0 = true;
}

QString TCtrlDBWebFile::GetClassName() const { return QStringLiteral("TCtrlDBWebFile"); }

QString TCtrlDBWebFile::ViewerAddress() const {
  if (FPath.isEmpty()) return QString();
  if (FPath.startsWith(QStringLiteral("http://"))) return FPath;
  return BuildElementUrl(FPath, GetElementCode(), -1, FLocalFile);
}

std::unique_ptr<TWinControl> TCtrlDBWebFile::CreateControl(TComponent* owner) { return CreateFileViewer(owner, FPath); }

void TCtrlDBWebFile::AfterAttach() {
  if (FPath.isEmpty()) return;
  // The cast gives null when there is no control or it is of another class, and LoadFileInViewer
  // receives that null.
  LoadFileInViewer(dynamic_cast<TOleControlEx*>(GetControl()), ViewerAddress());
}

void TCtrlDBWebFile::ApplyElementOptions(uint16_t options) {
  TCtrlDBVisor::ApplyElementOptions(options);
  FLocalFile = (options & 0x002) != 0;
}

void TCtrlDBWebFile::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  if (g != nullptr && GetControl() == nullptr) {
    Gdiplus::SolidBrush grey(Gdiplus::Color(0xFF808080));
    g->FillRectangle(&grey, Gdiplus::Rect(PaintLeft(originX), PaintTop(originY), Width(), Height()));
  }
  // The base call draws the maximise button, with or without a control.
  TCtrlDBVisor::Paint(g, originX, originY, layer);
}
