// Two clickable display elements that draw a box of their own:
// - TCtrlDBPanel (element type 8): a decorated box painted by its own frame painter (shadow, border, solid or
//   gradient client area, or a picture frame), apart from the frame an element may take from the frame
//   cache;
// - TCtrlDBMetafile (element type 5): a vector picture stored as a metafile in the element's content, behind
//   its stored size (two 32-bit little-endian values).
//
// Coordinates are page units.
#pragma once

#include "elements/CtrlDBLink.h"

#include <memory>

class TCtrlMarco;

namespace Gdiplus {
class Metafile;
}

class TCtrlDBPanel : public TCtrlDBLinkObj {
 public:
  TCtrlDBPanel();
  ~TCtrlDBPanel() override;

  QString GetClassName() const override;
  // The element's keys, then the frame's.
  void WriteProperties(TProjectStream* writer) override;
  // Older blocks name three frame keys as element keys: "FillMode" is "Type", "Background" "ClientColor" and
  // "BrdSize" "BorderSize".
  void ReadProperty(const QString& key, const QString& value) override;
  // The frame's picture block.
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // A picture frame is drawn as a plain frame.
  void PaintOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  bool Attach(TComponent* owner, TWinControl* host) override;
  void Detach() override;
  // A picture frame keeps the room its pieces need.
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // Out to the frame's border on the right and at the bottom.
  TRect GetBoundsRect() const override;
  // The property block before the element row.
  void LoadElement(TIBSQL& query) override;

  TCtrlMarco* Panel() const { return FPanel.get(); }

 private:
  std::unique_ptr<TCtrlMarco> FPanel;
};

class TCtrlDBMetafile : public TCtrlDBLinkObj {
 public:
  TCtrlDBMetafile();
  ~TCtrlDBMetafile() override;

  QString GetClassName() const override;
  // Stretched to fill the box; without a metafile the plain raised border.
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // In edit mode with Stretch off the box takes the stored size.
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // In edit mode with Stretch and Proportional the stored aspect is kept.
  void Resize(int width, int height) override;
  // The element row, then the stored size and the metafile from the content column.
  void LoadElement(TIBSQL& query) override;
  // Bit 16 set turns Stretch off, bit 17 is Proportional.
  void ApplyPlacementFlags(uint32_t flags) override;

  // Reads the stored size and the metafile from the stream's position: a metafile of its own bytes, or none
  // when fewer than 8 bytes are left or the rest is no metafile.
  void LoadMetafile(TStream* stream);
  Gdiplus::Metafile* GetMetafile() const { return FMetafile.get(); }
  int StoredWidth() const { return FStoredWidth; }
  int StoredHeight() const { return FStoredHeight; }
  bool GetStretch() const { return FStretch; }
  void SetStretch(bool value);
  bool GetProportional() const { return FProportional; }
  void SetProportional(bool value);

 private:
  std::unique_ptr<Gdiplus::Metafile> FMetafile;
  int32_t FStoredWidth = 0;
  int32_t FStoredHeight = 0;
  bool FStretch = true;
  bool FProportional = true;
};
