/*
 * Turns equation markup into a tree of measured nodes and supplies the text measuring and the
 * symbol names that this needs. Setting new markup or a new font only drops the old tree; the next
 * GetRoot parses, and a recursive descent over the prefix notation moves one shared cursor forward
 * while it builds nodes from the leaves up. Leaf sizes come from a measurer that caches results by
 * font setting and text; parsers made without a measurer of their own share the screen one. Markup
 * errors travel as exceptions up to Parse, which leaves no tree and shows the message later.
 */
#include "elements/EquaParser.h"

#include "common/TextFont.h"
#include "common/Utils.h"
#include "elements/EquaObjects.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// ---- The program's measurer --------------------------------------------------------------------------------

class TScreenEquaMeasurer : public TEquaMeasurer {
 public:
  // Measures a text once per font setting and answers later requests from the cache. The bucket
  // reference stays valid up to the insert because nothing in between adds a bucket.
  TEquaSize MeasureText(const QString& text, TTextFont* font) override {
    QHash<QString, TEquaSize>& sizes = Bucket(font);
    auto it = sizes.constFind(text);
    if (it != sizes.constEnd()) return *it;
    Gdiplus::RectF box;
    // The empty layout rectangle sets no limits, so the text is measured without wrapping.
    Screen()->MeasureString(text, int(text.size()), font->GetFont(), Gdiplus::RectF(0, 0, 0, 0), nullptr, &box);
    const TEquaSize size{box.Width, box.Height};
    sizes.insert(text, size);
    ++FCount;
    return size;
  }

  void Clear() {
    FBuckets.clear();
    FCount = 0;
  }
  // Counts the texts held over all buckets: it grows with each insert and returns to zero only in
  // Clear.
  int Count() const { return FCount; }

  // The shared graphics goes with the application object: drawing objects must not outlive it.
  void FreeScreen() {
    // The graphics draws on the bitmap, so it has to go first. Cached sizes stay; a text not yet
    // cached would build both objects again through Screen.
    FGraphics.reset();
    FBitmap.reset();
    FCleanupAdded = false;  // the application object's routines run once
  }

 private:
  // Measurements of one font setting: a few per book, so they are searched in a row.
  struct TBucket {
    std::u16string Face;
    float Size;
    int Style;
    int Unit;
    int IdxMode;
    QHash<QString, TEquaSize> Sizes;
  };

  // Finds the bucket by the values of the font, not its address, so equal copies of a font share
  // their measurements. Adding a bucket can move the others, so a returned reference must not be
  // kept across another call.
  QHash<QString, TEquaSize>& Bucket(const TTextFont* font) {
    const char16_t* face = font->GetFaceName();
    for (TBucket& b : FBuckets) {
      if (b.Size == font->GetSize() && b.Style == font->GetStyle() && b.Unit == font->GetUnit() &&
          b.IdxMode == font->GetIdxMode() && b.Face == face)
        return b.Sizes;
    }
    FBuckets.push_back({face, font->GetSize(), font->GetStyle(), font->GetUnit(), font->GetIdxMode(), {}});
    return FBuckets.back().Sizes;
  }

  Gdiplus::Graphics* Screen() {
    if (!FGraphics) {
      FBitmap = std::make_unique<Gdiplus::Bitmap>(1, 1, Gdiplus::PixelFormat32bppARGB);
      // Fixes the measuring resolution at 96 dpi, whatever the monitor. It is set before the
      // graphics is made from the bitmap.
      FBitmap->SetResolution(96, 96);
      FGraphics = std::make_unique<Gdiplus::Graphics>(FBitmap.get());
      if (!FCleanupAdded) {
        // The routine must be a plain function pointer, so the lambda captures nothing and reaches
        // the measurer through its global accessor.
        qAddPostRoutine([] { static_cast<TScreenEquaMeasurer&>(ScreenEquaMeasurer()).FreeScreen(); });
        FCleanupAdded = true;
      }
    }
    return FGraphics.get();
  }

