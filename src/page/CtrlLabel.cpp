/*
 * Lays out and draws a text with one GDI+ string format that measuring and drawing share. Setters
 * and the property reader store values; UpdateLayout turns them into format flags, alignment and,
 * with AutoSize, the control's size. Paint uses the format as the last layout left it, so a
 * changed alignment or wrapping shows only after a new layout. Transparency, clipping and
 * smoothing are read directly by Paint.
 */
#include "page/CtrlLabel.h"

#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "common/TextFont.h"
#include "page/CtrlCommon.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Graphics.h"

namespace {

// Serves both axes. Stored numbers arrive unchecked, so anything but 1 and 2, negative values
// included, counts as near.
Gdiplus::StringAlignment AlignmentOf(int32_t value) {
  if (value == 1) return Gdiplus::StringAlignmentCenter;
  if (value == 2) return Gdiplus::StringAlignmentFar;
  return Gdiplus::StringAlignmentNear;
}

}  // namespace

// GenericTypographic is a shared GDI+ object; the label makes its own copy because UpdateLayout
// changes the flags.
TCtrlLabel::TCtrlLabel()
    : FFormat(std::make_unique<Gdiplus::StringFormat>(Gdiplus::StringFormat::GenericTypographic())),
      FFont(std::make_unique<TTextFont>(PageSettings().DefFontFace, PageSettings().DefFontsize)) {
  SetBrdSize(0);
  SetBackground(clBtnFace);
}

TCtrlLabel::~TCtrlLabel() = default;

QString TCtrlLabel::GetClassName() const { return QStringLiteral("TCtrlLabel"); }

void TCtrlLabel::WriteProperties(TProjectStream* writer) {
  TCtrlObject::WriteProperties(writer);
  writer->WriteString(u"Text", FText);
  writer->WriteInteger(u"VertAlign", FVertAlign);
  writer->WriteInteger(u"HorzAlign", FHorzAlign);
  writer->WriteBool(u"Transparent", FTransparent);
  writer->WriteBool(u"ClipRect", FClipRect);
  writer->WriteBool(u"AutoSize", FAutoSize);
  writer->WriteBool(u"SingleLine", FSingleLine);
  writer->WriteBool(u"AntiAlias", FAntiAlias);
  writer->WriteBool(u"Font", FFont != nullptr);
}

// The "Font" key has no branch here and goes to the base like any unknown key; the font comes
// through ReadChild.
void TCtrlLabel::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Text") SetText(DecodeTextValue(value));
  else if (key == u"VertAlign") SetVertAlign(ParseIntValue(value));
  else if (key == u"HorzAlign") SetHorzAlign(ParseIntValue(value));
  else if (key == u"Transparent") SetTransparent(ParseBoolValue(value));
  else if (key == u"ClipRect") SetClipRect(ParseBoolValue(value));
  else if (key == u"AutoSize") SetAutoSize(ParseBoolValue(value));
  else if (key == u"SingleLine") SetSingleLine(ParseBoolValue(value));
  else if (key == u"AntiAlias") SetAntiAlias(ParseBoolValue(value));
  else TCtrlObject::ReadProperty(key, value);
}

void TCtrlLabel::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (className != u"TFontObject") {
    TCtrlObject::ReadChild(stream, className, name);
    return;
  }
  // The block is read into a temporary font and then assigned to the existing FFont, so pointers
  // handed out by Font() stay valid.
  TFont font;
  ReadFontObject(stream, &font);
  FFont->AssignFromFont(&font);
  SetChanged(true);
}

// FText keeps the trailing breaks, so they are written back; only the length leaves them out. "ab"
// followed by a line break gives 2. Both must change together, since drawing and measuring pass
// the length along with the text.
void TCtrlLabel::SetText(const QString& text) {
  FText = text;
  SetChanged(true);
  FTextLength = int32_t(LengthWithoutTrailingBreaks(text));
}

void TCtrlLabel::SetFont(const TTextFont* font) {
  FFont->CopyFrom(font);
  SetChanged(true);
}

void TCtrlLabel::SetVertAlign(int32_t value) {
  FVertAlign = value;
  SetChanged(true);
}

void TCtrlLabel::SetHorzAlign(int32_t value) {
  FHorzAlign = value;
  SetChanged(true);
}

void TCtrlLabel::SetClipRect(bool value) {
  FClipRect = value;
  SetChanged(true);
}

