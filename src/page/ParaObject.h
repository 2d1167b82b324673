// The pieces of a laid-out paragraph: the font formats its text is measured and drawn with, the nodes the
// markup reader makes (text runs, symbols, links and tips, buttons, colour changes, spaces, tabs, indents),
// the lines that own them, and the running state used while lines are arranged and drawn.
//
// Coordinates are pixels of the paragraph (page units at zoom 1). Arranged positions are relative to the
// paragraph's left edge; drawn positions are those of the last Draw, in the coordinates the caller drew in,
// and they are what hit testing uses.
//
// Drawing does not paint: a node appends drawing instructions to a TParaDrawList, which the painter
// (Paragraph.h) replays on a graphics. Measuring goes through TParaMeasurer, which tests replace with
// fixed advances.
//
// Ownership: a line owns its nodes; nodes borrow their formats from the paragraph's format list.
#pragma once

#include "common/TextFont.h"
#include "page/PageSettings.h"
#include "platform/rtl/Types.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

struct TActionBase;
namespace Gdiplus {
class StringPieces;
}
class TFontFormat;
class TParaNode;
class TParaLine;


// ---------------------------------------------------------------------------------------------------------
// The font of the nodes: a text font that also keeps the line metrics of its drawing-layer font (ascent,
// descent and line spacing in the font's size units, and the width of a space), dropped with the font.
class TFontFormat : public TTextFont {
 public:
  TFontFormat() = default;
  // A copy of another font (CopyFrom).
  explicit TFontFormat(const TTextFont* other) : TTextFont(other) {}

  void FreeFont() override;
  // As the text font's, and the first time also the metrics of the font's family.
  Gdiplus::Font* GetFont() override;
  // The width of " " in this font, measured on the graphics with the default string format; kept until
  // the font changes.
  float GetSpaceWidth(Gdiplus::Graphics* graphics);
  float GetAscent();
  float GetDescent();
  float GetLineSpacing();

  // The same font for the format list: size, style bits, index mode and face agree (colour, alpha and
  // unit do not count).
  bool SameFont(const TTextFont& other) const;

 private:
  float FAscent = 0, FDescent = 0, FLineSpacing = 0, FSpaceWidth = 0;  // 0 = not computed yet
};

