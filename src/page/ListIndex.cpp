/*
 * Measures, paints and builds the rows of the index panels, with a shared cache sparing repeated
 * text layout. A row is filled by SetRow and given a font, then Measure leaves LabelX and Width,
 * which HitTestX and Paint read, so measuring comes first. The dictionary is made in two steps:
 * the words are loaded into a sorted string list, each carrying its code as the item's object, and
 * the rows are then built from that list, which turns the object back into the row's Value.
 */
#include "page/ListIndex.h"

#include "common/SqlUtils.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"

#include <QHash>

#include <cmath>

using namespace Gdiplus;

namespace {

// Widths measured before, by everything a width depends on: the font's face, size, style and unit, the
// graphics' resolution, unit and scale, and the text. Index panels measure the same captions again each
// time they rebuild their rows (the dictionary on every keystroke); text layout is what costs. Only short
// texts are kept, and the cache starts afresh when it is full.
constexpr qsizetype kWidthCacheTextLength = 128;
constexpr qsizetype kWidthCacheSize = 16384;

// The sizes, resolution and scale are compared exactly, so a change of zoom or resolution makes
// new entries and never returns a width measured under the old one.
struct TWidthKey {
  QString Face;
  REAL Size;
  int Style;
  int Unit;
  REAL Dpi;
  int PageUnit;
  REAL PageScale;
  QString Text;
  bool operator==(const TWidthKey&) const = default;
};

// QHash finds this by argument-dependent lookup. It may use only fields that operator== compares:
// equal keys must give equal hashes.
size_t qHash(const TWidthKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.Face, k.Size, k.Style, k.Unit, k.Dpi, k.PageUnit, k.PageScale, k.Text);
}

// The width of a text with the font, no format and an empty layout rectangle; 0 without a font.
REAL TextWidth(Graphics* g, const QString& text, const Font* font) {
  // An empty label measures 0, which puts LabelX at the indent itself.
  if (g == nullptr || font == nullptr || text.isEmpty()) return 0;
  static QHash<TWidthKey, REAL> cache;  // user-interface thread only, as every drawing
  const bool cached = text.size() <= kWidthCacheTextLength;
  TWidthKey key;
  if (cached) {
    key = TWidthKey{font->Family().GetFamilyName(), font->GetSize(), font->GetStyle(), int(font->GetUnit()),
                    g->GetDpiX(), int(g->GetPageUnit()), g->GetPageScale(), text};
    if (auto it = cache.constFind(key); it != cache.constEnd()) return it.value();
  }
  RectF box;
  g->MeasureString(text, int(text.size()), font, RectF(0, 0, 0, 0), nullptr, &box);
  if (cached) {
    // Emptying before the insertion keeps the new width and holds the cache to 16384 entries.
    if (cache.size() >= kWidthCacheSize) cache.clear();
    cache.insert(key, box.Width);
  }
  return box.Width;
}

// The layout rectangle has no size, so GDI+ neither wraps nor clips the text; x and y only anchor
// it. With the right-to-left flag in the format the text runs leftwards from x.
void DrawAt(Graphics* g, const QString& text, const Font* font, REAL x, REAL y, const StringFormat* format,
            const Brush* brush) {
  if (text.isEmpty() || font == nullptr || brush == nullptr) return;
  g->DrawString(text, int(text.size()), font, RectF(x, y, 0, 0), format, brush);
}

}  // namespace

// ---- TRowPaintInfo -----------------------------------------------------------------------------------

TRowPaintInfo::TRowPaintInfo()
    : TextBrush(std::make_unique<SolidBrush>(Color(0xFF000000))),
      SelectBrush(std::make_unique<SolidBrush>(Color(0xFF000000))),
      ShadowBrush(std::make_unique<SolidBrush>(Color(0xFF000000))),
      Format(std::make_unique<StringFormat>(StringFormat::GenericTypographic())) {}

// Defined here because the header only forward-declares the GDI+ classes, and unique_ptr needs the
// complete types to delete them.
TRowPaintInfo::~TRowPaintInfo() = default;

// Any value other than 0 sets the flag, the same test by which Paint mirrors its positions.
void TRowPaintInfo::SetRightToLeft(int32_t value) {
  if (value == FRightToLeft) return;
  FRightToLeft = value;
  int flags = Format->GetFormatFlags();
  if (value == 0) flags &= ~StringFormatFlagsDirectionRightToLeft;
  else flags |= StringFormatFlagsDirectionRightToLeft;
  Format->SetFormatFlags(flags);
}

// ---- TIndexRow ---------------------------------------------------------------------------------------

QString TIndexRow::GetClassName() const { return QStringLiteral("TIndexRow"); }

void TIndexRow::SetLevel(int32_t level) {
  Level = level;
  Indent = level * kIndexIndentStep + kIndexIndentBase;
}

// Font, LabelX and Width stay as they were, so a row whose text or level changes has to be
// measured again.
void TIndexRow::SetRow(int32_t value, int32_t level, const QString& caption, const QString& label) {
  Value = value;
  Label = label;
  Caption = caption;
  SetLevel(level);
}

// The label ends where the caption begins, at Indent. With indent 28, label 10.5 and caption 40.2,
// LabelX is 17 and Width is 50. A label wider than the indent gives a negative LabelX.
int TIndexRow::Measure(Graphics* g, int, int, int) {
  const REAL caption = TextWidth(g, Caption, Font);
  const REAL label = TextWidth(g, Label, Font);
  LabelX = static_cast<int32_t>(std::trunc(Indent - label));
  Width = static_cast<int32_t>(std::trunc(caption + label));
  return Width;
}

