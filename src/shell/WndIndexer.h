// TWndIndexer: the base of the viewer's index panels (contents, media, dictionary, exams, questions). A
// skinned panel docked at the left or right of the book window that shows a flat list of index rows forming
// a tree through their levels: rows fold and unfold, the row under the pointer is drawn embossed, a click
// selects a row and the subclass turns it into a command, and when the book window shows a page (command
// 123) the panel marks and reveals the matching row. Two drawn scroll bars scroll it by rows (vertical) and
// by pixels (horizontal), and its free edge can be dragged to resize it.
//
// Rows are 18 pixels high. The visible walk from a list index counts a row when leaf rows are shown or
// its code is 0, and skips every row that lies inside a folded row (a deeper level after it).
//
// Coordinates: the panel's client pixels; the row area lies inside the margins. The panel owns its rows,
// bars and paint info; the header picture belongs to the skin.
#pragma once

#include "shell/WndPanel.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace Gdiplus {
class Font;
class Image;
}  // namespace Gdiplus
class TIndexRow;
class TRowPaintInfo;
class TStyleBookIndex;
class TWndScrollBar;

constexpr int kIndexRowHeight = 18;
constexpr int kIndexMinWidth = 160;
constexpr int kIndexMaxWidth = 512;
// The command of a section style change (the contents panel reveals a page inside a styled section).
constexpr int32_t cmdSectionStyle = 144;

class TWndIndexer : public TWndPanel {
 public:
  TWndIndexer();
  ~TWndIndexer() override;

  QString GetClassName() const override;

  // ---- Slots of the panels ----
  // The subclass sends its command for the row; the base does nothing.
  virtual void RowSelected(TIndexRow* row);
  // The subclass fills the row list; the base does nothing.
  virtual void LoadRows(intptr_t parameter);
  // Marks the row selected and unfolds the rows that hold it; changed tells whether any was unfolded.
  // Returns the row's visible position.
  virtual int RevealRow(int index, int level, bool& changed);
  virtual TIndexRow* NextSection();
  virtual TIndexRow* PrevSection();
  // The font a row is measured and drawn with.
  virtual Gdiplus::Font* GetRowFont(int index, TIndexRow* row);
  virtual void ApplyStyle(TStyleBookIndex* style);
  virtual void GetSectionNames(QString& previous, QString& next, int& number, QString& current);
  // Measures the rows, then the scroll ranges.
  virtual void RefreshRows();

  // ---- Rows ----
  void Reload(intptr_t parameter);
  void SetMargins(const TRect& margins);
  void MeasureRows();
  void UpdateScrollRanges();
  int CountVisibleRows() const;
  int VisiblePosition(const TIndexRow* row) const;
  // The row whose caption span holds the point; null for the blank part of a row, the area above or below
  // the rows and the margins.
  TIndexRow* RowAt(int x, int y) const;
  bool IsGroupRow(int index, int level) const;
  TListObject* Rows() const { return FRows.get(); }
  TIndexRow* Row(int index) const;
  int IndexOfRow(const TIndexRow* row) const;

  // ---- Navigation ----
  void NextPage();
  void PrevPage();
  // With leaf rows shown, the row itself; otherwise the first page directly under it (nothing without one).
  void SelectRow(TIndexRow* row);
  void SelectNextSection();
  void SelectPrevSection();
  TIndexRow* GetBookRow() const;
  int FindCodeByNumber(int number) const;
  int GetFirstCode() const;
  int GetStartCode() const;

  // ---- State ----
  const TRect& Margins() const { return FMargins; }
  TWndScrollBar* VertBar() const { return FVertBar.get(); }
  TWndScrollBar* HorzBar() const { return FHorzBar.get(); }
  TRowPaintInfo* PaintInfo() const { return FPaintInfo.get(); }
  // The text, selected-text and shadow colours (opaque).
  void SetRowColors(TColor text, TColor selected, TColor shadow);
  int FirstCode() const { return FFirstCode; }
  void SetFirstCode(int code) { FFirstCode = code; }
  int StartCode() const { return FStartCode; }
  void SetStartCode(int code) { FStartCode = code; }
  int MinWidth() const { return FMinWidth; }
  void SetMinWidth(int width) { FMinWidth = std::max(width, kIndexMinWidth); }
  int MaxWidth() const { return FMaxWidth; }
  TIndexRow* HotRow() const { return FHotRow; }
  TIndexRow* CurrentSection() const { return FCurrentSection; }
  void SetCurrentSection(TIndexRow* row) { FCurrentSection = row; }
  TIndexRow* CurrentRow() const { return FCurrentRow; }
  int CurrentNumber() const { return FCurrentNumber; }
  int FirstVisible() const { return FFirstVisible; }
  bool ShowLeafRows() const { return FShowLeafRows; }
  void SetShowLeafRows(bool show) { FShowLeafRows = show; }
  bool Resizing() const { return FResizing; }
  // The skin's header picture (not owned) and its left, top, right and bottom insets.
  void SetHeader(Gdiplus::Image* image, const TRect& insets);
  Gdiplus::Image* HeaderImage() const { return FHeaderImage; }

  // ---- Window ----
  void AfterCreateHandle() override;
  void Resize(int width, int height) override;
  void AlignWindows() override;
  void DrawControls(Gdiplus::Graphics* graphics) override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;
  void MouseWheel(WORD keys, int delta, int screenX, int screenY) override;
  void HandleCommand(TActionBase* action) override;

 protected:
  // Calls the function with the list index and row of every row of the visible walk from the index, until
  // it returns false.
  template <typename F>
  void WalkVisible(int from, F f) const;
  // The grip where the panel's free edge is dragged.
  bool OverGrip(int x) const;
  void SetHotRow(TIndexRow* row);

  TRect FMargins;
  std::unique_ptr<TWndScrollBar> FVertBar;
  std::unique_ptr<TWndScrollBar> FHorzBar;
  TColor FTextColor = 0;
  TColor FSelectColor = 0;
  TColor FShadowColor = 0;
  int32_t FFirstCode = 0;
  int32_t FStartCode = 0;
  int32_t FMinWidth = kIndexMinWidth;
  int32_t FMaxWidth = kIndexMaxWidth;
  std::unique_ptr<TListObject> FRows;
  TIndexRow* FHotRow = nullptr;
  TIndexRow* FCurrentSection = nullptr;
  TIndexRow* FCurrentRow = nullptr;
  std::unique_ptr<TRowPaintInfo> FPaintInfo;
  Gdiplus::Image* FHeaderImage = nullptr;
  TRect FHeaderInsets;
  int32_t FCurrentNumber = 0;
  int32_t FFirstVisible = 0;
  int32_t FWidthAtPress = 0;
  bool FShowLeafRows = true;
  bool FResizing = false;
};
