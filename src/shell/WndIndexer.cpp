/*
 * Keeps a flat row list that acts as a tree through row levels, and maps between list indexes,
 * visible positions and pixels for drawing, hit tests and scrolling. Reload fills the list through
 * the subclass's LoadRows, measures the rows and then sets the scroll ranges, which need the
 * measured widths. A click folds or unfolds the row and passes a selection to RowSelected. The
 * current row changes later, when the page-shown command comes back to HandleCommand. The hot,
 * current and section pointers refer into the list, so they must be dropped whenever it is
 * cleared.
 */
#include "shell/WndIndexer.h"

#include "common/PictureUtils.h"
#include "page/CtrlCommon.h"
#include "page/CtrlObject.h"
#include "page/CtrlStyles.h"
#include "page/MainStyleList.h"
#include "common/Background.h"
#include "page/ListIndex.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/DCGraphics.h"
#include "shell/WndScrollBar.h"

#include <algorithm>

using namespace Gdiplus;

// Depends on parents standing before their children in the list. With levels 0, 1, 2, 1 and the
// second row folded, the third is skipped and the fourth ends the fold because its level is not
// deeper. The walk knows nothing of folds above its starting index, so that index should itself
// belong to a visible row.
template <typename F>
void TWndIndexer::WalkVisible(int from, F f) const {
  bool skipping = false;
  int skipLevel = 0;
  for (int i = std::max(from, 0); i < FRows->Count(); ++i) {
    auto* row = static_cast<TIndexRow*>(FRows->GetItem(i));
    if (skipping && row->Level > skipLevel) continue;  // inside a folded row
    skipping = !row->Expanded;
    skipLevel = row->Level;
    if ((FShowLeafRows || row->Value == 0) && !f(i, row)) return;
  }
}

TWndIndexer::TWndIndexer()
    : FVertBar(std::make_unique<TWndScrollBar>()),
      FHorzBar(std::make_unique<TWndScrollBar>()),
      FRows(std::make_unique<TListObject>(32)),
      FPaintInfo(std::make_unique<TRowPaintInfo>()) {}

// The row pointers are cleared before the list goes, so none is left pointing at a row while the
// list is released.
TWndIndexer::~TWndIndexer() {
  FVertBar.reset();
  FHorzBar.reset();
  FHotRow = FCurrentSection = FCurrentRow = nullptr;
  FRows.reset();
}

QString TWndIndexer::GetClassName() const { return QStringLiteral("TWndIndexer"); }

// ---- Slots ---------------------------------------------------------------------------------------------

void TWndIndexer::RowSelected(TIndexRow*) {}

void TWndIndexer::LoadRows(intptr_t) {}

// Climbs from the row towards the root, taking the nearest earlier row of each wanted level. For a
// row at level 2 the caller passes 1: the closest level 1 row above is unfolded, then the closest
// level 0 row. A missing row gives position 0 with nothing changed.
int TWndIndexer::RevealRow(int index, int level, bool& changed) {
  changed = false;
  TIndexRow* row = Row(index);
  if (row == nullptr) return 0;
  row->Selected = true;
  for (int i = index - 1; i >= 0 && level >= 0; --i) {
    TIndexRow* r = Row(i);
    if (r->Level != level) continue;
    if (!r->Expanded) {
      r->Expanded = true;
      changed = true;
    }
    --level;
  }
  // Unfolding changes the number of visible rows, so the ranges must be right before the caller
  // scrolls to the returned position.
  if (changed) UpdateScrollRanges();
  return VisiblePosition(row);
}

namespace {

// A header row directly holding a page: a row at exactly its level + 1 with a code, before any row of its
// level or above.
bool HoldsPage(const TListObject& rows, int index) {
  auto* header = static_cast<TIndexRow*>(rows.GetItem(index));
  if (header->Value != 0) return false;
  for (int i = index + 1; i < rows.Count(); ++i) {
    auto* r = static_cast<TIndexRow*>(rows.GetItem(i));
    if (r->Level <= header->Level) return false;
    if (r->Level == header->Level + 1 && r->Value > 0) return true;
  }
  return false;
}

}  // namespace

