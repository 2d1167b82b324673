// Font families and collections, fonts, string formats and the Symbol encoding.
#include "platform/gdiplus/GdiplusPrivate.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>

namespace Gdiplus {

namespace {

// Faces that books and skins name, and the installed faces that stand in for them. The first three
// are metric-compatible, so text measures and wraps as it was laid out. "Wingdings 3" is a face of
// arrows at letter codes; equations draw its arrow "g", which the stand-in shows as the Unicode arrow.
struct StandIn {
  // The name asked for, matched without regard to case.
  const char* face;
  // The family that is drawn instead; the row counts only when this one is installed.
  const char* family;
  FontEncoding encoding;
};
// FindStandIn takes the first row that matches, so a second row for the same face would have no
// effect.
const StandIn kStandIns[] = {
    {"Arial", "Liberation Sans", FontEncodingUnicode},
    {"Arial Narrow", "Liberation Sans Narrow", FontEncodingUnicode},
    {"Times New Roman", "Liberation Serif", FontEncodingUnicode},
    {"Courier New", "Liberation Mono", FontEncodingUnicode},
    {"Symbol", "Standard Symbols PS", FontEncodingSymbol},
    {"Verdana", "DejaVu Sans", FontEncodingUnicode},
    {"Tahoma", "DejaVu Sans", FontEncodingUnicode},
    {"Wingdings 3", "DejaVu Sans", FontEncodingArrows},
};

// The installed families, taken before any private font is registered with Qt.
// Qt names some families with their foundry ("Standard Symbols PS [URW ]"); the plain name is what
// fonts are asked for by.
QString PlainFamily(const QString& name) {
  // Cuts only when the name has text before " [" and ends in "]": in "Standard Symbols PS [URW ]"
  // the mark is at 19, and the first 19 characters remain.
  qsizetype i = name.indexOf(QLatin1String(" ["));
  return i > 0 && name.endsWith(u']') ? name.left(i) : name;
}

// Families that differ only in their foundry become equal once cut, so each plain name is kept
// once, in the order of first appearance.
QStringList PlainFamilies(const QStringList& names) {
  QStringList out;
  for (const QString& n : names) {
    QString p = PlainFamily(n);
    if (!out.contains(p)) out.append(p);
  }
  return out;
}

// The list is filled on the first call and stays as it is. Code that registers a private font must
// therefore call this first, or the private families would count as installed.
const QStringList& SystemFamilies() {
  static const QStringList families = PlainFamilies(QFontDatabase::families());
  return families;
}

// On a match, exact receives the list's own spelling, which is the one to ask Qt for; without a
// match it is left as it was.
bool ListHas(const QStringList& list, const QString& name, QString* exact = nullptr) {
  for (const QString& f : list) {
    if (f.compare(name, Qt::CaseInsensitive) == 0) {
      if (exact) *exact = f;
      return true;
    }
  }
  return false;
}

const StandIn* FindStandIn(const QString& name) {
  for (const auto& s : kStandIns)
    if (name.compare(QLatin1String(s.face), Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

// Design metrics of a family, in font units, cached per family and style.
struct DesignMetrics {
  // These values remain in use when no valid face can be loaded for the family.
  int em = 2048;
  int ascent = 1854;
  int descent = 434;
  int lineSpacing = 2355;
};

// Reads the metrics from the face Qt picks and remembers them, the defaults included. The key
// keeps only the bold and italic bits, as underline and strikeout do not change the face.
DesignMetrics MetricsOf(const QString& renderFamily, int style) {
  static std::map<std::pair<QString, int>, DesignMetrics> cache;
  auto key = std::make_pair(renderFamily, style & 3);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  DesignMetrics m;
  QFont f(renderFamily);
  f.setBold(style & FontStyleBold);
  f.setItalic(style & FontStyleItalic);
  // This size only serves to open the face and learn its units per em.
  f.setPixelSize(2048);
  QRawFont raw = QRawFont::fromFont(f);
  if (raw.isValid()) {
    m.em = raw.unitsPerEm() > 0 ? int(raw.unitsPerEm()) : 2048;
    // Loaded again with one pixel per design unit, the face reports its metrics directly in font
    // units: with an em of 1000, an ascent of 750 pixels is 750 units.
    f.setPixelSize(m.em);
    raw = QRawFont::fromFont(f);
    m.ascent = int(std::lround(raw.ascent()));
    m.descent = int(std::lround(raw.descent()));
    // The sum is rounded once, so it can differ from the rounded parts: 891.4 + 216.4 gives 1108,
    // while the parts alone give 891 and 216.
    m.lineSpacing = int(std::lround(raw.ascent() + raw.descent() + raw.leading()));
  }
  cache[key] = m;
  return m;
}

}  // namespace

// ---- Collections ----

FontCollection::~FontCollection() = default;

int FontCollection::GetFamilyCount() const { return int(FFamilies.size()); }

// Writes at most numSought entries, so the array must have room for that many; numFound receives
// the number written, not the number available.
Status FontCollection::GetFamilies(int numSought, FontFamily* families, int* numFound) const {
  if (families == nullptr || numFound == nullptr || numSought < 0) return InvalidParameter;
  int n = std::min(numSought, int(FFamilies.size()));
  for (int i = 0; i < n; ++i) families[i] = FontFamily(FFamilies[i], this);
  *numFound = n;
  return Ok;
}

QStringList FontCollection::FamilyNames() const { return FFamilies; }

bool FontCollection::HasFamily(const QString& name) const { return ListHas(FFamilies, name); }

InstalledFontCollection::InstalledFontCollection() { FFamilies = SystemFamilies(); }

// Called for its effect alone: the installed list is taken before this collection can register a
// font.
PrivateFontCollection::PrivateFontCollection() { SystemFamilies(); }

// The fonts are registered for the whole program, so they are withdrawn with the collection. What
// shaping learned is dropped only if this collection had added a font.
PrivateFontCollection::~PrivateFontCollection() {
  for (int id : FFontIds) QFontDatabase::removeApplicationFont(id);
  if (!FFontIds.empty()) ForgetShapedFaces();
}

Status PrivateFontCollection::AddFontFile(const QString& filename) {
  SystemFamilies();
  if (!QFile::exists(filename)) return SetStatus(FileNotFound);
  int id = QFontDatabase::addApplicationFont(filename);
  if (id < 0) return SetStatus(GenericError);
  // Kept so that the destructor can withdraw the font.
  FFontIds.push_back(id);
  ForgetShapedFaces();
  // One file can bring several families, and several files can belong to one family, such as its
  // regular and bold faces; each name is listed once.
  for (const QString& fam : PlainFamilies(QFontDatabase::applicationFontFamilies(id)))
    if (!ListHas(FFamilies, fam)) FFamilies.append(fam);
  return Ok;
}

Status PrivateFontCollection::AddMemoryFont(const void* memory, int length) {
  SystemFamilies();
  if (memory == nullptr || length <= 0) return SetStatus(InvalidParameter);
  // The QByteArray constructor copies the bytes, so the caller's memory need not outlive this
  // call.
  int id = QFontDatabase::addApplicationFontFromData(QByteArray(static_cast<const char*>(memory), length));
  if (id < 0) return SetStatus(GenericError);
  FFontIds.push_back(id);
  ForgetShapedFaces();
  for (const QString& fam : PlainFamilies(QFontDatabase::applicationFontFamilies(id)))
    if (!ListHas(FFamilies, fam)) FFamilies.append(fam);
  return Ok;
}

// ---- FontFamily ----

FontFamily::FontFamily() { FLastStatus = FontFamilyNotFound; }

FontFamily::FontFamily(const QString& name, const FontCollection* collection) : FName(name) {
  QString exact;
  if (collection != nullptr) {
    FValid = ListHas(collection->FamilyNames(), name, &exact);
    FPrivate = dynamic_cast<const PrivateFontCollection*>(collection) != nullptr;
    FRenderFamily = exact;
  } else if (const StandIn* s = FindStandIn(name); s != nullptr && ListHas(SystemFamilies(), QLatin1String(s->family), &exact)) {
    FValid = true;
    FRenderFamily = exact;
    FEncoding = s->encoding;
  } else {
    FValid = ListHas(SystemFamilies(), name, &exact);
    FRenderFamily = exact;
  }
  if (!FValid) {
    FRenderFamily.clear();
    FLastStatus = FontFamilyNotFound;
  }
}

const FontFamily* FontFamily::GenericSansSerif() {
  static const FontFamily f(QStringLiteral("Arial"));
  return &f;
}
const FontFamily* FontFamily::GenericSerif() {
  static const FontFamily f(QStringLiteral("Times New Roman"));
  return &f;
}
const FontFamily* FontFamily::GenericMonospace() {
  static const FontFamily f(QStringLiteral("Courier New"));
  return &f;
}

Status FontFamily::GetFamilyName(QString* name) const {
  if (name == nullptr) return InvalidParameter;
  *name = FName;
  return Ok;
}

// The style is ignored: a family that was found offers every style.
bool FontFamily::IsStyleAvailable(int) const { return FValid; }
// This and the three metrics below are in font units, and 0 for a family that was not found.
uint16_t FontFamily::GetEmHeight(int style) const { return FValid ? uint16_t(MetricsOf(FRenderFamily, style).em) : 0; }
uint16_t FontFamily::GetCellAscent(int style) const { return FValid ? uint16_t(MetricsOf(FRenderFamily, style).ascent) : 0; }
uint16_t FontFamily::GetCellDescent(int style) const { return FValid ? uint16_t(MetricsOf(FRenderFamily, style).descent) : 0; }
uint16_t FontFamily::GetLineSpacing(int style) const { return FValid ? uint16_t(MetricsOf(FRenderFamily, style).lineSpacing) : 0; }

// ---- Font ----

Font::Font(const FontFamily* family, REAL emSize, int style, Unit unit)
    : FFamily(family ? *family : FontFamily()), FSize(emSize), FStyle(style), FUnit(unit) {
  // The family is judged before the size: a null one gives InvalidParameter, one that was not
  // found FontFamilyNotFound. Only with a usable family are a size of zero or less and UnitDisplay
  // refused.
  if (family == nullptr || !family->IsAvailable()) FLastStatus = family ? FontFamilyNotFound : InvalidParameter;
  else if (emSize <= 0 || unit == UnitDisplay) FLastStatus = InvalidParameter;
}

Font::Font(const QString& familyName, REAL emSize, int style, Unit unit, const FontCollection* collection)
    : FFamily(familyName, collection), FSize(emSize), FStyle(style), FUnit(unit) {
  if (!FFamily.IsAvailable()) FLastStatus = FontFamilyNotFound;
  else if (emSize <= 0 || unit == UnitDisplay) FLastStatus = InvalidParameter;
}

Font::~Font() = default;

// Copies the family as already resolved, so its name is not looked up again. The caller owns the
// new font.
Font* Font::Clone() const { return new Font(&FFamily, FSize, FStyle, FUnit); }

Status Font::GetFamily(FontFamily* family) const {
  if (family == nullptr) return InvalidParameter;
  *family = FFamily;
  return Ok;
}

// Physical units go through inches: 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels.
// World and pixel sizes pass through whatever the resolution.
REAL FontPixelSize(const Font& font, REAL dpi) {
  switch (font.GetUnit()) {
    case UnitPoint: return font.GetSize() * dpi / 72.0f;
    case UnitInch: return font.GetSize() * dpi;
    case UnitDocument: return font.GetSize() * dpi / 300.0f;
    case UnitMillimeter: return font.GetSize() * dpi / 25.4f;
    default: return font.GetSize();  // world and pixel units
  }
}

REAL Font::GetPixelSize(REAL dpi) const { return FontPixelSize(*this, dpi); }

REAL Font::GetHeight(REAL dpi) const {
  if (!FFamily.IsAvailable()) return 0;
  // The line spacing scaled from font units to the font's size: 16 pixels with a spacing of 2355
  // on an em of 2048 give about 18.4. The lower bound of 1 keeps the division defined.
  return GetPixelSize(dpi) * FFamily.GetLineSpacing(FStyle) / REAL(std::max<int>(1, FFamily.GetEmHeight(FStyle)));
}

REAL Font::GetHeight(const Graphics* graphics) const {
  // Without a graphics the screen's resolution decides.
  if (graphics == nullptr) return GetHeight(REAL(GetScreenLogicalDpi()));
  Graphics::Data* g = graphics->GetData();
  REAL px = GetHeight(g->dpiY);
  // In page units.
  QTransform page = g->PageTransform();
  // m22 is the vertical number of pixels per page unit: 18.4 pixels at a scale of 2 are 9.2 units.
  // A scale of zero cannot be divided by, so the height then stays in pixels. The world transform
  // plays no part.
  return page.m22() != 0 ? REAL(px / page.m22()) : px;
}

// An unavailable family still yields a usable QFont, under a fixed fallback name.
QFont MakeQFont(const Font& font, REAL size, int deviceDpi) {
  const FontFamily& fam = font.Family();
  QFont f(fam.IsAvailable() ? fam.RenderFamily() : QStringLiteral("Liberation Sans"));
  // Qt turns point sizes into pixels with the paint device's resolution; size is in the painter's
  // logical units, so the point size is chosen to give exactly that many units.
  f.setPointSizeF(std::max<double>(size, 0.01) * 72.0 / std::max(deviceDpi, 1));
  int style = font.GetStyle();
  f.setBold(style & FontStyleBold);
  f.setItalic(style & FontStyleItalic);
  f.setUnderline(style & FontStyleUnderline);
  f.setStrikeOut(style & FontStyleStrikeout);
  // Without kerning a character's advance does not depend on its neighbour, and without hinting
  // the outlines are not fitted to the pixel grid, so widths scale with the size.
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

// ---- StringFormat ----

StringFormat::StringFormat(int flags, uint16_t) : FFlags(flags) {}

// Copies the settings but not the status of the source. A null source leaves the defaults and an
// InvalidParameter status.
StringFormat::StringFormat(const StringFormat* format) {
  if (format == nullptr) {
    FLastStatus = InvalidParameter;
    return;
  }
  FFlags = format->FFlags;
  FAlign = format->FAlign;
  FLineAlign = format->FLineAlign;
  FTrimming = format->FTrimming;
  FHotkey = format->FHotkey;
  FTypographic = format->FTypographic;
  FFirstTab = format->FFirstTab;
  FTabStops = format->FTabStops;
  FRanges = format->FRanges;
}

const StringFormat* StringFormat::GenericDefault() {
  static const StringFormat f(0);
  return &f;
}

const StringFormat* StringFormat::GenericTypographic() {
  // The format is set up in t and then goes through the copying constructor above, so a setting
  // made here takes effect only if that constructor copies it.
  static const StringFormat f = [] {
    StringFormat t(StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip);
    t.FTrimming = StringTrimmingNone;
    t.FTypographic = true;
    return StringFormat(&t);
  }();
  return &f;
}

Status StringFormat::SetFormatFlags(int flags) { FFlags = flags; return Ok; }

Status StringFormat::SetAlignment(StringAlignment a) {
  // An enum can hold a value outside its named ones; such a value is refused and the old alignment
  // kept. The setters below work the same way.
  if (a < StringAlignmentNear || a > StringAlignmentFar) return SetStatus(InvalidParameter);
  FAlign = a;
  return Ok;
}

Status StringFormat::SetLineAlignment(StringAlignment a) {
  if (a < StringAlignmentNear || a > StringAlignmentFar) return SetStatus(InvalidParameter);
  FLineAlign = a;
  return Ok;
}

Status StringFormat::SetTrimming(StringTrimming t) {
  if (t < StringTrimmingNone || t > StringTrimmingEllipsisPath) return SetStatus(InvalidParameter);
  FTrimming = t;
  return Ok;
}

Status StringFormat::SetHotkeyPrefix(HotkeyPrefix p) {
  if (p < HotkeyPrefixNone || p > HotkeyPrefixHide) return SetStatus(InvalidParameter);
  FHotkey = p;
  return Ok;
}

// Replaces the earlier stops as a whole; a count of 0 clears them, and stops may then be null.
Status StringFormat::SetTabStops(REAL first, int count, const REAL* stops) {
  if (count < 0 || (count > 0 && stops == nullptr)) return SetStatus(InvalidParameter);
  FFirstTab = first;
  FTabStops.assign(stops, stops + count);
  return Ok;
}

Status StringFormat::SetMeasurableCharacterRanges(int count, const CharacterRange* ranges) {
  // Up to 32 ranges are accepted. A larger count reports ValueOverflow, even with a null pointer,
  // and the other bad arguments report InvalidParameter; the earlier ranges stay in either case.
  if (count < 0 || count > 32 || (count > 0 && ranges == nullptr)) return SetStatus(count > 32 ? ValueOverflow : InvalidParameter);
  FRanges.assign(ranges, ranges + count);
  return Ok;
}

// ---- Symbol encoding ----

namespace {
// Unicode for the Symbol encoding's codes 0x20 to 0xFF (0 = not defined there, shown unchanged).
const char16_t kSymbolMap[224] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
    // 0x80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x27E8, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    // 0xF0
    0, 0x27E9, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0,
};
}  // namespace

// Changes only the letter "g", given either as itself or as 0xF067, and leaves every other
// character as it was, including those in the 0xF000 range.
QString ArrowsToUnicode(const QString& text) {
  QString out = text;
  for (QChar& ch : out) {
    char16_t c = ch.unicode();
    // Symbol fonts' codes can arrive shifted into the private use area: 0xF067 - 0xF000 is 0x67,
    // the letter "g".
    if (c >= 0xF020 && c <= 0xF0FF) c = char16_t(c - 0xF000);
    if (c == u'g') ch = QChar(0x2192);
  }
  return out;
}

// Replaces one character by one, so positions and lengths in the text stay valid. Characters above
// 0xFF outside the shifted range, such as a Greek letter already in Unicode, pass through.
QString SymbolToUnicode(const QString& text) {
  QString out = text;
  for (QChar& ch : out) {
    char16_t c = ch.unicode();
    if (c >= 0xF020 && c <= 0xF0FF) c = char16_t(c - 0xF000);
    // The table starts at code 0x20: "a" is 0x61, index 0x41, which holds 0x03B1, the Greek alpha,
    // and 0xF061 gives the same. Where the entry is 0, ch keeps its original value, so 0xF080
    // stays 0xF080 and does not become 0x80.
    if (c >= 0x20 && c <= 0xFF && kSymbolMap[c - 0x20] != 0) ch = QChar(kSymbolMap[c - 0x20]);
  }
  return out;
}

}  // namespace Gdiplus
