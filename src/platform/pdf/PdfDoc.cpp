// The document is kept as pages of drawing operators until it is saved; saving numbers every object, writes
// them one after another and ends with the cross-reference table of their offsets.
#include "platform/pdf/PdfDoc.h"

#include "platform/pdf/PdfFont.h"
#include "platform/rtl/Classes.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <map>

// One page as it is collected before saving. The font pointers are not owned: they point into the
// document's FFonts and must not outlive it. Fonts and Images become the page's resource
// dictionary, so an operator that names a font or picture needs its entry here.
struct TPdfPage {
  int Width = 596;
  int Height = 842;
  QByteArray Content;                      // operators, uncompressed
  std::vector<TPdfCanvas::TFont*> Fonts;   // the fonts the page uses, in the order of first use
  std::vector<QString> Images;             // the picture objects it draws, in the order of first use
};

// ---- Objects ----

TPdfObject::~TPdfObject() = default;

void TPdfArray::AddItem(std::unique_ptr<TPdfObject> item) {
  // Null items are dropped, so an index within range gives a real object; Put dereferences items
  // without a check because of this.
  if (item) FItems.push_back(std::move(item));
}

TPdfObject* TPdfArray::Items(int index) const {
  return index >= 0 && index < ItemCount() ? FItems[static_cast<size_t>(index)].get() : nullptr;
}

void TPdfDictionary::AddItem(const QString& key, std::unique_ptr<TPdfObject> value) {
  if (!value) return;
  // An existing key keeps its place and takes the new value, so a key is never written twice. A
  // null value leaves the former entry as it was.
  for (auto& item : FItems) {
    if (item.first == key) {
      item.second = std::move(value);
      return;
    }
  }
  FItems.emplace_back(key, std::move(value));
}

TPdfObject* TPdfDictionary::ValueByName(const QString& key) const {
  for (const auto& item : FItems)
    if (item.first == key) return item.second.get();
  return nullptr;
}

int64_t TPdfDictionary::NumberValue(const QString& key, int64_t fallback) const {
  const TPdfObject* value = ValueByName(key);
  if (value == nullptr) return fallback;
  if (value->Kind() == TPdfObjectKind::okNumber) return static_cast<const TPdfNumber*>(value)->Value;
  // A real is cut towards zero: 2.9 gives 2. Values of other kinds count as missing and give the
  // fallback.
  if (value->Kind() == TPdfObjectKind::okReal) return static_cast<int64_t>(static_cast<const TPdfReal*>(value)->Value);
  return fallback;
}

// ---- Writing ----

namespace {

// PDF has no exponent notation for numbers, hence fixed notation with four decimals. 12.5 is first
// "12.5000" and ends as "12.5". A value that is not finite becomes 0, since the format cannot
// express it.
QByteArray Real(double value) {
  if (!std::isfinite(value)) return "0";
  QByteArray text = QByteArray::number(value, 'f', 4);
  while (text.endsWith('0')) text.chop(1);
  // The dot stops the removal of zeros, which protects whole numbers: "100.0000" shrinks to "100."
  // and here to "100".
  if (text.endsWith('.')) text.chop(1);
  // A tiny negative such as -0.00001 rounds to "-0.0000" and would be left as "-0".
  if (text == "-0" || text.isEmpty()) text = "0";
  return text;
}

QByteArray Name(const QString& name) {
  QByteArray out("/");
  for (char c : name.toUtf8()) {
    const auto b = static_cast<uint8_t>(c);
    const bool delimiter = QByteArrayView("()<>[]{}/%#").contains(c);
    // Blanks, delimiters, "#" and bytes outside printable ASCII would end or garble the name, so
    // they are written as "#" and two hexadecimal digits: "A B" becomes "/A#20B".
    if (b < 0x21 || b > 0x7E || delimiter) {
      out += '#';
      out += QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
    } else {
      out += c;
    }
  }
  return out;
}

QByteArray Hex(const QByteArray& bytes) { return '<' + bytes.toHex().toUpper() + '>'; }

// Printable ASCII is written as a bracketed string with its brackets and backslashes escaped. Any
// other text, control characters included, becomes UTF-16 with the high byte first, in hexadecimal
// after a byte order mark: "é" gives <FEFF00E9>.
QByteArray TextString(const QString& text) {
  bool plain = true;
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) plain = false;
  if (plain) {
    QByteArray out("(");
    for (char c : text.toLatin1()) {
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += c;
    }
    return out + ')';
  }
  QByteArray utf16("\xFE\xFF", 2);
  for (QChar c : text) {
    utf16 += static_cast<char>(c.unicode() >> 8);
    utf16 += static_cast<char>(c.unicode() & 0xFF);
  }
  return Hex(utf16);
}