// The distinct fonts of one paragraph; nodes point into it. It only grows.
class TFontFormatList {
 public:
  // The entry equal to the font, searched from the last one; a font without one is added as a copy.
  TFontFormat* Ensure(const TTextFont& font);
  // The entry equal to the font, or null.
  TFontFormat* Find(const TTextFont& font) const;
  int Count() const { return int(FItems.size()); }
  TFontFormat* Get(int index) const { return FItems[size_t(index)].get(); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TFontFormat>> FItems;
};

// ---------------------------------------------------------------------------------------------------------
struct TParaSize {
  float Width = 0;
  float Height = 0;
};

// The glyphs a run was measured with: the measured text it is a piece of, from the character given. A run
// without them (From < 0) is drawn by shaping its text.
struct TParaGlyphs {
  std::shared_ptr<const Gdiplus::StringPieces> Pieces;
  int From = -1;
};

// How the engine measures text. The drawing layer's measurer (Paragraph.h) measures with the graphics it
// lays out on; tests use fixed advances so that line breaks are exact.
class TParaMeasurer {
 public:
  virtual ~TParaMeasurer() = default;
  // The bounding box of the text in the format's font as runs are measured: no padding, trailing spaces
  // counted.
  virtual TParaSize MeasureText(const QString& text, TFontFormat* format) = 0;
  // The width of one space in the format's font, measured with the default string format.
  virtual float SpaceWidth(TFontFormat* format) = 0;
  // The ascent and descent of the format's font in pixels.
  virtual float Ascent(TFontFormat* format) = 0;
  virtual float Descent(TFontFormat* format) = 0;
  // The reader is about to measure prefixes of the text in the format, each one character longer than the
  // last: a measurer may measure them all at once now, as long as every size it keeps is the one
  // MeasureText would give for that prefix alone. The default measures nothing ahead.
  virtual void MeasureAhead(const QString& /*text*/, TFontFormat* /*format*/) {}
  // The glyphs a measurer that keeps them measured the text in the format with, so that drawing needs
  // not shape it again. The default keeps none. Glyphs given for a text just measured are a promise the
  // reader relies on: until the measurer measures ahead again, the text extended by the characters that
  // follow it in the glyphs' text measures Pieces->Width(From, length) wide, with the height measured, and
  // so does a text found further on in the glyphs' text, from where it stands there.
  virtual TParaGlyphs GlyphsOf(const QString& /*text*/, TFontFormat* /*format*/) { return {}; }
};

// The skin's pictures the nodes draw, borrowed (the skin loader owns them and installs their sizes and
// handles here); an absent picture is 0 x 0 with a null handle and draws nothing.
struct TParaPicture {
  void* Image = nullptr;  // the drawing layer's image (Gdiplus::Image*), borrowed
  int Width = 0;
  int Height = 0;
  bool IsPresent() const { return Image != nullptr && Width > 0 && Height > 0; }
};
struct TParaPictures {
  TParaPicture Button;                  // three frames side by side: normal, hot, pressed
  std::array<TParaPicture, 49> Tabs{};  // bullet pictures 0 to 48
};
TParaPictures& ParagraphPictures();

// ---------------------------------------------------------------------------------------------------------
// One drawing instruction. Text is drawn with its format's font at (X, Y) in the colour given, the
// format's alpha applied; a button frame copies frame Index of the button picture into the rectangle; a
// button outline is drawn with the pen of state Index; a tab image draws bullet picture Index at (X, Y).
struct TParaDrawOp {
  enum TKind { dkText, dkButtonFrame, dkButtonOutline, dkTabImage };
  TKind Kind = dkText;
  float X = 0, Y = 0, Width = 0, Height = 0;
  QString Text;
  TFontFormat* Format = nullptr;  // borrowed from the paragraph's format list
  TColor Color = 0;
  int Index = 0;
  TParaGlyphs Glyphs;  // text: the glyphs it was measured with, when kept
};

struct TParaDrawList {
  std::vector<TParaDrawOp> Ops;
  int StringFormatFlags = 0;  // flags of the string format text is drawn with (right to left = 1)
  bool AntiAlias = false;
};

// The running state of one arrangement or drawing pass.
struct TPaintNode {
  float RunningX = 0;  // relative to OriginX
  float Top = 0;
  float OriginX = 0;
  float Y = 0;  // top of the current line, kept by the paragraph
  float BaselineY = 0;
  float LineHeight = 0;
  float FirstHalfLeading = 0;
  float Stretch = 0;
  float PreviousAscent = 0;
  int StringFormatFlags = 0;
  TColor CurrentColor = 0;
  TParaDrawList* Out = nullptr;  // null while arranging
};

// ---------------------------------------------------------------------------------------------------------
// Node events that hosts send.
enum TParaEvent { peNone = 0, pePress = 1, peRelease = 2, peHover = 3 };

class TParaNode {
 public:
  explicit TParaNode(int sourcePos) : FSourcePos(sourcePos) {}
  virtual ~TParaNode() = default;
  TParaNode(const TParaNode&) = delete;
  TParaNode& operator=(const TParaNode&) = delete;

  // Every layout makes and drops its nodes by the hundred: the room of dropped nodes is kept, per thread
  // and size, for the nodes of the next layout.
  static void* operator new(size_t size);
  static void operator delete(void* node, size_t size);

  int SourcePos() const { return FSourcePos; }
  TParaNode* Next() const { return FNext; }
  TParaNode* Prev() const { return FPrev; }

