/*
 * Checks the base control TCtrlObject: geometry, anchors, hit testing, naming, storage, owner
 * windows and border painting. Much of it turns on two sets of coordinates, the live position and
 * the stored anchor points. Setters write both, MoveTo and ReadBlock each touch one, and
 * ApplyAnchors turns the stored points into a live position for a given container size. The tests
 * share one fixture that sets up the control resources around each test, and the anchor table runs
 * through a parameterised version of it.
 */
#include "common/ListObject.h"
#include "page/CtrlCommon.h"
#include "page/CtrlList.h"
#include "page/CtrlObject.h"
#include "page/CtrlOwner.h"
#include "platform/gdiplus/Gdiplus.h"

#include "PageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace Gdiplus;

namespace {

class CtrlObjectTest : public ::testing::Test {
 protected:
  // The resources must exist before a test creates its first control. Controls local to a test
  // body are destroyed before TearDown runs, so none of them outlives the resources.
  void SetUp() override { InitControlResources(); }
  void TearDown() override { FreeControlResources(); }
};

TEST_F(CtrlObjectTest, DefaultsKeepTheAnchorPointsAndAnOpaqueBlackBrushUntilAttach) {
  TCtrlObject c;
  EXPECT_EQ(c.PosLT(), (TPoint{0, 0}));
  EXPECT_EQ(c.PosRB(), (TPoint{80, 20}));
  EXPECT_EQ(c.Dimen(), (TSize{80, 20}));
  EXPECT_EQ(c.Anchors(), 3);
  EXPECT_EQ(c.LayerMask(), 2);
  EXPECT_EQ(c.GetBiDiMode(), -1);
  EXPECT_EQ(c.Background(), clBtnFace);
  EXPECT_TRUE(c.Changed());

  // The new colour and alpha stay pending in the control. The brush remains opaque black until
  // Attach rebuilds its colour as alpha 128 = 0x80 over red, giving 0x80FF0000.
  c.SetBackground(clRed);
  c.SetBackgAlpha(128);
  Color before;
  c.BackBrush()->GetColor(&before);
  EXPECT_EQ(before.GetValue(), 0xFF000000u);
  ASSERT_TRUE(c.Attach(nullptr, nullptr));
  Color after;
  c.BackBrush()->GetColor(&after);
  EXPECT_EQ(after.GetValue(), 0x80FF0000u);
}

TEST_F(CtrlObjectTest, SettersMoveTheAnchorPointsButMoveToAndResizeDoNot) {
  TCtrlObject c;
  c.SetLeft(10);
  c.SetTop(5);
  c.SetWidth(30);
  EXPECT_EQ(c.PosLT(), (TPoint{10, 5}));
  // The right bottom point follows from position plus size: 10 + 30 = 40 and 5 + 20 = 25, the
  // height still being the default 20.
  EXPECT_EQ(c.PosRB(), (TPoint{40, 25}));
  c.SetChanged(false);
  // MoveTo changes the live position alone. The stored points keep the place that the next
  // ApplyAnchors starts from, and no layout is requested.
  c.MoveTo(50, 60);
  EXPECT_EQ(c.Left(), 50);
  EXPECT_EQ(c.PosLT(), (TPoint{10, 5}));
  EXPECT_FALSE(c.Changed());

  // A locked control refuses MoveTo and Resize but still follows its setters.
  c.SetLocked(true);
  c.MoveTo(1, 1);
  c.Resize(5, 5);
  EXPECT_EQ(c.Left(), 50);
  EXPECT_EQ(c.Width(), 30);
  c.SetLeft(7);
  EXPECT_EQ(c.Left(), 7);
}

TEST_F(CtrlObjectTest, WritesItsStoredKeysInOrderAndReadsThemBack) {
  TCtrlObject c;
  c.SetName(QStringLiteral("Boton"));
  c.SetLeft(10);
  c.SetTop(5);
  c.SetWidth(30);
  c.SetHint(QStringLiteral("a\r\nb"));
  c.SetRotation(90);  // not stored by the control
  TProjectStream writer;
  c.WriteBlock(&writer);
  // The stream holds UTF-16 text, so its byte count is halved to get the number of code units.
  const QString text = QString::fromUtf16(static_cast<const char16_t*>(writer.Memory()),
                                          static_cast<qsizetype>(writer.GetSize() / 2));
  // The comparison is exact, so it fixes the key order as well as the values. The line break in
  // the hint is written as the characters 1 and 2, which keeps the value on a single line, and the
  // rotation set above leaves no key.
  const QString expected = QStringLiteral(
      "[TCtrlObject:Boton]\r\n   Anchors=3\r\n   PosLT=10,5\r\n   PosRB=40,25\r\n   Dimen=30,20\r\n"
      "   BrdSize=1\r\n   TabStop=0\r\n   Background=$FF00000F\r\n   BackgAlpha=255\r\n   Locked=0\r\n"
      "   Enabled=1\r\n   Hint=a\u0001\u0002b\r\n   ShowHint=1\r\n   BiDiMode=-1\r\n[End]\r\n");
  EXPECT_EQ(text, expected);

  // The stored points are only stored: the position follows when the container applies the anchors.
  writer.Seek(0, soBeginning);
  QString header;
  // ReadBlock starts after the header, so the "[TCtrlObject:Boton]" line has to be consumed first.
  ReadStreamLine(&writer, header);
  TCtrlObject back;
  back.ReadBlock(&writer);
  EXPECT_EQ(back.PosLT(), (TPoint{10, 5}));
  EXPECT_EQ(back.Dimen(), (TSize{30, 20}));
  EXPECT_EQ(back.Left(), 0);
  EXPECT_EQ(back.Hint(), QStringLiteral("a\r\nb"));
  EXPECT_TRUE(back.GetShowHint());
  back.ApplyAnchors(100, 100);
  EXPECT_EQ(back.Left(), 10);
  EXPECT_EQ(back.Width(), 30);
}

TEST_F(CtrlObjectTest, HintAndLayoutEdges) {
  TCtrlObject c;
  c.SetHint(QStringLiteral("tip"));
  EXPECT_TRUE(c.GetShowHint());
  c.SetHint(QString());
  // ShowHint is the plain flag, while GetShowHint also needs a text. Clearing the hint therefore
  // turns off only the second.
  EXPECT_TRUE(c.ShowHint());
  EXPECT_FALSE(c.GetShowHint());

  c.SetWidth(0);
  c.SetHeight(-4);
  // Layout raises a zero or negative side to 1 pixel and then clears Changed.
  c.UpdateLayoutNow();
  EXPECT_EQ(c.Width(), 1);
  EXPECT_EQ(c.Height(), 1);
  EXPECT_FALSE(c.Changed());
}

// One row of the anchor table. Both rectangles use TRect only as a holder of four numbers, so
// Right and Bottom carry a width and a height here.
struct AnchorCase {
  const char* name;
  int anchors;
  TRect before;  // as left, top, width, height: stored with the old container size
  int oldW, oldH, newW, newH;
  TRect after;  // as left, top, width, height: after ApplyAnchors with the new size
};

// Without anchors the control is centred by integer division: (101 - 20) / 2 = 40, and (20 - 61) /
// 2 = -20, not -21. With both opposite anchors the two margins stay and the size gives way: the
// right margin is 100 - 40 = 60, so the new width is 200 - 10 - 60 = 130. With the far anchor
// alone the size stays: the margin is 100 - 90 = 10, so left becomes 200 - 10 - 30 = 160.
const AnchorCase kAnchorCases[] = {
    {"left top keeps place", akLeft | akTop, {10, 20, 30, 40}, 200, 100, 400, 300, {10, 20, 30, 40}},
    {"none centres", 0, {0, 0, 20, 10}, 0, 0, 101, 51, {40, 20, 20, 10}},
    {"none centres toward zero", 0, {0, 0, 61, 61}, 0, 0, 20, 20, {-20, -20, 61, 61}},
    {"left right stretches", akLeft | akRight | akTop, {10, 0, 30, 10}, 100, 50, 200, 50, {10, 0, 130, 10}},
    {"right keeps the margin", akRight | akTop, {60, 0, 30, 10}, 100, 50, 200, 50, {160, 0, 30, 10}},
    {"top bottom stretches", akLeft | akTop | akBottom, {0, 5, 10, 20}, 50, 50, 50, 90, {0, 5, 10, 60}},
    {"bottom keeps the margin", akLeft | akBottom, {0, 30, 10, 10}, 50, 50, 50, 80, {0, 60, 10, 10}},
};

class AnchorTest : public CtrlObjectTest, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(AnchorTest, StoreThenApplyPlacesTheControl) {
  const AnchorCase& k = GetParam();
  TCtrlObject c;
  c.SetAnchors(k.anchors);
  c.SetLeft(k.before.Left);
  c.SetTop(k.before.Top);
  c.SetWidth(k.before.Right);
  c.SetHeight(k.before.Bottom);
  // The margins are measured against the old container size, so this has to come after the setters
  // and before ApplyAnchors.
  c.StoreAnchors(k.oldW, k.oldH);
  // Lowered here so that the last check proves ApplyAnchors raises it, even in the row where the
  // control does not move.
  c.SetChanged(false);
  c.ApplyAnchors(k.newW, k.newH);
  EXPECT_EQ(c.Left(), k.after.Left);
  EXPECT_EQ(c.Top(), k.after.Top);
  EXPECT_EQ(c.Width(), k.after.Right);
  EXPECT_EQ(c.Height(), k.after.Bottom);
  EXPECT_TRUE(c.Changed());
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique,
// so "none centres" becomes "none_centres". The cast matters because isalnum is undefined for
// negative char values.
std::string AnchorCaseName(const ::testing::TestParamInfo<AnchorCase>& param) {
  std::string n = param.param.name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Table, AnchorTest, ::testing::ValuesIn(kAnchorCases), AnchorCaseName);

TEST_F(CtrlObjectTest, OffsetAnchorsMovesTheStoredPointsOnly) {
  TCtrlObject c;
  c.SetLeft(10);
  c.SetTop(10);
  // The shift stays invisible until the anchors are applied: the stored top becomes 10 + 600 = 610
  // while Top() still answers 10.
  c.OffsetAnchors(0, 600);
  EXPECT_EQ(c.Top(), 10);
  c.ApplyAnchors(800, 1000);
  EXPECT_EQ(c.Top(), 610);
  EXPECT_EQ(c.Left(), 10);
}

TEST_F(CtrlObjectTest, EdgeAtTable) {
  TCtrlObject c;  // hit rectangle (100, 100, 200, 150)
  c.SetLeft(100);
  c.SetTop(100);
  c.SetWidth(100);
  c.SetHeight(50);
  // The edge codes are bits: 1 left, 2 right, 4 top, 8 bottom, so a corner is a sum such as 2 + 8
  // = 10. A point counts up to 2 pixels from an edge on either side, hence 98 and 202 hit while
  // 103 and 153 miss. It must also lie along that edge: (100, 160) has the left x but is below the
  // control.
  const struct {
    int x, y, edge;
  } cases[] = {
      {100, 100, 5}, {98, 102, 5},  {200, 150, 10}, {101, 149, 9}, {199, 101, 6},  {100, 120, 1},
      {202, 120, 2}, {150, 98, 4},  {150, 152, 8},  {150, 120, 0}, {103, 120, 0},  {100, 160, 0},
      {250, 100, 0}, {150, 153, 0},
  };
  for (const auto& k : cases) EXPECT_EQ(c.EdgeAt(k.x, k.y), k.edge) << k.x << "," << k.y;
}

TEST_F(CtrlObjectTest, HitTestExcludesRightAndBottomEdgesAndHiddenOrDisabledControls) {
  TCtrlObject c;  // (0, 0, 80, 20)
  EXPECT_TRUE(c.HitTest(0, 0));
  EXPECT_TRUE(c.HitTest(79, 19));
  EXPECT_FALSE(c.HitTest(80, 10));
  EXPECT_FALSE(c.HitTest(10, 20));
  c.SetVisible(false);
  // ContainsPoint is pure geometry. HitTest adds the conditions that the control is visible and
  // enabled.
  EXPECT_TRUE(c.ContainsPoint(5, 5));
  EXPECT_FALSE(c.HitTest(5, 5));
  c.SetVisible(true);
  c.SetEnabled(false);
  EXPECT_FALSE(c.HitTest(5, 5));
}

TEST_F(CtrlObjectTest, SpanAndRectangleTests) {
  TCtrlObject c;  // (0, 0, 80, 20)
  // The corners of a span may come in any order, as they do when a selection is dragged up and to
  // the left.
  EXPECT_TRUE(c.IntersectsSpan({90, 30}, {79, 19}));
  EXPECT_TRUE(c.IntersectsSpan({80, 0}, {100, 10}));  // a span starting on the right edge still counts
  EXPECT_FALSE(c.IntersectsSpan({81, 0}, {100, 10}));
  EXPECT_FALSE(c.IntersectsSpan({-10, -10}, {0, 0}));  // one ending on the left edge does not
  // A control that fills the area exactly counts as inside it.
  EXPECT_TRUE(c.LiesWithin({0, 0, 80, 20}));
  EXPECT_FALSE(c.LiesWithin({1, 0, 80, 20}));
  EXPECT_TRUE(c.IntersectsRect({79, 19, 100, 100}));
  EXPECT_FALSE(c.IntersectsRect({80, 0, 100, 100}));
}

TEST_F(CtrlObjectTest, MakeUniqueNameSkipsNamesThatDifferOnlyInLetterCase) {
  TCtrlList list;
  auto* a = new TCtrlObject;
  a->SetName(QStringLiteral("tctrlobject1"));
  list.Add(a);
  auto* b = new TCtrlObject;
  b->SetName(QStringLiteral("TCTRLOBJECT2"));
  list.Add(b);
  TCtrlObject c;
  // The name is the class name plus the first free number. Both 1 and 2 are taken in another
  // letter case, so the result is 3. Without a list there is nothing to compare with and the bare
  // class name is used.
  c.MakeUniqueName(&list);
  EXPECT_EQ(c.Name(), QStringLiteral("TCtrlObject3"));
  c.MakeUniqueName(nullptr);
  EXPECT_EQ(c.Name(), QStringLiteral("TCtrlObject"));
}

TEST_F(CtrlObjectTest, OwnerWindowRegistrationAndRelease) {
  // The windows are declared before the list so that they outlive it, because destroying a control
  // calls back into its window to remove it.
  testpage::TRecordingWindow w1, w2;
  TCtrlList list;
  auto* c = new TCtrlObject;
  list.Add(c);
  c->SetOwnerWindow(&w1);
  c->SetOwnerWindow(&w1);  // the same window again changes nothing
  // Changing windows removes the control from the old one and inserts it into the new one. Its
  // list is not affected.
  c->SetOwnerWindow(&w2);
  EXPECT_EQ(w1.Log, (std::vector<std::string>{"insert", "remove"}));
  EXPECT_EQ(w2.Log, (std::vector<std::string>{"insert"}));
  EXPECT_EQ(c->List(), &list);
  list.Clear(true);  // destruction leaves the window's register
  EXPECT_EQ(w2.Log, (std::vector<std::string>{"insert", "remove"}));
}

TEST_F(CtrlObjectTest, RaisedBorderIsLightTopLeftAndDarkBottomRight) {
  TCtrlObject c;
  c.SetLeft(20);
  c.SetTop(30);
  c.SetWidth(40);
  c.SetHeight(20);
  c.SetBrdSize(2);
  Bitmap bmp(100, 100, PixelFormat32bppARGB);
  Graphics g(&bmp);
  g.Clear(Color(0xFFFFFFFF));
  c.PaintControl(&g, 10, 10, clLayerMiddle);  // origin (10, 10): the control starts at (10, 20)
  // Ring 1: left x=10, top y=20, right x=49, bottom y=39; ring 2 one pixel inside.
  EXPECT_EQ(testpage::PixelAt(bmp, 10, 30), 0xFFC0C0C0u);
  EXPECT_EQ(testpage::PixelAt(bmp, 11, 30), 0xFFC0C0C0u);
  EXPECT_EQ(testpage::PixelAt(bmp, 30, 20), 0xFFC0C0C0u);
  EXPECT_EQ(testpage::PixelAt(bmp, 30, 39), 0xFF808080u);
  EXPECT_EQ(testpage::PixelAt(bmp, 49, 30), 0xFF808080u);
  EXPECT_EQ(testpage::PixelAt(bmp, 48, 30), 0xFF808080u);
  EXPECT_EQ(testpage::PixelAt(bmp, 30, 30), 0xFFFFFFFFu);  // nothing is filled
  EXPECT_EQ(testpage::PixelAt(bmp, 50, 30), 0xFFFFFFFFu);

  // A damaged border size paints, at once, what the control's own rectangle shows of it.
  const auto paintWithBorder = [&](int size) {
    c.SetBrdSize(size);
    g.Clear(Color(0xFFFFFFFF));
    c.PaintControl(&g, 10, 10, clLayerMiddle);
    std::vector<uint32_t> inside;
    for (int y = 20; y < 40; ++y)
      for (int x = 10; x < 50; ++x) inside.push_back(testpage::PixelAt(bmp, x, y));
    return inside;
  };
  // The control is 40 pixels wide, so a border of 40 serves as the reference. Larger sizes, up to
  // the largest int, must add nothing to it.
  const std::vector<uint32_t> widest = paintWithBorder(40);
  EXPECT_EQ(paintWithBorder(std::numeric_limits<int>::max()), widest);
  EXPECT_EQ(paintWithBorder(41), widest);
}

}  // namespace
