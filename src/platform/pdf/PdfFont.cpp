/*
 * Resolves a face name to a TrueType file through fontconfig, opens it with HarfBuzz and derives
 * from it the glyph ids, widths, metrics and subset that a PDF needs. Construction does the lookup
 * and opening; afterwards Glyphs, when asked to record, fills Used, and Subset builds from Used,
 * so a subset made before the last text is drawn lacks the later glyphs. Lengths leave here as
 * whole thousandths of the font size, rounded from font units, and TextWidth adds up those rounded
 * values.
 */
#include "platform/pdf/PdfFont.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <QFile>

#include <cmath>

namespace {

// The faces books name and the metric-compatible families installed for them.
struct TFaceAlias {
  const char* Face;
  const char* Family;
};
constexpr TFaceAlias kAliases[] = {
    {"Arial", "Liberation Sans"},
    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

// The whole name must match, in either case: "arial" becomes "Liberation Sans", while a name
// outside the table passes through for fontconfig to resolve.
QString FamilyOf(const QString& face) {
  for (const TFaceAlias& alias : kAliases)
    if (face.compare(QLatin1String(alias.Face), Qt::CaseInsensitive) == 0) return QString::fromLatin1(alias.Family);
  return face;
}

// Font tables are big-endian. Going through uint8_t keeps a signed char from spreading its sign
// bit: FF 38 gives 0xFF38, which is -200.
int16_t ReadInt16(const char* data) {
  return static_cast<int16_t>((static_cast<uint8_t>(data[0]) << 8) | static_cast<uint8_t>(data[1]));
}

}  // namespace

QString FindTrueTypeFontFile(const QString& face, int* index) {
  *index = 0;
  if (FcInit() == FcFalse) return QString();
  FcPattern* pattern = FcPatternCreate();
  const QByteArray family = FamilyOf(face).toUtf8();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  // Both substitutions must precede the match: this one applies the configuration's rules, the
  // next fills in properties still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // Matching picks the nearest font, so an unknown face usually still yields a file, of another
  // family.
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  QString path;
  if (match != nullptr) {
    // These strings belong to the match, so the path is copied out before the match is destroyed.
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    int at = 0;
    // Only TrueType outlines can be embedded as a CIDFontType2 font.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(match, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
        qstrcmp(reinterpret_cast<const char*>(format), "TrueType") == 0) {
      FcPatternGetInteger(match, FC_INDEX, 0, &at);
      path = QFile::decodeName(reinterpret_cast<const char*>(file));
      *index = at;
    }
    FcPatternDestroy(match);
  }
  return path;
}

TPdfCanvas::TFont::TFont(const QString& face) : Face(face) {
  int index = 0;
  QString path = FindTrueTypeFontFile(face, &index);
  // A face without TrueType outlines is set in the stand-in of "Arial".
  if (path.isEmpty()) path = FindTrueTypeFontFile(QStringLiteral("Arial"), &index);
  if (path.isEmpty()) throw EPdfError(QStringLiteral("No TrueType font can be found for the face '%1'.").arg(face));
  FBlob = hb_blob_create_from_file_or_fail(QFile::encodeName(path).constData());
  if (FBlob == nullptr) throw EPdfError(QStringLiteral("The font file '%1' cannot be read.").arg(path));
  FFace = hb_face_create(FBlob, static_cast<unsigned>(index));
  FFont = hb_font_create(FFace);
  FUnitsPerEm = std::max(1u, hb_face_get_upem(FFace));
  // With the scale equal to the em, HarfBuzz answers in font units, which scaled and Width rely
  // on.
  hb_font_set_scale(FFont, static_cast<int>(FUnitsPerEm), static_cast<int>(FUnitsPerEm));

  char name[128] = {};
  unsigned length = sizeof name;
  hb_ot_name_get_utf8(FFace, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, name);
  PostScriptName = QString::fromUtf8(name);
  PostScriptName.remove(u' ');
  if (PostScriptName.isEmpty()) PostScriptName = FamilyOf(face).remove(u' ');

  // For example, 1854 units in an em of 2048 give 905.27, stored as 905.
  const auto scaled = [this](double units) { return static_cast<int>(std::lround(units * 1000.0 / FUnitsPerEm)); };
  hb_font_extents_t extents = {};
  hb_font_get_h_extents(FFont, &extents);
  Ascent = scaled(extents.ascender);
  Descent = scaled(extents.descender);
  hb_position_t cap = 0;
  CapHeight = hb_ot_metrics_get_position(FFont, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap) ? scaled(cap) : Ascent;
  hb_blob_t* head = hb_face_reference_table(FFace, HB_TAG('h', 'e', 'a', 'd'));
  unsigned size = 0;
  const char* data = hb_blob_get_data(head, &size);
  // The head table holds xMin, yMin, xMax and yMax as 16-bit values from byte 36, hence the 44
  // bytes; a shorter table leaves BBox at zeros.
  if (data != nullptr && size >= 44)
    for (int i = 0; i < 4; ++i) BBox[i] = scaled(ReadInt16(data + 36 + 2 * i));
  hb_blob_destroy(head);
}

