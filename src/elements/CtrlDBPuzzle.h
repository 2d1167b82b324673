// The picture puzzles: TCtrlDBPuzzleA (type 30) shows the picture of the image element named by its
// LlamaEle cut into Rows x Cols tiles, each in its own place, scaled to the element (a silver rectangle when
// there is no such picture); TCtrlDBPuzzleB (type 31) shows nothing. Neither takes input, a score or a
// stored answer, and no property block changes their grid.
#pragma once

#include "elements/CtrlDBTestObj.h"

#include <memory>
#include <vector>

namespace Gdiplus {
class Image;
}

// The grid both puzzles keep: any value that differs is taken, and the element is laid out again.
class TCtrlDBPuzzle : public TCtrlDBTestObj {
 public:
  using TCtrlDBTestObj::TCtrlDBTestObj;

  int GetRows() const { return FRows; }
  void SetRows(int value);
  int GetCols() const { return FCols; }
  void SetCols(int value);

 protected:
  int32_t FRows = 4;
  int32_t FCols = 4;
};

class TCtrlDBPuzzleA : public TCtrlDBPuzzle {
 public:
  struct TPiece {
    int Index = 0;
    int X = 0;        // place on screen, relative to the element
    int Y = 0;
    float SourceX = 0;  // top left corner of its part of the picture, in picture pixels
    float SourceY = 0;
  };

  TCtrlDBPuzzleA();
  ~TCtrlDBPuzzleA() override;

  QString GetClassName() const override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // The size stays as placed.
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // Cuts the picture anew.
  void AfterAttach() override;

  Gdiplus::Image* GetPicture() const { return FPicture.get(); }
  const std::vector<TPiece>& GetPieces() const { return FPieces; }
  float GetTileWidth() const { return FTileWidth; }
  float GetTileHeight() const { return FTileHeight; }

 private:
  std::unique_ptr<Gdiplus::Image> FPicture;
  std::vector<TPiece> FPieces;
  float FTileWidth = 0;
  float FTileHeight = 0;
};

class TCtrlDBPuzzleB : public TCtrlDBPuzzle {
 public:
  TCtrlDBPuzzleB();

  QString GetClassName() const override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  void UpdateLayout(Gdiplus::Graphics* g) override;
  void AfterAttach() override;
};
