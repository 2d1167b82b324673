// The equation markup and its reader.
//
// Markup is one line of prefix notation in the ANSI code page: every construct is one command character
// followed by its operands, each again one complete construct ("d'1''2'" is 1 over 2). The reader builds
// the node tree of EquaObjects.h, measuring the texts of the leaves in its own font through a measurer,
// and reports markup errors to the user in a plain message box, shown from the event loop once the
// current message (usually the paint that laid the equation out) has ended.
//
// Measuring: TEquaMeasurer answers the bounding box of a text in a font, as the drawing layer measures it
// with no string format in an empty layout rectangle. The program's measurer measures on one shared
// graphics of the screen at 96 dots per inch and keeps every result, by face, size, style, unit, index mode
// and text, for the life of the program; tests give the parser fixed advances instead.
//
// Ownership: the parser owns its font and its tree; GetRoot lends the tree until the next SetText,
// SetFont, FreeRoot or Parse. A measurer given to the parser is borrowed and must outlive it.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class ECPObject;
class TTextFont;

struct TEquaSize {
  float Width = 0;
  float Height = 0;
};

class TEquaMeasurer {
 public:
  virtual ~TEquaMeasurer() = default;
  // The width and height of the text's bounding box drawn in the font at (0, 0).
  virtual TEquaSize MeasureText(const QString& text, TTextFont* font) = 0;
};

// The program's measurer (see above). User-interface thread only.
TEquaMeasurer& ScreenEquaMeasurer();
// Forgets every measurement the program's measurer keeps (fonts and the shared graphics stay).
void ClearEquaMeasureCache();
// How many measurements it keeps.
int EquaMeasureCacheSize();

// One entry of the symbol name table: the name after "g", the face and the character code of the face.
struct TEquaSymbolName {
  const char* Name;
  const char16_t* Face;
  uint16_t Code;
};
// The 98 entries; names are compared exactly and the first match counts.
const TEquaSymbolName* EquaSymbolNames();
int EquaSymbolNameCount();
// The first entry of the name (letter case counts), or null.
const TEquaSymbolName* FindEquaSymbolByName(const QByteArray& name);
// The first entry with the code, or null.
const TEquaSymbolName* FindEquaSymbolByCode(uint16_t code);

class TEquaParser {
 public:
  // Deeper nesting than this is refused as too complex.
  static constexpr int kMaxDepth = 256;

  // Measures with the program's measurer.
  TEquaParser();
  explicit TEquaParser(TEquaMeasurer* measurer);
  ~TEquaParser();
  TEquaParser(const TEquaParser&) = delete;
  TEquaParser& operator=(const TEquaParser&) = delete;

  // Keeps a copy of the markup and drops the tree; nothing is read yet.
  void SetText(const QByteArray& markup);
  const QByteArray& GetText() const { return FMarkup; }
  // Drops the tree and copies the font's settings into the parser's font.
  void SetFont(const TTextFont* font);
  // The parser's own font, which every leaf copies.
  TTextFont* GetFont() const { return FFont.get(); }
  // The tree, read from the markup when there is none; null for an empty or faulty markup (a faulty one
  // shows its message again at every call).
  ECPObject* GetRoot();
  bool HasRoot() const { return FRoot != nullptr; }
  void FreeRoot();
  // Reads the markup into a new tree (see GetRoot).
  void Parse();
  // The text's size in the parser's font.
  TEquaSize MeasureText(const QString& text);

 private:
  std::unique_ptr<ECPObject> ParseElement(int depth);
  int32_t ParseNumber();
  // Reads an apostrophe-delimited text whose opening character stands under the cursor.
  QByteArray ParseText();
  std::unique_ptr<ECPObject> MakeText(const QByteArray& text);
  // The height of "(", the least height of a text leaf; measured once per parse.
  float ParenHeight();
  // The byte under the cursor, or 0 at the end of the markup.
  char Peek() const;
  void Skip();

  QByteArray FMarkup;
  std::unique_ptr<ECPObject> FRoot;
  int FCursor = 0;
  float FParenHeight = -1;
  std::unique_ptr<TTextFont> FFont;
  TEquaMeasurer* FMeasurer;
};
