// The book index: every book of the book database (table `libro`), its sections (`seccion`, nested through
// their parent section) and their pages (`pagina`), as the flat list of index rows that the contents panel
// shows, with the section and page numbers that the authors' numbering words ask for. The tree order and
// the numbering rules are shared with the book tree view.
//
// The loaders read through the data module: SqlQuery1 for the books, a statement of their own for the
// sections and pages of one book. Database errors pass through; temporary lists are freed on the way.
#pragma once

#include "common/ListObject.h"

#include <QString>

#include <cstdint>

// One loaded section or page. A page has a page block (its `bloque`); a section has none.
class TBookSectionData : public TBaseObject {
 public:
  QString GetClassName() const override;
  bool IsPage() const { return PageBlock != 0; }

  QString Caption;
  int32_t Order = 0;
  int32_t Code = 0;
  int32_t PageBlock = 0;
  int32_t Parent = 0;  // a section's parent section (0 at the top), a page's section
  uint32_t Numbering = 0;
  int32_t Style = 0;
};

// The numbering word of a section: bits 0-7 the kind, bit 8 restart at the start number, bit 9 no prefix
// (index rows only), bits 16-31 the start number.
constexpr uint32_t nwKindMask = 0xFF;
constexpr uint32_t nwRestart = 0x100;
constexpr uint32_t nwNoPrefix = 0x200;
// Numbering kinds: 0 none, 1 numbered in the kind in force, then the kinds that come into force.
constexpr int nkNone = 0;
constexpr int nkKeep = 1;
constexpr int nkDecimal = 2;
constexpr int nkUpperLetter = 3;
constexpr int nkLowerLetter = 4;
constexpr int nkRoman = 5;

// Orders the list in place into depth-first pre-order: each section followed by its children (sections
// and pages whose parent is its code) by ascending order, each child followed by its own children. Items
// whose order is 0x40000000 or more are never moved next to their parent.
void ArrangeSectionTree(TListObject& list);

// Counts one sibling: a kind byte above 1 comes into force; the restart bit sets the counter to the start
// number, else a numbered item counts on. True when the item is numbered (kind byte not 0).
bool NextNumber(uint32_t numbering, int& kind, int& counter);
// The number of an item in the kind, with the prefix in front when both are not empty ("2." + "1." gives
// "2.1."). Kinds without a form give the empty text.
QString FormatSectionNumber(int kind, int number, const QString& prefix);
// The Roman numeral of 1 to 3999; larger numbers are written in decimal, 0 and below give the empty text.
QString RomanNumeral(int number);

// Fills the list with the sections and then the pages of one book, in tree order.
void LoadSectionRows(TListObject& list, int bookCode, bool withPages);
// Appends the rows of one level of the tree (items from the index whose parent is the parent code) and,
// recursively, of the levels under it; returns the index of the first item that does not belong here.
int AppendIndexRows(TListObject& list, TListObject& rows, int index, const QString& prefix, int depth,
                    int parentCode);
// Appends the rows of all books; startPage and returnPage are the first non-zero `pagina_inicio` and
// `pagina_volver` in book order, each defaulting to the other.
void LoadBookIndexRows(TListObject& rows, int& startPage, int& returnPage);
