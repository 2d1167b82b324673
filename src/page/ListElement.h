// The rows of the media index: elements of one type (films, Flash movies, web files) under a header row,
// grouped by their category (table `categoria`) and numbered within each category.
//
// The builder reads the book database through the data module's statements: SqlQueryA for the elements,
// SqlQuery1 for the category names. Database errors pass through; the temporary categories are freed.
#pragma once

#include "page/ListIndex.h"

#include <cstdint>
#include <memory>

// A media row: the kind is the top byte of the element's options; a row that is not numbered (options
// bit 3) still uses up its number.
class TIndexAni : public TIndexRow {
 public:
  QString GetClassName() const override;

  uint8_t Kind = 0;
  bool NotNumbered = false;
};

// A category while the builder collects its rows; it is also the category's header row. It owns the
// collected rows until MoveRowsTo hands them over.
class TIndexCat : public TIndexAni {
 public:
  TIndexCat();
  ~TIndexCat() override;
  QString GetClassName() const override;
  void Clear(bool freeItems) override;

  void AddRow(TIndexRow* row);
  // Appends itself (unless it is the category 0, which has no header), then its rows sorted by kind and
  // caption, numbering them 1, 2, 3 ... (rows that are not numbered keep an empty label); the list owns
  // them afterwards.
  void MoveRowsTo(TListObject& list);

  TListObject* Rows() const { return FRows.get(); }
  int32_t Category = 0;

 private:
  std::unique_ptr<TListObject> FRows;
};

// Media rows sort by kind, then by caption without regard to letter case (the locale's comparison).
int CompareIndexRows(TListObject* list, TBaseObject* a, TBaseObject* b);

// Appends the media rows of one element type to the list: a header row with the title, the categories
// sorted by name with their rows, then the rows without a category. Nothing when the type has no listed
// element (options bit 0 and a path).
void BuildElementIndexRows(TListObject& list, int elementType, const QString& title);
