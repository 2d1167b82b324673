/*
 * Draws two clickable boxes, a decorated panel and a stored vector picture. The panel leaves its
 * frame keys, picture block and painting to the frame painter in FPanel, and passes to its base
 * class whatever the painter does not accept. The metafile element reads a size and a picture from
 * its content and always paints the picture scaled to its box. Its Stretch and Proportional
 * options act in edit mode, through UpdateLayout and Resize, and not in Paint.
 */
#include "elements/CtrlDBPanel.h"

#include "common/ListObject.h"
#include "common/SqlUtils.h"
#include "page/CtrlMarco.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/ibx/IBSQL.h"
#include "platform/rtl/Classes.h"
#include "platform/win32/WinMath.h"

#include <algorithm>
#include <cstring>

using namespace Gdiplus;

// ---- Panel -----------------------------------------------------------------------------------------------

TCtrlDBPanel::TCtrlDBPanel() : TCtrlDBLinkObj(8), FPanel(std::make_unique<TCtrlMarco>()) {
  FPanel->SetPaintClient(true);
  SetWidth(120);
  SetHeight(80);
}

TCtrlDBPanel::~TCtrlDBPanel() = default;

QString TCtrlDBPanel::GetClassName() const { return QStringLiteral("TCtrlDBPanel"); }

void TCtrlDBPanel::WriteProperties(TProjectStream* writer) {
  TCtrlDBLinkObj::WriteProperties(writer);
  FPanel->WriteFrameProperties(writer);
}

void TCtrlDBPanel::ReadProperty(const QString& key, const QString& value) {
  // The old names are translated before the frame sees the key, so "BrdSize" sets the frame's
  // "BorderSize". A key the frame refuses goes to the base class under the translated name.
  const QString name = key == u"FillMode"     ? QStringLiteral("Type")
                       : key == u"Background" ? QStringLiteral("ClientColor")
                       : key == u"BrdSize"    ? QStringLiteral("BorderSize")
                                              : key;
  if (!FPanel->ReadFrameProperty(name, value)) TCtrlDBLinkObj::ReadProperty(name, value);
}

void TCtrlDBPanel::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (!FPanel->ReadImageChild(stream, className, name)) TCtrlDBLinkObj::ReadChild(stream, className, name);
}

void TCtrlDBPanel::LoadElement(TIBSQL& query) { LoadContentBeforeElement(query); }

bool TCtrlDBPanel::Attach(TComponent* owner, TWinControl* host) {
  FPanel->UpdateTools();
  return TCtrlDBLinkObj::Attach(owner, host);
}

void TCtrlDBPanel::Detach() { TCtrlDBLinkObj::Detach(); }

TRect TCtrlDBPanel::GetBoundsRect() const {
  TRect r = TCtrlDBLinkObj::GetBoundsRect();
  // The sum is made in 64 bits and clamped, so a box near the integer limit cannot wrap round.
  // With a right edge of 200 and a frame border of 4 the result is 204; left and top stay as they
  // are.
  r.Right = ClampToInt(int64_t(r.Right) + FPanel->GetBorderSize());
  r.Bottom = ClampToInt(int64_t(r.Bottom) + FPanel->GetBorderSize());
  return r;
}

void TCtrlDBPanel::UpdateLayout(Graphics* /*g*/) {
  // The margin counts both sides and comes from the element's own FBrdSize, not from the frame's
  // border size. With FBrdSize 5 and a minimum width of 40 the least width is 50: a width of 30
  // grows to 50, one of 120 stays.
  const int64_t m = 2 * int64_t(FBrdSize);
  const auto atLeast = [](int value, int64_t least) { return int(std::clamp<int64_t>(std::max<int64_t>(value, least), INT32_MIN, INT32_MAX)); };
  SetWidth(atLeast(FWidth, m + FPanel->GetMinWidth()));
  SetHeight(atLeast(FHeight, m + FPanel->GetMinHeight()));
  // Cleared last, so that no change mark from the resizing above is left standing.
  SetChanged(false);
}

void TCtrlDBPanel::Paint(Graphics* g, int originX, int originY, uint16_t layer) {
  FPanel->Paint(g, PaintLeft(originX), PaintTop(originY), FWidth, FHeight, layer);
}

void TCtrlDBPanel::PaintOffscreen(Graphics* g, int originX, int originY, uint16_t layer) {
  FPanel->PaintOffscreen(g, PaintLeft(originX), PaintTop(originY), FWidth, FHeight, layer);
}

// ---- Metafile --------------------------------------------------------------------------------------------

