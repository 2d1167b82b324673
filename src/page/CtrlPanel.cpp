/*
 * Paints a bordered, filled rectangle with a caption over it, stores its settings as keys, and
 * fits its size to a picture. The body keeps no position, size, border width or background; the
 * control hands these in with each call. Stored keys go to the body first, and those that affect
 * the layout mark the control as changed. UpdateLayout then lets the body correct the size and
 * clears the mark. Reading keys stores only the picture's name, so the picture itself must come
 * through LoadImage or SetPicture.
 */
#include "page/CtrlPanel.h"

#include "common/Background.h"
#include "common/PictureUtils.h"
#include "common/TextFont.h"
#include "page/CtrlCommon.h"

using namespace Gdiplus;
using GColor = Gdiplus::Color;

namespace {

// The size is in points, so the height in pixels follows the resolution of the graphics. When the
// named font cannot be used, Arial takes its place in the same size and style.
std::unique_ptr<Gdiplus::Font> FontOf(const TFont& font) {
  const int style = GdiplusFontStyle(font);
  auto f = std::make_unique<Gdiplus::Font>(font.Name, float(font.Size), style, UnitPoint);
  if (!f->IsAvailable()) f = std::make_unique<Gdiplus::Font>(QStringLiteral("Arial"), float(font.Size), style, UnitPoint);
  return f;
}

}  // namespace

void DrawCaptionBox(Graphics* g, const QString& text, int horzAlign, const TFont& font, int vertAlign, TRect rect) {
  if (g == nullptr) return;
  // Measuring and drawing both use this shortened length; otherwise trailing breaks would count as
  // lines and push centred or bottom text upwards. Text made only of breaks ends here.
  const qsizetype length = LengthWithoutTrailingBreaks(text);
  if (length == 0) return;
  std::unique_ptr<Gdiplus::Font> f = FontOf(font);
  // Typographic measuring, but like the system's box text a partly fitting last line is shown and
  // everything is clipped to the box.
  StringFormat format(StringFormat::GenericTypographic());
  // This replaces all flags of the typographic format, so its line limit and no-clip flags go.
  // That is what lets a partly fitting last line appear, cut at the box.
  format.SetFormatFlags(StringFormatFlagsNoFitBlackBox);
  format.SetAlignment(horzAlign == 0 ? StringAlignmentNear : horzAlign == 1 ? StringAlignmentCenter : StringAlignmentFar);
  const int64_t width = int64_t(rect.Right) - rect.Left;
  RectF measured;
  // A layout height of 0 leaves the height unlimited, so the full wrapped text is measured. A
  // width of 0 would likewise switch wrapping off, hence the minimum of 1.
  g->MeasureString(text, int(length), f.get(), RectF(0, 0, float(std::max<int64_t>(width, 1)), 0), &format, &measured);
  // A stored font size may be anything: the measured height is held within the pixel range.
  const double height = measured.Height;
  // The range is tested before the cast, because converting a double that does not fit an int is
  // undefined.
  PlaceTextVertically(rect, height > 0 ? (height < double(INT32_MAX) ? int(height) : INT32_MAX) : 0, vertAlign);
  // Text drawn this way is opaque in the font's colour and clipped to its box.
  SolidBrush brush(GColor(ColorToArgb(font.Color, 255)));
  g->DrawString(text, int(length), f.get(),
                RectF(float(rect.Left), float(rect.Top), float(width), float(int64_t(rect.Bottom) - rect.Top)), &format,
                &brush);
}

// Until a font is read or set, captions appear in 12-point Arial.
TPanelBody::TPanelBody() {
  FFont.Name = QStringLiteral("Arial");
  FFont.Size = 12;
}

TPanelBody::~TPanelBody() = default;

