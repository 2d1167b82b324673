// The rows of the index panels: an indented caption with an optional number label in front of it, drawn
// with GDI+, and a level that lets the panel fold a row's followers under it. TIndexLetter is the letter
// header of the dictionary; TRowPaintInfo is what the panel hands every row for painting.
//
// Coordinates: a row is measured from its own left reference (0); the panel paints it with that reference
// at x (the row area's left edge, or its right edge in right-to-left mode) and its top at y.
//
// The dictionary builders read the book database through the data module's statements (SqlQueryA).
//
// Ownership: rows are owned by the list that holds them; the font is borrowed from the panel.
#pragma once

#include "common/ListObject.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace Gdiplus {
class Font;
class Graphics;
class SolidBrush;
class StringFormat;
}  // namespace Gdiplus
class TStringList;

// Pixels of indent per level, and the indent of level 0.
constexpr int kIndexIndentStep = 24;
constexpr int kIndexIndentBase = 4;

// The painting record of one index panel: text, selected-text and shadow brushes (opaque black until the
// panel recolours them), a copy of the typographic string format and the reading order.
class TRowPaintInfo {
 public:
  TRowPaintInfo();
  ~TRowPaintInfo();
  TRowPaintInfo(const TRowPaintInfo&) = delete;
  TRowPaintInfo& operator=(const TRowPaintInfo&) = delete;

  // 0 left to right, 1 right to left; the format's right-to-left flag follows.
  void SetRightToLeft(int32_t value);
  int32_t RightToLeft() const { return FRightToLeft; }

  std::unique_ptr<Gdiplus::SolidBrush> TextBrush;
  std::unique_ptr<Gdiplus::SolidBrush> SelectBrush;
  std::unique_ptr<Gdiplus::SolidBrush> ShadowBrush;
  std::unique_ptr<Gdiplus::StringFormat> Format;

 private:
  int32_t FRightToLeft = 0;
};

class TIndexRow : public TBaseObject {
 public:
  TIndexRow() = default;
  QString GetClassName() const override;

  // Measures label and caption with the row's font; sets LabelX and Width and returns the width.
  virtual int Measure(Gdiplus::Graphics* g, int rightToLeft, int availWidth, int availHeight);
  // Inside the span [LabelX, LabelX + Width) (or [LabelX + Width, LabelX) for a negative width).
  virtual bool HitTestX(int x) const;
  virtual void Paint(Gdiplus::Graphics* g, int x, const TRowPaintInfo& info, int y);
  virtual void SetRow(int32_t value, int32_t level, const QString& caption, const QString& label);

  // Level and indent (level × 24 + 4).
  void SetLevel(int32_t level);

  int32_t Indent = 0;
  int32_t Level = 0;
  QString Label;
  QString Caption;
  Gdiplus::Font* Font = nullptr;  // borrowed; set by the panel before measuring
  bool Hot = false;
  bool Expanded = true;
  bool Selected = false;
  int32_t Value = 0;  // the code the row stands for; 0 for headers
  int32_t LabelX = 0;
  int32_t Width = 0;
  // The two further values: the running page number of the contents panel, and a section row's style code.
  int32_t Number = 0;
  int32_t Extra = 0;
};

// The letter header of the dictionary: measured across the available width and underlined twice.
class TIndexLetter : public TIndexRow {
 public:
  QString GetClassName() const override;
  int Measure(Gdiplus::Graphics* g, int rightToLeft, int availWidth, int availHeight) override;
  void Paint(Gdiplus::Graphics* g, int x, const TRowPaintInfo& info, int y) override;
};

// The first letter under which a dictionary word is listed: the word trimmed and upper-cased, with the
// accented vowels Á É Í Ó Ú taken as A E I O U; empty for a word that is empty after trimming.
QString DictionaryLetter(const QString& word);

// Fills the string list with every dictionary word (its code as the item's object), sorted.
void LoadDictionaryWordList(TStringList& words);
// Replaces the rows of the list with the words: a letter header whenever the first letter changes, then
// one row per word with its code. A word that is empty after trimming opens no header.
void BuildDictionaryIndexRows(const TStringList& words, TListObject& rows);