// Without a current section the first row becomes the current one, and the search starts after it.
// This is a lasting change of state, not just a lookup. Null means that no later header directly
// holds a page.
TIndexRow* TWndIndexer::NextSection() {
  if (FCurrentSection == nullptr && FRows->Count() > 0) FCurrentSection = Row(0);
  for (int i = IndexOfRow(FCurrentSection) + 1; i < FRows->Count(); ++i)
    if (HoldsPage(*FRows, i)) return Row(i);
  return nullptr;
}

TIndexRow* TWndIndexer::PrevSection() {
  if (FCurrentSection == nullptr) return NextSection();
  for (int i = IndexOfRow(FCurrentSection) - 1; i >= 0; --i)
    if (HoldsPage(*FRows, i)) return Row(i);
  return nullptr;
}

Gdiplus::Font* TWndIndexer::GetRowFont(int index, TIndexRow* row) {
  return IsGroupRow(index, row->Level) ? SharedFontBold : SharedFontRegular;
}

// The minimum width comes before the width check that uses it, and the margins come last because
// SetMargins runs Resize, which measures the rows again when the window exists.
void TWndIndexer::ApplyStyle(TStyleBookIndex* style) {
  if (style == nullptr) return;
  FreeBuffer();
  FHorzBar->SetHorizontal(1);
  FHorzBar->SetLineStep(8);
  FHorzBar->SetBigStep(24);
  FVertBar->SetBigStep(10);
  FMaxWidth = kIndexMaxWidth;
  SetMinWidth(style->BackInfo.GetMinWidth());
  if (Width() < FMinWidth) SetWidth(FMinWidth);
  SetRowColors(style->NormalColor, style->SelectColor, style->ShadowColor);
  FVertBar->SetSkin(SkinPackage, style->VertBarImage);
  FHorzBar->SetSkin(SkinPackage, style->HorzBarImage);
  // Over the skin's window picture the frame takes no sampled colours (the shared style keeps that).
  if (StyleList != nullptr && StyleList->BackgroundImage) style->BackInfo.Color = TPoint{0, 0};
  TBackground* background = Background();
  background->Reset();
  background->LoadImage(SkinPackage, style->BackgndImage);
  background->SetBackInfo(style->BackInfo);
  if (StyleList != nullptr) background->SetBackColor(StyleList->ColorBackg);
  if (style->BackInfo.BkType == 1) background->LoadTexture(SkinPackage, style->BackgPattern, style->BackgPattAng);
  TRect margins = style->ClientRect;
  Gdiplus::Image* logo = StyleList != nullptr ? StyleList->LogoImage.get() : nullptr;
  // The logo pushes the row area down: with a client top of 10 and a logo 60 pixels high the rows
  // start at 70. The background's origin moves by the same height, and both go back to the plain
  // skin values when there is no logo.
  if (logo != nullptr) {
    const int height = static_cast<int>(logo->GetHeight());
    SetHeader(logo, StyleList->LogoQVXRect);
    background->SetOrigin(0, height);
    margins.Top += height;
  } else {
    SetHeader(nullptr, TRect{});
    background->SetOrigin(0, 0);
  }
  SetMargins(margins);
}

// Both searches start from the current section. They are virtual and may move it, so it is put
// back after each one; a caller can ask for names without changing the panel's place. A side
// without a section leaves its name empty.
void TWndIndexer::GetSectionNames(QString& previous, QString& next, int& number, QString& current) {
  previous.clear();
  next.clear();
  current.clear();
  number = FCurrentNumber;
  if (FCurrentSection == nullptr) return;
  current = FCurrentSection->Caption;
  TIndexRow* saved = FCurrentSection;
  if (TIndexRow* p = PrevSection()) previous = p->Caption;
  FCurrentSection = saved;
  if (TIndexRow* n = NextSection()) next = n->Caption;
  FCurrentSection = saved;
}

