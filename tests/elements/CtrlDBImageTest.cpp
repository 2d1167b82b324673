// Picture elements on a page shown in the page view: mouse messages go to the view's window; the tool bar's
// pictures come from a skin package made at test time; printing goes through the print layer into a PDF file.
#include "common/FileListItem.h"
#include "common/ImageAnimation.h"
#include "elements/CtrlDBImage.h"
#include "page/BookPage.h"
#include "page/CtrlButtonBar.h"
#include "page/CtrlCommon.h"
#include "page/LstContent.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/Gdi.h"

#include "../page/ControlTestSupport.h"
#include "PictureBookTest.h"
#include "PrintSupport.h"
#include "platform/gdiplus/PixelCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using pixelcheck::Near;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00, kWhite = 0xFFFFFF;
// The tool bar's buttons are 20 x 20 (strips of four frames); each button's top in the column.
constexpr int kButtonTops[8] = {0, 21, 46, 67, 88, 113, 134, 155};
constexpr int kBarHeight = 176;
constexpr uint32_t kButtonColour = 0xFFFF8000;

class ImageElements : public picturebook::TViewTest {
 protected:
  // The tool bar's pictures, in a skin package made for the suite.
  static void SetUpTestSuite() {
    TViewTest::SetUpTestSuite();
    auto strip = ctrltest::Bands(20, {{80, kButtonColour}}, true);
    static ctrltest::TestPackage package;
    for (const char* name : {"ImageBack.png", "ImagePrint.png", "ImageShowAll.png", "ImageNoScale.png",
                             "ImageRotate.png", "ImageMove.png", "ImageZoom.png", "ImageRegion.png"})
      package.Add(QString::fromLatin1(name), strip.get());
    skin = package.Open().release();
  }
  static void TearDownTestSuite() {
    delete skin;
    skin = nullptr;
    TViewTest::TearDownTestSuite();
  }
  void SetUp() override {
    TViewTest::SetUp();
    ShowPage(1);
    ASSERT_EQ(view.GetPagina()->Count(), 5);
  }
  TCtrlDBImage* Image(int index) { return Item<TCtrlDBImage>(index); }
  // A click on the tool bar's button (0 back ... 7 region), the page not scrolled.
  void ClickBarButton(int button) { Click(690, kButtonTops[button] + 10); }

  static inline TFileList* skin = nullptr;
  ctrltest::SkinScope scope{skin};
};

TEST_F(ImageElements, PicturesFillTheirBoxOrTakeTheirOwnSize) {
  // Stretched: 40 x 30 quadrants fill 80 x 60.
  EXPECT_TRUE(Near(*screen, 20, 20, kRed));
  EXPECT_TRUE(Near(*screen, 80, 20, kGreen));
  EXPECT_TRUE(Near(*screen, 20, 60, kBlue));
  EXPECT_TRUE(Near(*screen, 80, 60, kYellow));
  EXPECT_TRUE(Near(*screen, 95, 40, kWhite));
  // Stretch off: the picture's own size, whatever the placement said.
  EXPECT_EQ(Image(1)->Width(), 40);
  EXPECT_EQ(Image(1)->Height(), 30);
  EXPECT_TRUE(Near(*screen, 135, 35, kYellow));
  EXPECT_TRUE(Near(*screen, 145, 45, kWhite));
  // A metafile as the picture: its two halves stretched into 192 x 96.
  EXPECT_TRUE(Near(*screen, 20, 350, kRed));
  EXPECT_TRUE(Near(*screen, 190, 350, kBlue));
}

TEST_F(ImageElements, AnimatedGifAdvancesWithoutAToolBar) {
  TCtrlDBImage* gif = Image(2);
  ASSERT_EQ(gif->ToolBar(), nullptr);
  ASSERT_EQ(gif->Animation()->FrameCount, 2);
  EXPECT_TRUE(Near(*screen, 160, 70, 0x000000));
  EXPECT_FALSE(gif->Animate(50));
  EXPECT_TRUE(gif->Animate(150));
  PaintView();
  EXPECT_TRUE(Near(*screen, 160, 70, kWhite));
  EXPECT_TRUE(gif->Animate(250));
}

