// TPagina: one page of a book, a body block plus a header band and a footer band, and a background.
//
// The page is loaded from one row of `pagina` (on the data module's statement SqlSubdet; its blocks use
// SqlMaster and SqlDetail) and presents its three blocks as one control list. Every list operation reaches
// header, footer and body in a fixed order, gated by the band flags of the page row: the on-screen flag
// governs painting on the screen, the content rectangle, hit testing and the mouse; the off-screen flag
// governs painting into other buffers (printing, the magnifier). In edit mode both bands are painted and
// counted whatever their on-screen flags say. Within a layer the body covers the bands.
#pragma once

#include "page/BookBlock.h"

#include <QString>

#include <memory>

class TBackground;

class TPagina : public TBloque {
 public:
  TPagina();
  ~TPagina() override;

  void Clear(bool freeItems) override;
  void SetPageSize(int width, int height) override;
  void ResetMouse() override;
  void SetOwnerWindow(TCtrlOwnerWindow* window) override;
  void SetViewport(int originX, int originY, float zoom) override;
  void ApplyAnchors(int width, int height) override;
  void StoreAnchors(int width, int height) override;
  TRect GetContentRect() override;
  void Attach(TComponent* owner, TWinControl* host) override;
  void Detach() override;
  void PaintLayer(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  void PaintLayerRect(Gdiplus::Graphics* g, int originX, int originY, const TRect& rect, uint16_t layer) override;
  bool PaintOffscreenLayerRect(Gdiplus::Graphics* g, int originX, int originY, const TRect& rect,
                               uint16_t layer) override;
  bool HasContentBelow(int top, int* bottom) override;
  bool MouseUp(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseMove(int x, int y) override;
  TCtrlObject* ControlAt(int x, int y) override;
  void SetViewMode(int value) override;
  int GetCode() const override;
  TBackground* GetBackground() const override;
  // Loads the page of the code; a code of 0 or less or a missing row clears the page (white background).
  void LoadFromDatabase(int code) override;

  // Loads a band from its block code and places it; a band away from (0, 0) has its elements' anchor points
  // shifted so that they apply at the band's place on the page.
  void LoadBand(TBloque& band, int code, int x, int y);

  TBloque& GetHeader() const { return *FHeader; }
  TBloque& GetFooter() const { return *FFooter; }
  const QString& GetAlias() const { return FAlias; }
  int GetSection() const { return FSection; }
  int GetOrder() const { return FOrder; }
  bool GetHeaderOnScreen() const { return FHeaderOnScreen; }
  bool GetHeaderOffScreen() const { return FHeaderOffScreen; }
  bool GetFooterOnScreen() const { return FFooterOnScreen; }
  bool GetFooterOffScreen() const { return FFooterOffScreen; }

 private:
  bool HeaderShown() const { return FHeaderOnScreen || EditMode(); }
  bool FooterShown() const { return FFooterOnScreen || EditMode(); }

  std::unique_ptr<TBloque> FHeader;
  std::unique_ptr<TBloque> FFooter;
  std::unique_ptr<TBackground> FBackground;
  QString FAlias;
  int32_t FPageCode = 0;
  int32_t FSection = 0;
  int32_t FOrder = 0;
  bool FHeaderOnScreen = false;
  bool FHeaderOffScreen = false;
  bool FFooterOnScreen = false;
  bool FFooterOffScreen = false;
};
