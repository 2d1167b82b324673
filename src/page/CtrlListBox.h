// The drawn single-selection list of text rows, with a hot row, keys, double click, a replaceable row
// painter and its own vertical scroll bar to its right.
//
// The row arithmetic below is in the list's container coordinates.
#pragma once

#include "page/CtrlObject.h"
#include "page/CtrlScrollBar.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Types.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TTextFont;

// The geometry the row arithmetic needs: the list's rectangle, its border, the row height from the last
// paint (0 before it), the first visible row and the row count.
struct TListRows {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t BrdSize = 0;
  int32_t ItemHeight = 0;
  int32_t TopIndex = 0;
  int32_t Count = 0;
};

// The row under a point, or -1: left of the rows, right of them, a row or more above the first, or below the
// last (the row is found by integer division toward zero, so the strip just above the first row counts as
// that row). Before the first paint the row height is unknown and no point lies on a row.
int32_t ListRowAt(const TListRows& rows, int32_t x, int32_t y);
// A selection clamped to -1 ... count - 1.
int32_t ClampListIndex(int32_t index, int32_t count);
// The first visible row after selecting `index`: scrolled up to it, or down just far enough to show it
// among `pageSize` rows, never below 0. A page size of 0 (not measured yet) scrolls only up.
int32_t ListTopIndexFor(int32_t index, int32_t topIndex, int32_t pageSize);

// What the row painter is handed for each visible row.
struct TListItemPaintInfo {
  int32_t Index = 0;
  bool Selected = false;
  QString Text;
  Gdiplus::Font* Font = nullptr;      // the list's font
  Gdiplus::Brush* Brush = nullptr;    // the text colour of the row's state
  Gdiplus::RectF Rect;                // where the row's text goes
};

class TCtrlListBox : public TCtrlObject {
 public:
  using TDrawItemEvent = std::function<void(Gdiplus::Graphics* g, const TListItemPaintInfo& info)>;
  using TIndexEvent = std::function<void(int32_t index)>;

  // The scroll bar takes its picture "VertBar11.bmp" from the skin package.
  TCtrlListBox();
  ~TCtrlListBox() override;

  QString GetClassName() const override;
  // The visible rows from TopIndex, the selected one filled, then the scroll bar and the border. The row
  // height and the page size are measured at the first paint and after a font change.
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // The scroll bar goes 2 pixels right of the list, as high as the list.
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // The scroll bar, or a row: the empty space below the last row is not taken.
  bool HitTest(int x, int y) const override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  // The row hot at the release becomes the selection.
  bool MouseUp(int x, int y) override;
  void MouseDblClick(int x, int y) override;
  // End, Home, Up and Down move the selection.
  void KeyDown(WORD& key) override;

  // Copies the strings into the items (nothing when they are the items).
  void SetItems(const TStrings* items);
  void SetFont(const TTextFont* font);
  // Clamped to -1 ... count - 1, and scrolled into view.
  void SetItemIndex(int32_t index);
  void SetFlag(bool value) { FFlag = value; }
  void SetOnDrawItem(TDrawItemEvent event) { FOnDrawItem = std::move(event); }
  void SetOnChange(TIndexEvent event) { FOnChange = std::move(event); }
  void SetOnDblClick(TIndexEvent event) { FOnDblClick = std::move(event); }
  // The built-in row painter: the whole text in the row's font and brush.
  static void DrawItemText(Gdiplus::Graphics* g, const TListItemPaintInfo& info);

  // Changes of the items re-clamp the selection and resize the scroll bar.
  TStringList* Items() const;
  TCtrlScrollBar* ScrollBar() const { return FScrollBar.get(); }
  TTextFont* Font() const { return FFont.get(); }
  int32_t ItemIndex() const { return FItemIndex; }
  int32_t TopIndex() const { return FTopIndex; }
  int32_t HotIndex() const { return FHotIndex; }
  int32_t ItemHeight() const { return FItemHeight; }
  bool Flag() const { return FFlag; }
  // The row under a point, or -1.
  int32_t RowAt(int x, int y) const;

 private:
  class TItems;
  void ItemsChanged();

  std::unique_ptr<Gdiplus::SolidBrush> FSelBackBrush;
  std::unique_ptr<Gdiplus::SolidBrush> FSelTextBrush;
  std::unique_ptr<Gdiplus::SolidBrush> FHotTextBrush;
  std::unique_ptr<Gdiplus::SolidBrush> FPressedTextBrush;
  TDrawItemEvent FOnDrawItem;
  bool FPressed = false;
  int32_t FHotIndex = -1;
  int32_t FItemHeight = 0;
  std::unique_ptr<TTextFont> FFont;
  std::unique_ptr<TItems> FItems;
  std::unique_ptr<TCtrlScrollBar> FScrollBar;
  bool FFlag = false;
  TColor FHotTextColor = 0xC00000;
  TColor FPressedTextColor = 0xDC8000;
  TColor FSelTextColor = 0xC00000;
  TColor FSelBackColor = 0xDCDCDC;
  int32_t FItemIndex = -1;
  int32_t FTopIndex = 0;
  TIndexEvent FOnChange;
  TIndexEvent FOnDblClick;
};