// The key names must stay equal to those in ReadProperty, or stored panels lose the setting. The
// font is written as a child object and comes back through ReadChild.
void TPanelBody::WriteProperties(TProjectStream* writer) {
  writer->WriteInteger(u"FillMode", FFillMode);
  writer->WriteInteger(u"ShadowSize", FShadowSize);
  writer->WriteColor(u"BorderColor", FBorderColor);
  writer->WriteColor(u"ShadowColor", FShadowColor);
  writer->WriteColor(u"GradColor1", FGradColor1);
  writer->WriteColor(u"GradColor2", FGradColor2);
  writer->WriteInteger(u"GradDirect", FGradDirect);
  writer->WriteInteger(u"VertAlign", FVertAlign);
  writer->WriteInteger(u"HorzAlign", FHorzAlign);
  writer->WriteBool(u"Stretch", FStretch);
  writer->WriteString(u"Caption", FCaption);
  writer->WriteString(u"ImageName", FImageName);
  writer->WriteFont(QStringLiteral("Font"), &FFont);
}

// The body cannot reach the control's changed mark, so it reports layout keys through
// layoutChanged. The flag is only ever set here, not cleared: the caller must start it at false.
bool TPanelBody::ReadProperty(const QString& key, const QString& value, bool* layoutChanged) {
  bool layout = false;
  if (key == u"FillMode") SetFillMode(ParseIntValue(value));
  else if (key == u"ShadowSize") SetShadowSize(ParseIntValue(value));
  else if (key == u"BorderColor") SetBorderColor(ParseColorValue(value));
  else if (key == u"ShadowColor") SetShadowColor(ParseColorValue(value));
  else if (key == u"GradColor1") SetGradColor1(ParseColorValue(value));
  else if (key == u"GradColor2") SetGradColor2(ParseColorValue(value));
  else if (key == u"GradDirect") SetGradDirect(ParseIntValue(value));
  else if (key == u"VertAlign") { SetVertAlign(ParseIntValue(value)); layout = true; }
  else if (key == u"HorzAlign") { SetHorzAlign(ParseIntValue(value)); layout = true; }
  else if (key == u"Stretch") { SetStretch(ParseBoolValue(value)); layout = true; }
  else if (key == u"Caption") { SetCaption(DecodeTextValue(value)); layout = true; }
  else if (key == u"ImageName") FImageName = DecodeTextValue(value);  // the picture is not loaded
  else return false;
  if (layoutChanged != nullptr && layout) *layoutChanged = true;
  return true;
}

// Other classes are refused before anything is read from the stream, so the control's own reader
// can still take the child.
bool TPanelBody::ReadChild(TStream* stream, const QString& className, const QString&) {
  if (className != u"TFontObject") return false;
  ReadFontObject(stream, &FFont);
  return true;
}

// The old picture is freed before the new one is loaded. Nothing is marked as changed here; an
// unstretched picture panel takes the new size at its next layout.
void TPanelBody::LoadImage(TFileList* package, const QString& name) {
  FPicture.reset();
  FPicture = LoadImageFromPackage(package, name);
}

void TPanelBody::PaintBody(Graphics* g, const RectF& rect, int brdSize, TColor background) {
  if (g == nullptr) return;
  RectF fill = rect;
  const float B = float(brdSize);
  if (brdSize != 0) {
    Pen pen(GColor(ColorToArgb(FBorderColor, 255)), B);  // centred on the edges
    g->DrawRectangle(&pen, rect);
    // The fill is inset by the border on each side: a 120 by 80 panel with a border of 2 is filled
    // over 116 by 76.
    fill = RectF(rect.X + B, rect.Y + B, rect.Width - 2 * B, rect.Height - 2 * B);
  }
  switch (FFillMode) {
    case 0: {
      SolidBrush brush(GColor(ColorToArgb(background, 255)));
      g->FillRectangle(&brush, fill);
      break;
    }
    case 1: {
      LinearGradientBrush brush(fill, GColor(ColorToArgb(FGradColor1, 255)), GColor(ColorToArgb(FGradColor2, 255)),
                                GradientModeOf(FGradDirect));
      brush.SetWrapMode(WrapModeTile);
      g->FillRectangle(&brush, fill);
      break;
    }
    case 3:
      // The picture is scaled to the whole rectangle. Without a picture, only the border shows in
      // this mode.
      if (FPicture) g->DrawImage(FPicture.get(), rect);  // over the border too
      break;
    default:
      break;
  }
}

