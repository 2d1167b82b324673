/*
 * Keeps a scrolling list of text rows in step with its items, its scroll bar and the mouse and
 * keys. A change of the items passes from TItems to ItemsChanged and on to SetItemIndex, which
 * clamps the selection, derives the top row and hands it to the scroll bar; the bar's OnChange
 * writes the top row back. Paint measures the row height and page size, and RowAt and the
 * scrolling work from these. MouseMove sets the hot row that the other mouse methods then act on.
 */
#include "page/CtrlListBox.h"

#include "common/PictureUtils.h"
#include "common/TextFont.h"
#include "page/CtrlCommon.h"

// With Top 10, a border of 1 and rows 16 high, y = 43 gives (43 - 1 - 10) / 16 = 2; with TopIndex
// 5 that is item 7.
int32_t ListRowAt(const TListRows& rows, int32_t x, int32_t y) {
  // Also keeps the division below from dividing by zero.
  if (rows.ItemHeight <= 0) return -1;
  // Integer division toward zero: a point on the border just above the first row counts as that row.
  const int32_t row = (y - rows.BrdSize - rows.Top) / rows.ItemHeight;
  const int32_t inner = x - (rows.Left + rows.BrdSize);
  if (inner < 0 || inner >= rows.Width - 2 * rows.BrdSize || row < 0) return -1;
  // Added in 64 bits so that a large TopIndex cannot wrap; the result is below Count, so it fits
  // back into 32.
  const int64_t index = int64_t(row) + rows.TopIndex;
  return index < rows.Count ? int32_t(index) : -1;
}

int32_t ClampListIndex(int32_t index, int32_t count) {
  // For an empty list this limit is -1, so whatever index is asked for ends as no selection.
  if (index > count - 1) index = count - 1;
  if (index < -1) index = -1;
  return index;
}

// With 5 rows to a page and top row 0, selecting row 7 gives 7 - 5 + 1 = 3, so rows 3 to 7 show.
int32_t ListTopIndexFor(int32_t index, int32_t topIndex, int32_t pageSize) {
  if (index < topIndex) topIndex = index;
  // An index of -1 has just pulled the top row to -1; clearing the selection thus scrolls to the
  // start.
  if (topIndex < 0) topIndex = 0;
  // Until the first paint the page size is 0 and says nothing about what is visible: scrolling down by it
  // would put the row above the view. The row is scrolled into view once the page is measured.
  if (pageSize > 0 && topIndex < index - pageSize + 1) topIndex = index - pageSize + 1;
  return topIndex;
}

// ---- TCtrlListBox ----

// The item list, telling the list box about every change.
class TCtrlListBox::TItems : public TStringList {
 public:
  // The overrides change the strings first and notify afterwards, because ItemsChanged reads the
  // new count.
  explicit TItems(TCtrlListBox* owner) : FOwner(owner) {}
  void Put(int index, const QString& text) override {
    TStringList::Put(index, text);
    FOwner->ItemsChanged();
  }
  void Insert(int index, const QString& text) override {
    TStringList::Insert(index, text);
    FOwner->ItemsChanged();
  }
  int Add(const QString& text) override {
    const int index = TStringList::Add(text);
    FOwner->ItemsChanged();
    return index;
  }
  void Delete(int index) override {
    TStringList::Delete(index);
    FOwner->ItemsChanged();
  }
  void Clear() override {
    TStringList::Clear();
    FOwner->ItemsChanged();
  }
  // The selection is a row number, not a string, so after sorting it may stand on another text.
  void Sort() override {
    TStringList::Sort();
    FOwner->ItemsChanged();
  }

 private:
  TCtrlListBox* FOwner;
};