  std::vector<TBucket> FBuckets;
  int FCount = 0;
  std::unique_ptr<Gdiplus::Bitmap> FBitmap;
  std::unique_ptr<Gdiplus::Graphics> FGraphics;
  bool FCleanupAdded = false;
};

TScreenEquaMeasurer& ScreenMeasurer() {
  static TScreenEquaMeasurer measurer;
  return measurer;
}

// ---- The symbol name table ---------------------------------------------------------------------------------

constexpr char16_t kSymbol[] = u"Symbol";

// Names are case-sensitive: "delta", "DELTA" and "Delta" are separate entries with the codes 0x64,
// 0x44 and 0xD1. Each code occurs once, so a code leads back to exactly one name; with a repeated
// code, the search by code would find only the earlier entry.
const TEquaSymbolName kSymbolNames[] = {
    {"alfa", kSymbol, 0x61}, {"beta", kSymbol, 0x62}, {"gamma", kSymbol, 0x67}, {"delta", kSymbol, 0x64},
    {"epsilon", kSymbol, 0x65}, {"dseta", kSymbol, 0x7A}, {"eta", kSymbol, 0x68}, {"zeta", kSymbol, 0x71},
    {"iota", kSymbol, 0x69}, {"kappa", kSymbol, 0x6B}, {"lambda", kSymbol, 0x6C}, {"mu", kSymbol, 0x6D},
    {"nu", kSymbol, 0x6E}, {"xi", kSymbol, 0x78}, {"omicron", kSymbol, 0x6F}, {"pi", kSymbol, 0x70},
    {"ro", kSymbol, 0x72}, {"sigma", kSymbol, 0x73}, {"tau", kSymbol, 0x74}, {"ipsilon", kSymbol, 0x75},
    {"fi", kSymbol, 0x66}, {"ji", kSymbol, 0x63}, {"psi", kSymbol, 0x79}, {"omega", kSymbol, 0x77},
    {"ALFA", kSymbol, 0x41}, {"BETA", kSymbol, 0x42}, {"GAMMA", kSymbol, 0x47}, {"DELTA", kSymbol, 0x44},
    {"EPSILON", kSymbol, 0x45}, {"DSETA", kSymbol, 0x5A}, {"ETA", kSymbol, 0x48}, {"ZETA", kSymbol, 0x51},
    {"IOTA", kSymbol, 0x49}, {"KAPPA", kSymbol, 0x4B}, {"LAMBDA", kSymbol, 0x4C}, {"MU", kSymbol, 0x4D},
    {"NU", kSymbol, 0x4E}, {"XI", kSymbol, 0x58}, {"OMICRON", kSymbol, 0x4F}, {"PI", kSymbol, 0x50},
    {"RO", kSymbol, 0x52}, {"SIGMA", kSymbol, 0x53}, {"TAU", kSymbol, 0x54}, {"IPSILON", kSymbol, 0x55},
    {"FI", kSymbol, 0x46}, {"JI", kSymbol, 0x43}, {"PSI", kSymbol, 0x59}, {"OMEGA", kSymbol, 0x57},
    {"raiz", kSymbol, 0xD6}, {"Delta", kSymbol, 0xD1}, {"sumatorio", kSymbol, 0xE5},
    {"productorio", kSymbol, 0xD5}, {"paratodo", kSymbol, 0x22}, {"existe", kSymbol, 0x24},
    {"vacio", kSymbol, 0xC6}, {"intersec", kSymbol, 0xC7}, {"union", kSymbol, 0xC8},
    {"contenido", kSymbol, 0xC9}, {"ctnidoigual", kSymbol, 0xCA}, {"nocontiene", kSymbol, 0xCB},
    {"contiene", kSymbol, 0xCC}, {"contigual", kSymbol, 0xCD}, {"pertenece", kSymbol, 0xCE},
    {"nopertenece", kSymbol, 0xCF}, {"grados", kSymbol, 0xB0}, {"punto", kSymbol, 0xB7},
    {"menor", kSymbol, 0x3C}, {"mayor", kSymbol, 0x3E}, {"menorigual", kSymbol, 0xA3},
    {"mayorigual", kSymbol, 0xB3}, {"distinto", kSymbol, 0xB9}, {"+-", kSymbol, 0xB1}, {"=", kSymbol, 0x3D},
    {"==", kSymbol, 0xBB}, {"===", kSymbol, 0x40}, {"equiv", kSymbol, 0x7E}, {"x", kSymbol, 0xB4},
    {"/", kSymbol, 0xB8}, {"...", kSymbol, 0xBC}, {"3p", kSymbol, 0x5C}, {"infinito", kSymbol, 0xA5},
    {"funcion", kSymbol, 0xA6}, {"reales", kSymbol, 0xC2}, {"prodvect", kSymbol, 0xC4},
    {"sumvect", kSymbol, 0xC5}, {"izquierda", kSymbol, 0xAC}, {"derecha", kSymbol, 0xAE},
    {"arriba", kSymbol, 0xAD}, {"abajo", kSymbol, 0xAF}, {"siysolosi", kSymbol, 0xAB},
    {"IZQUIERDA", kSymbol, 0xDC}, {"DERECHA", kSymbol, 0xDE}, {"ARRIBA", kSymbol, 0xDD},
    {"ABAJO", kSymbol, 0xDF}, {"SIYSOLOSI", kSymbol, 0xDB}, {"copyright", kSymbol, 0xE3},
    {"marcareg", kSymbol, 0xE4}, {"registrado", kSymbol, 0xE2},
};
static_assert(std::size(kSymbolNames) == 98);

