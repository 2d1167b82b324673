/*
 * Checks the picture and label controls by setting them up in code, painting them on an off-screen
 * canvas and reading single pixels, sizes or the stored block text back. The fixture sets up the
 * control resources and registers the page classes before a test body creates its controls, and
 * frees the resources after those local controls are gone. Picture tests write a small PNG into
 * the fixture's temporary directory and load it from there. The stored form is tested by writing a
 * control to text and reading that text into a second control.
 */
#include "page/CtrlImage.h"
#include "page/CtrlLabel.h"

#include "ControlTestSupport.h"
#include "common/CtrlFactory.h"
#include "page/PageClasses.h"
#include "common/TextFont.h"
#include "platform/rtl/Graphics.h"

#include <gtest/gtest.h>

namespace {

using ctrltest::Canvas;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kPicture = 0xFF3366CC;

struct ImageFixture : ::testing::Test {
  ImageFixture() {
    InitControlResources();
    // CreateControlByClassName is used in two tests below to build controls by name, so the page
    // classes are registered before a test body runs.
    RegisterPageClasses();
  }
  ~ImageFixture() override { FreeControlResources(); }
  // A 100 x 50 picture file.
  QString PictureFile() {
    auto picture = ctrltest::Bands(50, {{100, kPicture}}, true);
    const QString path = dir.File(QStringLiteral("pic.png"));
    testsupport::WriteFileBytes(path, ctrltest::EncodePng(picture.get()));
    return path;
  }
  testsupport::TempDir dir;
};

TEST_F(ImageFixture, MissingFilePaintsOnlyTheBorder) {
  TCtrlImage image;
  image.SetLeft(5);
  image.SetTop(5);
  image.LoadFromFile(dir.File(QStringLiteral("missing.png")));
  EXPECT_EQ(image.Picture(), nullptr);
  EXPECT_EQ(image.ImageFile(), dir.File(QStringLiteral("missing.png")));
  Canvas canvas(100, 40);
  image.PaintControl(&canvas.Graphics, 0, 0, 2);
  EXPECT_EQ(canvas.At(5, 10), 0xFFC0C0C0u);  // light left edge
  // The width is never set here, so this relies on a default of 80: columns 5 to 84, with 84 the
  // last one.
  EXPECT_EQ(canvas.At(5 + 80 - 1, 10), 0xFF808080u);  // dark right edge
  EXPECT_EQ(canvas.At(40, 14), kWhite);  // nothing inside
}

TEST_F(ImageFixture, AutoSizeTakesThePictureAndTheBorder) {
  TCtrlImage image;
  image.SetLeft(3);
  image.SetTop(4);
  image.LoadFromFile(PictureFile());
  // The size is read right after this, before any paint, so the layout has to be brought up to
  // date first. The border takes 2 pixels on each side: 100 + 4 = 104 and 50 + 4 = 54.
  image.UpdateLayoutNow();
  EXPECT_EQ(image.Width(), 104);
  EXPECT_EQ(image.Height(), 54);
  Canvas canvas(120, 70);
  image.PaintControl(&canvas.Graphics, 0, 0, 2);
  EXPECT_EQ(canvas.At(3 + 2, 4 + 2), kPicture);  // natural size, inside the border
  // The last picture pixel: columns 5 to 104 and rows 6 to 55 hold the 100 x 50 picture. Column
  // 105, probed next, is the first one of the right border.
  EXPECT_EQ(canvas.At(3 + 101, 4 + 51), kPicture);
  EXPECT_EQ(canvas.At(3 + 102, 4 + 30), 0xFF808080u);
}

TEST_F(ImageFixture, FreeResizeKeepsTheProportions) {
  TCtrlImage image;
  image.LoadFromFile(PictureFile());
  // With automatic sizing off the control can be given a size by hand. 104 x 54 is the natural
  // size with the border, so the resizes below start from the picture's own proportions.
  image.SetAutoSize(false);
  image.SetWidth(104);
  image.SetHeight(54);
  // The proportions hold for the inner area, not the outer size: 204 - 4 = 200, half of that is
  // 100, and 100 + 4 gives the height of 104.
  image.Resize(204, 54);  // only the width: inner 200 x 100
  EXPECT_EQ(image.Width(), 204);
  EXPECT_EQ(image.Height(), 104);
  image.Resize(54, 54);  // both: the old size stays
  EXPECT_EQ(image.Width(), 204);
  EXPECT_EQ(image.Height(), 104);
  image.SetStretch(true);  // stretched: free
  image.Resize(54, 54);
  EXPECT_EQ(image.Width(), 54);

  const QString text = ctrltest::BlockText(&image);
  EXPECT_GE(text.indexOf(u"Stretch=1"), 0);
  // Comparing positions checks the order of the properties and their presence at once, since a
  // missing one gives -1 and fails the comparison.
  EXPECT_GT(text.indexOf(u"AutoSize=0"), text.indexOf(u"Stretch=1"));
  EXPECT_GT(text.indexOf(u"Transparent=0"), text.indexOf(u"AutoSize=0"));
  auto read = CreateControlByClassName(QStringLiteral("TCtrlImage"));
  ASSERT_NE(read, nullptr);
  ctrltest::ReadBlockText(read.get(), text);
  EXPECT_TRUE(static_cast<TCtrlImage*>(read.get())->Stretch());
  EXPECT_FALSE(static_cast<TCtrlImage*>(read.get())->AutoSize());
}

// Whether any pixel of the columns [x0, x1) and rows [y0, y1) differs from white.
bool Inked(Canvas& canvas, int x0, int x1, int y0, int y1) {
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y)
      if (canvas.At(x, y) != kWhite) return true;
  return false;
}