// Members are built in the order of their declaration, the items before the scroll bar.
// ItemsChanged uses both, so no item may be added before the constructor's body.
TCtrlListBox::TCtrlListBox()
    : FSelBackBrush(std::make_unique<Gdiplus::SolidBrush>(Gdiplus::Color(ColorToArgb(0xDCDCDC, 255)))),
      FSelTextBrush(std::make_unique<Gdiplus::SolidBrush>(Gdiplus::Color(ColorToArgb(0xC00000, 255)))),
      FHotTextBrush(std::make_unique<Gdiplus::SolidBrush>(Gdiplus::Color(ColorToArgb(0xC00000, 255)))),
      FPressedTextBrush(std::make_unique<Gdiplus::SolidBrush>(Gdiplus::Color(ColorToArgb(0xDC8000, 255)))),
      FOnDrawItem(&TCtrlListBox::DrawItemText),
      FFont(std::make_unique<TTextFont>()),
      FItems(std::make_unique<TItems>(this)),
      FScrollBar(std::make_unique<TCtrlScrollBar>()) {
  FScrollBar->SetHorizontal(0);
  FScrollBar->LoadSkin(SkinPackage, QStringLiteral("VertBar11.bmp"));
  // Goes past SetItemIndex, so scrolling with the bar may move the selected row out of view.
  FScrollBar->OnChange = [this](TCtrlScrollBar*, int32_t position) { FTopIndex = position; };
}

TCtrlListBox::~TCtrlListBox() = default;

QString TCtrlListBox::GetClassName() const { return QStringLiteral("TCtrlListBox"); }

TStringList* TCtrlListBox::Items() const { return FItems.get(); }

void TCtrlListBox::DrawItemText(Gdiplus::Graphics* g, const TListItemPaintInfo& info) {
  g->DrawString(info.Text, int(info.Text.size()), info.Font, info.Rect, nullptr, info.Brush);
}

void TCtrlListBox::SetItems(const TStrings* items) {
  if (items == nullptr || items == FItems.get()) return;
  FItems->Assign(*items);
}

// Rows change height with the font; a page size of 0 is the mark that makes Paint measure the page
// anew.
void TCtrlListBox::SetFont(const TTextFont* font) {
  if (font == nullptr || font == FFont.get()) return;
  FFont->CopyFrom(font);
  FScrollBar->SetPageSize(0);  // measured again at the next paint
}

void TCtrlListBox::ItemsChanged() {
  // The new maximum must be set first, as the visibility test reads it. Before the page is
  // measured any item at all shows the bar; Paint corrects that.
  FScrollBar->SetMax(FItems->Count());
  FScrollBar->SetVisible(FScrollBar->GetPageSize() < FScrollBar->GetMax());
  SetItemIndex(FItemIndex);
}

// Does not call FOnChange; the key and mouse handlers do that themselves, so code can select a row
// silently.
void TCtrlListBox::SetItemIndex(int32_t index) {
  FItemIndex = ClampListIndex(index, FItems->Count());
  FTopIndex = ListTopIndexFor(FItemIndex, FTopIndex, FScrollBar->GetPageSize());
  FScrollBar->SetPosition(FTopIndex);
}

int32_t TCtrlListBox::RowAt(int x, int y) const {
  return ListRowAt(TListRows{FLeft, FTop, FWidth, FBrdSize, FItemHeight, FTopIndex, FItems->Count()}, x, y);
}

void TCtrlListBox::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  if (g == nullptr) return;
  const Gdiplus::GraphicsState state = g->Save();
  g->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  Gdiplus::Font* font = FFont->GetFont();
  // Rounded to the nearest pixel plus 2 for spacing: a font height of 15.6 gives rows of 18.
  FItemHeight = int32_t(font->GetHeight(g) + 0.5f) + 2;
  if (FScrollBar->GetPageSize() == 0) {
    // The bar is as high as the list only after UpdateLayout, so layout has to come before this
    // measurement.
    const int32_t page = FScrollBar->Height() / FItemHeight;
    FScrollBar->SetPageSize(page);
    FScrollBar->SetSmallChange(1);
    FScrollBar->SetLargeChange(page - 1);
    FScrollBar->SetVisible(FScrollBar->GetMax() > page);
    FTopIndex = ListTopIndexFor(FItemIndex, FTopIndex, page);
    FScrollBar->SetPosition(FTopIndex);
  }
  const int64_t border = FBrdSize;
  const float x0 = float(FLeft + border - originX);
  float y = float(FTop + border - originY);
  const float bottom = float(int64_t(FTop) - originY + FHeight - border);
  const float innerWidth = float(FWidth - 2 * border);
  const float innerHeight = float(FHeight - 2 * border);
  g->SetClip(Gdiplus::RectF(x0, y, innerWidth, innerHeight));
  const float textX = FBrdSize != 0 ? x0 + 3 : x0;
  // A row that starts above the bottom edge is still drawn, and the clip cuts off what sticks out.
  for (int32_t row = FTopIndex; row < FItems->Count() && y < bottom; ++row) {
    Gdiplus::Brush* brush = FFont->GetBrush();
    if (row == FItemIndex) {
      g->FillRectangle(FSelBackBrush.get(), Gdiplus::RectF(x0, y, innerWidth, float(FItemHeight)));
      brush = FSelTextBrush.get();
    } else if (row == FHotIndex) {
      brush = FPressed ? FPressedTextBrush.get() : FHotTextBrush.get();
    }
    const TListItemPaintInfo info{row, row == FItemIndex, FItems->Get(row), font, brush,
                                  Gdiplus::RectF(textX, y, innerWidth, float(FItemHeight))};
    if (FOnDrawItem) FOnDrawItem(g, info);
    y += float(FItemHeight);
  }
  // Lifts the clip first: the scroll bar lies outside the list's rectangle and would be cut away.
  g->Restore(state);
  if (FScrollBar->Visible()) FScrollBar->PaintControl(g, originX, originY, layer);
  TCtrlObject::Paint(g, originX, originY, layer);
}