void TWndIndexer::RefreshRows() {
  MeasureRows();
  UpdateScrollRanges();
}

// ---- Rows ------------------------------------------------------------------------------------------------

TIndexRow* TWndIndexer::Row(int index) const { return static_cast<TIndexRow*>(FRows->GetItem(index)); }

// The -1 for a null row is used on purpose by the searches: adding 1 starts them at the first row,
// and a downward loop from -1 does not run.
int TWndIndexer::IndexOfRow(const TIndexRow* row) const { return row != nullptr ? FRows->IndexOf(row) : -1; }

// Pointers and scroll index are reset before the list is cleared, because they refer to the old
// rows. With the first visible index at 0, the measuring that follows covers the whole new list.
void TWndIndexer::Reload(intptr_t parameter) {
  FHotRow = FCurrentSection = FCurrentRow = nullptr;
  FFirstVisible = 0;
  FRows->Clear(true);
  LoadRows(parameter);
  RefreshRows();
}

// Resizing to the same size carries the new margins through the normal size handling.
void TWndIndexer::SetMargins(const TRect& margins) {
  FMargins = margins;
  Resize(Width(), Height());
}

// Gives each row its font before measuring it, since the width depends on the font. Rows before
// the first visible index keep their earlier measurements.
void TWndIndexer::MeasureRows() {
  const int rtl = GetBiDiMode();
  const int w = Width();
  const int h = Height();
  auto measure = [&](Graphics* g) {
    for (int i = std::max(FFirstVisible, 0); i < FRows->Count(); ++i) {
      TIndexRow* row = Row(i);
      row->Font = GetRowFont(i, row);
      row->Measure(g, rtl, w, h);
    }
  };
  if (HandleAllocated()) {
    HDC dc = GetWindowDC(GetHandle());
    std::unique_ptr<Graphics> g = CreateDCGraphics(dc);
    if (g) {
      measure(g.get());
      ReleaseDC(GetHandle(), dc);
      return;
    }
    ReleaseDC(GetHandle(), dc);
  }
  // Measuring needs no device: a graphics over a small bitmap does.
  Bitmap bmp(1, 1, PixelFormat32bppARGB);
  Graphics g(&bmp);
  measure(&g);
}

// Decides the vertical bar first, because its width is taken from the space that decides the
// horizontal one. With a height of 400 and margins of 40 and 20, 340 / 18 gives 18 whole rows; 30
// visible rows then need the vertical bar.
void TWndIndexer::UpdateScrollRanges() {
  int widest = 0;
  // The collapsed walk: every row outside a folded row, shown or not.
  bool skipping = false;
  int skipLevel = 0;
  for (int i = 0; i < FRows->Count(); ++i) {
    TIndexRow* row = Row(i);
    if (skipping && row->Level > skipLevel) continue;
    skipping = !row->Expanded;
    skipLevel = row->Level;
    widest = std::max(widest, row->LabelX + row->Width);
  }
  const int rows = CountVisibleRows();
  const int fit = (Height() - FMargins.Top - FMargins.Bottom) / kIndexRowHeight;
  const bool needVert = fit < rows;
  int freeWidth = Width() - FMargins.Left - FMargins.Right;
  if (needVert) freeWidth -= FVertBar->Width();
  const bool needHorz = freeWidth < widest;
  FHorzBar->SetMax(widest);
  FVertBar->SetMax(rows);
  // A bar that is not needed returns to 0. DrawControls shifts the rows by the horizontal position
  // even when that bar is hidden, so an old value would leave captions cut off.
  if (!needHorz) FHorzBar->SetPosition(0);
  if (!needVert) FVertBar->SetPosition(0);
  FHorzBar->SetPageSize(freeWidth);
  FVertBar->SetPageSize(fit);
  FHorzBar->SetVisible(needHorz);
  FVertBar->SetVisible(needVert);
}