// A markup error: its message is the text shown to the user.
class EEquaMarkupError : public Exception {
  using Exception::Exception;
};

// Being noreturn, it lets callers use a pointer right after a null check that fails, and lets
// ParseElement end its default case without a return value.
[[noreturn]] void Fail(const char16_t* text) { throw EEquaMarkupError(QString::fromUtf16(text)); }

constexpr char16_t kUnexpected[] = u"Caracter no esperado";

}  // namespace

TEquaMeasurer& ScreenEquaMeasurer() { return ScreenMeasurer(); }
void ClearEquaMeasureCache() { ScreenMeasurer().Clear(); }
int EquaMeasureCacheSize() { return ScreenMeasurer().Count(); }

const TEquaSymbolName* EquaSymbolNames() { return kSymbolNames; }
int EquaSymbolNameCount() { return int(std::size(kSymbolNames)); }

const TEquaSymbolName* FindEquaSymbolByName(const QByteArray& name) {
  for (const TEquaSymbolName& entry : kSymbolNames)
    if (name == entry.Name) return &entry;
  return nullptr;
}

const TEquaSymbolName* FindEquaSymbolByCode(uint16_t code) {
  for (const TEquaSymbolName& entry : kSymbolNames)
    if (entry.Code == code) return &entry;
  return nullptr;
}

// ---- Parser ------------------------------------------------------------------------------------------------

TEquaParser::TEquaParser() : TEquaParser(&ScreenEquaMeasurer()) {}

// The measurer is kept as a pointer and used at every parse, so it must outlive the parser's last
// one.
TEquaParser::TEquaParser(TEquaMeasurer* measurer) : FFont(std::make_unique<TTextFont>()), FMeasurer(measurer) {}

TEquaParser::~TEquaParser() = default;

void TEquaParser::SetText(const QByteArray& markup) {
  FMarkup = markup;
  FreeRoot();
}

// The leaves hold copies of the font and sizes measured with it, so a tree built with the old font
// cannot be kept.
void TEquaParser::SetFont(const TTextFont* font) {
  FreeRoot();
  FFont->CopyFrom(font);
}

// Parses on demand. The parser keeps ownership, so the pointer is good only until the markup or
// font is set or the tree is freed. Empty or rejected markup gives null, and the next call parses
// again.
ECPObject* TEquaParser::GetRoot() {
  if (!FRoot) Parse();
  return FRoot.get();
}

void TEquaParser::FreeRoot() { FRoot.reset(); }

TEquaSize TEquaParser::MeasureText(const QString& text) { return FMeasurer->MeasureText(text, FFont.get()); }

