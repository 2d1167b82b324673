// The text control: its size follows the paragraph, it never takes the mouse, and its stored form.
#include "page/CtrlText.h"

#include "common/CtrlFactory.h"
#include "page/CtrlCommon.h"
#include "page/CtrlList.h"
#include "page/PageClasses.h"
#include "page/PageSettings.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

namespace {

using ctrltest::Canvas;

// Drives the text control through layout, painting, hit testing and the stored form. Each test
// starts from default page settings with the control resources set up, and frees those resources
// at the end.
class CtrlTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitControlResources();
    // The settings outlive a single test, so they are reset here to keep one test's values out of
    // the next.
    PageSettings() = TPageSettings();
    RegisterPageClasses();
  }
  void TearDown() override { FreeControlResources(); }
};

const QString kLongText = QStringLiteral("uno dos tres cuatro cinco seis siete ocho nueve diez once doce trece");

TEST_F(CtrlTextTest, HeightFollowsTheTextAndAutoSizeShrinksToTheWidestLine) {
  Canvas canvas(400, 400);
  TCtrlText one;
  one.SetText(QStringLiteral("uno"));
  EXPECT_EQ(one.Width(), 320);
  EXPECT_EQ(one.Height(), 240);  // until the first layout
  one.UpdateLayout(&canvas.Graphics);
  // One line's height becomes the unit for the later checks, so the test needs only loose bounds,
  // not exact font metrics.
  const int lineHeight = one.Height();
  EXPECT_GT(lineHeight, 5);
  EXPECT_LT(lineHeight, 40);
  EXPECT_EQ(one.Width(), 320);

  TCtrlText wrapped;
  wrapped.SetWidth(120);
  wrapped.SetHorzAlign(0);
  wrapped.SetText(kLongText);
  wrapped.UpdateLayout(&canvas.Graphics);
  EXPECT_GE(wrapped.Height(), 3 * lineHeight);  // wrapped at 120 into several lines
  EXPECT_EQ(wrapped.Width(), 120);
  // Taken before auto size is on, because the next layout must shrink the control to exactly this
  // width.
  const int widest = wrapped.GetTextWidth();
  EXPECT_GT(widest, 60);
  EXPECT_LE(widest, 120);

  wrapped.SetAutoSize(true);
  EXPECT_TRUE(wrapped.Changed());
  wrapped.UpdateLayout(&canvas.Graphics);
  EXPECT_EQ(wrapped.Width(), widest);  // wrapped at the previous width, then shrunk

  // The minimum size comes before the text's height: an empty text leaves the control lower than a line.
  TCtrlText empty;
  empty.UpdateLayout(&canvas.Graphics);
  EXPECT_LT(empty.Height(), lineHeight);
  EXPECT_EQ(empty.Height(), empty.Paragraph()->Height());
  // Layout clears the changed mark, even when there is no text.
  EXPECT_FALSE(empty.Changed());
}

TEST_F(CtrlTextTest, PaintsOnlyTheTextAtItsPositionLessTheOrigin) {
  Canvas canvas(200, 100);
  TCtrlText text;
  text.SetLeft(60);
  text.SetTop(40);
  text.SetWidth(100);
  text.SetText(QStringLiteral("<B>MMMM</B>"));
  text.PaintControl(&canvas.Graphics, 50, 30, clLayerMiddle);
  // The starting 1000 lies outside the 200 by 100 canvas, so the first ink pixel replaces it.
  int inkLeft = 1000, inkTop = 1000, ink = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if ((canvas.At(x, y) & 0xFF) < 128) {
        // Only pixels with a low byte under 128 count, which leaves out faint antialiased edges.
        ++ink;
        inkLeft = std::min(inkLeft, x);
        inkTop = std::min(inkTop, y);
      }
  EXPECT_GT(ink, 20);
  EXPECT_GE(inkLeft, 10);  // drawn from (60 - 50, 40 - 30), no border or background around it
  // The slack of 6 pixels across and 12 down allows for the blank space a font leaves beside and
  // above its capitals.
  EXPECT_LT(inkLeft, 16);
  EXPECT_GE(inkTop, 10);
  EXPECT_LT(inkTop, 22);
}

TEST_F(CtrlTextTest, ClicksFallThroughToTheControlBelow) {
  TCtrlList list;
  auto* button = new TCtrlObject;
  button->SetWidth(50);
  button->SetHeight(50);
  list.Add(button);
  auto* text = new TCtrlText;
  list.Add(text);
  // The text was added after the button, so its refusal here is what lets ControlAt go on to the
  // button.
  EXPECT_FALSE(text->HitTest(10, 10));
  EXPECT_EQ(list.ControlAt(10, 10), button);
}

TEST_F(CtrlTextTest, StoredFormRoundTripsAndReadsTheOlderFontBlock) {
  TCtrlText text;
  text.SetText(QStringLiteral("a\r\nb"));
  text.SetHorzAlign(2);
  text.SetRowPoints(4);
  text.SetAutoSize(true);
  text.GetFont()->SetFace(QStringLiteral("Courier New"));
  text.GetFont()->SetSize(14);
  const QString block = ctrltest::BlockText(&text);
  // The line break is stored as the bytes 1 and 2, which keeps the value on one line of the block.
  // The literal is split before the b because a hex escape would take it as another digit.
  const qsizetype keys = block.indexOf(QStringLiteral("   Text=a\x01\x02" "b\r\n   HorzAlign=2\r\n   RowPoints=4\r\n"
                                                      "   AutoSize=1\r\n   [TTextFont]\r\n"));
  EXPECT_GT(keys, 0) << block.toStdString();

  std::unique_ptr<TBaseObject> made = CreateControlByClassName(QStringLiteral("TCtrlText"));
  // The unique_ptr keeps ownership; copy is only a typed view of the same object.
  auto* copy = dynamic_cast<TCtrlText*>(made.get());
  ASSERT_NE(copy, nullptr);
  ctrltest::ReadBlockText(copy, block);
  EXPECT_EQ(copy->GetText(), QStringLiteral("a\r\nb"));
  EXPECT_EQ(copy->GetHorzAlign(), 2);
  EXPECT_EQ(copy->GetRowPoints(), 4);
  EXPECT_TRUE(copy->GetAutoSize());
  EXPECT_EQ(copy->GetFont()->GetFace(), QStringLiteral("Courier New"));
  EXPECT_EQ(copy->GetFont()->GetSize(), 14.0f);

  // The nested Other block has its own Text key, which must be skipped with its block or the text
  // would end as "no".
  TCtrlText old;
  ctrltest::ReadBlockText(&old, QStringLiteral("[TCtrlText]\r\n   Text=x\r\n   [TFontObject:Font]\r\n"
                                               "      FontName=Times New Roman\r\n      Size=18\r\n"
                                               "      Style=$1\r\n   [End]\r\n   [Other]\r\n      Text=no\r\n"
                                               "   [End]\r\n[End]\r\n"));
  EXPECT_EQ(old.GetText(), QStringLiteral("x"));
  EXPECT_EQ(old.GetFont()->GetFace(), QStringLiteral("Times New Roman"));
  EXPECT_EQ(old.GetFont()->GetSize(), 18.0f);
  // Bold comes from the stored Style=$1.
  EXPECT_TRUE(old.GetFont()->GetBold());
}

}  // namespace
