/*
 * Checks the rows of an index list, first one at a time and then as the builders arrange them. A
 * row gets its font and texts, Measure then works out LabelX and the width, and HitTestX answers
 * from those two, so it has to be called after Measure. Rows are handed on as raw pointers: a
 * category takes them, sorts and numbers them, and moves them into the list that owns them from
 * then on. The tests up to the dictionary letters need no database; the last two run on the shared
 * index book through its connected data module.
 */
#include "page/ListElement.h"
#include "page/ListIndex.h"

#include "IndexBookSuite.h"

#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Gdiplus::Color;

// The cast is unchecked, so the list may hold nothing but TIndexRow objects or classes derived
// from it.
std::vector<QString> Captions(const TListObject& rows) {
  std::vector<QString> out;
  for (int i = 0; i < rows.Count(); ++i) out.push_back(static_cast<TIndexRow*>(rows.GetItem(i))->Caption);
  return out;
}

// Returns a new row that the caller must hand over, here to a category's AddRow.
TIndexAni* MediaRow(const char* caption, uint8_t kind, bool notNumbered = false) {
  auto* row = new TIndexAni;
  row->SetRow(1, 2, QString::fromUtf8(caption), QString());
  row->Kind = kind;
  row->NotNumbered = notNumbered;
  return row;
}

TEST(IndexRowTest, LevelSetsTheIndentAndHitSpansFollowTheWidthSign) {
  TIndexRow row;
  row.SetRow(7, 2, QStringLiteral("x"), QString());
  // The indent is 4 + 24 for each level: 52 at level 2, 28 at level 1 and 4 at level 0.
  EXPECT_EQ(row.Indent, 52);
  row.SetLevel(0);
  EXPECT_EQ(row.Indent, 4);

  // A letter header narrower than twice its indent has a negative width: it hits to the left of LabelX.
  TIndexLetter letter;
  letter.SetRow(0, 1, QStringLiteral("A"), QString());
  // 40 − 56 = −16, so the span that answers runs from 28 − 16 = 12 up to but not including 28. At
  // a width of 200 it is 144 wide and runs the usual way, from 28 to 171.
  EXPECT_EQ(letter.Measure(nullptr, 0, 40, 18), 40 - 2 * 28);
  EXPECT_EQ(letter.LabelX, 28);
  EXPECT_TRUE(letter.HitTestX(12));
  EXPECT_TRUE(letter.HitTestX(27));
  EXPECT_FALSE(letter.HitTestX(28));
  EXPECT_FALSE(letter.HitTestX(11));
  letter.Measure(nullptr, 0, 200, 18);
  EXPECT_TRUE(letter.HitTestX(28));
  EXPECT_FALSE(letter.HitTestX(28 + 144));
}