void TCtrlLabel::SetAutoSize(bool value) {
  FAutoSize = value;
  SetChanged(true);
}

void TCtrlLabel::SetSingleLine(bool value) {
  FSingleLine = value;
  SetChanged(true);
}

void TCtrlLabel::SetAntiAlias(bool value) {
  FAntiAlias = value;
  SetChanged(true);
}

// TCtrlList::ControlAt therefore passes over labels, and they get no hover or press from the list.
bool TCtrlLabel::HitTest(int, int) const { return false; }

void TCtrlLabel::UpdateLayout(Gdiplus::Graphics* g) {
  // Starts from the current flags so that those not handled below keep their values.
  int flags = FFormat->GetFormatFlags();
  const int bidi = PageSettings().DefBiDiMode;
  // Any other mode leaves the direction flag as it is.
  if (bidi == 0) flags &= ~Gdiplus::StringFormatFlagsDirectionRightToLeft;
  else if (bidi == 1) flags |= Gdiplus::StringFormatFlagsDirectionRightToLeft;
  if (FSingleLine) flags |= Gdiplus::StringFormatFlagsNoWrap;
  else flags &= ~Gdiplus::StringFormatFlagsNoWrap;
  // The typographic format comes with this flag set; it would leave out a last line that fits only
  // in part.
  flags &= ~Gdiplus::StringFormatFlagsLineLimit;
  FFormat->SetFormatFlags(flags);
  FFormat->SetLineAlignment(AlignmentOf(FVertAlign));
  FFormat->SetAlignment(AlignmentOf(FHorzAlign));
  if (FAutoSize) {
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
    std::unique_ptr<Gdiplus::Graphics> own;
    if (g == nullptr) {
      bitmap = std::make_unique<Gdiplus::Bitmap>(1, 1, Gdiplus::PixelFormat32bppARGB);
      own = std::make_unique<Gdiplus::Graphics>(bitmap.get());
      g = own.get();
    }
    // In 64 bits: the stored border size may be anything, and the size is held within the pixel range.
    const int64_t border = FBrdSize;
    Gdiplus::RectF box;
    // The current inner width limits the lines, while the height of 0 leaves the text free to grow
    // downwards.
    g->MeasureString(FText, FTextLength, FFont->GetFont(), Gdiplus::RectF(0, 0, float(FWidth - 2 * border), 0),
                     FFormat.get(), &box);
    // The fraction is cut and one pixel added, so the text is not measured short: 57.6 with a
    // border of 0 gives 58.
    SetWidth(ClampToInt(int64_t(box.Width) + 1 + border));
    SetHeight(ClampToInt(int64_t(box.Height) + 1 + border));
  }
  TCtrlObject::UpdateLayout(g);
}

void TCtrlLabel::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  if (g == nullptr) return;
  Gdiplus::SolidBrush brush(Gdiplus::Color(ColorToArgb(FFont->GetColor(), 255)));
  const int64_t border = FBrdSize;
  // Page coordinates become surface coordinates: left 10, border 2 and origin 5 give 7, and a
  // width of 100 leaves 96.
  const Gdiplus::RectF r(float(FLeft + border - originX), float(FTop + border - originY),
                         float(FWidth - 2 * border), float(FHeight - 2 * border));
  // The same graphics goes on to other controls, so its hint is remembered and put back after the
  // text.
  const Gdiplus::TextRenderingHint hint = g->GetTextRenderingHint();
  if (FAntiAlias) g->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  if (!FTransparent) {
    Gdiplus::SolidBrush back(Gdiplus::Color(ColorToArgb(FBackground, 255)));
    g->FillRectangle(&back, r);
  }
  // AutoSize turns clipping off even when FClipRect is set.
  const bool clip = FClipRect && !FAutoSize;
  Gdiplus::GraphicsState state = 0;
  if (clip) {
    // Save and Restore must stay paired under the same condition; otherwise the narrowed clip
    // would also cut the border and later controls.
    state = g->Save();
    g->IntersectClip(r);
  }
  g->DrawString(FText, FTextLength, FFont->GetFont(), r, FFormat.get(), &brush);
  if (clip) g->Restore(state);
  if (FAntiAlias) g->SetTextRenderingHint(hint);
  TCtrlObject::Paint(g, originX, originY, layer);
}