// Writes an object and everything inside it in place, without object numbers of its own. The casts
// rely on Kind() agreeing with the actual class.
void Put(QByteArray& out, const TPdfObject& object) {
  switch (object.Kind()) {
    case TPdfObjectKind::okNumber:
      out += QByteArray::number(static_cast<qlonglong>(static_cast<const TPdfNumber&>(object).Value));
      break;
    case TPdfObjectKind::okReal: out += Real(static_cast<const TPdfReal&>(object).Value); break;
    case TPdfObjectKind::okBoolean: out += static_cast<const TPdfBoolean&>(object).Value ? "true" : "false"; break;
    case TPdfObjectKind::okName: out += Name(static_cast<const TPdfName&>(object).Value); break;
    case TPdfObjectKind::okText: out += TextString(static_cast<const TPdfText&>(object).Value); break;
    case TPdfObjectKind::okArray: {
      const auto& array = static_cast<const TPdfArray&>(object);
      out += '[';
      for (int i = 0; i < array.ItemCount(); ++i) {
        if (i > 0) out += ' ';
        Put(out, *array.Items(i));
      }
      out += ']';
      break;
    }
    case TPdfObjectKind::okDictionary: {
      const auto& dictionary = static_cast<const TPdfDictionary&>(object);
      out += "<<";
      for (int i = 0; i < dictionary.ItemCount(); ++i) {
        // Nothing is needed between a value and the next key, because the "/" that starts a name
        // also ends the token before it.
        out += Name(dictionary.KeyAt(i));
        out += ' ';
        Put(out, *dictionary.ValueAt(i));
      }
      out += ">>";
      break;
    }
  }
}

QByteArray Deflate(const QByteArray& data) {
  // compressBound gives the worst case, so the buffer is large enough; compress2 then sets size to
  // the bytes really used, and the array is cut to that.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                static_cast<uLong>(data.size()), 9) != Z_OK)
    throw EPdfError(QStringLiteral("The content of the PDF file cannot be compressed."));
  out.resize(static_cast<qsizetype>(size));
  return out;
}

// Collects the file's bytes and notes where each object begins. Numbers are reserved before
// objects are written, so an object can refer to one that comes later. Every reserved number must
// be written before the cross-reference table is made, since its offset stays -1 until Begin.
class TWriter {
 public:
  // Slot 0 is taken at once, so the first Reserve returns 1.
  TWriter() { Offsets.push_back(0); }

  int Reserve() {
    Offsets.push_back(-1);
    return static_cast<int>(Offsets.size()) - 1;
  }
  void Begin(int number) {
    // The offset is the length of Out so far, which holds only as long as Out starts with the
    // file's first byte and nothing is inserted before this point later.
    Offsets[static_cast<size_t>(number)] = Out.size();
    Out += QByteArray::number(number) + " 0 obj\n";
  }
  void End() { Out += "\nendobj\n"; }
  void Object(int number, const QByteArray& body) {
    Begin(number);
    Out += body;
    End();
  }
  // A stream object: the dictionary's entries (written without its brackets) and /Length of the data.
  void Stream(int number, const QByteArray& entries, const QByteArray& data) {
    Begin(number);
    // /Length counts the data alone, not the line break before "endstream". It is added here, so
    // the entries passed in must not contain one.
    Out += "<<" + entries + "/Length " + QByteArray::number(data.size()) + ">>\nstream\n";
    Out += data;
    Out += "\nendstream";
    End();
  }
  static QByteArray Ref(int number) { return QByteArray::number(number) + " 0 R"; }

  QByteArray Out;
  std::vector<qint64> Offsets;  // by object number; 0 is the free list's head
};