TCtrlDBMetafile::TCtrlDBMetafile() : TCtrlDBLinkObj(5) {
  SetWidth(320);
  SetHeight(240);
}

TCtrlDBMetafile::~TCtrlDBMetafile() = default;

QString TCtrlDBMetafile::GetClassName() const { return QStringLiteral("TCtrlDBMetafile"); }

void TCtrlDBMetafile::SetStretch(bool value) {
  // Setting the same value again does not mark the element changed.
  if (value == FStretch) return;
  FStretch = value;
  SetChanged(true);
}

void TCtrlDBMetafile::SetProportional(bool value) {
  if (value == FProportional) return;
  FProportional = value;
  SetChanged(true);
}

void TCtrlDBMetafile::ApplyPlacementFlags(uint32_t flags) {
  TCtrlDBLinkObj::ApplyPlacementFlags(flags);
  // The two bits have opposite senses: flags of 0 give Stretch on and Proportional off, 0x30000
  // gives the reverse. The fields are set directly, so the setters' change mark is not raised
  // here.
  FStretch = (flags & 0x10000) == 0;
  FProportional = (flags & 0x20000) != 0;
}

void TCtrlDBMetafile::LoadMetafile(TStream* stream) {
  // The old picture and size go first, so an early return leaves an empty element. If the size is
  // read but the picture is invalid, the stored size remains without a metafile.
  FMetafile.reset();
  FStoredWidth = FStoredHeight = 0;
  if (stream == nullptr || stream->GetSize() - stream->GetPosition() < 8) return;
  uint8_t size[8];
  stream->ReadBuffer(size, 8);
  // The bytes are copied in the machine's own order, which on Windows is little-endian: 64 00 00
  // 00 in hexadecimal is read as 100.
  std::memcpy(&FStoredWidth, size, 4);
  std::memcpy(&FStoredHeight, size + 4, 4);
  // The metafile copies the rest of the bytes: it does not depend on the stream afterwards.
  auto metafile = std::make_unique<Metafile>(stream);
  // Only a picture that GDI+ accepted is kept, so the other methods need no more than a null test
  // on FMetafile.
  if (metafile->GetLastStatus() == Ok) FMetafile = std::move(metafile);
}

void TCtrlDBMetafile::LoadElement(TIBSQL& query) {
  TCtrlDBLinkObj::LoadElement(query);
  // Cleared here as well, because null content returns before LoadMetafile; otherwise an element
  // loaded a second time would keep its previous picture.
  FMetafile.reset();
  FStoredWidth = FStoredHeight = 0;
  if (SqlFieldByName(query, QStringLiteral("contenido"))->IsNull()) return;
  TMemoryStream blob;
  SqlCopyBlobToStream(query, &blob, QStringLiteral("contenido"));
  // LoadMetafile counts the bytes left from the current position, so a stream standing at its end
  // would look empty.
  blob.SetPosition(0);
  LoadMetafile(&blob);
}

void TCtrlDBMetafile::UpdateLayout(Graphics* g) {
  if (IsEditMode() && FMetafile && !FStretch) {
    SetWidth(FStoredWidth);
    SetHeight(FStoredHeight);
  }
  TCtrlDBLinkObj::UpdateLayout(g);
}

void TCtrlDBMetafile::Resize(int width, int height) {
  // Both stored sizes must be positive, as each serves as a divisor below.
  if (IsEditMode() && FMetafile && FStretch && FProportional && FStoredWidth > 0 && FStoredHeight > 0) {
    const bool widthChanges = width != FWidth, heightChanges = height != FHeight;
    if (widthChanges && !heightChanges) {
      // The side that was not changed follows the stored aspect: with 320 × 240 stored, a new
      // width of 400 gives 240 × 400 / 320 = 300 for the height. MulDiv multiplies in 64 bits and
      // rounds to the nearest unit.
      SetHeight(MulDiv(FStoredHeight, width, FStoredWidth));
      SetWidth(width);
    } else if (heightChanges && !widthChanges) {
      SetWidth(MulDiv(FStoredWidth, height, FStoredHeight));
      SetHeight(height);
    }
    return;
  }
  TCtrlDBLinkObj::Resize(width, height);
}

void TCtrlDBMetafile::Paint(Graphics* g, int originX, int originY, uint16_t layer) {
  if (g == nullptr) return;
  if (!FMetafile) {
    // Calls TCtrlObject directly, passing over the painting of the classes between.
    TCtrlObject::Paint(g, originX, originY, layer);
    return;
  }
  g->DrawImage(FMetafile.get(), Gdiplus::Rect(PaintLeft(originX), PaintTop(originY), FWidth, FHeight));
}