TEST_F(ImageFixture, LabelTextWithoutTrailingBreaks) {
  TCtrlLabel label;
  label.SetText(QStringLiteral("Hola\r\n\r\n"));
  EXPECT_EQ(label.TextLength(), 4);
  label.SetText(QStringLiteral("a\r\nb"));
  // Breaks inside the text stay and count as two characters: a, CR, LF, b. Those at the end are
  // dropped, which leaves 4 for "Hola" as well.
  EXPECT_EQ(label.TextLength(), 4);
  EXPECT_FALSE(label.HitTest(label.Left() + 1, label.Top() + 1));  // clicks fall through
}

TEST_F(ImageFixture, LabelClipsUnlessItSizesItself) {
  const QString text = QStringLiteral("Una frase bastante larga para la etiqueta");
  TCtrlLabel label;
  label.SetLeft(2);
  label.SetTop(2);
  label.SetWidth(40);
  label.SetHeight(20);
  label.SetSingleLine(true);
  label.SetText(text);
  Canvas clipped(300, 30);
  label.PaintControl(&clipped.Graphics, 0, 0, 2);
  // The label covers columns 2 to 41 and rows 2 to 21, so column 42 is the first that must stay
  // white.
  EXPECT_TRUE(Inked(clipped, 2, 42, 2, 22));
  EXPECT_FALSE(Inked(clipped, 42, 300, 0, 30));

  label.SetAutoSize(true);
  Canvas grown(300, 30);
  // No layout call comes before this paint, so painting itself has to apply the new size. The
  // width is therefore checked after it.
  label.PaintControl(&grown.Graphics, 0, 0, 2);
  EXPECT_GT(label.Width(), 100);
  EXPECT_TRUE(Inked(grown, 42, 300, 0, 30));
}

TEST_F(ImageFixture, LabelSizesItselfToTheTextPlusOnePlusItsBorder) {
  // This canvas is never painted on; it just supplies the Graphics that both the label and the
  // test measure with.
  Canvas canvas(10, 10);
  for (int border : {0, 1, 4}) {
    TCtrlLabel label;
    label.SetText(QStringLiteral("Hola"));
    label.SetBrdSize(border);
    label.SetAutoSize(true);
    label.UpdateLayout(&canvas.Graphics);
    Gdiplus::RectF box;
    // The measurement has to use the label's own font, format and wrapping width, or the sizes
    // would not agree. The width is the default 80 less the border on both sides, so 72 for a
    // border of 4; a height of 0 leaves the height unlimited.
    canvas.Graphics.MeasureString(QStringLiteral("Hola"), 4, label.Font()->GetFont(),
                                  Gdiplus::RectF(0, 0, float(80 - 2 * border), 0), label.Format(), &box);
    // The border is added once, not once per side: with a border of 4 a measured width of 30.6
    // gives 30 + 1 + 4 = 35.
    EXPECT_EQ(label.Width(), int(box.Width) + 1 + border) << border;
    EXPECT_EQ(label.Height(), int(box.Height) + 1 + border) << border;
  }
}

TEST_F(ImageFixture, LabelReadsItsFontButDoesNotWriteIt) {
  TCtrlLabel label;
  label.SetText(QStringLiteral("Título"));
  QString text = ctrltest::BlockText(&label);
  EXPECT_GE(text.indexOf(u"Font=1"), 0);
  EXPECT_EQ(text.indexOf(u"TFontObject"), -1);

  // The same block with a nested font block, as stored books carry it.
  TFont font;
  font.Name = QStringLiteral("Courier New");
  font.Size = 14;
  font.Color = 0x0000FF;
  TFontObject adapter;
  adapter.SetFont(&font);
  QString fontBlock = ctrltest::BlockText(&adapter);
  // The last [End] closes the label's own block, so inserting in front of it nests the font block
  // inside the label.
  const qsizetype end = text.lastIndexOf(u"[End]");
  ASSERT_GT(end, 0);
  text.insert(end, fontBlock);
  TCtrlLabel read;
  ctrltest::ReadBlockText(&read, text);
  EXPECT_EQ(read.Text(), QStringLiteral("Título"));
  EXPECT_EQ(read.Font()->GetFace(), QStringLiteral("Courier New"));
  EXPECT_EQ(read.Font()->GetSize(), 14.0f);
  EXPECT_EQ(read.Font()->GetColor(), TColor(0x0000FF));
  // Even a label that has read a nested font block leaves it out when it is written again.
  EXPECT_EQ(ctrltest::BlockText(&read).indexOf(u"TFontObject"), -1);

  auto made = CreateControlByClassName(QStringLiteral("TCtrlLabel"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClassName(), QStringLiteral("TCtrlLabel"));
}

}  // namespace