// Builds the table that lets a reader turn the glyph numbers in the page back into text for
// searching and copying. For glyph 36 used for "A" the line is "<0024> <0041>".
QByteArray ToUnicodeMap(const std::map<uint32_t, char32_t>& used) {
  QByteArray map =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  std::vector<std::pair<uint32_t, char32_t>> entries;
  // Glyph 0 stands for a missing character, so it has no text to map to.
  for (const auto& [glyph, code] : used)
    if (glyph != 0) entries.emplace_back(glyph, code);
  for (size_t i = 0; i < entries.size(); i += 100) {
    // The format allows at most 100 entries in a block: 250 glyphs give blocks of 100, 100 and 50.
    const size_t n = std::min<size_t>(100, entries.size() - i);
    map += QByteArray::number(static_cast<qulonglong>(n)) + " beginbfchar\n";
    for (size_t k = i; k < i + n; ++k) {
      const char32_t code = entries[k].second;
      // A code above U+FFFF turns into two UTF-16 units here, so U+1F600 is written as <D83DDE00>.
      const QString text = QString::fromUcs4(&code, 1);
      QByteArray utf16;
      for (QChar c : text) {
        utf16 += static_cast<char>(c.unicode() >> 8);
        utf16 += static_cast<char>(c.unicode() & 0xFF);
      }
      map += '<' + QByteArray::number(entries[k].first, 16).rightJustified(4, '0').toUpper() + "> " + Hex(utf16) + '\n';
    }
    map += "endbfchar\n";
  }
  map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return map;
}

// Six capital letters that tell this subset from others of the same font, as the format asks.
QByteArray SubsetTag(const std::map<uint32_t, char32_t>& used) {
  QByteArray glyphs;
  // The map is sorted, so the same set of glyphs gives the same tag in every save. The comma keeps
  // 1,23 and 12,3 from hashing alike.
  for (const auto& entry : used) glyphs += QByteArray::number(entry.first) + ',';
  const QByteArray hash = QCryptographicHash::hash(glyphs, QCryptographicHash::Md5);
  QByteArray tag;
  // The remainder picks the letter: a hash byte of 200 leaves 18, which is "S".
  for (int i = 0; i < 6; ++i) tag += static_cast<char>('A' + static_cast<uint8_t>(hash[i]) % 26);
  return tag;
}

// Lists glyph widths, with neighbouring glyph numbers sharing one bracket. Glyphs 3, 4 and 7 with
// widths 250, 500 and 600 give "[3 [250 500] 7 [600]]"; no glyphs give "[]". The grouping depends
// on Used being in ascending order.
QByteArray WidthsArray(const TPdfCanvas::TFont& font) {
  QByteArray out("[");
  // With -2 the next expected number is -1, which no glyph has, so even glyph 0 opens a bracket. A
  // start value of -1 would take glyph 0 for a continuation.
  int64_t runEnd = -2;
  for (const auto& entry : font.Used) {
    const uint32_t glyph = entry.first;
    if (static_cast<int64_t>(glyph) != runEnd + 1) {
      if (runEnd >= 0) out += "] ";
      out += QByteArray::number(glyph) + " [";
    } else {
      out += ' ';
    }
    out += QByteArray::number(font.Width(glyph));
    runEnd = glyph;
  }
  if (runEnd >= 0) out += ']';
  return out + ']';
}

}  // namespace

// ---- Canvas ----

TPdfPage& TPdfCanvas::Page() { return *FDoc->FPages.back(); }

// Writes nothing to the page: TextOut states the font with every text, so the choice also holds on
// pages added later.
void TPdfCanvas::SetFont(const QString& face, double size) {
  FFont = FDoc->FontOf(face);
  FFontSize = size;
}

void TPdfCanvas::SetLineWidth(double width) { Page().Content += Real(width) + " w\n"; }

// MoveTo starts a path and LineTo extends it; nothing becomes visible until Stroke draws it.
void TPdfCanvas::MoveTo(double x, double y) { Page().Content += Real(x) + ' ' + Real(y) + " m\n"; }

void TPdfCanvas::LineTo(double x, double y) { Page().Content += Real(x) + ' ' + Real(y) + " l\n"; }

void TPdfCanvas::Stroke() { Page().Content += "S\n"; }

double TPdfCanvas::TextWidth(const QString& text) { return FFont != nullptr ? FFont->TextWidth(text, FFontSize) : 0; }