// A letter header gets a negative width when the available width is under twice its indent: with 5
// available and indent 4, Width is -3 and the span covers x from 1 to 3.
bool TIndexRow::HitTestX(int x) const {
  if (Width >= 0) return LabelX <= x && x < LabelX + Width;
  return LabelX + Width <= x && x < LabelX;
}

void TIndexRow::Paint(Graphics* g, int x, const TRowPaintInfo& info, int y) {
  if (g == nullptr) return;
  REAL labelAt = REAL(info.RightToLeft() == 0 ? x + LabelX : x - LabelX);
  REAL captionAt = REAL(info.RightToLeft() == 0 ? x + Indent : x - Indent);
  REAL top = REAL(y);
  // The shadow takes the row's own position and the text moves one pixel up and left, so a hot row
  // looks raised.
  if (Hot) {
    DrawAt(g, Label, Font, labelAt, top, info.Format.get(), info.ShadowBrush.get());
    DrawAt(g, Caption, Font, captionAt, top, info.Format.get(), info.ShadowBrush.get());
    labelAt -= 1;
    captionAt -= 1;
    top -= 1;
  }
  const Brush* brush = Selected ? info.SelectBrush.get() : info.TextBrush.get();
  DrawAt(g, Label, Font, labelAt, top, info.Format.get(), brush);
  DrawAt(g, Caption, Font, captionAt, top, info.Format.get(), brush);
}

// ---- TIndexLetter ------------------------------------------------------------------------------------

QString TIndexLetter::GetClassName() const { return QStringLiteral("TIndexLetter"); }

// The font plays no part: with indent 4 and 200 available, LabelX is 4 and Width 192, so the whole
// line answers the mouse.
int TIndexLetter::Measure(Graphics*, int, int availWidth, int) {
  LabelX = Indent;
  Width = availWidth - 2 * Indent;
  return Width;
}

void TIndexLetter::Paint(Graphics* g, int x, const TRowPaintInfo& info, int y) {
  TIndexRow::Paint(g, x, info, y);
  if (g == nullptr) return;
  Color colour;
  info.TextBrush->GetColor(&colour);
  Pen pen(colour, 1);
  // The rules lie in the graphics' own coordinates, not moved by x.
  const REAL from = REAL(Indent - 4);
  const REAL to = REAL(Indent + Width);
  // The rules lie at the row's top and 16 pixels below it, whatever the font's height.
  g->DrawLine(&pen, from, REAL(y), to, REAL(y));
  g->DrawLine(&pen, from, REAL(y + 16), to, REAL(y + 16));
}

// ---- Dictionary --------------------------------------------------------------------------------------

QString DictionaryLetter(const QString& word) {
  const QString trimmed = Trim(word);
  if (trimmed.isEmpty()) return QString();
  QString letter = AnsiUpperCase(trimmed.left(1));
  // " árbol " is trimmed, gives "Á" and is listed under A. Other marked letters, such as Ñ or Ü,
  // keep a heading of their own.
  switch (letter.at(0).unicode()) {
    case u'\u00C1': return QStringLiteral("A");
    case u'\u00C9': return QStringLiteral("E");
    case u'\u00CD': return QStringLiteral("I");
    case u'\u00D3': return QStringLiteral("O");
    case u'\u00DA': return QStringLiteral("U");
    default: return letter;
  }
}

void LoadDictionaryWordList(TStringList& words) {
  TModuloDatos* dm = ModuloDatos();
  // Sorting is off during the load, so words are appended as they come and sorted once at the end.
  // Without a data module the list is left empty.
  words.SetSorted(false);
  words.Clear();
  if (dm == nullptr) return;
  {
    TIBSQL& sql = dm->SqlQueryA;
    TSqlCloseGuard close(sql);
    SqlOpenStatement(sql, QStringLiteral("SELECT codigo, palabra FROM diccionario ORDER BY palabra"));
    while (!sql.Eof()) {
      words.AddObject(SqlGetString(sql, QStringLiteral("palabra")), SqlGetIntAsObject(sql, QStringLiteral("codigo")));
      sql.Next();
    }
  }
  words.SetSorted(true);
}

void BuildDictionaryIndexRows(const TStringList& words, TListObject& rows) {
  rows.Clear(true);
  rows.SetCapacity(words.Count() + 32);
  QString previous;
  for (int i = 0; i < words.Count(); ++i) {
    const QString word = words.Get(i);
    const QString letter = DictionaryLetter(word);
    // Only neighbours are compared, so the words must come in order: abeja, árbol, bota give A,
    // abeja, árbol, B, bota. An unsorted list would repeat headers.
    if (!letter.isEmpty() && letter != previous) {
      auto header = std::make_unique<TIndexLetter>();
      header->SetRow(0, 0, letter, QString());
      rows.AddNew(std::move(header));
      previous = letter;
    }
    // Words are at level 1 and headers at level 0, which is what lets a panel fold the words under
    // their letter.
    auto row = std::make_unique<TIndexRow>();
    row->SetRow(static_cast<int32_t>(reinterpret_cast<intptr_t>(words.GetObject(i))), 1, word, QString());
    rows.AddNew(std::move(row));
  }
}