TPdfCanvas::TFont::~TFont() {
  hb_font_destroy(FFont);
  hb_face_destroy(FFace);
  hb_blob_destroy(FBlob);
}

// Maps each code point by itself, without shaping, so a surrogate pair gives one glyph and no
// ligatures form.
std::vector<uint32_t> TPdfCanvas::TFont::Glyphs(const QString& text, bool record) {
  std::vector<uint32_t> glyphs;
  const QList<uint> codes = text.toUcs4();
  glyphs.reserve(static_cast<size_t>(codes.size()));
  for (uint code : codes) {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(FFont, code, &glyph)) glyph = 0;
    glyphs.push_back(glyph);
    // An existing entry is kept, so a glyph shared by two characters stays tied to the one drawn
    // first.
    if (record) Used.emplace(glyph, static_cast<char32_t>(code));
  }
  return glyphs;
}

int TPdfCanvas::TFont::Width(uint32_t glyph) const {
  return static_cast<int>(std::lround(hb_font_get_glyph_h_advance(FFont, glyph) * 1000.0 / FUnitsPerEm));
}

// Measuring records nothing, so it adds no glyphs to the subset. Widths of 556 and 500 at size 12
// give 1056 * 12 / 1000 = 12.672 points.
double TPdfCanvas::TFont::TextWidth(const QString& text, double size) {
  int64_t thousandths = 0;
  for (uint32_t glyph : Glyphs(text, false)) thousandths += Width(glyph);
  return static_cast<double>(thousandths) * size / 1000.0;
}

QByteArray TPdfCanvas::TFont::Subset() const {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (input == nullptr) throw EPdfError(QStringLiteral("The font subset cannot be made."));
  hb_set_t* glyphs = hb_subset_input_glyph_set(input);
  // Glyph 0 is the font's missing-character glyph and is included even when no text used it.
  hb_set_add(glyphs, 0);
  for (const auto& [glyph, code] : Used) hb_set_add(glyphs, glyph);
  // The file's character codes are the glyph ids: they must stay what they are in the whole font.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
  hb_face_t* subset = hb_subset_or_fail(FFace, input);
  hb_subset_input_destroy(input);
  if (subset == nullptr) throw EPdfError(QStringLiteral("The subset of the font '%1' cannot be made.").arg(Face));
  hb_blob_t* blob = hb_face_reference_blob(subset);
  unsigned size = 0;
  const char* data = hb_blob_get_data(blob, &size);
  // The bytes are copied here because the blob's memory goes with the blob.
  QByteArray bytes(data, static_cast<qsizetype>(size));
  hb_blob_destroy(blob);
  hb_face_destroy(subset);
  if (bytes.isEmpty()) throw EPdfError(QStringLiteral("The subset of the font '%1' cannot be made.").arg(Face));
  return bytes;
}