void TPdfCanvas::TextOut(double x, double y, const QString& text) {
  if (FFont == nullptr || text.isEmpty()) return;
  TPdfPage& page = Page();
  // The page must list the font, or its "Tf" operator would name a resource the page does not
  // have.
  if (std::find(page.Fonts.begin(), page.Fonts.end(), FFont) == page.Fonts.end()) page.Fonts.push_back(FFont);
  QByteArray codes;
  for (uint32_t glyph : FFont->Glyphs(text, true)) {
    // Each glyph number is written as two bytes, high byte first, as the Identity-H encoding set
    // in SaveToBytes expects: glyph 300 becomes 012C.
    codes += static_cast<char>((glyph >> 8) & 0xFF);
    codes += static_cast<char>(glyph & 0xFF);
  }
  // The text matrix is set in full for each text, so x and y are page positions and do not depend
  // on the text drawn before.
  page.Content += "BT\n" + Name(FFont->ResourceName) + ' ' + Real(FFontSize) + " Tf\n1 0 0 1 " + Real(x) + ' ' +
                  Real(y) + " Tm\n" + Hex(codes) + " Tj\nET\n";
}

void TPdfCanvas::TextRect(const TPdfRect& box, const QString& text, TPdfAlignment alignment,
                          TPdfVertAlignment vertical) {
  const double x = alignment == TPdfAlignment::paRightJustify ? box.Right - TextWidth(text) : box.Left;
  // PDF's y axis points up and y is the baseline. At size 10, a box with Top 700 puts it at 691.5,
  // and one with Bottom 680 puts it at 681.5. The text is neither wrapped nor clipped to the box.
  const double y = vertical == TPdfVertAlignment::pvTop ? box.Top - 0.85 * FFontSize : box.Bottom + 0.15 * FFontSize;
  TextOut(x, y, text);
}

void TPdfCanvas::DrawXObject(double x, double y, double width, double height, const QString& name) {
  // An unknown name draws nothing, so each name in a page's Images has a picture when the document
  // is saved.
  if (FDoc->GetXObject(name) == nullptr) return;
  TPdfPage& page = Page();
  if (std::find(page.Images.begin(), page.Images.end(), name) == page.Images.end()) page.Images.push_back(name);
  // A picture fills a square of side 1, so the matrix scales it to width and height and moves its
  // lower left corner to x, y. The q and Q around it keep that matrix from affecting later
  // operators.
  page.Content += "q\n" + Real(width) + " 0 0 " + Real(height) + ' ' + Real(x) + ' ' + Real(y) + " cm\n" +
                  Name(name) + " Do\nQ\n";
}

// ---- Document ----

TPdfDoc::TPdfDoc() = default;

TPdfDoc::~TPdfDoc() = default;

void TPdfDoc::NewDoc() {
  FPages.clear();
  FImages.clear();
  FFonts.clear();
  // The old canvas may point to a font just destroyed, so it is replaced too. Title, Author,
  // Creator and the default page size are left as they are.
  FCanvas = TPdfCanvas(this);
}

void TPdfDoc::AddPage() {
  auto page = std::make_unique<TPdfPage>();
  // The size is copied now, so changing the defaults later affects only pages added afterwards.
  page->Width = DefaultPageWidth;
  page->Height = DefaultPageHeight;
  // Black for lines and texts.
  page->Content = "0 G\n0 g\n";
  FPages.push_back(std::move(page));
}

void TPdfDoc::AddXObject(const QString& name, std::unique_ptr<TPdfImage> image) {
  if (!image) return;
  for (auto& entry : FImages) {
    // Pages refer to pictures by name until saving, so a replacement also shows on pages that
    // already draw this name.
    if (entry.first == name) {
      entry.second = std::move(image);
      return;
    }
  }
  FImages.emplace_back(name, std::move(image));
}

TPdfImage* TPdfDoc::GetXObject(const QString& name) const {
  for (const auto& entry : FImages)
    if (entry.first == name) return entry.second.get();
  return nullptr;
}

// Returns one font object per face, whatever the letter case. Canvas and pages keep the returned
// pointer, which stays valid as the list grows because the list holds pointers to the fonts and
// not the fonts themselves.
TPdfCanvas::TFont* TPdfDoc::FontOf(const QString& face) {
  for (const auto& font : FFonts)
    if (font->Face.compare(face, Qt::CaseInsensitive) == 0) return font.get();
  auto font = std::make_unique<TPdfCanvas::TFont>(face);
  font->ResourceName = QStringLiteral("F%1").arg(FFonts.size() + 1);
  FFonts.push_back(std::move(font));
  return FFonts.back().get();
}