void TCtrlListBox::UpdateLayout(Gdiplus::Graphics* g) {
  TCtrlObject::UpdateLayout(g);
  FScrollBar->MoveTo(ClampToInt(int64_t(FLeft) + FWidth + 2), FTop);
  FScrollBar->Resize(0, FHeight);
}

bool TCtrlListBox::HitTest(int x, int y) const {
  if (FScrollBar->Visible() && FScrollBar->HitTest(x, y)) return true;
  // RowAt knows nothing of the list's height, so its answer alone is not enough.
  return TCtrlObject::HitTest(x, y) && RowAt(x, y) >= 0;
}

bool TCtrlListBox::MouseMove(int x, int y) {
  const bool bar = FScrollBar->MouseMove(x, y);
  const int32_t hot = FScrollBar->HitTest(x, y) ? -1 : RowAt(x, y);
  if (hot != FHotIndex) {
    FHotIndex = hot;
    return true;
  }
  return bar;
}

bool TCtrlListBox::MouseDown(int x, int y) {
  const bool bar = FScrollBar->MouseDown(x, y);
  if (FScrollBar->HitTest(x, y)) return bar;
  // Set only for presses off the bar, so that MouseUp knows whether the release belongs to the
  // bar.
  FPressed = true;
  return FHotIndex >= 0 || bar;
}

bool TCtrlListBox::MouseUp(int x, int y) {
  if (!FPressed) return FScrollBar->MouseUp(x, y);
  if (FHotIndex >= 0) {
    // Set without scrolling, and reported even when the row was already selected.
    FItemIndex = FHotIndex;
    if (FOnChange) FOnChange(FHotIndex);
  }
  FPressed = false;
  return FHotIndex >= 0;
}

void TCtrlListBox::MouseDblClick(int x, int y) {
  const int32_t row = RowAt(x, y);
  // Keys reset the hot row, so a double click after one counts only once the mouse has moved.
  if (row >= 0 && row == FHotIndex && FOnDblClick) FOnDblClick(row);
}

void TCtrlListBox::KeyDown(WORD& key) {
  const int32_t count = FItems->Count();
  switch (key) {
    case 35:  // End
      FHotIndex = -1;
      SetItemIndex(count - 1);
      if (FItemIndex >= 0 && FOnChange) FOnChange(FItemIndex);
      break;
    case 36:  // Home
      FHotIndex = -1;
      SetItemIndex(0);
      if (FOnChange) FOnChange(FItemIndex);
      break;
    case 38:  // Up
      if (FItemIndex == 0) break;
      FHotIndex = -1;
      // With nothing selected, Up starts from the last row: -1 among 5 items becomes 4.
      SetItemIndex(FItemIndex < 0 ? count - 1 : FItemIndex - 1);
      if (FOnChange) FOnChange(FItemIndex);
      break;
    case 40:  // Down
      FHotIndex = -1;
      SetItemIndex(FItemIndex + 1);
      if (FOnChange) FOnChange(FItemIndex);
      break;
    default:
      return;
  }
  // Zero marks the key as used, also for Up on the first row, where nothing changes; other keys
  // returned above untouched.
  key = 0;
}
