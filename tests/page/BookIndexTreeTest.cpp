/*
 * Checks the numbered book index from the bottom up: the text of one number, the step to the next,
 * the tree order of the sections, and the finished rows. The first four tests need no database;
 * where they need a section list, Fill builds it and Codes or Shown turns the result into
 * something comparable. ArrangeSectionTree has to run before AppendIndexRows, which numbers the
 * list in the order it finds. The last two tests load their rows from the book of IndexBookTest.
 */
#include "page/BookIndexTree.h"

#include "IndexBookSuite.h"

#include "page/ListIndex.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row of a hand-made list. Parent is the code of another row, or 0 at the top level; numbering
// may be left out and is then 0.
struct Item {
  int code;
  int parent;
  int order;
  bool page;
  uint32_t numbering = 0;
};

// Keeps the order of the items, which matters because it decides between equal orders.
void Fill(TListObject& list, std::initializer_list<Item> items) {
  for (const Item& i : items) {
    auto* d = new TBookSectionData;
    d->Code = i.code;
    d->Parent = i.parent;
    d->Order = i.order;
    d->PageBlock = i.page ? 1 : 0;
    d->Numbering = i.numbering;
    // The caption is the code, so a shown row such as "A. 1" means label A. on row 1.
    d->Caption = QString::number(i.code);
    list.Add(d);
  }
}

// The cast is unchecked, so the list may hold nothing but TBookSectionData.
std::vector<int> Codes(const TListObject& list) {
  std::vector<int> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(static_cast<TBookSectionData*>(list.GetItem(i))->Code);
  return out;
}

// "label caption" of every row, a level step shown as two spaces.
std::vector<QString> Shown(const TListObject& rows) {
  std::vector<QString> out;
  for (int i = 0; i < rows.Count(); ++i) {
    auto* r = static_cast<TIndexRow*>(rows.GetItem(i));
    out.push_back(QString(r->Level * 2, u' ') + (r->Label.isEmpty() ? QString() : r->Label + u' ') + r->Caption);
  }
  return out;
}

