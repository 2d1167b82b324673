// What exercises paint, read at chosen pixels: the check box's frames from a strip made here, a block's
// arrow in its two passes, a found word's band, the geoboard, puzzle A's tiles and the pictures of the
// embedded controls.
#include "ExerciseFixture.h"

#include "common/CtrlFactory.h"
#include "common/PictureUtils.h"
#include "elements/CtrlDBBlock.h"
#include "elements/CtrlDBCheckBox.h"
#include "elements/CtrlDBEdit.h"
#include "elements/CtrlDBGeoPlane.h"
#include "elements/CtrlDBPuzzle.h"
#include "elements/CtrlDBWordSearch.h"
#include "page/BookBlock.h"
#include "page/CtrlCommon.h"
#include "page/MainStyleList.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/StdCtrls.h"

#include "../page/PageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Gdiplus;
using testpage::PixelAt;

namespace {

using exercisetest::TExerciseSuite;
namespace ex = exercisetest;

constexpr uint32_t kWhite = 0xFFFFFFFF;

// A white canvas.
std::unique_ptr<Bitmap> Canvas(int width, int height) {
  auto bmp = std::make_unique<Bitmap>(width, height, PixelFormat32bppARGB);
  Graphics(bmp.get()).Clear(Color(kWhite));
  return bmp;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

class ExercisePaintTest : public TExerciseSuite {
 protected:
  void TearDown() override {
    GrpCheckBoxImage = nullptr;
    TExerciseSuite::TearDown();
  }
};

TEST_F(ExercisePaintTest, CheckBoxDrawsTheFrameOfItsState) {
  // Four frames of 10 x 12 side by side: unchecked red, checked green, pressed blue, unused black.
  Bitmap strip(40, 12, PixelFormat32bppARGB);
  {
    Graphics g(&strip);
    const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000};
    for (int i = 0; i < 4; ++i) {
      SolidBrush brush{Color(colours[i])};
      g.FillRectangle(&brush, i * 10, 0, 10, 12);
    }
  }
  // The skin's check-box picture (the installed skin owns it; this one is the test's).
  ASSERT_EQ(GrpCheckBoxImage, nullptr);
  ASSERT_EQ(GrpRadioBtnImage, nullptr);
  GrpCheckBoxImage = &strip;
  TCtrlDBCheckBox box;
  box.SetGroup(0);
  box.SetCaption(QStringLiteral("caja"));
  box.UpdateLayout(nullptr);
  EXPECT_EQ(box.Width(), 10 + box.GetTextWidth() + 8);
  EXPECT_EQ(box.Height(), std::max(12, box.GetTextHeight()));
  const int frameTop = (box.Height() - 12) / 2;
  const auto frameColour = [&] {
    auto canvas = Canvas(100, 40);
    Graphics g(canvas.get());
    box.Paint(&g, 0, 0, clLayerMiddle);
    return PixelAt(*canvas, 5, frameTop + 6);
  };
  EXPECT_EQ(frameColour(), 0xFFFF0000u);
  box.SetChecked(true);
  EXPECT_EQ(frameColour(), 0xFF00FF00u);
  box.MouseDown(5, 5);
  EXPECT_EQ(frameColour(), 0xFF0000FFu);

  // A radio box takes the other picture, which the skin lacks: the caption only.
  box.SetGroup(4);
  box.UpdateLayout(nullptr);
  EXPECT_EQ(box.Width(), box.GetTextWidth() + 8);
  EXPECT_EQ(frameColour(), kWhite);
}

TEST_F(ExercisePaintTest, ArrowShadowPaintsInTheFirstPassAndItsBodyInTheLast) {
  TBloque list;
  auto* source = new TCtrlDBBlockA;
  auto* target = new TCtrlDBBlockB;
  list.Add(source);
  list.Add(target);
  source->SetLeft(0);
  source->SetTop(0);
  source->SetWidth(60);
  source->SetHeight(30);
  target->SetLeft(200);
  target->SetTop(0);
  target->SetWidth(60);
  target->SetHeight(30);
  source->ReadProperty(QStringLiteral("ShadowSize"), QStringLiteral("10"));
  source->ReadProperty(QStringLiteral("ShadowAlpha"), QStringLiteral("255"));
  source->Attach(nullptr, nullptr);
  source->LinkTo(target);
  // From the right handle (60 + 15 / 2, 15) to the target's left one (200 - 7, 15).
  EXPECT_EQ(source->GetOrgPoint(), (TPoint{67, 15}));
  EXPECT_EQ(target->GetDstPoint(), (TPoint{193, 15}));
  const uint32_t body = ColorToArgb(0xFF8000, 255);
  const uint32_t shadow = ColorToArgb(0x808080, 255);
  {
    auto canvas = Canvas(300, 60);
    Graphics g(canvas.get());
    source->Paint(&g, 0, 0, clLayerBottom);
    EXPECT_EQ(PixelAt(*canvas, 130, 25), shadow);
    EXPECT_EQ(PixelAt(*canvas, 130, 15), kWhite);
  }
  {
    auto canvas = Canvas(300, 60);
    Graphics g(canvas.get());
    source->Paint(&g, 0, 0, clLayerTop);
    EXPECT_EQ(PixelAt(*canvas, 130, 15), body);
    EXPECT_EQ(PixelAt(*canvas, 130, 25), kWhite);
  }
  list.Clear(true);
}

TEST_F(ExercisePaintTest, FoundWordCarriesABand) {
  TCtrlDBWordSearch grid;
  grid.SetBackground(clWhite);
  grid.SetText(QStringLiteral("GATOXBCSRAMODEFL"));
  TStringList words;
  words.Add(QStringLiteral("gato"));
  grid.SetWords(words);
  grid.SetRows(4);
  grid.SetCols(4);
  grid.UpdateLayout(nullptr);
  grid.Attach(nullptr, nullptr);
  const auto gap = [&] {
    auto canvas = Canvas(100, 100);
    Graphics g(canvas.get());
    grid.Paint(&g, 0, 0, clLayerMiddle);
    return PixelAt(*canvas, 21, 10);  // between the first two cells of row 0
  };
  EXPECT_EQ(gap(), kWhite);
  grid.MouseDown(10, 10);
  grid.MouseMove(60, 10);
  grid.MouseUp(76, 10);
  ASSERT_EQ(grid.GetSelections().Count(), 1);
  // Light green at half alpha over white.
  EXPECT_TRUE(Near(gap(), 0xFFBFFFBF, 3)) << std::hex << gap();
}

TEST_F(ExercisePaintTest, GeoboardShowsGridDotsAndSegments) {
  TCtrlDBGeoPlane board;
  board.ReadProperty(QStringLiteral("AntiAlias"), QStringLiteral("0"));
  board.GetLines().Add(TGeoPlaneLine::CreateWithCoords(0, 0, 2, 2));
  board.UpdateLayout(nullptr);
  auto canvas = Canvas(100, 100);
  Graphics g(canvas.get());
  board.Paint(&g, 0, 0, clLayerMiddle);
  EXPECT_EQ(PixelAt(*canvas, 66, 2), 0xFF000000u);   // dot (4, 0)
  EXPECT_EQ(PixelAt(*canvas, 10, 2), 0xFF808080u);   // the grid line of row 0 between two dots
  EXPECT_EQ(PixelAt(*canvas, 26, 26), 0xFF0000C6u);  // the segment between dots (1, 1) and (2, 2)
  EXPECT_EQ(PixelAt(*canvas, 42, 26), kWhite);       // off the grid lines and the segment

  // A board that would show neither grid nor dots shows the grid.
  board.SetDrawGrid(false);
  board.SetDrawPoints(false);
  board.Attach(nullptr, nullptr);
  EXPECT_TRUE(board.GetDrawGrid());
}

TEST_F(ExercisePaintTest, PuzzleCutsItsPictureIntoWholeTiles) {
  View->Show(ex::kNoScorePage);
  auto* puzzle = View->Find<TCtrlDBPuzzleA>(QStringLiteral("puzzle"));
  ASSERT_NE(puzzle->GetPicture(), nullptr);
  // Stored grid sizes out of range do not count: 2 rows for the puzzle, 3 for the word search, 1 for the
  // geoboard.
  EXPECT_EQ(puzzle->GetRows(), 4);
  EXPECT_EQ(View->Find<TCtrlDBWordSearch>(QStringLiteral("sopa"))->GetRows(), 8);
  EXPECT_EQ(View->Find<TCtrlDBGeoPlane>(QStringLiteral("geo"))->GetRows(), 4);
  ASSERT_EQ(puzzle->GetPieces().size(), 16u);
  EXPECT_EQ(puzzle->GetTileWidth(), 22);
  auto canvas = Canvas(400, 400);
  Graphics g(canvas.get());
  puzzle->Paint(&g, 0, 0, clLayerMiddle);
  // Tile (column j, row i) shows the picture's square (j, i), scaled from 25 to 22 pixels.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_EQ(PixelAt(*canvas, 10 + j * 22 + 11, 300 + i * 22 + 11), 0xFF000080u | uint32_t(j * 60) << 16 | uint32_t(i * 60) << 8)
          << i << " " << j;
  EXPECT_NE(PixelAt(*canvas, 10 + 87, 300 + 87), kWhite);
  EXPECT_EQ(PixelAt(*canvas, 10 + 88, 300 + 88), kWhite);  // 88 x 88 of the 90 x 90 element

  // Without a picture: a silver rectangle of the element's size.
  auto* bare = View->Find<TCtrlDBPuzzleA>(QStringLiteral("sinfoto"));
  bare->Paint(&g, 0, 0, clLayerMiddle);
  EXPECT_EQ(PixelAt(*canvas, 300 + 45, 300 + 45), 0xFFC0C0C0u);
  EXPECT_EQ(PixelAt(*canvas, 300 + 87, 300 + 87), 0xFFC0C0C0u);
}

TEST_F(ExercisePaintTest, EmbeddedControlsPaintAPictureOffScreen) {
  View->Show(ex::kTypedPage);
  auto* edit = View->Find<TCtrlDBEdit>(QStringLiteral("int"));  // at (10, 10), 96 x 25
  edit->GetEdit()->SetColor(0x00FFFF);
  edit->GetEdit()->SetText(QStringLiteral("888888888888888888888888888888"));
  auto canvas = Canvas(200, 100);
  Graphics g(canvas.get());
  edit->PaintOffscreen(&g, 0, 0, clLayerMiddle);
  EXPECT_EQ(PixelAt(*canvas, 10, 10), 0xFF000000u);  // the outline
  EXPECT_EQ(PixelAt(*canvas, 12, 11), 0xFFFFFF00u);  // the control's colour above the text
  bool dark = false;
  for (int x = 12; x < 100 && !dark; ++x)
    for (int y = 14; y < 30 && !dark; ++y) dark = (PixelAt(*canvas, x, y) & 0xFF) < 0x40;
  EXPECT_TRUE(dark);                                  // the text
  EXPECT_EQ(PixelAt(*canvas, 10 + 96 + 3, 20), kWhite);  // clipped to the control

  // A memo's picture takes the height of its text only.
  View->Show(ex::kMemoPage);
  auto* memo = View->Find<TCtrlDBMemo>(QStringLiteral("libre"));  // at (10, 10), 280 x 88
  memo->GetMemo()->SetColor(0x00FFFF);
  memo->GetMemo()->SetText(QStringLiteral("-"));
  auto memoCanvas = Canvas(300, 120);
  Graphics mg(memoCanvas.get());
  memo->PaintOffscreen(&mg, 0, 0, clLayerMiddle);
  EXPECT_EQ(PixelAt(*memoCanvas, 11, 11), 0xFFFFFF00u);
  EXPECT_EQ(PixelAt(*memoCanvas, 11, 60), kWhite);
}

}  // namespace
