// Panels and metafile elements read from the book, laid out and painted by their block.
#include "elements/CtrlDBPanel.h"
#include "page/BookBlock.h"
#include "page/CtrlCommon.h"
#include "page/CtrlMarco.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"

#include "PictureBookTest.h"
#include "platform/gdiplus/PixelCheck.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using pixelcheck::Near;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

class PanelElements : public picturebook::TBookTest {
 protected:
  void SetUp() override {
    TBookTest::SetUp();
    block.LoadFromDatabase(62);
    ASSERT_EQ(block.Count(), 7);
    bmp = std::make_unique<Gdiplus::Bitmap>(420, 320, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(bmp.get());
    g.Clear(Gdiplus::Color(0xFFFFFFFF));
    block.Paint(&g, 0, 0);
  }
  template <class T>
  T* Item(int index) {
    return dynamic_cast<T*>(block.GetItem(index));
  }

  TBloque block;
  std::unique_ptr<Gdiplus::Bitmap> bmp;
};

TEST_F(PanelElements, OlderKeysOfAPanelSetItsFrame) {
  auto* panel = Item<TCtrlDBPanel>(0);
  ASSERT_NE(panel, nullptr);
  // "FillMode", "Background" and "BrdSize" are the frame's type, client colour and border size.
  EXPECT_EQ(panel->Panel()->GetType(), 0);
  EXPECT_EQ(panel->Panel()->GetClientColor(), TColor(0x0000FF));
  EXPECT_EQ(panel->Panel()->GetBorderSize(), 5);
  EXPECT_NE(panel->Background(), TColor(0x0000FF));  // the element's own keys are not set
  EXPECT_EQ(panel->BrdSize(), 1);
  EXPECT_TRUE(Near(*bmp, 40, 30, kRed));   // the client area
  EXPECT_TRUE(Near(*bmp, 12, 30, kBlue));  // the frame's border
  EXPECT_EQ(panel->GetBoundsRect(), (TRect{10, 10, 75, 55}));
}

TEST_F(PanelElements, PictureFrameNeverLaysOutSmallerThanItsPieces) {
  auto* panel = Item<TCtrlDBPanel>(1);
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->Panel()->GetType(), 3);
  ASSERT_NE(panel->Panel()->GetPicture(), nullptr);
  // Placed 2 x 2: twice the BrdSize plus the client margins 7 + 9 and 8 + 10.
  EXPECT_EQ(panel->Width(), 2 + 16);
  EXPECT_EQ(panel->Height(), 2 + 18);
}

TEST_F(PanelElements, MetafilesFillTheirPlacedBox) {
  for (int index : {2, 3}) {
    auto* element = Item<TCtrlDBMetafile>(index);
    ASSERT_NE(element, nullptr);
    ASSERT_NE(element->GetMetafile(), nullptr) << index;
    EXPECT_EQ(element->StoredWidth(), 96);
    EXPECT_EQ(element->StoredHeight(), 48);
    EXPECT_EQ(element->Width(), 192);  // the placement's size, not the stored one
    const int left = element->Left();
    EXPECT_TRUE(Near(*bmp, left + 5, 105, kRed)) << index;
    EXPECT_TRUE(Near(*bmp, left + 90, 190, kRed)) << index;
    EXPECT_TRUE(Near(*bmp, left + 100, 105, kBlue)) << index;
    EXPECT_TRUE(Near(*bmp, left + 186, 190, kBlue)) << index;
  }
}

TEST_F(PanelElements, DamagedMetafilesDrawWhatTheyCanOrTheRaisedBorder) {
  // Fewer than 8 bytes, or bytes that are no metafile: no metafile, the plain raised border.
  for (int index : {4, 6}) {
    auto* element = Item<TCtrlDBMetafile>(index);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetMetafile(), nullptr) << index;
    const int x = element->Left(), y = element->Top();
    EXPECT_TRUE(Near(*bmp, x, y + 20, 0xC0C0C0)) << index;  // the light left edge
    EXPECT_TRUE(Near(*bmp, x + 49, y + 20, 0x808080)) << index;  // the dark right edge
    EXPECT_TRUE(Near(*bmp, x + 25, y + 20, kWhite)) << index;
  }
  // A file cut inside its second rectangle: the first one stays.
  auto* cut = Item<TCtrlDBMetafile>(5);
  ASSERT_NE(cut, nullptr);
  ASSERT_NE(cut->GetMetafile(), nullptr);
  EXPECT_TRUE(Near(*bmp, 150, 250, kRed));
  EXPECT_TRUE(Near(*bmp, 250, 250, kWhite));
  EXPECT_TRUE(cut->GetMetafile()->LastPlayInfo().Faulted);
}

}  // namespace