TEST_F(ImageElements, ToolBarStaysInSightWhileThePageScrolls) {
  TCtrlDBImage* map = Image(3);
  TCtrlButtonBar* bar = map->ToolBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Left(), 300 + 400 - 20);
  EXPECT_EQ(bar->Top(), 0);
  EXPECT_EQ(bar->Height(), kBarHeight);
  view.SetScrollPos(0, 500);
  EXPECT_EQ(bar->Top(), 500);
  PaintView();
  EXPECT_TRUE(Near(*screen, 690, 10, kButtonColour & 0xFFFFFF));  // at the top of the client area
  // Never past the element's bottom.
  map->SetViewport(0, 1400, 1.0f);
  EXPECT_EQ(bar->Top(), 1500 - kBarHeight);
  map->SetViewport(0, 2800, 2.0f);
  EXPECT_EQ(bar->Top(), 1500 - kBarHeight);
}

TEST_F(ImageElements, ZoomDragOfAHundredPixelsScalesTheViewByE) {
  TCtrlDBImage* map = Image(3);
  ASSERT_EQ(map->GetMouseMode(), TCtrlDBImage::mmZoom);
  EXPECT_EQ(map->GetView().Width, 200);
  Drag(400, 400, 400, 300);  // up: the view grows, the picture shrinks
  EXPECT_NEAR(map->GetView().Width, 200 * std::exp(1.0), 0.01);
  EXPECT_NEAR(map->GetView().Height, 100 * std::exp(1.0), 0.01);
  EXPECT_NEAR(map->GetView().X + map->GetView().Width / 2, 100, 0.01);  // about the same middle
  Drag(400, 300, 400, 400);
  EXPECT_NEAR(map->GetView().Width, 200, 0.01);
}

TEST_F(ImageElements, MoveModePansAndBackPostsTheBackCommand) {
  TCtrlDBImage* map = Image(3);
  ClickBarButton(5);
  EXPECT_EQ(map->GetMouseMode(), TCtrlDBImage::mmMove);
  EXPECT_FALSE(map->IsDragging());
  Drag(400, 400, 350, 380);
  EXPECT_NEAR(map->GetView().X, 50 * 200.0 / 400, 0.01);
  EXPECT_NEAR(map->GetView().Y, 20 * 100.0 / 1500, 0.01);
  EXPECT_NEAR(map->GetView().Width, 200, 0.01);
  ClickBarButton(2);  // the whole picture again
  EXPECT_EQ(map->GetView().X, 0);

  ClickBarButton(0);
  ASSERT_EQ(owner.Commands.size(), 1u);
  EXPECT_EQ(owner.Commands[0].Code, 122);
  EXPECT_EQ(owner.Commands[0].Sender, &owner);
  EXPECT_TRUE(owner.Commands[0].Posted);
}

TEST_F(ImageElements, RegionModeZoomsIntoTheSelectionAndAnEmptyOneChangesNothing) {
  TCtrlDBImage* map = Image(3);
  ClickBarButton(7);
  ASSERT_EQ(map->GetMouseMode(), TCtrlDBImage::mmRegion);
  Send(WM_MOUSEMOVE, 350, 200);
  Send(WM_LBUTTONDOWN, 350, 200);
  Send(WM_MOUSEMOVE, 550, 500);
  EXPECT_EQ(map->GetSelection().X, 50);
  EXPECT_EQ(map->GetSelection().Height, 300);
  Send(WM_LBUTTONUP, 550, 500);
  EXPECT_NEAR(map->GetView().X, 50 * 200.0 / 400, 0.01);
  EXPECT_NEAR(map->GetView().Y, 200 * 100.0 / 1500, 0.01);
  EXPECT_NEAR(map->GetView().Width, 100, 0.01);
  EXPECT_NEAR(map->GetView().Height, 50, 0.01);

  const Gdiplus::RectF before = map->GetView();
  Drag(360, 200, 360, 500);  // no width
  EXPECT_EQ(map->GetView().X, before.X);
  EXPECT_EQ(map->GetView().Width, before.Width);
  EXPECT_EQ(map->GetView().Height, before.Height);
}