TEST(BookIndexTest, RomanNumeralsAndNumberForms) {
  EXPECT_EQ(RomanNumeral(1994), QStringLiteral("MCMXCIV"));
  EXPECT_EQ(RomanNumeral(3999), QStringLiteral("MMMCMXCIX"));
  EXPECT_EQ(RomanNumeral(4), QStringLiteral("IV"));
  EXPECT_EQ(RomanNumeral(0), QString());
  EXPECT_EQ(RomanNumeral(-3), QString());
  EXPECT_EQ(RomanNumeral(4000), QStringLiteral("4000"));  // beyond the Roman form: decimal
  struct Case {
    int kind, number;
    const char* prefix;
    QString text;
  };
  // The prefix already ends in its point: "2." and 1 give "2.1.". Letters are counted on by
  // character code without wrapping, so number 27 is the character after z, which is {. Kind 7 is
  // none of the known ones and gives an empty text, even with a prefix.
  const Case cases[] = {
      {nkDecimal, 3, "", "3."},          {nkDecimal, 1, "2.", "2.1."},
      {nkUpperLetter, 1, "", "A."},      {nkLowerLetter, 1, "B.", "B.a."},
      {nkLowerLetter, 27, "", "{."},     {nkRoman, 9, "", "IX."},
      {nkRoman, 4001, "", "4001."},      {7, 1, "2.", ""},
      {nkNone, 1, "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatSectionNumber(c.kind, c.number, QString::fromLatin1(c.prefix)), c.text) << c.kind << " " << c.number;
}

TEST(BookIndexTest, NextNumberKeepsTheKindAndRestarts) {
  // Both variables are passed on from call to call: they hold the kind in use and the last number
  // given at one level.
  int kind = nkDecimal;
  int counter = 0;
  EXPECT_TRUE(NextNumber(nkUpperLetter, kind, counter));
  EXPECT_EQ(kind, nkUpperLetter);
  EXPECT_EQ(counter, 1);
  EXPECT_TRUE(NextNumber(nkKeep, kind, counter));
  EXPECT_EQ(kind, nkUpperLetter);
  EXPECT_EQ(counter, 2);
  EXPECT_FALSE(NextNumber(nkNone, kind, counter));  // no number, no count
  EXPECT_EQ(counter, 2);
  // The word packs the kind, the restart flag and, from bit 16 up, the starting number. The
  // counter becomes exactly 10, not 11, and the kind changes from letters to decimal.
  EXPECT_TRUE(NextNumber(uint32_t(nkDecimal) | nwRestart | (10u << 16), kind, counter));
  EXPECT_EQ(counter, 10);
  EXPECT_FALSE(NextNumber(nwRestart | (5u << 16), kind, counter));  // set, but shown without a number
  EXPECT_EQ(counter, 5);
  EXPECT_EQ(kind, nkDecimal);
}

TEST(BookIndexTest, TreeOrderPutsChildrenUnderTheirSectionsByOrder) {
  TListObject list(32);
  // Query order: sections by parent then order, pages after them.
  Fill(list, {{2, 0, 1, false},
              {1, 0, 2, false},
              {5, 0, 0x40000000, false},  // top level: keeps its place
              {21, 2, 2, false},
              {20, 2, 1, false},
              {11, 1, 0x40000000, false},  // never picked for its parent
              {12, 1, 7, false},
              {100, 1, 3, true},
              {101, 20, 1, true},
              {102, 2, 1, true},
              {103, 21, 1, true}});
  ArrangeSectionTree(list);
  // Equal orders: the first in the list wins (the section 20 before the page 102).
  EXPECT_EQ(Codes(list), (std::vector<int>{2, 20, 101, 102, 21, 103, 1, 100, 12, 5, 11}));
}

TEST(BookIndexTest, RowsNumberSectionsAndPagesApart) {
  TListObject list(32);
  // Row 2 keeps the letters of row 1 and becomes B. Row 4 has no number, so its child 41 starts
  // without a prefix. Below row 5 the pages 50 and 52 get 3.1. and 3.2., while section 51 has a
  // count of its own and drops the prefix, giving 1. and then 1.1. for its page.
  Fill(list, {{1, 0, 1, false, nkUpperLetter},
              {2, 0, 2, false, nkKeep},
              {3, 0, 3, false, uint32_t(nkDecimal) | nwRestart | (10u << 16)},
              {4, 0, 4, false, nkNone},
              {41, 4, 1, false, nkDecimal},
              {5, 0, 5, false, uint32_t(nkDecimal) | nwRestart | (3u << 16)},
              {51, 5, 3, false, uint32_t(nkDecimal) | nwNoPrefix},
              {10, 1, 1, true},
              {50, 5, 1, true},
              {52, 5, 2, true},
              {511, 51, 1, true}});
  ArrangeSectionTree(list);
  TListObject rows(32);
  // The result equals the size of the list, so one call has used up every row. The rows start at
  // level 1, hence the two spaces before the top sections.
  EXPECT_EQ(AppendIndexRows(list, rows, 0, QString(), 1, 0), list.Count());
  EXPECT_EQ(Shown(rows), (std::vector<QString>{"  A. 1", "    A.1. 10", "  B. 2", "  10. 3", "  4", "    1. 41",
                                               "  3. 5", "    3.1. 50", "    3.2. 52", "    1. 51", "      1.1. 511"}));
  auto* page = static_cast<TIndexRow*>(rows.GetItem(1));
  // A page row carries its code as the value; the section row below carries 0.
  EXPECT_EQ(page->Value, 10);
  EXPECT_FALSE(page->Expanded);
  auto* section = static_cast<TIndexRow*>(rows.GetItem(0));
  EXPECT_EQ(section->Value, 0);
  EXPECT_FALSE(section->Expanded);  // only level-0 sections start open
}

TEST_F(IndexBookTest, AllBooksWithTheirNumberedContents) {
  TListObject rows(32);
  // Start values that no page code would have, so the checks show that the call has set both.
  int start = -1, back = -1;
  LoadBookIndexRows(rows, start, back);
  EXPECT_EQ(start, 201);
  // The return page falls back to the start page.
  EXPECT_EQ(back, 201);  // no book has a return page
  // The label 3.2. appears twice under "Tres" and both are right: one is its second section, the
  // other its second page, and the two are counted apart.
  EXPECT_EQ(Shown(rows),
            (std::vector<QString>{
                "Ciencias", "  A. Bloque B", QString::fromUtf8("    A.1. Página B1"),
                QString::fromUtf8("    A.2. Página B2"), "  B. Bloque A", QString::fromUtf8("    B.1. Página A1"),
                "  10. Bloque C", QString::fromUtf8("  Sin número"), "    1. Sub", "  3. Tres", "    1. Tres uno",
                QString::fromUtf8("      1.1. Tres uno página"), "    3.1. Tres primera", "    3.2. Tres dos",
                QString::fromUtf8("      3.2.1. Tres dos página"), "    3.2. Tres segunda", "Lengua",
                QString::fromUtf8("  1. Gramática"), "    1.1. Sustantivos", "Extra"}));
  // Book rows start open, sections carry their style in the second further value.
  EXPECT_TRUE(static_cast<TIndexRow*>(rows.GetItem(0))->Expanded);
  EXPECT_EQ(static_cast<TIndexRow*>(rows.GetItem(4))->Extra, 5);
  EXPECT_EQ(static_cast<TIndexRow*>(rows.GetItem(9))->Extra, 7);
}

TEST_F(IndexBookTest, SectionListOfOneBookWithoutPages) {
  TListObject list(32);
  LoadSectionRows(list, 2, false);
  // Section 20 is the only row left; "Sustantivos", listed below it in the full index, is a page
  // and is not loaded here.
  EXPECT_EQ(Codes(list), (std::vector<int>{20}));
  LoadSectionRows(list, 1, true);
  // The page whose block is missing does not come back from the join.
  for (int code : Codes(list)) EXPECT_NE(code, 199);
}

}  // namespace
