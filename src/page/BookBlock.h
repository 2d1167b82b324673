// TBloque: a block of placed elements loaded from the book database, and the element factory.
//
// A block is one row of `bloque` and its placements (`bloque_elemento` joined with `elemento`), in z-order:
// by `orden`, then by placement code, so the highest `orden` is topmost. Each element row becomes an
// element by its type code `tipo_elem` through the class-name factory; codes without a class are skipped
// silently, and an element that fails to load is dropped while the rest of the block still loads.
//
// Loading uses the data module's statements SqlMaster (the block row) and SqlDetail (the element rows);
// nothing else may use them while a block loads. The publisher's mark (its wording is in PageSettings) is
// painted over blocks whose elements carry the notice option (element option bit 8) or whose own options
// have bit 8.
#pragma once

#include "page/CtrlList.h"

#include <QString>

#include <cstdint>
#include <memory>

class TBackground;
class TBookElement;
class TIBSQL;

// Closes one of the data module's shared statements when a load leaves, also by an exception, so that the
// next user of the statement never finds a cursor left open.
class TSqlCloseGuard {
 public:
  explicit TSqlCloseGuard(TIBSQL& query) : FQuery(query) {}
  ~TSqlCloseGuard();
  TSqlCloseGuard(const TSqlCloseGuard&) = delete;
  TSqlCloseGuard& operator=(const TSqlCloseGuard&) = delete;

 private:
  TIBSQL& FQuery;
};

// The class name of an element type code (0 to 37); the empty name for codes without one.
QString ElementClassName(int typeCode);

class TBloque : public TCtrlList {
 public:
  TBloque();
  ~TBloque() override;

  // Code, options and type 0, name and description empty, then the list's clear. Offsets, view mode and
  // the mark flags stay.
  void Clear(bool freeItems) override;

  virtual void SetViewMode(int value);
  virtual int GetCode() const;
  virtual TBackground* GetBackground() const;
  // Loads the block of the code (a code of 0 or less, or a missing row, leaves an empty block with code 0).
  // Database errors of the block and element queries pass through.
  virtual void LoadFromDatabase(int code);

  // Runs the element query of the block and adds the elements the factory makes.
  void LoadElements(int code);
  // The element of the current row of the element query, or null when the row is skipped.
  std::unique_ptr<TBookElement> CreateElement(TIBSQL& query);
  void UpdateMarkFlags();
  bool HasMarkOption() const { return (FOptions & 0x100) != 0; }
  // The mark text to paint, or a null text for no mark.
  QString GetMarkText() const;
  // Paints the mark in the lower left corner of an area whose bottom edge is given (graphics units).
  void PaintMark(Gdiplus::Graphics* g, float bottom) const;

  int GetType() const { return FType; }
  int GetOffsetX() const { return FOffsetX; }
  int GetOffsetY() const { return FOffsetY; }
  void SetOffset(int x, int y) {
    FOffsetX = x;
    FOffsetY = y;
  }
  int GetViewMode() const { return FViewMode; }
  uint32_t GetOptions() const { return FOptions; }
  const QString& GetBlockName() const { return FBlockName; }
  const QString& GetDescription() const { return FDescription; }
  bool GetHasUnmarked() const { return FHasUnmarked; }
  bool GetHasMarked() const { return FHasMarked; }

 protected:
  int32_t FCode = 0;
  int32_t FType = 0;
  int32_t FOffsetX = 0;
  int32_t FOffsetY = 0;
  int32_t FViewMode = 0;
  uint32_t FOptions = 0;
  QString FBlockName;
  QString FDescription;
  bool FHasUnmarked = false;
  bool FHasMarked = false;
};