  virtual float GetWidth() const { return 0; }
  virtual int GetLength() const { return 0; }
  virtual void Draw(TPaintNode& state) {}
  virtual bool IsBeforeX(float x) { return false; }
  virtual bool ContainsChar(int pos) const { return pos == FSourcePos; }
  // Source position to x (relative to the paragraph); x is left alone for a position outside the node.
  virtual int CharToX(TParaMeasurer& measurer, float& x, int pos) { return pos; }
  // X to the nearest source position; x receives the position's x.
  virtual int XToChar(TParaMeasurer& measurer, float& x, float atX) { return 0; }
  virtual void Advance(TPaintNode& state) { state.RunningX += GetWidth(); }
  virtual void Arrange(TPaintNode& state) { Advance(state); }
  virtual bool HitTest(float x, float y) { return false; }
  // True when the event changed the node's look (the host then consumes the event).
  virtual bool MouseState(int event) { return false; }
  // The command record of an event (sender = this node), or null; the caller owns it and hands it to a
  // window.
  virtual std::unique_ptr<TActionBase> CreateAction(int event);
  virtual int GetHoverDelay() const { return 0; }

 private:
  friend class TParaLine;
  int FSourcePos;
  TParaNode* FNext = nullptr;
  TParaNode* FPrev = nullptr;
};

// A run of characters in one format.
class TParaText : public TParaNode {
 public:
  // ascent and descent are the format's, in pixels.
  TParaText(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length, float ascent,
            float descent);

  float GetWidth() const override { return FWidth; }
  int GetLength() const override { return FLength; }
  void Draw(TPaintNode& state) override;
  void Arrange(TPaintNode& state) override;
  bool ContainsChar(int pos) const override;
  int CharToX(TParaMeasurer& measurer, float& x, int pos) override;
  int XToChar(TParaMeasurer& measurer, float& x, float atX) override;

  const QString& Text() const { return FText; }
  TFontFormat* Format() const { return FFormat; }
  float DrawnX() const { return FDrawnX; }
  float DrawnY() const { return FDrawnY; }
  float Height() const { return FHeight; }
  float ArrangedX() const { return FArrangedX; }
  float BaselineOffset() const { return FBaselineOffset; }
  // The parser drops trailing spaces from the count when it finishes a line (the width stays).
  void SetLength(int length) { FLength = length; }
  const TParaGlyphs& Glyphs() const { return FGlyphs; }
  void SetGlyphs(TParaGlyphs glyphs) { FGlyphs = std::move(glyphs); }

 protected:
  // The colour this node's text is drawn in.
  virtual TColor DrawColor(const TPaintNode& state) const { return state.CurrentColor; }

  TFontFormat* FFormat;
  float FDrawnX = 0, FDrawnY = 0;
  float FWidth, FHeight;
  float FArrangedX = 0;
  float FBaselineOffset;
  int FLength;
  QString FText;
  float FAscent;
  TParaGlyphs FGlyphs;
};

// One character of the "Symbol" face chosen by a G tag.
class TParaSymbol : public TParaText {
 public:
  TParaSymbol(QChar ch, int sourcePos, int sourceLength, TParaSize size, TFontFormat* format, float ascent,
              float descent);
  int GetLength() const override { return 1; }
  int XToChar(TParaMeasurer& measurer, float& x, float atX) override;
  int SourceLength() const { return FSourceLength; }

 private:
  int FSourceLength;
};

// Text that acts on the pointer: drawn in its own colour, hit inside its drawn box.
class TParaTool : public TParaText {
 public:
  TParaTool(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length, float ascent,
            float descent, TColor color);
  bool HitTest(float x, float y) override;
  TColor Color() const { return FColor; }
  // The drawn box widened over the neighbouring spaces and nodes of the same class, truncated to pixels.
  TRect ToolRect() const;
  // Whether another node continues this tool for its rectangle.
  virtual bool SameTool(const TParaNode* other) const = 0;

 protected:
  TColor DrawColor(const TPaintNode& state) const override { return FColor; }
  TColor FColor;
};

class TParaLinkTxt : public TParaTool {
 public:
  TParaLinkTxt(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length, float ascent,
               float descent, int target);
  std::unique_ptr<TActionBase> CreateAction(int event) override;
  int Target() const { return FTarget; }
  bool SameTool(const TParaNode* other) const override { return dynamic_cast<const TParaLinkTxt*>(other); }

