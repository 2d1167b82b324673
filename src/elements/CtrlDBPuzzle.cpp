/*
 * Puzzle A turns one picture into a grid of tiles and draws them edge to edge, while puzzle B
 * draws nothing. AfterAttach fetches the picture and fills FPieces with the place and source
 * corner of each tile, and Paint only walks that table. The grid setters don't touch the table, so
 * a new grid takes effect at the next AfterAttach.
 */
#include "elements/CtrlDBPuzzle.h"

#include "platform/gdiplus/Gdiplus.h"

using namespace Gdiplus;

// ---- Grid ----------------------------------------------------------------------------------------------

void TCtrlDBPuzzle::SetRows(int value) {
  if (value == FRows) return;
  FRows = value;
  SetChanged(true);
}

void TCtrlDBPuzzle::SetCols(int value) {
  if (value == FCols) return;
  FCols = value;
  SetChanged(true);
}

// ---- Puzzle A ------------------------------------------------------------------------------------------

TCtrlDBPuzzleA::TCtrlDBPuzzleA() : TCtrlDBPuzzle(30) {}

TCtrlDBPuzzleA::~TCtrlDBPuzzleA() = default;

QString TCtrlDBPuzzleA::GetClassName() const { return QStringLiteral("TCtrlDBPuzzleA"); }

void TCtrlDBPuzzleA::UpdateLayout(Graphics*) {}

void TCtrlDBPuzzleA::AfterAttach() {
  FPicture.reset();
  FPicture = LoadImageByCode(FLlamaEle);
  if (FPicture == nullptr) {
    // A bitmap needs at least one pixel each way, so an element of width or height 0 still gets a
    // valid one.
    auto silver = std::make_unique<Bitmap>(std::max(FWidth, 1), std::max(FHeight, 1), PixelFormat24bppRGB);
    Graphics g(silver.get());
    g.Clear(Color(0xFFC0C0C0));
    FPicture = std::move(silver);
  }
  FPieces.clear();
  // A grid without rows or columns has no tiles (the grid is not stored, but a program may set it).
  if (FRows <= 0 || FCols <= 0) return;
  // Source steps keep their fraction: a picture 130 wide in 4 columns steps by 32.5, so column 2
  // starts at 65.
  const float sw = float(FPicture->GetWidth()) / float(FCols);
  const float sh = float(FPicture->GetHeight()) / float(FRows);
  // This is an integer division: an element 130 wide in 4 columns gets tiles 32 wide, the last
  // ending at 128.
  FTileWidth = float(FWidth / FCols);
  FTileHeight = float(FHeight / FRows);
  FPieces.resize(size_t(FRows) * size_t(FCols));
  for (int i = 0; i < FRows; ++i) {
    for (int j = 0; j < FCols; ++j) {
      TPiece& piece = FPieces[size_t(i) * size_t(FCols) + size_t(j)];
      piece.Index = i * FCols + j;
      piece.X = int(float(j) * FTileWidth);
      piece.Y = int(float(i) * FTileHeight);
      piece.SourceX = float(j) * sw;
      piece.SourceY = float(i) * sh;
    }
  }
}

void TCtrlDBPuzzleA::Paint(Graphics* g, int originX, int originY, uint16_t layer) {
  // AfterAttach leaves a picture in every case, so null means it has not run yet.
  if (FPicture == nullptr) {
    TCtrlDBPuzzle::Paint(g, originX, originY, layer);
    return;
  }
  if (FPieces.empty()) return;
  const int sw = int(float(FPicture->GetWidth()) / float(FCols));
  const int sh = int(float(FPicture->GetHeight()) / float(FRows));
  for (const TPiece& piece : FPieces) {
    g->DrawImage(FPicture.get(),
                 Gdiplus::Rect(FLeft + piece.X - originX, FTop + piece.Y - originY, int(FTileWidth), int(FTileHeight)),
                 int(piece.SourceX), int(piece.SourceY), sw, sh, UnitPixel);
  }
}

// ---- Puzzle B ------------------------------------------------------------------------------------------

TCtrlDBPuzzleB::TCtrlDBPuzzleB() : TCtrlDBPuzzle(31) {}

QString TCtrlDBPuzzleB::GetClassName() const { return QStringLiteral("TCtrlDBPuzzleB"); }

void TCtrlDBPuzzleB::Paint(Graphics*, int, int, uint16_t) {}
void TCtrlDBPuzzleB::UpdateLayout(Graphics*) {}
void TCtrlDBPuzzleB::AfterAttach() {}
