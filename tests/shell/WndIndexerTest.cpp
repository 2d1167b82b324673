#include "shell/WndIndexer.h"

#include "ShellTestSupport.h"

#include "page/CtrlStyles.h"
#include "page/ListIndex.h"
#include "page/CtrlCommon.h"
#include "page/MainStyleList.h"
#include "shell/WndIdxDiccion.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/WindowQt.h"
#include "shell/WndScrollBar.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <vector>

namespace {

using shelltest::SendMouse;

struct RowSpec {
  int code;
  int level;
  const char* caption;
};

// A panel whose rows come from a list and which records what it selects; every row in one font.
class TestIndexer : public TWndIndexer {
 public:
  Gdiplus::Font* GetRowFont(int, TIndexRow*) override { return &Font; }
  void LoadRows(intptr_t) override {
    for (const RowSpec& s : Specs) {
      auto row = std::make_unique<TIndexRow>();
      row->SetRow(s.code, s.level, QString::fromUtf8(s.caption), QString());
      Rows()->Add(std::move(row));
    }
  }
  void RowSelected(TIndexRow* row) override { Selected.push_back(row->Value); }

  Gdiplus::Font Font{QStringLiteral("Arial"), 12, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel};
  std::vector<RowSpec> Specs;
  std::vector<int> Selected;
};

// A book of 3 sections with 8 pages each (rows 1 … 27), a lone page (28) and a section that holds only an
// empty sub-section (29, 30).
std::vector<RowSpec> Book() {
  std::vector<RowSpec> specs{{0, 0, "Libro"}};
  for (int s = 0; s < 3; ++s) {
    specs.push_back({0, 1, "Sección"});
    for (int p = 0; p < 8; ++p) specs.push_back({100 + s * 10 + p, 2, "Página"});
  }
  specs.push_back({900, 1, "Suelta"});
  specs.push_back({0, 1, "Vacía"});
  specs.push_back({0, 2, "Sub vacía"});
  return specs;
}

class WndIndexerTest : public testing::Test {
 protected:
  void SetUp() override {
    SetManualTimerClock(true);
    parent = new shelltest::RecordingParent;
    parent->SetBounds(50, 40, 600, 400);
    panel = new TestIndexer;
    panel->Specs = Book();
    panel->SetParent(parent);
    panel->SetBounds(0, 0, 220, 20 + 10 * kIndexRowHeight + 20);  // ten rows fit
    panel->SetMargins(TRect{10, 20, 10, 20});
    panel->SetRowColors(0x000000, 0x0000FF, 0xFF0000);  // black, red (selected), blue (shadow)
    parent->Show(true);
    handle = panel->GetHandle();
    panel->Reload(0);
    PumpMessages(false);
  }
  void TearDown() override {
    ReleaseCapture();
    parent->DestroyHandle();
    FlushDestroyedWindows();
    SetManualTimerClock(false);
  }
  // A client point a few pixels into the caption of the row of that level at the visible position (counted
  // from the first row drawn).
  QPoint OnRow(int position, int level = 2) const {
    return QPoint(10 + level * 24 + 4 + 6, 20 + position * kIndexRowHeight + 8);
  }
  void Click(QPoint at) {
    SendMouse(handle, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    SendMouse(handle, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(handle, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  void Show(int pageCode) { panel->DispatchCommand(new TActionBase(parent, cmdPageShown, pageCode, 0)); }
  QImage Shot() { return WidgetOfWindow(handle)->grab().toImage(); }
  // The number of pixels of the colour inside the band of one drawn row.
  int CountInRow(const QImage& shot, int position, QRgb rgb) {
    int n = 0;
    for (int y = 20 + position * kIndexRowHeight; y < 20 + (position + 1) * kIndexRowHeight; ++y)
      for (int x = 10; x < shot.width() - 10; ++x) n += (shot.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
    return n;
  }

  shelltest::RecordingParent* parent = nullptr;
  TestIndexer* panel = nullptr;
  HWND handle = nullptr;
};

TEST_F(WndIndexerTest, FoldingARowHidesItsDeeperFollowersAndShrinksTheRange) {
  EXPECT_EQ(panel->CountVisibleRows(), 31);
  EXPECT_EQ(panel->VertBar()->Max(), 31);
  EXPECT_EQ(panel->VertBar()->PageSize(), 10);
  EXPECT_TRUE(panel->VertBar()->Visible());
  Click(OnRow(1, 1));  // the first section folds (and, leaf rows shown, is the row chosen)
  EXPECT_EQ(panel->CountVisibleRows(), 23);
  EXPECT_EQ(panel->VertBar()->Max(), 23);
  EXPECT_EQ(panel->Selected, (std::vector<int>{0}));  // leaf rows shown: the row itself
  Click(OnRow(0, 0));  // the book folds everything under it
  EXPECT_EQ(panel->CountVisibleRows(), 1);
  EXPECT_FALSE(panel->VertBar()->Visible());
}

TEST_F(WndIndexerTest, HiddenLeafRowsAreNeverCountedButASectionClickOpensItsFirstPage) {
  panel->SetShowLeafRows(false);
  panel->RefreshRows();
  EXPECT_EQ(panel->CountVisibleRows(), 6);  // the book and its five sections
  EXPECT_FALSE(panel->VertBar()->Visible());
  Click(OnRow(2, 1));  // the second section
  EXPECT_EQ(panel->Selected, (std::vector<int>{110}));
  Click(OnRow(4, 1));  // a section without a page of its own: nothing
  EXPECT_EQ(panel->Selected, (std::vector<int>{110}));
  Click(OnRow(0, 0));  // the book holds the lone page directly
  EXPECT_EQ(panel->Selected, (std::vector<int>{110, 900}));
}

TEST_F(WndIndexerTest, BlankPartOfARowAndTheStripAboveTheRowsSelectNothing) {
  EXPECT_EQ(panel->RowAt(OnRow(3).x(), OnRow(3).y()), panel->Row(3));
  EXPECT_EQ(panel->RowAt(200, OnRow(3).y()), nullptr);  // right of the caption
  EXPECT_EQ(panel->RowAt(OnRow(0).x(), 10), nullptr);    // the 17 pixels above the first row
  EXPECT_EQ(panel->RowAt(OnRow(0).x(), 19), nullptr);
  Click(QPoint(200, OnRow(3).y()));
  EXPECT_TRUE(panel->Selected.empty());
}

TEST_F(WndIndexerTest, ShownPageIsRevealedAsTheLastOrTheFirstVisibleRow) {
  Click(OnRow(1, 1));  // fold the first section
  Show(127);  // inside the third section
  EXPECT_EQ(panel->CurrentRow()->Value, 127);
  EXPECT_TRUE(panel->CurrentRow()->Selected);
  // Book, folded section, section 2 with 8 pages, section 3, pages 120 … 127: position 19, now the last of
  // ten.
  EXPECT_EQ(panel->VertBar()->Position(), 19 - 10 + 1);
  Show(105);  // inside the folded section, which unfolds: above the view, so it becomes the first row
  EXPECT_TRUE(panel->Row(1)->Expanded);
  EXPECT_EQ(panel->VertBar()->Position(), 7);
  EXPECT_EQ(panel->FirstVisible(), 7);
  EXPECT_FALSE(panel->Row(27)->Selected);  // the earlier mark is gone
  // No row for the code: the marks are cleared, the position stays.
  Show(5555);
  EXPECT_FALSE(panel->Row(7)->Selected);
  EXPECT_EQ(panel->VertBar()->Position(), 7);
  EXPECT_TRUE(parent->Records.empty());  // none of it went on
}

TEST_F(WndIndexerTest, LaterRowWithTheSameCodeBecomesCurrent) {
  panel->Specs = {{0, 0, "A"}, {7, 1, "uno"}, {7, 1, "otra vez"}};
  panel->Reload(0);
  Show(7);
  EXPECT_EQ(panel->CurrentRow(), panel->Row(2));
}

TEST_F(WndIndexerTest, WheelMovesOneRowPerNotch) {
  panel->MouseWheel(0, -WHEEL_DELTA, 0, 0);
  EXPECT_EQ(panel->VertBar()->Position(), 1);
  EXPECT_EQ(panel->FirstVisible(), 1);
  panel->MouseWheel(0, -3 * WHEEL_DELTA, 0, 0);
  EXPECT_EQ(panel->FirstVisible(), 4);
  panel->MouseWheel(0, 10 * WHEEL_DELTA, 0, 0);
  EXPECT_EQ(panel->FirstVisible(), 0);
}

TEST_F(WndIndexerTest, DraggedEdgeClampsTheWidth) {
  panel->SetAlign(alLeft);
  panel->SetMinWidth(100);  // never below 160
  EXPECT_EQ(panel->MinWidth(), 160);
  const QPoint grip(220 - 5, 100);
  SendMouse(handle, QEvent::MouseMove, grip, Qt::NoButton, Qt::NoButton);
  SendMouse(handle, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(panel->Resizing());
  SendMouse(handle, QEvent::MouseMove, grip + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(panel->Width(), 250);
  SendMouse(handle, QEvent::MouseMove, grip + QPoint(-200, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(panel->Width(), 160);
  SendMouse(handle, QEvent::MouseMove, grip + QPoint(900, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(panel->Width(), 512);
  SendMouse(handle, QEvent::MouseButtonRelease, grip, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(panel->Resizing());
}

TEST_F(WndIndexerTest, PixelsOfTheSelectedRowTheHotShadowAndTheHeader) {
  Show(102);
  QImage shot = Shot();
  EXPECT_GT(CountInRow(shot, 4, qRgb(255, 0, 0)), 0);  // the selected row in red
  EXPECT_EQ(CountInRow(shot, 5, qRgb(255, 0, 0)), 0);
  EXPECT_EQ(CountInRow(shot, 5, qRgb(0, 0, 255)), 0);
  SendMouse(handle, QEvent::MouseMove, OnRow(5), Qt::NoButton, Qt::NoButton);
  ASSERT_EQ(panel->HotRow(), panel->Row(5));
  shot = Shot();
  EXPECT_GT(CountInRow(shot, 5, qRgb(0, 0, 255)), 0);  // the blue shadow shows beside the black text

  // Header: the picture's left 5 columns, its middle stretched, its right 5 columns.
  Gdiplus::Bitmap header(30, 10, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x) header.SetPixel(x, y, Gdiplus::Color(x < 5 ? 0xFF00FF00 : x >= 25 ? 0xFF0000FF : 0xFFFF8000));
  panel->SetHeader(&header, TRect{5, 0, 5, 0});
  shot = Shot();
  EXPECT_EQ(shot.pixel(2, 5), qRgb(0, 255, 0));
  EXPECT_EQ(shot.pixel(110, 5), qRgb(255, 128, 0));
  EXPECT_EQ(shot.pixel(217, 5), qRgb(0, 0, 255));
  panel->SetHeader(nullptr, TRect{});
}

TEST_F(WndIndexerTest, SectionNavigation) {
  panel->SetShowLeafRows(false);
  panel->RefreshRows();
  EXPECT_EQ(panel->NextSection(), panel->Row(1));  // from the book row
  panel->SetCurrentSection(panel->Row(10));
  EXPECT_EQ(panel->NextSection(), panel->Row(19));
  EXPECT_EQ(panel->PrevSection(), panel->Row(1));
  panel->SelectNextSection();
  EXPECT_EQ(panel->Selected, (std::vector<int>{120}));
  EXPECT_EQ(panel->GetBookRow(), panel->Row(0));
  EXPECT_EQ(panel->GetFirstCode(), 100);
  EXPECT_EQ(panel->GetStartCode(), 100);
  panel->SetStartCode(900);
  EXPECT_EQ(panel->GetStartCode(), 900);
  EXPECT_TRUE(panel->IsGroupRow(1, 1));
  EXPECT_FALSE(panel->IsGroupRow(2, 2));
  EXPECT_TRUE(panel->IsGroupRow(28, 1));  // a lone page among sections that hold pages
  QString previous, next, current;
  int number = -1;
  panel->GetSectionNames(previous, next, number, current);
  EXPECT_EQ(current, QString::fromUtf8("Sección"));
  EXPECT_EQ(number, 0);
}

TEST(WndIndexerFontTest, GroupRowsTakeTheBoldSharedFontAndLettersTheLargeOne) {
  Gdiplus::Font bold(QStringLiteral("Arial"), 13, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
  Gdiplus::Font regular(QStringLiteral("Arial"), 13, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  Gdiplus::Font large(QStringLiteral("Arial"), 15, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
  struct Shared {
    Gdiplus::Font* saved[3] = {SharedFontBold, SharedFontRegular, SharedFontLargeBold};
    ~Shared() {
      SharedFontBold = saved[0];
      SharedFontRegular = saved[1];
      SharedFontLargeBold = saved[2];
    }
  } restore;
  SharedFontBold = &bold;
  SharedFontRegular = &regular;
  SharedFontLargeBold = &large;
  struct Plain : TWndIndexer {
    void LoadRows(intptr_t) override {
      for (const RowSpec& s : std::vector<RowSpec>{{0, 0, "Libro"}, {5, 1, "Página"}, {0, 1, "Sección"}, {6, 2, "Hoja"}}) {
        auto row = std::make_unique<TIndexRow>();
        row->SetRow(s.code, s.level, QString::fromUtf8(s.caption), QString());
        Rows()->Add(std::move(row));
      }
    }
  } plain;
  plain.Reload(0);
  EXPECT_EQ(plain.Row(0)->Font, &bold);
  EXPECT_EQ(plain.Row(1)->Font, &bold);  // a page beside a section with children
  EXPECT_EQ(plain.Row(3)->Font, &regular);
  TWndIdxDiccion dictionary;
  dictionary.Rows()->Add(new TIndexLetter);
  static_cast<TIndexRow*>(dictionary.Rows()->GetItem(0))->SetRow(0, 0, QStringLiteral("A"), QString());
  dictionary.Rows()->Add(new TIndexRow);
  static_cast<TIndexRow*>(dictionary.Rows()->GetItem(1))->SetRow(9, 1, QStringLiteral("agua"), QString());
  dictionary.MeasureRows();
  EXPECT_EQ(dictionary.Row(0)->Font, &large);
  EXPECT_EQ(dictionary.Row(1)->Font, &regular);
  EXPECT_GT(dictionary.Row(1)->Width, 0);
}

TEST_F(WndIndexerTest, StyleGivesColoursStepsAndTheFramesNarrowestWidth) {
  TStyleBookIndex style;
  style.NormalColor = 0x112233;
  style.SelectColor = 0x445566;
  style.ShadowColor = 0x778899;
  style.ClientRect = TRect{6, 30, 8, 10};
  style.BackInfo.SizeLT = TSize{120, 10};
  style.BackInfo.SizeRT = TSize{110, 10};  // the frame cannot be narrower than 230
  panel->ApplyStyle(&style);
  EXPECT_EQ(panel->MinWidth(), 230);
  EXPECT_EQ(panel->Width(), 230);  // widened to it
  EXPECT_EQ(panel->MaxWidth(), 512);
  EXPECT_NE(panel->HorzBar()->Horizontal(), 0);
  EXPECT_EQ(panel->HorzBar()->LineStep(), 8);
  EXPECT_EQ(panel->HorzBar()->BigStep(), 24);
  EXPECT_EQ(panel->VertBar()->BigStep(), 10);
  EXPECT_EQ(panel->VertBar()->LineStep(), 1);
  Gdiplus::Color c;
  panel->PaintInfo()->SelectBrush->GetColor(&c);
  EXPECT_EQ(c.GetValue(), 0xFF665544u);  // the colour 0x00BBGGRR as opaque ARGB
  // Without the skin's logo the margins are the style's client rectangle.
  EXPECT_EQ(panel->Margins(), (TRect{6, 30, 8, 10}));
  EXPECT_EQ(panel->HeaderImage(), nullptr);
}

}  // namespace