int TWndIndexer::CountVisibleRows() const {
  int count = 0;
  WalkVisible(0, [&](int, TIndexRow*) {
    ++count;
    return true;
  });
  return count;
}

// Counts the visible rows before the given one, so the first has position 0. A row that the walk
// does not reach, such as one inside a fold, gives the total number of visible rows.
int TWndIndexer::VisiblePosition(const TIndexRow* row) const {
  int position = 0;
  WalkVisible(0, [&](int, TIndexRow* r) {
    if (r == row) return false;
    ++position;
    return true;
  });
  return position;
}

TIndexRow* TWndIndexer::RowAt(int x, int y) const {
  // The strip above the first row hits nothing (integer division would take it as the first row).
  if (y < FMargins.Top) return nullptr;
  // Undoes the horizontal shift used in DrawControls, so that the distance is measured from the
  // start of the row area: the left edge normally, the right edge in right-to-left layout.
  const int rx = GetBiDiMode() == 0 ? x + FHorzBar->Position() - FMargins.Left
                                    : Width() - x - FHorzBar->Position() - FMargins.Right;
  // The ordinal counts from 1: 40 pixels below the top margin gives 40 / 18 + 1 = 3, the third row
  // from the first visible one.
  const int n = (y - FMargins.Top) / kIndexRowHeight + 1;
  int passed = 0;
  TIndexRow* reached = nullptr;
  WalkVisible(FFirstVisible, [&](int, TIndexRow* r) {
    ++passed;
    reached = r;
    return passed < n;
  });
  // A smaller count means that the rows ended above the point.
  if (passed != n || reached == nullptr) return nullptr;
  return reached->HitTestX(rx) ? reached : nullptr;
}

// A row with a code is also a group when a deeper row stands in the same stretch, before any
// shallower row on either side. With levels 1, 2, 1 both level 1 rows count, so siblings share the
// bold font even if just one of them has children.
bool TWndIndexer::IsGroupRow(int index, int level) const {
  TIndexRow* row = Row(index);
  if (row == nullptr) return false;
  if (row->Value == 0) return true;
  for (int i = index; i >= 0; --i) {
    TIndexRow* r = Row(i);
    if (r->Level < level) break;
    if (r->Level > level) return true;
  }
  for (int i = index + 1; i < FRows->Count(); ++i) {
    TIndexRow* r = Row(i);
    if (r->Level < level) break;
    if (r->Level > level) return true;
  }
  return false;
}

// ---- Navigation ----------------------------------------------------------------------------------------

void TWndIndexer::NextPage() {
  // Headers have no page code and are passed over. The current row is not moved here; that waits
  // for the page-shown command, so a page that never appears does not advance the panel.
  for (int i = IndexOfRow(FCurrentRow) + 1; i < FRows->Count(); ++i)
    if (Row(i)->Value > 0) {
      RowSelected(Row(i));
      return;
    }
}

void TWndIndexer::PrevPage() {
  // Without a current row the search starts at the end of the list, so the last page is chosen.
  const int from = FCurrentRow != nullptr ? IndexOfRow(FCurrentRow) - 1 : FRows->Count() - 1;
  for (int i = from; i >= 0; --i)
    if (Row(i)->Value > 0) {
      RowSelected(Row(i));
      return;
    }
}

void TWndIndexer::SelectRow(TIndexRow* row) {
  if (row == nullptr) return;
  if (FShowLeafRows) {
    RowSelected(row);
    return;
  }
  for (int i = IndexOfRow(row) + 1; i < FRows->Count(); ++i) {
    TIndexRow* r = Row(i);
    // A row of the same or a shallower level ends the branch; without this stop a page of the next
    // header could be taken.
    if (r->Level <= row->Level) return;
    if (r->Level == row->Level + 1 && r->Value > 0) {
      RowSelected(r);
      return;
    }
  }
}