void TEquaParser::Parse() {
  FCursor = 0;
  FRoot.reset();
  if (FMarkup.isEmpty()) return;
  // A negative height means not yet measured; resetting it here makes each parse measure with the
  // current font.
  FParenHeight = -1;
  try {
    FRoot = ParseElement(1);
  } catch (const EEquaMarkupError& e) {
    // Parsing runs inside a paint: the box waits until the paint is over.
    ShowMessageLater(e.Message());
    FCursor = 0;
    FRoot.reset();
  }
  // Characters after a complete element: no equation, and no message.
  if (FCursor != FMarkup.size()) FRoot.reset();
}

// The '\0' at the end of the markup ends a run of digits and matches no command, so a missing
// operand ends in the default case of ParseElement as an error.
char TEquaParser::Peek() const { return FCursor < FMarkup.size() ? FMarkup[FCursor] : '\0'; }

void TEquaParser::Skip() {
  if (FCursor < FMarkup.size()) ++FCursor;
}

// Reads the digits up to the first other character: "#12" gives 1, then 12, and no digits give 0.
// The sum wraps in 32 bits, so "#4294967297" gives 1 and "#2147483648" a negative number, which is
// why callers check for values below zero.
int32_t TEquaParser::ParseNumber() {
  Skip();  // the "#" of the notation, not checked
  uint32_t value = 0;
  for (char c = Peek(); c >= '0' && c <= '9'; c = Peek()) {
    value = value * 10u + uint32_t(c - '0');
    ++FCursor;
  }
  return int32_t(value);
}

QByteArray TEquaParser::ParseText() {
  Skip();  // the opening apostrophe
  // The text runs to the next apostrophe, with no way to escape one inside it. For 'ab' at
  // position 0 the text starts at 1, the end is 3 and the cursor moves on to 4.
  const qsizetype end = FMarkup.indexOf('\'', FCursor);
  if (end < 0) {
    FCursor = int(FMarkup.size());
    Fail(kUnexpected);
  }
  QByteArray text = FMarkup.mid(FCursor, end - FCursor);
  FCursor = int(end) + 1;
  return text;
}

float TEquaParser::ParenHeight() {
  if (FParenHeight < 0) FParenHeight = MeasureText(QStringLiteral("(")).Height;
  return FParenHeight;
}

std::unique_ptr<ECPObject> TEquaParser::MakeText(const QByteArray& text) {
  const QString decoded = AnsiDecode(text);
  const TEquaSize size = MeasureText(decoded);
  // The leaf stores its width 2 narrower, so the minimum of 3 leaves at least 1. The height is at
  // least that of a parenthesis, which gives even an empty text a full line.
  return std::make_unique<ECPFinalTexto>(decoded, FFont.get(), std::max(size.Width, 3.0f),
                                         std::max(size.Height, ParenHeight()));
}

