// Stand-in element classes for the page-model tests. The real element classes are built by the element
// issues above the page model; these register under real class names so that the block's factory path is
// exercised end to end, reading the same columns the real base reads.
#pragma once

#include "page/BookElement.h"

#include <QString>

namespace testpage {

// A panel that reads its element and placement rows, fills its rectangle with its background colour (from
// its property block) and posts "show page" (111) with its page target when released. Registered as
// "TCtrlDBPanel" (type code 8).
class TTestPanel : public TBookElement {
 public:
  TTestPanel() : TBookElement(8) {}
  QString GetClassName() const override { return QStringLiteral("TCtrlDBPanel"); }
  void LoadElement(TIBSQL& query) override;
  void LoadPlacement(TIBSQL& query) override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // Only a panel with a hint or a target takes the mouse, like the real elements.
  bool ContainsPoint(int x, int y) const override;
  bool MouseUp(int x, int y) override;

  int LlamaPag = 0;
};

// A panel whose loading fails by its name: "class-library error" raises EConvertError and "foreign error"
// a std::runtime_error from the placement step. Registered as "TCtrlDBShape" (type code 9).
class TTestFailing : public TTestPanel {
 public:
  QString GetClassName() const override { return QStringLiteral("TCtrlDBShape"); }
  void LoadPlacement(TIBSQL& query) override;
};

// Registers the stand-ins in the class-name factory.
void RegisterTestElements();

}  // namespace testpage