// At the last section the search gives null, which SelectRow ignores, so the command has no effect
// there.
void TWndIndexer::SelectNextSection() { SelectRow(NextSection()); }

void TWndIndexer::SelectPrevSection() { SelectRow(PrevSection()); }

// The nearest level 0 row at or above the current section; null without a current section.
TIndexRow* TWndIndexer::GetBookRow() const {
  for (int i = IndexOfRow(FCurrentSection); i >= 0; --i)
    if (Row(i)->Level == 0) return Row(i);
  return nullptr;
}

int TWndIndexer::FindCodeByNumber(int number) const {
  for (int i = 0; i < FRows->Count(); ++i)
    if (Row(i)->Value != 0 && Row(i)->Number == number) return Row(i)->Value;
  return 0;
}

// A code set by the subclass wins; otherwise the first row with a positive code is used, and 0
// means there is no page.
int TWndIndexer::GetFirstCode() const {
  if (FFirstCode != 0) return FFirstCode;
  for (int i = 0; i < FRows->Count(); ++i)
    if (Row(i)->Value > 0) return Row(i)->Value;
  return 0;
}

int TWndIndexer::GetStartCode() const { return FStartCode != 0 ? FStartCode : GetFirstCode(); }

// ---- State -----------------------------------------------------------------------------------------------

void TWndIndexer::SetRowColors(TColor text, TColor selected, TColor shadow) {
  FTextColor = text;
  FSelectColor = selected;
  FShadowColor = shadow;
  FPaintInfo->TextBrush->SetColor(Color(ColorToArgb(text, 255)));
  FPaintInfo->SelectBrush->SetColor(Color(ColorToArgb(selected, 255)));
  FPaintInfo->ShadowBrush->SetColor(Color(ColorToArgb(shadow, 255)));
}

void TWndIndexer::SetHeader(Gdiplus::Image* image, const TRect& insets) {
  FHeaderImage = image;
  FHeaderInsets = insets;
}

// Repaints only when the row changes, so pointer moves within one row cost no redraw. The old
// row's flag is cleared first, which keeps at most one row embossed through this method.
void TWndIndexer::SetHotRow(TIndexRow* row) {
  if (row == FHotRow) return;
  if (FHotRow != nullptr) FHotRow->Hot = false;
  FHotRow = row;
  if (row != nullptr) row->Hot = true;
  Invalidate(false);
}

// The grip is the margin on the side facing the book: the left one when docked at the right,
// otherwise the right one.
bool TWndIndexer::OverGrip(int x) const {
  if (Align() == alRight) return x >= 0 && x < FMargins.Left;
  return x >= Width() - FMargins.Right && x < Width();
}

// ---- Window ----------------------------------------------------------------------------------------------

void TWndIndexer::AfterCreateHandle() {
  for (TWndScrollBar* bar : {FVertBar.get(), FHorzBar.get()}) {
    bar->SetOwnerHandle(GetHandle());
    bar->SetParent(this);
    bar->Update();
  }
  TWndPanel::AfterCreateHandle();
}

// Before the window exists nothing is measured here; RefreshRows can still measure, through a
// bitmap.
void TWndIndexer::Resize(int width, int height) {
  TWndPanel::Resize(width, height);
  if (HandleAllocated()) MeasureRows();
}

void TWndIndexer::AlignWindows() {
  const int w = Width();
  const int h = Height();
  // The bar starts 96 pixels below the top margin and ends 32 above the bottom one. A height of
  // 600 with margins of 40 and 20 gives a length of 412, from 136 to 548.
  const int f = h - FMargins.Bottom - FMargins.Top - 128;
  const int vx = GetBiDiMode() == 0 ? w - FVertBar->Width() - FMargins.Right - 4 : FMargins.Left;
  FVertBar->SetBounds(vx, FMargins.Top + 96, FVertBar->Width(), f);
  FHorzBar->SetBounds(FMargins.Left + 32, h - FMargins.Bottom - 4, w - FMargins.Right - FMargins.Left - 64,
                      FHorzBar->Height());
  UpdateScrollRanges();
}