// Reads one element at the cursor and leaves the cursor just after it. The command comes first and
// its operands follow: "+#1#2" skips the plus, reads "#1" and "#2" one level deeper and ends at 5,
// the size of the markup. The depth limit bounds the recursion, and so the stack, for deeply
// nested markup.
std::unique_ptr<ECPObject> TEquaParser::ParseElement(int depth) {
  if (depth > kMaxDepth) Fail(u"Ecuación demasiado compleja");
  const char command = Peek();
  switch (command) {
    case '\'':
      return MakeText(ParseText());
    case '#': {
      const int32_t value = ParseNumber();
      const TEquaSize size = MeasureText(QString::number(value));
      return std::make_unique<ECPFinalNumero>(value, FFont.get(), size.Width, size.Height);
    }
    case 'g': {
      Skip();
      const TEquaSymbolName* entry = FindEquaSymbolByName(ParseText());
      if (entry == nullptr) Fail(u"Simbolo desconocido.");
      // The size is that of an "M" in the parser's font, not of the symbol itself, so all symbols
      // of one font setting share one cached measurement.
      const TEquaSize size = MeasureText(QStringLiteral("M"));
      return std::make_unique<ECPFinalSimbolo>(entry->Code, QString::fromUtf16(entry->Face), FFont.get(),
                                               std::max(size.Width, 3.0f), std::max(size.Height, ParenHeight()));
    }
    case ' ':
    case '+':
    case '-':
    case '*':
    case '=': {
      Skip();
      // The operands are parsed in separate statements because each call moves the cursor and C++
      // does not fix the order in which function arguments are evaluated.
      auto left = ParseElement(depth + 1);
      auto right = ParseElement(depth + 1);
      return std::make_unique<ECPOperador>(command == '*' ? '.' : command, std::move(left), std::move(right),
                                           FFont.get());
    }
    case 'f': {
      Skip();
      if (Peek() != '\'') Fail(u"Se esperaba una cadena.");
      auto name = MakeText(ParseText());
      auto argument = ParseElement(depth + 1);
      return std::make_unique<ECPFuncion>(std::move(name), std::move(argument));
    }
    case 'd':
    case 'q': {
      Skip();
      // For 'd' these are numerator and denominator, for 'q' index and radicand: "q#3#8" is the
      // cube root of 8.
      auto a = ParseElement(depth + 1);
      auto b = ParseElement(depth + 1);
      if (command == 'd') return std::make_unique<ECPDivision>(std::move(a), std::move(b));
      return std::make_unique<ECPRaiz>(std::move(a), std::move(b));
    }
    case 'r':
    case 'l':
    case 's':
    case 'i': {
      Skip();
      auto a = ParseElement(depth + 1);
      auto b = ParseElement(depth + 1);
      auto c = ParseElement(depth + 1);
      switch (command) {
        // Operands go over in markup order, here base, superscript, subscript; the node itself
        // stores them in another order.
        case 'r': return std::make_unique<ECPSupersub>(std::move(a), std::move(b), std::move(c));
        case 'l': return std::make_unique<ECPLimite>(std::move(a), std::move(b), std::move(c), FFont.get());
        case 's': return std::make_unique<ECPSumatorio>(std::move(a), std::move(b), std::move(c));
        default: return std::make_unique<ECPIntegral>(std::move(a), std::move(b), std::move(c));
      }
    }
    case 'u': {
      Skip();
      // No range check is needed: a kind the node does not know is simply drawn without a mark.
      const int32_t kind = ParseNumber();
      auto element = ParseElement(depth + 1);
      return std::make_unique<ECPSuper>(kind, std::move(element));
    }
    case 'p': {
      Skip();
      return std::make_unique<ECPParentesis>(0, ParseElement(depth + 1));
    }
    case 'c': {
      Skip();
      const int32_t kind = ParseNumber();
      if (kind < 0 || kind > 2) Fail(u"Tipo de llave desconocido");
      // Kind 0 belongs to the parentheses of 'p', so the markup's 0, 1 and 2 become 1 (square
      // brackets), 2 (braces) and 3 (vertical bars).
      return std::make_unique<ECPParentesis>(kind + 1, ParseElement(depth + 1));
    }
    case 'm': {
      Skip();
      const int32_t columns = ParseNumber();
      const int32_t rows = ParseNumber();
      // Every element takes at least one character: a grid the rest of the markup cannot fill is refused
      // before anything is reserved for it.
      const int64_t count = int64_t(columns) * int64_t(rows);
      // The signs are tested separately because two negative numbers have a positive product. The
      // count is taken in 64 bits: 65536 × 65536 would wrap to 0 in 32 bits and pass. The cursor
      // already stands after both numbers, so the difference is what is left for the elements.
      if (columns < 0 || rows < 0 || count > int64_t(FMarkup.size()) - FCursor) Fail(kUnexpected);
      std::vector<std::unique_ptr<ECPObject>> elements;
      elements.reserve(size_t(count));
      for (int64_t k = 0; k < count; ++k) elements.push_back(ParseElement(depth + 1));
      return std::make_unique<ECPMatriz>(columns, rows, std::move(elements));
    }
    default:
      Fail(kUnexpected);
  }
}
