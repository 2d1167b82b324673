#include "page/CtrlTools.h"

#include "ViewTestSupport.h"

#include "page/BookPage.h"
#include "page/LstContent.h"
#include "platform/gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testview::TProbe;

class CtrlToolsTest : public testing::Test {
 protected:
  void SetUp() override {
    // No data module: the items run as in read-only mode and store nothing.
    view.SetPagina(std::make_unique<TPagina>());
    view.GetPagina()->Add(new TProbe(0, 0, 200, 100));
    view.UpdateContentSize();
    services.View = &view;
  }
  // An item at (50, 50), 20 x 20, registered with the owner window.
  template <typename T>
  std::unique_ptr<T> Item(const QString& hint = QString()) {
    auto item = std::make_unique<T>();
    item->SetLeft(50);
    item->SetTop(50);
    item->SetWidth(20);
    item->SetHeight(20);
    item->SetHint(hint);
    item->SetCode(7);
    item->SetUserId(3);
    item->SetOwnerWindow(&owner);
    return item;
  }
  void Click(TCtrlToolBase& item, int x, int y, int dx = 0, int dy = 0) {
    item.MouseMove(x, y);
    item.MouseDown(x, y);
    if (dx != 0 || dy != 0) item.MouseMove(x + dx, y + dy);
    item.MouseUp(x + dx, y + dy);
  }

  testview::TServices services;
  testview::TOwner owner;
  TLstContent view{nullptr};
};

TEST_F(CtrlToolsTest, HoverHighlightsAndSendsTheHintOncePerHover) {
  auto item = Item<TCtrlToolPoint>(QStringLiteral("Marca"));
  EXPECT_TRUE(item->MouseMove(55, 55));   // highlighted: repaint
  EXPECT_FALSE(item->MouseMove(56, 56));  // no change
  EXPECT_EQ(item->State(), 1);
  ASSERT_EQ(services.HintCommands.size(), 1u);
  EXPECT_EQ(services.HintCommands[0].Text, QStringLiteral("Marca"));
  EXPECT_EQ(services.HintCommands[0].Anchor, (TRect{50, 50, 70, 70}));
  EXPECT_TRUE(item->MouseMove(70, 55));  // the right edge is outside
  EXPECT_EQ(item->State(), 0);
  item->MouseMove(55, 55);
  EXPECT_EQ(services.HintCommands.size(), 2u);

  auto silent = Item<TCtrlToolPostit>();
  EXPECT_TRUE(silent->MouseMove(55, 55));
  EXPECT_EQ(services.HintCommands.size(), 2u);
}

TEST_F(CtrlToolsTest, ClickOrDragByTheDistanceMoved) {
  struct TCase {
    int dx, dy;
    bool click;
    TPoint left;  // where the item ends
  };
  const TCase cases[] = {
      {0, 0, true, {50, 50}},
      {2, 2, true, {50, 50}},
      {-2, 1, true, {50, 50}},
      {3, 0, false, {50, 50}},  // the move that starts a drag does not move the item
      {0, -3, false, {50, 50}},
  };
  for (const auto& c : cases) {
    services.ViewerLog.clear();
    auto item = Item<TCtrlToolPostit>();
    Click(*item, 55, 55, c.dx, c.dy);
    EXPECT_EQ(!services.ViewerLog.empty(), c.click) << c.dx << "," << c.dy;
    EXPECT_EQ((TPoint{item->Left(), item->Top()}), c.left) << c.dx << "," << c.dy;
    EXPECT_FALSE(item->Pressed());
    EXPECT_FALSE(item->Dragging());
  }

  // A drag moves with the pointer from the second move on.
  auto item = Item<TCtrlToolPoint>();
  item->MouseMove(55, 55);
  item->MouseDown(55, 55);
  item->MouseMove(58, 55);
  EXPECT_TRUE(item->MouseMove(65, 60));
  EXPECT_EQ((TPoint{item->Left(), item->Top()}), (TPoint{60, 55}));
  item->MouseUp(65, 60);
  EXPECT_EQ(item->State(), 1);

  // A press that arrives without a hover does not arm the item.
  auto cold = Item<TCtrlToolPostit>();
  services.ViewerLog.clear();
  EXPECT_TRUE(cold->MouseDown(55, 55));
  cold->MouseUp(55, 55);
  EXPECT_TRUE(services.ViewerLog.empty());
}

