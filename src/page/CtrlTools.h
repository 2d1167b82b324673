// The reader's own items on a page: reading points (TCtrlToolPoint) and notes (TCtrlToolPostit).
//
// Each is a small picture in the page view's overlay, at page units. Hovering highlights it and offers its
// name or title as a hint (once per hover); a click opens its dialog (reading point) or its note viewer
// (note); a press and a move of more than 2 units drags it, and the release stores the new position in the
// user database (nothing is stored in read-only mode).
//
// Ownership: the overlay owns the items; a note owns its note viewer. The pictures are the skin's, shared
// by all items and owned by the skin loader.
#pragma once

#include "page/CtrlObject.h"

#include <QString>

#include <memory>

namespace Gdiplus {
class Image;
}
class TPostitViewer;

// The skin's picture pair of a kind of item: normal and highlighted. Either may be null.
struct TToolPictures {
  Gdiplus::Image* Normal = nullptr;
  Gdiplus::Image* Highlighted = nullptr;
};

// The process-wide pairs ("ToolPointA.png"/"ToolPointB.png", "ToolPostitA.png"/"ToolPostitB.png"); the
// skin loader fills them and clears them before it frees the pictures.
TToolPictures& ReadingPointPictures();
TToolPictures& PostitPictures();

class TCtrlToolBase : public TCtrlObject {
 public:
  explicit TCtrlToolBase(const TToolPictures* pictures);

  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // Keeps the item on the page: not left of or above 0, not past the hosting view's content width. The
  // new place also becomes the item's anchor point.
  void MoveTo(int x, int y) override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;

  virtual void ItemClicked(int x, int y);
  virtual void SavePosition();

  int Code() const { return FCode; }
  void SetCode(int code) { FCode = code; }
  int UserId() const { return FUserId; }
  void SetUserId(int id) { FUserId = id; }
  int State() const { return FState; }
  bool Pressed() const { return FPressed; }
  bool Dragging() const { return FDragging; }
  bool HintSent() const { return FHintSent; }

 protected:
  bool Inside(int x, int y) const;
  // Runs an UPDATE of the item's coordinates on the user database, unless read-only. The statement tests
  // the reader as well as the code, so an item reaches only its own reader's row.
  void StorePosition(const char16_t* sql);

  bool FPressed = false;
  bool FDragging = false;
  bool FHintSent = false;
  int32_t FState = 0;
  int32_t FCode = 0;
  int32_t FUserId = 0;
  int32_t FPressX = 0;
  int32_t FPressY = 0;
  int32_t FPressLeft = 0;
  int32_t FPressTop = 0;
  const TToolPictures* FPictures;
};

class TCtrlToolPoint : public TCtrlToolBase {
 public:
  TCtrlToolPoint();
  QString GetClassName() const override;
  // Opens the rename-or-delete dialog; the item's hint follows a new name.
  void ItemClicked(int x, int y) override;
  void SavePosition() override;
};

class TCtrlToolPostit : public TCtrlToolBase {
 public:
  TCtrlToolPostit();
  ~TCtrlToolPostit() override;
  QString GetClassName() const override;
  // Opens the note viewer at the cursor, or reloads and raises the open one.
  void ItemClicked(int x, int y) override;
  void SavePosition() override;

  TPostitViewer* Viewer() const { return FViewer.get(); }

 private:
  std::unique_ptr<TPostitViewer> FViewer;
};