void TPanelBody::Paint(Graphics* g, int left, int top, int width, int height, int layer, int brdSize,
                       TColor background) {
  if (layer != kPanelLayer || g == nullptr) return;
  const RectF r{float(left), float(top), float(width), float(height)};
  PaintBody(g, r, brdSize, background);
  // The border size is stored and may be anything: the caption's box is worked out in 64 bits.
  const int64_t b = brdSize;
  // The caption comes after the body so that the fill does not cover it. It keeps 4 units off the
  // border at the sides: left 10, width 120 and border 2 give a box from 16 to 124.
  if (!FCaption.isEmpty())
    DrawCaptionBox(g, FCaption, FHorzAlign, FFont, FVertAlign,
                   TRect{ClampToInt(left + b + 4), ClampToInt(top + b), ClampToInt(int64_t(left) + width - b - 4),
                         ClampToInt(int64_t(top) + height - b)});
}

// Width and height come in as the current size and go out corrected. A 200 by 100 picture with a
// border of 2 gives 204 by 104; without a picture, or when stretched, only the minimum applies, so
// a width of 3 becomes 4.
void TPanelBody::Layout(int brdSize, int& width, int& height) const {
  const int m = ClampToInt(2 * int64_t(brdSize));
  if (FFillMode == 3 && !FStretch && FPicture) {
    width = ClampToInt(int64_t(m) + FPicture->GetWidth());
    height = ClampToInt(int64_t(m) + FPicture->GetHeight());
  }
  if (width < m) width = m;
  if (height < m) height = m;
}

// --- TCtrlPanel ---

TCtrlPanel::TCtrlPanel() {
  // The body class defines these defaults, but the values live in the control, so they have to be
  // set here.
  SetBrdSize(TPanelBody::kDefaultBrdSize);
  SetBackground(TPanelBody::kDefaultBackground);
  SetWidth(TPanelBody::kDefaultWidth);
  SetHeight(TPanelBody::kDefaultHeight);
}

TCtrlPanel::~TCtrlPanel() = default;

QString TCtrlPanel::GetClassName() const { return QStringLiteral("TCtrlPanel"); }

void TCtrlPanel::WriteProperties(TProjectStream* writer) {
  TCtrlObject::WriteProperties(writer);
  FBody.WriteProperties(writer);
}

void TCtrlPanel::ReadProperty(const QString& key, const QString& value) {
  bool layoutChanged = false;
  // The body is asked first: a key it knows does not reach the control's own reader.
  if (FBody.ReadProperty(key, value, &layoutChanged)) {
    if (layoutChanged) SetChanged(true);
    return;
  }
  TCtrlObject::ReadProperty(key, value);
}

void TCtrlPanel::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (FBody.ReadChild(stream, className, name)) return;
  TCtrlObject::ReadChild(stream, className, name);
}

void TCtrlPanel::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  if (g == nullptr) return;
  FBody.Paint(g, PaintLeft(originX), PaintTop(originY), Width(), Height(), layer, BrdSize(), Background());
}

// The caption is wrapped and measured when painted, so no graphics is needed here. The mark is
// cleared last, so that one left by the size setters does not outlast this layout.
void TCtrlPanel::UpdateLayout(Gdiplus::Graphics* /*g*/) {
  int width = Width();
  int height = Height();
  FBody.Layout(BrdSize(), width, height);
  if (width != Width()) SetWidth(width);
  if (height != Height()) SetHeight(height);
  SetChanged(false);
}

void TCtrlPanel::Resize(int width, int height) {
  // The test looks at the mode and stretch setting, not at the picture, so a picture panel ignores
  // Resize even while it has none loaded.
  if (FBody.KeepsPictureSize()) return;
  TCtrlObject::Resize(width, height);
}

// The body's own setter leaves the control unmarked, so a change that needs a layout goes through
// this method or the three below. They mark the control even when the value stays the same.
void TCtrlPanel::SetVertAlign(int align) {
  FBody.SetVertAlign(align);
  SetChanged(true);
}

void TCtrlPanel::SetHorzAlign(int align) {
  FBody.SetHorzAlign(align);
  SetChanged(true);
}

void TCtrlPanel::SetStretch(bool on) {
  FBody.SetStretch(on);
  SetChanged(true);
}

void TCtrlPanel::SetCaption(const QString& caption) {
  FBody.SetCaption(caption);
  SetChanged(true);
}
