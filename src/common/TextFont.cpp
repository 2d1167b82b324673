/*
 * Keeps a font description and builds the drawing font from it only when GetFont is called.
 * Setters for face, size, style, unit and index mode go through SetFontChanged, which drops the
 * cached font so that the next GetFont builds a new one. Colour and alpha take another path: they
 * recolour the existing brush and leave the font cached. The two change flags stay set until
 * SetModified or SetFontChanged clears them; building a font doesn't.
 */
#include "common/TextFont.h"

#include "common/PictureUtils.h"

#include <cmath>

using namespace Gdiplus;

namespace {
std::unique_ptr<PrivateFontCollection>& PrivateFontsSlot() {
  // A local static is made on first use, so it doesn't depend on the order in which other files'
  // globals are initialised.
  static std::unique_ptr<PrivateFontCollection> fonts;
  return fonts;
}
}  // namespace

PrivateFontCollection* PrivateFonts() { return PrivateFontsSlot().get(); }
void SetPrivateFonts(std::unique_ptr<PrivateFontCollection> fonts) { PrivateFontsSlot() = std::move(fonts); }

// Opaque black matches the initial FColor 0 and FAlpha 255. The two must agree, because SetColor
// and SetAlpha return early for an equal value and would never correct the brush.
TTextFont::TTextFont() : FBrush(std::make_unique<SolidBrush>(Color(0xFF000000))) {}

TTextFont::TTextFont(const QString& face, int size) : TTextFont() {
  SetFace(face);
  FSize = float(size);
}

TTextFont::TTextFont(const TTextFont* other) : TTextFont() {
  // During construction the virtual call reaches this class's CopyFrom, not a subclass's override.
  if (other != nullptr) CopyFrom(other);
}

TTextFont::~TTextFont() { FFont.reset(); }

QString TTextFont::GetClassName() const { return QStringLiteral("TTextFont"); }

void TTextFont::WriteProperties(TProjectStream* writer) {
  TBaseObject::WriteProperties(writer);
  writer->WriteString(u"Face", GetFace());
  writer->WriteFloat(u"Size", FSize);
  writer->WriteInteger(u"Style", FStyle);
  writer->WriteInteger(u"Unit", FUnit);
  writer->WriteColor(u"Color", FColor);
  writer->WriteInteger(u"Alpha", FAlpha);
  writer->WriteInteger(u"IdxMode", FIdxMode);
}

void TTextFont::ReadProperty(const QString& key, const QString& value) {
  // Values go through the setters, so reading into a font already in use also drops its cached
  // font and recolours its brush, whatever the order of the keys.
  if (key == u"Face") SetFace(DecodeTextValue(value));
  else if (key == u"Size") SetSize(float(ParseFloatValue(value)));
  else if (key == u"Style") SetStyle(ParseIntValue(value));
  else if (key == u"Unit") SetUnit(ParseIntValue(value));
  else if (key == u"Color") SetColor(ParseColorValue(value));
  else if (key == u"Alpha") SetAlpha(ParseIntValue(value));
  else if (key == u"IdxMode") SetIdxMode(ParseIntValue(value));
  else TBaseObject::ReadProperty(key, value);
}

void TTextFont::FreeFont() { FFont.reset(); }

Font* TTextFont::GetFont() {
  if (FFont) return FFont.get();
  float s = FSize;
  if (FIdxMode != 0) s = float(s * 0.7f);
  // For size 10 with an index mode set on a 120 dpi screen: 10 * 0.7 = 7, then 7 * 96 / 120 = 5.6.
  // FSize itself stays 10, so the scaling doesn't add up over rebuilds.
  s = float(s * 96.0f / float(GetScreenLogicalDpi()));
  const QString face = GetFace();
  if (PrivateFontCollection* priv = PrivateFonts()) {
    FontFamily family(face, priv);
    if (family.IsAvailable()) {
      auto font = std::make_unique<Font>(&family, s, FStyle, Unit(FUnit));
      // A private font that fails to build is discarded here, which lets the installed fonts have
      // their turn below.
      if (font->GetLastStatus() == Ok) {
        FFont = std::move(font);
        FFromPrivateFonts = true;
      }
    }
  }
  if (!FFont) {
    FFromPrivateFonts = false;
    auto font = std::make_unique<Font>(face, s, FStyle, Unit(FUnit));
    if (font->GetLastStatus() != Ok) font = std::make_unique<Font>(QStringLiteral("Arial"), s, FStyle, Unit(FUnit));
    FFont = std::move(font);  // kept whatever its status; users tolerate a failed font
  }
  return FFont.get();
}