void TWndIndexer::DrawControls(Graphics* graphics) {
  TWndPanel::DrawControls(graphics);
  if (graphics == nullptr) return;
  const int w = Width();
  const int h = Height();
  if (FHeaderImage != nullptr) {
    const int iw = static_cast<int>(FHeaderImage->GetWidth());
    const int ih = static_cast<int>(FHeaderImage->GetHeight());
    const int hl = FHeaderInsets.Left;
    const int hr = FHeaderInsets.Right;
    graphics->DrawImage(FHeaderImage, Gdiplus::Rect(0, 0, hl, ih), 0, 0, hl, ih, UnitPixel);
    // The end pieces keep their width and only the middle is stretched. For a picture 100 wide
    // with insets of 20 on a panel 300 wide, the middle 60 pixels fill 260.
    graphics->DrawImage(FHeaderImage, Gdiplus::Rect(hl, 0, w - hl - hr, ih), hl, 0, iw - hl - hr, ih, UnitPixel);
    graphics->DrawImage(FHeaderImage, Gdiplus::Rect(w - hr, 0, hr, ih), iw - hr, 0, hr, ih, UnitPixel);
  }
  const TextRenderingHint hint = graphics->GetTextRenderingHint();
  graphics->SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
  const GraphicsState state = graphics->Save();
  // The clip keeps shifted captions and a partly fitting last row out of the margins. Restore
  // removes it for whatever is drawn next.
  graphics->SetClip(Gdiplus::Rect(FMargins.Left, FMargins.Top, w - FMargins.Left - FMargins.Right,
                         h - FMargins.Top - FMargins.Bottom),
                    CombineModeReplace);
  const int rtl = GetBiDiMode() != 0 ? 1 : 0;
  FPaintInfo->SetRightToLeft(rtl);
  const int x = rtl == 0 ? FMargins.Left - FHorzBar->Position() : w + FHorzBar->Position() - FMargins.Right;
  int y = FMargins.Top;
  WalkVisible(FFirstVisible, [&](int, TIndexRow* row) {
    if (y >= h - FMargins.Bottom) return false;
    row->Paint(graphics, x, *FPaintInfo, y);
    y += kIndexRowHeight;
    return true;
  });
  graphics->Restore(state);
  graphics->SetTextRenderingHint(hint);
}

bool TWndIndexer::MouseMove(int x, int y) {
  // Dragging uses screen coordinates, because a panel docked at the right moves its own origin as
  // its width changes.
  const TPoint screen = ClientToScreenPoint(x, y);
  if (FResizing) {
    const int travel = screen.X - DownPoint().X;
    // Docked at the right, a move of 30 pixels to the left widens the panel by 30; at the left the
    // same move narrows it.
    const int width = FWidthAtPress + (Align() == alRight ? -travel : travel);
    // The inner maximum keeps the upper bound from falling below the lower one, which clamp does
    // not allow.
    SetWidth(std::clamp(width, FMinWidth, std::max(FMinWidth, FMaxWidth)));
    if (TWndBase* parent = Parent()) {
      parent->AlignWindows();
      parent->Update();
    }
    SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
    return false;
  }
  bool tookMove = false;
  bool hotChanged = false;
  const bool overThis = HandleAllocated() && WindowFromPoint(screen) == GetHandle();
  // While captured, moves outside the window still arrive. They leave the hot row null, which
  // clears the highlight and lets the capture go below if no control is hot either.
  if (overThis || GetCapture() == GetHandle()) {
    const bool grip = OverGrip(x);
    TIndexRow* hot = nullptr;
    if (!grip) {
      tookMove = TrackMouse(x, y);
      if (HotControl() == nullptr && overThis) hot = RowAt(x, y);
    }
    hotChanged = hot != FHotRow;
    SetHotRow(hot);
    SetCursor(LoadCursorW(nullptr, grip ? IDC_SIZEWE : IDC_ARROW));
  }
  if (HWND h = GetHandle()) {
    if (HotControl() != nullptr || FHotRow != nullptr) {
      if (GetCapture() != h) SetCapture(h);
    } else if (GetCapture() == h) {
      ReleaseCapture();
    }
  }
  return tookMove || hotChanged;
}