TEST(IndexRowTest, LabelStandsBeforeTheIndentAndCountsInTheWidth) {
  Gdiplus::Bitmap bmp(10, 10);
  Gdiplus::Graphics g(&bmp);
  Gdiplus::Font font(QStringLiteral("Arial"), 12, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  TIndexRow bare;
  bare.Font = &font;
  bare.SetRow(1, 1, QStringLiteral("Caption"), QString());
  const int captionOnly = bare.Measure(&g, 0, 100, 18);
  TIndexRow numbered;
  numbered.Font = &font;
  numbered.SetRow(1, 1, QStringLiteral("Caption"), QStringLiteral("12."));
  const int both = numbered.Measure(&g, 0, 100, 18);
  EXPECT_GT(captionOnly, 0);
  EXPECT_GT(both, captionOnly);
  // The caption keeps its place at the indent of 28; the label's share of the width moves LabelX
  // to the left instead.
  EXPECT_EQ(numbered.LabelX, 28 - (both - captionOnly));
  EXPECT_TRUE(numbered.HitTestX(numbered.LabelX));
  EXPECT_FALSE(numbered.HitTestX(numbered.LabelX + both));
}

TEST(IndexRowTest, HotRowCastsItsShadowOnePixelRightAndDown) {
  Gdiplus::Bitmap bmp(120, 30);
  Gdiplus::Graphics g(&bmp);
  g.Clear(Color(0xFFFFFFFF));
  Gdiplus::Font font(QStringLiteral("Arial"), 16, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
  TRowPaintInfo info;
  // Three pure colours, one for each brush, let the pixels tell which brush was used.
  info.TextBrush->SetColor(Color(0xFF0000FF));
  info.ShadowBrush->SetColor(Color(0xFFFF0000));
  info.SelectBrush->SetColor(Color(0xFF00FF00));
  TIndexRow row;
  row.Font = &font;
  row.SetRow(1, 0, QStringLiteral("I"), QString());
  row.Hot = true;
  row.Paint(&g, 10, info, 5);
  // The rightmost and lowest pixels of each colour: the red copy, mostly hidden under the blue text, shows
  // one pixel right of it and below it.
  auto bounds = [&](uint32_t rgb) {
    // −1 stays when the colour does not occur at all, which the checks after the second painting
    // rely on.
    int right = -1, bottom = -1;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 120; ++x) {
        Color c;
        bmp.GetPixel(x, y, &c);
        // Just exact matches count, which leaves out blended edge pixels; the mask drops the alpha
        // byte.
        if ((c.GetValue() & 0xFFFFFF) == rgb) {
          right = std::max(right, x);
          bottom = std::max(bottom, y);
        }
      }
    return std::pair<int, int>(right, bottom);
  };
  const auto blue = bounds(0x0000FF);
  const auto red = bounds(0xFF0000);
  ASSERT_GE(blue.first, 0);
  ASSERT_GE(red.first, 0);
  EXPECT_EQ(red.first, blue.first + 1);
  EXPECT_EQ(red.second, blue.second + 1);

  // A selected row draws with the selected brush and no shadow once it is no longer hot.
  g.Clear(Color(0xFFFFFFFF));
  row.Hot = false;
  row.Selected = true;
  row.Paint(&g, 10, info, 5);
  EXPECT_GE(bounds(0x00FF00).first, 0);
  EXPECT_EQ(bounds(0xFF0000).first, -1);
  EXPECT_EQ(bounds(0x0000FF).first, -1);
}

TEST(IndexRowTest, RightToLeftFlagFollowsThePaintInfo) {
  TRowPaintInfo info;
  info.SetRightToLeft(1);
  EXPECT_NE(info.Format->GetFormatFlags() & Gdiplus::StringFormatFlagsDirectionRightToLeft, 0);
  // The same object is switched back, so the setter must clear the flag as well as set it.
  info.SetRightToLeft(0);
  EXPECT_EQ(info.Format->GetFormatFlags() & Gdiplus::StringFormatFlagsDirectionRightToLeft, 0);
  EXPECT_NE(info.Format->GetFormatFlags() & Gdiplus::StringFormatFlagsNoClip, 0);  // typographic copy
}

TEST(IndexRowTest, CategoryNumbersItsRowsByKindThenCaseInsensitiveName) {
  TListObject out(32);
  auto category = std::make_unique<TIndexCat>();
  category->Category = 4;
  category->AddRow(MediaRow("zeta", 0));
  category->AddRow(MediaRow("Beta", 0, true));
  category->AddRow(MediaRow("alfa", 0));
  category->AddRow(MediaRow("Aaa", 1));
  // The move puts the category itself in front as the header, then its rows. The list owns it
  // afterwards, hence the release just below instead of a delete.
  category->MoveRowsTo(out);
  TIndexCat* header = category.release();  // the list owns it now
  ASSERT_EQ(out.Count(), 5);
  EXPECT_EQ(out.GetItem(0), header);
  // Kind 0 comes first in the order alfa, Beta, zeta, and kind 1 follows, although "Aaa" would
  // lead by name alone. The header has no caption here.
  EXPECT_EQ(Captions(out), (std::vector<QString>{QString(), "alfa", "Beta", "zeta", "Aaa"}));
  std::vector<QString> labels;
  for (int i = 1; i < out.Count(); ++i) labels.push_back(static_cast<TIndexRow*>(out.GetItem(i))->Label);
  // A row that is not numbered still uses up its number: Beta is second, so zeta gets 3. The count
  // runs on across the kinds.
  EXPECT_EQ(labels, (std::vector<QString>{"1", "", "3", "4"}));
  // The category must be left empty, or the rows would have two owners.
  EXPECT_EQ(header->Rows()->Count(), 0);
  for (int i = 1; i < out.Count(); ++i) EXPECT_EQ(out.GetItem(i)->List(), &out);

  // The category 0 has no header of its own.
  TIndexCat loose;
  loose.AddRow(MediaRow("x", 0));
  // Just the row moves, 5 + 1 = 6. The category is a local object, so the list must not come to
  // own it.
  loose.MoveRowsTo(out);
  EXPECT_EQ(out.Count(), 6);
}

TEST(IndexRowTest, DictionaryLettersFoldAccentedVowels) {
  TStringList words;
  // A new header opens when the first letter, with its accent folded, differs from the open one;
  // "árbol" and "Avión" therefore share the A.
  for (const char* w : {"árbol", "Avión", "barco", "  ", "Élite", "ñu"}) words.AddObject(QString::fromUtf8(w), nullptr);
  TListObject rows(32);
  rows.Add(new TIndexRow);  // replaced
  BuildDictionaryIndexRows(words, rows);
  std::vector<QString> shown;
  for (int i = 0; i < rows.Count(); ++i) {
    auto* row = static_cast<TIndexRow*>(rows.GetItem(i));
    shown.push_back((dynamic_cast<TIndexLetter*>(row) != nullptr ? "#" : "") + row->Caption);
  }
  // A blank word keeps the letter open before it; Ñ is a letter of its own.
  EXPECT_EQ(shown, (std::vector<QString>{"#A", QString::fromUtf8("árbol"), QString::fromUtf8("Avión"), "#B", "barco",
                                         "  ", "#E", QString::fromUtf8("Élite"), QString::fromUtf8("#Ñ"),
                                         QString::fromUtf8("ñu")}));
  EXPECT_EQ(static_cast<TIndexRow*>(rows.GetItem(1))->Level, 1);
  EXPECT_EQ(static_cast<TIndexRow*>(rows.GetItem(0))->Level, 0);
}

// ---- On the index book ----

TEST_F(IndexBookTest, MediaRowsGroupByCategoryAfterOneHeader) {
  TListObject rows(32);
  // The builder appends to the list, so the rows of the three calls follow one another.
  BuildElementIndexRows(rows, 2, QStringLiteral("Películas"));
  BuildElementIndexRows(rows, 3, QStringLiteral("Flash"));  // no element: not even a header
  BuildElementIndexRows(rows, 6, QStringLiteral("Web"));
  EXPECT_EQ(Captions(rows), (std::vector<QString>{QString::fromUtf8("Películas"), "animales", "Gato",
                                                  QString::fromUtf8("Vídeos de agua"), "Beta", "Zeta", "alfa",
                                                  "Suelto", "Web", "", "Web"}));
  struct Expect {
    int level;
    int value;
    const char* label;
    bool expanded;
  };
  // Numbers restart under each category: Beta uses up 1 without showing it, and Zeta and alfa get
  // 2 and 3. Category headers start collapsed with value 0, and "Suelto" stands at level 1 because
  // it has no category.
  const Expect expect[] = {{0, 0, "", true},   {1, 0, "", false},  {2, 507, "1", true}, {1, 0, "", false},
                           {2, 503, "", true}, {2, 501, "2", true}, {2, 502, "3", true}, {1, 506, "1", true},
                           {0, 0, "", true},   {1, 0, "", false},  {2, 601, "1", true}};
  ASSERT_EQ(rows.Count(), int(std::size(expect)));
  for (int i = 0; i < rows.Count(); ++i) {
    auto* row = static_cast<TIndexRow*>(rows.GetItem(i));
    EXPECT_EQ(row->Level, expect[i].level) << i;
    EXPECT_EQ(row->Value, expect[i].value) << i;
    EXPECT_EQ(row->Label, QString::fromUtf8(expect[i].label)) << i;
    EXPECT_EQ(row->Expanded, expect[i].expanded) << i;
  }
}

TEST_F(IndexBookTest, DictionaryWordListIsSortedWithCodes) {
  TStringList words;
  words.Add(QStringLiteral("old"));
  LoadDictionaryWordList(words);
  ASSERT_EQ(words.Count(), 6);
  EXPECT_TRUE(words.Sorted());
  EXPECT_EQ(words.Get(0), QString::fromUtf8("árbol"));
  // The object slot holds the word's code as a plain integer, not a pointer, so it must not be
  // dereferenced or deleted.
  EXPECT_EQ(reinterpret_cast<intptr_t>(words.GetObject(0)), 3);
  EXPECT_EQ(words.Get(3), QStringLiteral("barco"));
  EXPECT_EQ(words.Get(5), QString::fromUtf8("CASERÍO del árbol"));
}

}  // namespace