void TTextFont::CopyFrom(const TTextFont* other) {
  if (other == nullptr) return;
  // This marks the font as changed even when both descriptions are equal. The other font's cache
  // and change flags aren't taken over.
  SetFaceName(other->FFace);
  SetStyle(other->FStyle);
  SetSize(other->FSize);
  SetUnit(other->FUnit);
  SetColor(other->FColor);
  SetAlpha(other->FAlpha);
  SetIdxMode(other->FIdxMode);
}

void TTextFont::SetFace(const QString& face) {
  // FFace has kMaxFace + 1 elements, so the terminator fits even at full length: a 40-character
  // name keeps its first 32, with the zero at index 32.
  qsizetype n = std::min<qsizetype>(face.size(), kMaxFace);
  for (qsizetype i = 0; i < n; ++i) FFace[i] = face[i].unicode();
  FFace[n] = 0;
  FFace[kMaxFace] = 0;
  SetFontChanged(true);
}

void TTextFont::SetFaceName(const char16_t* face) {
  SetFace(face == nullptr ? QString() : QString::fromUtf16(face));
}

// Changes the brush in place, so pointers obtained from GetBrush stay valid.
void TTextFont::Recolour() { FBrush->SetColor(Color(ColorToArgb(FColor, FAlpha))); }

void TTextFont::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  Recolour();
  FBrushChanged = true;
}

void TTextFont::SetSize(float size) {
  if (size == FSize) return;
  FSize = size;
  SetFontChanged(true);
}

void TTextFont::SetAlpha(int alpha) {
  if (alpha == FAlpha) return;
  FAlpha = alpha;
  Recolour();
  FBrushChanged = true;
}

void TTextFont::SetStyle(int style) {
  if (style == FStyle) return;
  FStyle = style;
  SetFontChanged(true);
}

void TTextFont::SetUnit(int unit) {
  if (unit == FUnit) return;
  FUnit = unit;
  SetFontChanged(true);
}

void TTextFont::SetIdxMode(int mode) {
  if (mode == FIdxMode) return;
  FIdxMode = mode;
  SetFontChanged(true);
}

void TTextFont::SetModified(bool modified) {
  // False only clears the flags and keeps the cached font, so a caller can acknowledge a change
  // without forcing a rebuild.
  FFontChanged = modified;
  FBrushChanged = modified;
  if (modified) FreeFont();
}

void TTextFont::SetFontChanged(bool changed) {
  FFontChanged = changed;
  // FreeFont is virtual, so a subclass's override runs for each font setting that changes.
  if (changed) FreeFont();
}

int GdiplusFontStyle(const TFont& font) {
  int style = FontStyleRegular;
  if (font.HasStyle(fsBold)) style |= FontStyleBold;
  if (font.HasStyle(fsItalic)) style |= FontStyleItalic;
  if (font.HasStyle(fsUnderline)) style |= FontStyleUnderline;
  if (font.HasStyle(fsStrikeOut)) style |= FontStyleStrikeout;
  return style;
}

void TTextFont::AssignFromFont(const TFont* font) {
  // Comes before the null check, so even a null font drops the cache. Alpha and index mode keep
  // their values, as the source font supplies neither.
  FreeFont();
  if (font == nullptr) return;
  SetFace(font->Name);
  SetColor(font->Color);
  SetSize(float(font->Size));
  SetUnit(UnitPoint);
  SetStyle(GdiplusFontStyle(*font));
}

void TTextFont::AssignToFont(TFont* font) const {
  if (font == nullptr) return;
  // Starts empty, so styles the target had before are replaced, not added to.
  TFontStyles styles = 0;
  if (FStyle & FontStyleBold) styles |= fsBold;
  if (FStyle & FontStyleItalic) styles |= fsItalic;
  if (FStyle & FontStyleUnderline) styles |= fsUnderline;
  if (FStyle & FontStyleStrikeout) styles |= fsStrikeOut;
  font->Style = styles;
  font->Name = GetFace();
  // Rounds to the nearest whole number, halves away from zero: 10.5 becomes 11. The unit isn't
  // converted, so the number is passed on as it stands.
  font->Size = int32_t(std::lround(FSize));
  font->Color = FColor;
}