bool TWndIndexer::MouseDown(int x, int y) {
  // Controls such as the scroll bars come first, then the hot row, then the grip. Only the flag on
  // the row is cleared, not the pointer, so MouseUp still knows which row was pressed.
  if (TWndPanel::MouseDown(x, y)) return true;
  if (FHotRow != nullptr) {
    FHotRow->Hot = false;  // drawn pressed
    Invalidate(false);
    return true;
  }
  if (OverGrip(x)) {
    FResizing = true;
    FWidthAtPress = Width();
    if (HWND h = GetHandle()) SetCapture(h);
    SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
  }
  return false;
}

bool TWndIndexer::MouseUp(int x, int y) {
  // Resizing ends before any return below, so that a release taken by a control cannot leave the
  // panel following the pointer.
  const bool wasResizing = FResizing;
  FResizing = false;
  if (wasResizing && HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
  if (TWndPanel::MouseUp(x, y)) return true;
  if (FHotRow == nullptr) return false;
  TIndexRow* row = FHotRow;
  row->Hot = true;
  // Folding changes the visible count, so the scroll ranges are recomputed after the selection has
  // been sent.
  row->Expanded = !row->Expanded;
  SelectRow(row);
  UpdateScrollRanges();
  Invalidate(false);
  return true;
}

void TWndIndexer::MouseWheel(WORD, int delta, int, int) {
  // One wheel notch is 120 units, so 120 moves one row up and -240 moves two rows down.
  if (FVertBar->Visible()) FVertBar->SetPosition(FVertBar->Position() - delta / WHEEL_DELTA);
}

void TWndIndexer::HandleCommand(TActionBase* action) {
  switch (action->Code) {
    case cmdPageShown: {
      for (int i = 0; i < FRows->Count(); ++i) Row(i)->Selected = false;
      int found = -1;
      // Searches from the end and stops at the first match, so the last row wins when a code
      // occurs twice.
      for (int i = FRows->Count() - 1; i >= 0 && found < 0; --i)
        if (Row(i)->Value == static_cast<int32_t>(action->Param)) found = i;
      if (found >= 0) {
        FCurrentRow = Row(found);
        FCurrentNumber = FCurrentRow->Number;
        bool changed = false;
        const int p = RevealRow(found, FCurrentRow->Level - 1, changed);
        // Scrolls just far enough. With a page of 10 rows at position 5, a row at 25 moves the bar
        // to 16, which makes it the last visible row; a row above the view becomes the first.
        if (p < FVertBar->Position()) FVertBar->SetPosition(p);
        else if (p - FVertBar->PageSize() >= FVertBar->Position()) FVertBar->SetPosition(p - FVertBar->PageSize() + 1);
      }
      Invalidate(false);
      return;
    }
    case cmdVertScroll: {
      // The bar counts visible rows while drawing needs a list index. A target past the last
      // visible row gives the list's count, and nothing is drawn.
      const int target = static_cast<int>(action->Param);
      int passed = 0;
      int index = FRows->Count();
      WalkVisible(0, [&](int i, TIndexRow*) {
        if (passed == target) {
          index = i;
          return false;
        }
        ++passed;
        return true;
      });
      FFirstVisible = index;
      // The rows have moved under a still pointer, so the old hot row no longer matches it.
      SetHotRow(nullptr);
      Invalidate(false);
      return;
    }
    case cmdHorzScroll: Invalidate(false); return;
    default: TWndPanel::HandleCommand(action); return;
  }
}