 private:
  int FTarget;
};

class TParaLinkUrl : public TParaTool {
 public:
  TParaLinkUrl(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length, float ascent,
               float descent, const QString& url);
  std::unique_ptr<TActionBase> CreateAction(int event) override;
  const QString& Url() const { return FUrl; }
  bool SameTool(const TParaNode* other) const override { return dynamic_cast<const TParaLinkUrl*>(other); }

 private:
  QString FUrl;
};

class TParaToolTip : public TParaTool {
 public:
  TParaToolTip(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length, float ascent,
               float descent, const QString& tip);
  std::unique_ptr<TActionBase> CreateAction(int event) override;
  const QString& Tip() const { return FTip; }
  bool SameTool(const TParaNode* other) const override { return dynamic_cast<const TParaToolTip*>(other); }

 private:
  QString FTip;
};

class TParaToolImg : public TParaTool {
 public:
  TParaToolImg(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length, float ascent,
               float descent, int a, int b, int c);
  std::unique_ptr<TActionBase> CreateAction(int event) override;
  int GetHoverDelay() const override { return 200; }
  int A() const { return FA; }
  int B() const { return FB; }
  int C() const { return FC; }
  bool SameTool(const TParaNode* other) const override { return dynamic_cast<const TParaToolImg*>(other); }

 private:
  int FA, FB, FC;
};

class TParaDiccion : public TParaTool {
 public:
  TParaDiccion(const QString& text, int sourcePos, TParaSize size, TFontFormat* format, int length, float ascent,
               float descent, const QString& word);
  std::unique_ptr<TActionBase> CreateAction(int event) override;
  const QString& Word() const { return FWord; }
  bool SameTool(const TParaNode* other) const override { return dynamic_cast<const TParaDiccion*>(other); }

 private:
  QString FWord;
};

// A small push button drawn from the skin's button strip (or an outline without it).
class TParaButton : public TParaNode {
 public:
  enum TState { bsNormal = 0, bsHot = 1, bsPressed = 2 };
  TParaButton(int a, int b, int c, bool flag, int sourcePos);
  float GetWidth() const override { return FWidth; }
  void Draw(TPaintNode& state) override;
  void Arrange(TPaintNode& state) override;
  bool IsBeforeX(float x) override;
  int CharToX(TParaMeasurer& measurer, float& x, int pos) override;
  int XToChar(TParaMeasurer& measurer, float& x, float atX) override;
  bool HitTest(float x, float y) override;
  bool MouseState(int event) override;
  std::unique_ptr<TActionBase> CreateAction(int event) override;

  int A() const { return FA; }
  int B() const { return FB; }
  int C() const { return FC; }
  bool Flag() const { return FFlag; }
  int State() const { return FState; }
  float DrawnX() const { return FDrawnX; }
  float DrawnY() const { return FDrawnY; }
  float Height() const { return FHeight; }
  // The drawn rectangle, each edge truncated to pixels.
  TRect ButtonRect() const;

 private:
  int FA, FB, FC;
  bool FFlag;
  int FState = bsNormal;
  float FArrangedX = 0, FDrawnX = 0, FDrawnY = 0, FWidth, FHeight;
};

// Changes the colour of everything drawn after it, across lines.
class TParaColor : public TParaNode {
 public:
  explicit TParaColor(TColor color) : TParaNode(-1), FColor(color) {}
  void Draw(TPaintNode& state) override { state.CurrentColor = FColor; }
  TColor Color() const { return FColor; }

 private:
  TColor FColor;
};

// One or more spaces between words of a justified line; arranged with the line's stretch.
class TParaSpace : public TParaNode {
 public:
  TParaSpace(int count, int sourcePos, float width) : TParaNode(sourcePos), FCount(count), FWidth(width) {}
  float GetWidth() const override { return FWidth; }
  void Draw(TPaintNode& state) override { Advance(state); }
  void Arrange(TPaintNode& state) override;
  bool IsBeforeX(float x) override { return x < FArrangedX + FWidth; }
  bool ContainsChar(int pos) const override { return pos < SourcePos() + FCount; }
  int CharToX(TParaMeasurer& measurer, float& x, int pos) override;
  int XToChar(TParaMeasurer& measurer, float& x, float atX) override;