TEST_F(ImageElements, TwoRotationsGiveBackThePictureAndItsHeight) {
  TCtrlDBImage* map = Image(3);
  ClickBarButton(4);
  ASSERT_TRUE(map->IsRotated());
  EXPECT_EQ(map->ShownPicture()->GetWidth(), 100u);
  EXPECT_EQ(map->ShownPicture()->GetHeight(), 200u);
  EXPECT_EQ(map->Height(), 400 * 200 / 100);
  EXPECT_EQ(map->GetView().Height, 200);
  // Turned clockwise: the red top-left quadrant is now at the top right.
  Gdiplus::Color c;
  static_cast<Gdiplus::Bitmap*>(map->ShownPicture())->GetPixel(90, 10, &c);
  EXPECT_EQ(c.GetValue() & 0xFFFFFF, kRed);
  ClickBarButton(4);
  EXPECT_FALSE(map->IsRotated());
  EXPECT_EQ(map->ShownPicture(), map->GetPicture());
  EXPECT_EQ(map->Height(), 1500);
  EXPECT_EQ(map->GetView().Width, 200);
}

TEST_F(ImageElements, PrintingPutsTheViewAndTheHintsHeaderOnASheet) {
  testsupport::TempDir dir;
  const QString pdf = dir.File(QStringLiteral("lamina.pdf"));
  testsupport::TPdfPrintDialog dialog{pdf, 300, 0};
  ClickBarButton(1);
  ASSERT_EQ(dialog.Shown.size(), 1u);
  EXPECT_EQ(dialog.Shown[0].Flags, DWORD(PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION));
#ifdef VOZIV_HAVE_QTPDF
  ASSERT_EQ(testsupport::PdfPageCount(pdf), 1);
  // u(10) = 164 printer pixels at 300 dots per inch: the picture's frame starts 54.7 pixels in at 100.
  const QImage sheet = testsupport::RenderPdfPage(pdf, 0, 100);
  const auto dark = [](QRgb c) { return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80; };
  EXPECT_TRUE(dark(sheet.pixel(55, 200)) || dark(sheet.pixel(54, 200)));
  EXPECT_EQ(sheet.pixel(50, 200), qRgb(255, 255, 255));
  EXPECT_GT(qRed(sheet.pixel(70, 200)), 245);  // the red quadrant of the view
  EXPECT_LT(qGreen(sheet.pixel(70, 200)), 20);

  // The header in points: the number at the left edge, the date ending at the right one, the title between.
  const double u10 = 164 * 72.0 / 300, right = (2479 - 246 + 164) * 72.0 / 300;
  const QRectF number = testsupport::PdfTextBox(pdf, 0, QStringLiteral("12"));
  const QRectF title = testsupport::PdfTextBox(pdf, 0, QStringLiteral("Mapa del río"));
  const QRectF date = testsupport::PdfTextBox(pdf, 0, QStringLiteral("2024"));
  ASSERT_FALSE(number.isEmpty());
  ASSERT_FALSE(title.isEmpty());
  ASSERT_FALSE(date.isEmpty());
  EXPECT_NEAR(number.left(), u10, 4);  // the box starts at the first letter's ink
  EXPECT_LT(number.right(), title.left());
  EXPECT_LT(title.right(), date.left());
  EXPECT_NEAR(date.right(), right, 3);
  EXPECT_LT(title.top(), u10);
  // What follows the tag, even with text before it; the untagged line over the picture.
  const QString text = testsupport::PdfPageText(pdf, 0);
  EXPECT_FALSE(text.contains(u"NUMERO")) << text.toStdString();
  EXPECT_FALSE(text.contains(u"Lámina")) << text.toStdString();
  const QRectF legend = testsupport::PdfTextBox(pdf, 0, QStringLiteral("Leyenda"));
  EXPECT_NEAR(legend.left(), u10, 4);
  EXPECT_GT(legend.top(), u10 - 1);
#endif
}

}  // namespace