TEST_F(CtrlToolsTest, DragStopsAtThePageEdges) {
  auto item = Item<TCtrlToolPoint>();
  item->MoveTo(-10, -20);
  EXPECT_EQ((TPoint{item->Left(), item->Top()}), (TPoint{0, 0}));
  item->MoveTo(500, 900);  // no limit below
  EXPECT_EQ((TPoint{item->Left(), item->Top()}), (TPoint{180, 900}));  // content width 200 - 20

  item->SetLocked(true);
  item->MoveTo(10, 10);
  EXPECT_EQ(item->Left(), 180);

  // A dragged item stays where it was left when the view realigns its controls (a resize).
  item->SetLocked(false);
  item->MouseMove(185, 905);
  item->MouseDown(185, 905);
  item->MouseMove(175, 895);
  item->MouseMove(135, 865);
  item->MouseUp(135, 865);
  ASSERT_EQ((TPoint{item->Left(), item->Top()}), (TPoint{130, 860}));
  item->ApplyAnchors(640, 480);
  EXPECT_EQ((TRect{item->Left(), item->Top(), item->Width(), item->Height()}), (TRect{130, 860, 20, 20}));

  TCtrlToolPoint loose;  // no owner window: no right limit
  loose.MoveTo(500, -1);
  EXPECT_EQ((TPoint{loose.Left(), loose.Top()}), (TPoint{500, 0}));
}

TEST_F(CtrlToolsTest, NoteViewerIsMadeOnceAndRaisedOnTheNextClick) {
  auto note = Item<TCtrlToolPostit>();
  Click(*note, 55, 55);
  ASSERT_NE(note->Viewer(), nullptr);
  EXPECT_EQ(services.ViewerLog, (std::vector<std::string>{"created", "position", "code 7", "show"}));
  EXPECT_EQ(services.LastViewer->UserId, 3);

  services.ViewerLog.clear();
  Click(*note, 55, 55);
  EXPECT_EQ(services.ViewerLog, (std::vector<std::string>{"code 7", "reload", "front"}));

  // Closed by the reader: the item lets it go, and the next click makes a new one.
  services.ViewerLog.clear();
  services.LastViewer->Close();
  EXPECT_EQ(note->Viewer(), nullptr);
  Click(*note, 55, 55);
  EXPECT_EQ(services.ViewerLog, (std::vector<std::string>{"freed", "created", "position", "code 7", "show"}));

  services.ViewerLog.clear();
  note.reset();
  EXPECT_EQ(services.ViewerLog, std::vector<std::string>{"freed"});
}

TEST_F(CtrlToolsTest, ItemTakesThePicturesSizeAndPaintsIt) {
  Gdiplus::Bitmap normal(24, 16);
  Gdiplus::Bitmap hot(24, 16);
  {
    Gdiplus::Graphics g(&normal);
    g.Clear(Gdiplus::Color(0xFFFF0000));
    Gdiplus::Graphics h(&hot);
    h.Clear(Gdiplus::Color(0xFF0000FF));
  }
  PostitPictures() = {&normal, &hot};
  auto note = Item<TCtrlToolPostit>();
  note->UpdateLayout(nullptr);
  EXPECT_EQ((TSize{note->Width(), note->Height()}), (TSize{24, 16}));

  Gdiplus::Bitmap canvas(100, 100);
  Gdiplus::Graphics g(&canvas);
  g.Clear(Gdiplus::Color(0xFFFFFFFF));
  note->Paint(&g, 10, 20, clLayerMiddle);
  Gdiplus::Color c;
  canvas.GetPixel(45, 35, &c);
  EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
  note->MouseMove(55, 55);
  note->Paint(&g, 10, 20, clLayerMiddle);
  canvas.GetPixel(45, 35, &c);
  EXPECT_EQ(c.GetValue(), 0xFF0000FFu);
  PostitPictures() = {};

  // Without pictures the size stays and the plain border is drawn.
  auto plain = Item<TCtrlToolPoint>();
  plain->UpdateLayout(nullptr);
  EXPECT_EQ((TSize{plain->Width(), plain->Height()}), (TSize{20, 20}));
}

}  // namespace