  int Count() const { return FCount; }
  float ArrangedX() const { return FArrangedX; }
  void SetWidth(float width) { FWidth = width; }

 private:
  int FCount;
  float FWidth;
  float FArrangedX = 0;
};

// A jump to a stop measured from the line's origin, with an optional bullet picture before it.
class TParaTab : public TParaNode {
 public:
  static constexpr int KindPlain = -1;
  static constexpr int KindIndent = 49;
  TParaTab(int stop, int sourcePos, int sourceLength, int kind)
      : TParaNode(sourcePos), FStop(stop), FKind(kind), FSourceLength(sourceLength) {}
  void Draw(TPaintNode& state) override;
  void Advance(TPaintNode& state) override { state.RunningX = float(FStop); }
  void Arrange(TPaintNode& state) override;
  bool IsBeforeX(float x) override { return x < float(FStop); }
  int CharToX(TParaMeasurer& measurer, float& x, int pos) override;
  int XToChar(TParaMeasurer& measurer, float& x, float atX) override;

  int Stop() const { return FStop; }
  int Kind() const { return FKind; }
  int SourceLength() const { return FSourceLength; }
  float RecordedX() const { return FRecordedX; }

 private:
  float FRecordedX = 0;
  int FStop;
  int FKind;
  int FSourceLength;
};

// Moves the running x to the hanging indent of a list item's following lines.
class TParaIndent : public TParaNode {
 public:
  explicit TParaIndent(float x) : TParaNode(-1), FX(x) {}
  void Draw(TPaintNode& state) override { Advance(state); }
  void Advance(TPaintNode& state) override { state.RunningX = FX; }
  void Arrange(TPaintNode& state) override;
  float X() const { return FX; }
  float RecordedX() const { return FRecordedX; }

 private:
  float FX;
  float FRecordedX = 0;
};

// ---------------------------------------------------------------------------------------------------------
// One line of nodes.
class TParaLine {
 public:
  TParaLine() = default;
  TParaLine(const TParaLine&) = delete;
  TParaLine& operator=(const TParaLine&) = delete;

  // The node becomes the last one, linked both ways.
  TParaNode* Append(std::unique_ptr<TParaNode> node);
  TParaNode* First() const { return FNodes.empty() ? nullptr : FNodes.front().get(); }
  TParaNode* Last() const { return FNodes.empty() ? nullptr : FNodes.back().get(); }
  int NodeCount() const { return int(FNodes.size()); }
  TParaNode* Node(int index) const { return FNodes[size_t(index)].get(); }

  // Prepares the running state for this line at the paragraph width (alignment and stretch).
  void SetUp(TPaintNode& state, float paragraphWidth);
  void Arrange(TPaintNode& state, float paragraphWidth);
  void Draw(TPaintNode& state, float paragraphWidth);
  // The first node whose hit test accepts the point, or null.
  TParaNode* HitTest(float x, float y) const;

  float WrapWidth = 0;
  float X = 0;
  float Height = 0;
  float SpaceTotal = 0;
  float BaselineOffset = 0;
  float FirstHalfLeading = 0;
  float Spacing = 0;
  int SpaceCount = 0;
  int Alignment = 0;
  bool HardEnded = false;
  TParaLine* NextLine = nullptr;
  TParaLine* PrevLine = nullptr;
  float ArrangedOriginX = 0;
  float ArrangedWidth = 0;
  float Top = 0;
  int SourceStart = 0;

 private:
  std::vector<std::unique_ptr<TParaNode>> FNodes;
};

using TParaLines = std::vector<std::unique_ptr<TParaLine>>;

// Whether a link address of a book text may be handed to the desktop's opener: only http and https
// addresses with a host, and mailto addresses. Books are outside input, and the opener would also run
// local files and other schemes.
bool IsOpenableLinkUrl(const QString& url);
// As IsOpenableLinkUrl; a refused address is reported in a message box.
bool CheckLinkUrl(const QString& url);

// Float to whole pixels: toward zero, saturating at the ends of the 32-bit range (NaN gives 0).
int TruncPixels(double value);
