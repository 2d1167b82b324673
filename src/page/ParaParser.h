// The reader of the paragraph markup: plain text with one-letter tags between angle brackets ("<B>",
// "<C $FF0000>", "<T 3>", "<G alfa>", ...). It reads the text once, measures it while it reads, breaks it
// into lines at the wrap width and returns the lines of nodes (ParaObject.h).
//
// A parser lives for one layout. The lines it returns belong to the caller; the formats it adds go into
// the caller's format list, which must outlive the lines.
#pragma once

#include "page/ParaObject.h"

#include <QString>

#include <cstdint>
#include <vector>

class TParaParser {
 public:
  TParaParser(const QString& text, TFontFormatList* formats, int paragraphWidth);
  ~TParaParser();
  TParaParser(const TParaParser&) = delete;
  TParaParser& operator=(const TParaParser&) = delete;

  // Alignment of the lines begun from now on: 0 left, 1 centre, 2 right, 3 justify.
  void SetAlignment(int alignment) { FAlignment = alignment; }
  // Whether a line feed character ends the line.
  void SetLineFeedBreaks(bool on) { FLineFeedBreaks = on; }
  bool HasJustifiedLines() const { return FHasJustified; }

  // Reads the whole text with the base font and returns its lines (never empty).
  TParaLines Parse(TParaMeasurer& measurer, const TFontFormat* baseFormat);

  // The symbol table: the character code of the name in the "Symbol" face, or -1.
  static int FindSymbol(const QString& name);

 private:
  // Tag arguments, read from FArg onwards.
  void SkipSpaces();
  bool ReadInteger(int& value);
  bool ReadNumber(double& value);
  QString ReadString();
  bool ReadColor(TColor& value);
  // Moves past the next '>' (or to the end of the text).
  void SkipTag();

  void HandleTag();
  void AddChar(QChar ch, int charPos, bool nonBreakingSpace);
  void Flush(int count = -1);
  // The first text or symbol of a line while a list item lasts: the line starts at the hanging indent.
  void IndentLineStart();
  void AppendRunNode(const QString& text, int length);
  // Lets the measurer measure ahead the run as it will grow from the current character on.
  void MeasureRunAhead();
  void MeasureInto(const QString& text, TFontFormat* format, TParaSize& size, float& ascent, float& descent);
  // As MeasureInto for a text already measured to the size given.
  void TakeInto(TFontFormat* format, const TParaSize& size, float& ascent, float& descent);
  void SoftBreak();
  void HardBreak();
  void StartLine();
  void FinishLine();
  void DoTab(int sourcePos, int sourceLength);
  void DoSymbol(int code);
  void DoButton(int a, int b, int c);
  void SetBreakOpportunity(int pos) { FResumePos = pos; }
  TParaLine* Line() const { return FLines.back().get(); }

  TParaMeasurer* FMeasurer = nullptr;
  const TFontFormat* FBase = nullptr;
  std::unique_ptr<TFontFormat> FFont;       // the font as the tags have set it
  std::unique_ptr<TFontFormat> FCommitted;  // the font of the run being collected
  TFontFormat* FCommittedEntry = nullptr;   // its entry in the format list
  TParaLines FLines;
  // The spaces and the last text (or symbol) of the current line, among its nodes.
  std::vector<TParaSpace*> FLineSpaces;
  TParaText* FLineLastText = nullptr;
  QString FTipText;
  QString FUrlText;
  int FTabWidth = 24;
  bool FLineHasContent = false;
  int FTabKind = -1;
  int FHangingIndent = 0;
  int FLinkTarget = 0;
  int FImgA = 0, FImgB = 0, FImgC = 0;
  int FParagraphWidth;
  int FRunLengthAtSpace = 0;
  int FResumePos = 0;
  // Where the content already placed on the current line ends in the text: a break never resumes before
  // it, or the text there would be read, and shown, twice.
  int FCommittedEnd = 0;
  int FTagStart = 0;
  int FRunStart = 0;
  int FRunEnd = 0;  // just past the source of the run's last character
  int FSpaceRunStart = 0;
  int FTabTagStart = 0;
  int FPendingSpaces = 0;
  int FSpacesSeen = 0;
  uint8_t FLinkMode = 0;
  bool FToolTipOn = false, FImgTipOn = false, FDictionaryOn = false;
  int FWrapWidth = 0;
  QString FRun;  // grows as needed: a run is never cut short
  // The text last measured ahead: the run then, and the text from FAheadSourceFrom to FAheadEnd. The
  // run as measured ahead now begins at FAheadAt in it.
  QString FAhead;
  int FAheadAt = 0;
  int FAheadSourceFrom = 0, FAheadEnd = -1;
  TFontFormat* FAheadFormat = nullptr;  // and its format
  // The glyphs the run was last measured with, and its length then (0: none). While every character
  // added is the next one of both the ahead text and the glyphs' text, measuring the run again would
  // measure it from those glyphs: its width is read from them directly.
  TParaGlyphs FAlong;
  int FAlongLength = 0;
  // The next tag, tab or line end measuring ahead stops at (or the end), looked for from FStopFrom.
  int FStopFrom = -1, FStopAt = -1;
  int FAlignment = 0;
  bool FLineFeedBreaks = false;
  bool FHasJustified = false;
  const QString FText;  // read only: never detached from the caller's text
  int FLength = 0;
  int FPos = 0;  // the next character to read
  int FArg = 0;  // the reading position inside a tag
  TFontFormatList* FFormats;
};