// Builds the whole file in memory. Fonts and pictures come before the pages because the pages'
// resources need their object numbers; the page tree follows the pages because it lists them. The
// document itself is not emptied, so drawing and saving again is possible.
QByteArray TPdfDoc::SaveToBytes() {
  TWriter w;
  // The second line is a comment of bytes above 127, which tells transfer programs that the file
  // is binary.
  w.Out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  // These take the numbers 1, 2 and 3, so a page can name its parent, object 2, long before that
  // object is written.
  const int catalog = w.Reserve();
  const int pages = w.Reserve();
  const int info = w.Reserve();

  // Fonts that some page draws with.
  std::map<const TPdfCanvas::TFont*, int> fontObjects;
  for (const auto& font : FFonts) {
    bool drawn = false;
    for (const auto& page : FPages)
      if (std::find(page->Fonts.begin(), page->Fonts.end(), font.get()) != page->Fonts.end()) drawn = true;
    // A font that was selected or used for measuring but drew no text is not embedded.
    if (!drawn) continue;
    // Five objects describe one font; the first font gets 4 to 8. Pages refer only to the first of
    // them, which leads to the others.
    const int type0 = w.Reserve();
    const int cidFont = w.Reserve();
    const int descriptor = w.Reserve();
    const int file = w.Reserve();
    const int toUnicode = w.Reserve();
    fontObjects[font.get()] = type0;
    // The name has the form ABCDEF+FontName and must be the same in all three objects that carry
    // it.
    const QByteArray baseFont = Name(QString::fromLatin1(SubsetTag(font->Used)) + u'+' + font->PostScriptName);
    w.Object(type0, "<</Type /Font /Subtype /Type0 /BaseFont " + baseFont + " /Encoding /Identity-H /DescendantFonts [" +
                        TWriter::Ref(cidFont) + "] /ToUnicode " + TWriter::Ref(toUnicode) + ">>");
    // The identity mapping takes the codes in the page as glyph numbers of the embedded file, so
    // Subset() has to keep the font's original numbering. /DW is the width of glyphs absent from
    // /W.
    w.Object(cidFont, "<</Type /Font /Subtype /CIDFontType2 /BaseFont " + baseFont +
                          " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor " +
                          TWriter::Ref(descriptor) + " /CIDToGIDMap /Identity /DW 1000 /W " + WidthsArray(*font) + ">>");
    w.Object(descriptor, "<</Type /FontDescriptor /FontName " + baseFont + " /Flags 32 /FontBBox [" +
                             QByteArray::number(font->BBox[0]) + ' ' + QByteArray::number(font->BBox[1]) + ' ' +
                             QByteArray::number(font->BBox[2]) + ' ' + QByteArray::number(font->BBox[3]) +
                             "] /ItalicAngle 0 /Ascent " + QByteArray::number(font->Ascent) + " /Descent " +
                             QByteArray::number(font->Descent) + " /CapHeight " + QByteArray::number(font->CapHeight) +
                             " /StemV 80 /FontFile2 " + TWriter::Ref(file) + ">>");
    const QByteArray subset = font->Subset();
    // /Length1 is the size of the font file before compression, while Stream adds the compressed
    // size as /Length.
    w.Stream(file, "/Filter /FlateDecode /Length1 " + QByteArray::number(subset.size()) + ' ', Deflate(subset));
    w.Stream(toUnicode, "/Filter /FlateDecode ", Deflate(ToUnicodeMap(font->Used)));
  }

  // Picture objects that some page draws.
  std::map<QString, int> imageObjects;
  for (const auto& [name, image] : FImages) {
    bool drawn = false;
    for (const auto& page : FPages)
      if (std::find(page->Images.begin(), page->Images.end(), name) != page->Images.end()) drawn = true;
    if (!drawn) continue;
    const int number = w.Reserve();
    imageObjects[name] = number;
    QByteArray entries;
    const TPdfDictionary& attributes = image->Attributes();
    for (int i = 0; i < attributes.ItemCount(); ++i) {
      // Stream writes its own /Length, and the key must not appear twice.
      if (attributes.KeyAt(i) == QLatin1String("Length")) continue;
      entries += Name(attributes.KeyAt(i)) + ' ';
      Put(entries, *attributes.ValueAt(i));
      entries += ' ';
    }
    // The picture's bytes are written as they are, without Deflate, so its attributes must already
    // name the filter that decodes them.
    w.Stream(number, entries, image->Stream);
  }

  QByteArray kids;
  for (const auto& page : FPages) {
    const int pageObject = w.Reserve();
    const int content = w.Reserve();
    if (!kids.isEmpty()) kids += ' ';
    // The references are gathered in the order the pages were added, which is the order a reader
    // shows them in.
    kids += TWriter::Ref(pageObject);
    QByteArray resources = "<</ProcSet [/PDF /Text /ImageC]";
    if (!page->Fonts.empty()) {
      resources += " /Font <<";
      for (const TPdfCanvas::TFont* font : page->Fonts)
        resources += Name(font->ResourceName) + ' ' + TWriter::Ref(fontObjects[font]) + ' ';
      resources += ">>";
    }
    if (!page->Images.empty()) {
      resources += " /XObject <<";
      for (const QString& name : page->Images) resources += Name(name) + ' ' + TWriter::Ref(imageObjects[name]) + ' ';
      resources += ">>";
    }
    resources += ">>";
    w.Object(pageObject, "<</Type /Page /Parent " + TWriter::Ref(pages) + " /MediaBox [0 0 " +
                             QByteArray::number(page->Width) + ' ' + QByteArray::number(page->Height) +
                             "] /Resources " + resources + " /Contents " + TWriter::Ref(content) + ">>");
    w.Stream(content, "/Filter /FlateDecode ", Deflate(page->Content));
  }
  w.Object(pages, "<</Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(static_cast<qulonglong>(FPages.size())) + ">>");
  w.Object(catalog, "<</Type /Catalog /Pages " + TWriter::Ref(pages) + ">>");

  const QDateTime now = QDateTime::currentDateTime();
  // Minutes from UTC. The sign is written separately and the digits use the absolute value: 330
  // gives +05'30' and -210 gives -03'30'.
  const int offset = now.offsetFromUtc() / 60;
  const QString date = now.toString(QStringLiteral("'D:'yyyyMMddHHmmss")) + (offset >= 0 ? u'+' : u'-') +
                       QStringLiteral("%1'%2'").arg(std::abs(offset) / 60, 2, 10, QChar(u'0')).arg(std::abs(offset) % 60, 2, 10, QChar(u'0'));
  TPdfDictionary infoEntries;
  // Empty fields are left out instead of being written as empty strings.
  if (!Title.isEmpty()) infoEntries.AddItem(QStringLiteral("Title"), std::make_unique<TPdfText>(Title));
  if (!Author.isEmpty()) infoEntries.AddItem(QStringLiteral("Author"), std::make_unique<TPdfText>(Author));
  if (!Creator.isEmpty()) infoEntries.AddItem(QStringLiteral("Creator"), std::make_unique<TPdfText>(Creator));
  infoEntries.AddItem(QStringLiteral("Producer"), std::make_unique<TPdfText>(QStringLiteral("Voziv")));
  infoEntries.AddItem(QStringLiteral("CreationDate"), std::make_unique<TPdfText>(date));
  QByteArray infoBody;
  Put(infoBody, infoEntries);
  w.Object(info, infoBody);

  // The cross-reference table: one 20-byte line per object.
  const qint64 xref = w.Out.size();
  w.Out += "xref\n0 " + QByteArray::number(static_cast<qulonglong>(w.Offsets.size())) + '\n';
  // Object 0 is the head of the free list. The blank before the line break is needed to reach the
  // fixed entry length by which readers find an object's line.
  w.Out += "0000000000 65535 f \n";
  // The file header is 15 bytes long, so the object written first has the line "0000000015 00000
  // n".
  for (size_t i = 1; i < w.Offsets.size(); ++i)
    w.Out += QByteArray::number(w.Offsets[i]).rightJustified(10, '0') + " 00000 n \n";
  // Hashing the contents together with the date gives the file its identifier. It is written twice
  // because the first one names the original file and the second the current revision, which are
  // the same in a new file.
  const QByteArray id = Hex(QCryptographicHash::hash(w.Out + date.toUtf8(), QCryptographicHash::Md5));
  // /Size is the highest object number plus one, which is the length of Offsets because slot 0
  // counts. The number after startxref is the position of the word "xref", taken before the table
  // was added.
  w.Out += "trailer\n<</Size " + QByteArray::number(static_cast<qulonglong>(w.Offsets.size())) + " /Root " +
           TWriter::Ref(catalog) + " /Info " + TWriter::Ref(info) + " /ID [" + id + ' ' + id + "]>>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
  return w.Out;
}

void TPdfDoc::SaveToStream(TStream* stream) {
  const QByteArray bytes = SaveToBytes();
  // Writes at the stream's current position. The offsets count from the first byte written here,
  // so the PDF data should begin where the file begins.
  stream->WriteBuffer(bytes.constData(), bytes.size());
}
