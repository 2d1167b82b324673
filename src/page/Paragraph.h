// The rich text engine: a text in the paragraph markup (ParaParser.h) with a base font, an alignment, a
// gap below every line and a wrap width. It lays the text out into lines of nodes, reports the height and
// the widest line, draws itself and finds the node under a point.
//
// Layout measures through a TParaMeasurer; drawing produces a list of drawing instructions, which the
// painter replays on a graphics. Coordinates are pixels; Draw places the paragraph's top-left corner at
// the point it is given, and NodeAt takes points in the coordinates of the last Draw.
//
// Ownership: the paragraph owns its lines, their nodes, its format list and its font.
#pragma once

#include "page/ParaObject.h"
#include "platform/gdiplus/Gdiplus.h"

#include <QHash>
#include <QString>

#include <memory>
#include <unordered_map>

class TParaParser;

// Measures as the markup reader does on the drawing layer: runs with a copy of the generic typographic
// format that counts trailing spaces, spaces alone with the default format, metrics from the font's family.
// Measuring ahead lays the text the reader expects out once; a run found in it is measured from that
// layout where the drawing layer can do so exactly, so a stretch of text costs one layout, not one per
// character read, and the run keeps the glyphs of that layout for drawing. Other runs are measured alone;
// words and their prefixes repeat, so those measurements are kept per format for the life of the measurer
// (one layout, in which fonts do not change).
class TGdiParaMeasurer : public TParaMeasurer {
 public:
  // The graphics is borrowed and must outlive the measurer.
  explicit TGdiParaMeasurer(Gdiplus::Graphics* graphics);
  ~TGdiParaMeasurer() override;
  TParaSize MeasureText(const QString& text, TFontFormat* format) override;
  float SpaceWidth(TFontFormat* format) override;
  float Ascent(TFontFormat* format) override;
  float Descent(TFontFormat* format) override;
  void MeasureAhead(const QString& text, TFontFormat* format) override;
  TParaGlyphs GlyphsOf(const QString& text, TFontFormat* format) override;

  // Texts longer than this are not kept in the measurement cache.
  static constexpr qsizetype kMaxCachedTextLength = 256;
  // The characters of all texts in the cache (for tests).
  size_t CachedTextLength() const { return FCachedTextLength; }

 private:
  void Remember(QHash<QString, TParaSize>& sizes, const QString& text, const TParaSize& size);

  Gdiplus::Graphics* FGraphics;
  size_t FCachedTextLength = 0;
  std::unique_ptr<Gdiplus::StringFormat> FFormat;
  std::unordered_map<const TFontFormat*, QHash<QString, TParaSize>> FSizes;
  struct TAhead {
    QString Text;
    std::shared_ptr<Gdiplus::StringPieces> Pieces;
    qsizetype LastAt = -1;  // where the last text found in it began
  };
  // Where the text begins in the last text measured ahead in the format, -1 when it is not in it.
  static qsizetype FindAhead(TAhead& ahead, const QString& text);

  // The last text measured ahead in each format.
  std::unordered_map<const TFontFormat*, TAhead> FAhead;
};

class TParagraph {
 public:
  TParagraph();
  virtual ~TParagraph();
  TParagraph(const TParagraph&) = delete;
  TParagraph& operator=(const TParagraph&) = delete;

  // Called with the parser of every layout, before and after it reads the text.
  virtual void BeforeParse(TParaParser* parser) {}
  virtual void AfterParse(TParaParser* parser) {}
  // Always marks the paragraph for layout, also for the same text.
  virtual void SetText(const QString& text);
  virtual QString GetText() const { return FText; }

  // The base font copies the font given. Hosts may also change Font() directly: a changed font lays the
  // text out again at the next Draw.
  void SetFont(const TTextFont* font);
  TFontFormat* Font() const { return FFont.get(); }
  void SetWidth(int width);
  int Width() const { return FWidth; }
  // 0 left, 1 centre, 2 right, 3 justify.
  void SetAlignment(int alignment);
  int Alignment() const { return FAlignment; }
  // Pixels added below every line.
  void SetRowPoints(int rowPoints);
  int RowPoints() const { return FRowPoints; }
  void SetAntiAlias(bool on);
  bool AntiAlias() const { return FAntiAlias; }
  // Whether a line feed character ends a line; written directly by the owner.
  bool LineFeedBreaks = false;

  // Results of the last layout.
  int Height() const { return FHeight; }
  int TextWidth() const { return FTextWidth; }
  const TParaLines& Lines() const { return FLines; }
  const TFontFormatList& Formats() const { return FFormats; }
  bool NeedsLayout() const { return FLayoutNeeded || FFont->GetModified(); }

  void Layout(TParaMeasurer& measurer);
  // Layout measured on the graphics.
  void Layout(Gdiplus::Graphics* graphics);
  // Layout on a graphics of the screen's resolution, to learn height and text width without drawing.
  void Measure();
  // Lays out first when needed, then draws with the top-left corner at (x, y) into the list (which is
  // cleared first); nodes remember where they were drawn.
  void Draw(TParaMeasurer& measurer, TParaDrawList& out, float x, float y);
  // The first node, line by line, whose hit test accepts the point; null when none does.
  TParaNode* NodeAt(float x, float y) const;
  // Lays out on the graphics when needed, then draws the paragraph into it with its top-left corner at
  // (x, y).
  void Draw(Gdiplus::Graphics* graphics, float x, float y);
  // Replays drawing instructions on the graphics. Failures of the drawing layer stay in its status.
  static void Paint(Gdiplus::Graphics* graphics, const TParaDrawList& list);
  void ClearLines();

  // The string format flags text is drawn with: the typographic format's, with the right-to-left flag
  // as the setting DefBiDiMode says.
  static int DrawStringFormatFlags();

 private:
  TParaLines FLines;
  TFontFormatList FFormats;
  bool FLayoutNeeded = false;
  std::unique_ptr<TFontFormat> FFont;
  QString FText;
  int FAlignment = 3;
  int FRowPoints = 1;
  int FWidth = 0;
  int FHeight = 0;
  int FTextWidth = 0;
  bool FAntiAlias = false;
};
