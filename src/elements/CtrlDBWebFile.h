// TCtrlDBWebFile (element type 6): a web page or a document shown inside the page, an "http://" address
// or a book file delivered through the content addresses (page/ContentAddress.h). The viewer is chosen by
// the file's extension (a PDF view, a web view, a placeholder for 3D scenes); without one the element is a
// grey rectangle. Page coordinates; user-interface thread only.
#pragma once

#include "elements/CtrlDBVisor.h"

class TCtrlDBWebFile : public TCtrlDBVisor {
 public:
  TCtrlDBWebFile();
  QString GetClassName() const override;

  bool LocalFile() const { return FLocalFile; }
  // The address the viewer is given: the path itself for "http://", else the element's content address
  // (or, with the local-file option, the data folder's file; empty when it is missing).
  QString ViewerAddress() const;

  std::unique_ptr<TWinControl> CreateControl(TComponent* owner) override;
  void AfterAttach() override;
  void ApplyElementOptions(uint16_t options) override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;

 private:
  bool FLocalFile = false;
};
