/*
 * Writes PDF documents through TPdfDoc and has separate tools read them back, so the writer is
 * judged by what other programs see. PdfFileTest writes the same two-page document anew before
 * each of its tests, which then look at its structure, picture, texts and font. The document's
 * coordinates are points counted upwards from the bottom of the page, while the word boxes and
 * rendered pixels count downwards from the top, hence the subtractions from 842. The tests without
 * the fixture cover the dictionaries and a font chosen by the system.
 */
#include "platform/pdf/PdfDoc.h"

#include "platform/rtl/Classes.h"

#include "PdfTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace {

using testsupport::PdfWords;
using testsupport::TPdfWord;

// A JPEG of the size: red on the left half, blue on the right.
QByteArray TwoColourJpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  QPainter painter(&image);
  painter.fillRect(0, 0, width / 2, height, Qt::red);
  // The blue part takes what the integer division leaves, so an odd width has no unpainted column.
  painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
  // The painter has to let go of the image before it is encoded.
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.write(image);
  return bytes;
}

// Wraps the JPEG as a picture object without decoding it. The size is declared from the arguments
// and not read from the data, so the caller must pass the one the JPEG really has.
std::unique_ptr<TPdfImage> JpegObject(const QByteArray& jpeg, int width, int height) {
  auto image = std::make_unique<TPdfImage>();
  image->Stream = jpeg;
  TPdfDictionary& a = image->Attributes();
  a.AddNameValue(QStringLiteral("Type"), QStringLiteral("XObject"));
  a.AddNameValue(QStringLiteral("Subtype"), QStringLiteral("Image"));
  a.AddNameValue(QStringLiteral("ColorSpace"), QStringLiteral("DeviceRGB"));
  a.AddNumberValue(QStringLiteral("Width"), width);
  a.AddNumberValue(QStringLiteral("Height"), height);
  a.AddNumberValue(QStringLiteral("BitsPerComponent"), 8);
  auto filter = std::make_unique<TPdfArray>();
  // DCTDecode is the PDF filter for JPEG data, which lets the bytes go into the file as they are.
  filter->AddItem(std::make_unique<TPdfName>(QStringLiteral("DCTDecode")));
  a.AddItem(QStringLiteral("Filter"), std::move(filter));
  return image;
}

// Returns a pointer into the given vector, valid only as long as that vector lives, or null when
// nothing matches. It compares single words, so a text with a blank is looked for in parts; pages
// count from 1.
const TPdfWord* FindWord(const std::vector<TPdfWord>& words, const QString& text, int page = 1) {
  for (const TPdfWord& w : words)
    if (w.Text == text && w.Page == page) return &w;
  return nullptr;
}

TEST(PdfDocTest, DictionariesKeepTheirOrderAndReplaceKeysInPlace) {
  TPdfDictionary d;
  d.AddNumberValue(QStringLiteral("Width"), 10);
  d.AddNameValue(QStringLiteral("Type"), QStringLiteral("XObject"));
  // The second Width replaces the first where it stood: still two items, with Width at index 0.
  // Its 20.7 is then read as 20.
  d.AddItem(QStringLiteral("Width"), std::make_unique<TPdfReal>(20.7));
  ASSERT_EQ(d.ItemCount(), 2);
  EXPECT_EQ(d.KeyAt(0), QStringLiteral("Width"));
  EXPECT_EQ(d.NumberValue(QStringLiteral("Width")), 20);
  // The fallback is returned both for a key whose value is no number and for one that is missing.
  EXPECT_EQ(d.NumberValue(QStringLiteral("Type"), -1), -1);
  EXPECT_EQ(d.NumberValue(QStringLiteral("Height"), -2), -2);
  EXPECT_EQ(d.ValueByName(QStringLiteral("Height")), nullptr);
}

// One file carries everything the writer promises; each tool reads its part of it.
class PdfFileTest : public testing::Test {
 protected:
  void SetUp() override {
    TPdfDoc doc;
    doc.NewDoc();
    doc.Title = QStringLiteral("Resultado de García");
    // There is no canvas until the first page is added.
    EXPECT_EQ(doc.Canvas(), nullptr);
    // Registered once for the document; the pages then draw it by its name.
    doc.AddXObject(QStringLiteral("Imagen_1"), JpegObject(TwoColourJpeg(300, 450), 300, 450));
    for (int page = 1; page <= 2; ++page) {
      doc.AddPage();
      TPdfCanvas* c = doc.Canvas();
      ASSERT_NE(c, nullptr);
      c->SetFont(QStringLiteral("Arial"), 11);
      c->SetLineWidth(1);
      c->MoveTo(56, 800);
      c->LineTo(567, 800);
      c->Stroke();
      // Left, top, right, bottom, with the top the larger number: the box is 28 points high.
      const TPdfRect box{56, 828, 567, 800};
      c->TextRect(box, QStringLiteral("Ștefan García"), TPdfAlignment::paLeftJustify, TPdfVertAlignment::pvTop);
      c->TextRect(box, QStringLiteral("Fin%1").arg(page), TPdfAlignment::paRightJustify, TPdfVertAlignment::pvBottom);
      // Measured while the 11-point font is still set, the one "Fin1" was drawn in; after the next
      // line the width would be that of 14 points.
      rightWidth = c->TextWidth(QStringLiteral("Fin1"));
      c->SetFont(QStringLiteral("Arial"), 14);
      c->TextRect(box, QStringLiteral("Nota"), TPdfAlignment::paRightJustify, TPdfVertAlignment::pvTop);
      c->DrawXObject(56, 29, 200, 300, QStringLiteral("Imagen_1"));
      c->DrawXObject(0, 0, 10, 10, QStringLiteral("Imagen_9"));  // no such object: nothing
    }
    path = dir.File(QStringLiteral("doc.pdf"));
    // The stream is local, so it is closed when SetUp returns, before a test opens the file.
    TFileStream file(path, fmCreate);
    doc.SaveToStream(&file);
  }

  // A member, so the folder lasts for the whole test and not just for SetUp.
  testsupport::TempDir dir;
  QString path;
  double rightWidth = 0;
};

TEST_F(PdfFileTest, TheStructureIsSoundAndTheXrefExact) {
  QByteArray report;
  EXPECT_TRUE(testsupport::QpdfCheck(path, &report)) << report.toStdString();
  const QByteArray bytes = testsupport::ReadFileBytes(path);
  EXPECT_TRUE(bytes.startsWith("%PDF-1.4\n"));
  EXPECT_TRUE(bytes.endsWith("%%EOF\n"));
  EXPECT_TRUE(bytes.contains("/ID ["));
  EXPECT_TRUE(bytes.contains("/Info "));
}

TEST_F(PdfFileTest, ThePictureIsStoredAsGivenUnderItsName) {
  const std::vector<testsupport::TPdfImageInfo> images = testsupport::PdfImages(path);
  ASSERT_EQ(images.size(), 2u);  // drawn on both pages, stored once
  EXPECT_EQ(images[0].Width, 300);
  EXPECT_EQ(images[0].Height, 450);
  EXPECT_EQ(images[0].Encoding, QStringLiteral("jpeg"));
  EXPECT_EQ(images[0].Color, QStringLiteral("rgb"));
  EXPECT_EQ(images[0].Bpc, 8);

  const QJsonArray pages = testsupport::QpdfPages(path);
  ASSERT_EQ(pages.size(), 2);
  const QJsonArray onFirst = pages[0].toObject().value(QStringLiteral("images")).toArray();
  ASSERT_EQ(onFirst.size(), 1);
  const QJsonObject image = onFirst[0].toObject();
  EXPECT_EQ(image.value(QStringLiteral("name")).toString(), QStringLiteral("/Imagen_1"));
  EXPECT_EQ(image.value(QStringLiteral("colorspace")).toString(), QStringLiteral("/DeviceRGB"));
  EXPECT_EQ(image.value(QStringLiteral("filter")).toArray().first().toString(), QStringLiteral("/DCTDecode"));
  EXPECT_EQ(image.value(QStringLiteral("bitspercomponent")).toInt(), 8);
  // The same object on both pages: the second page refers to the picture and does not carry a
  // copy.
  EXPECT_EQ(pages[1].toObject().value(QStringLiteral("images")).toArray()[0].toObject().value(QStringLiteral("object")),
            image.value(QStringLiteral("object")));

  // Drawn at (56, 29) over 200 x 300 points: red, then blue, seen from the top at 72 dots per inch.
  const QImage rendered = testsupport::PdfToPpm(path, 1, 72);
  // At 72 dots per inch a pixel is a point, so the offsets below can be taken straight from the
  // drawing coordinates.
  ASSERT_EQ(rendered.size(), QSize(596, 842));
  // 50 points into a picture 200 wide lies in its red half, 150 in its blue one; both are halfway
  // up, at row 842 - 29 - 150 = 663.
  const QRgb red = rendered.pixel(56 + 50, 842 - 29 - 150);
  const QRgb blue = rendered.pixel(56 + 150, 842 - 29 - 150);
  // The limits leave room because JPEG does not keep colours exactly.
  EXPECT_GT(qRed(red), 200);
  EXPECT_LT(qBlue(red), 60);
  EXPECT_GT(qBlue(blue), 200);
  EXPECT_LT(qRed(blue), 60);
  // 310 points above the picture's foot is 10 above its top edge, where the page must still be
  // blank.
  EXPECT_EQ(rendered.pixel(56 + 100, 842 - 29 - 310), qRgb(255, 255, 255));
}

TEST_F(PdfFileTest, TextsShowAndExtractWhereTheyWerePlaced) {
  const std::vector<TPdfWord> words = PdfWords(path);
  const TPdfWord* first = FindWord(words, QStringLiteral("Ștefan"));
  const TPdfWord* second = FindWord(words, QStringLiteral("García"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NEAR(first->XMin, 56, 0.5);
  // Top alignment: the baseline 0.85 · 11 below the box's top, 842 − 828 + 9.35 from the page's top; the
  // word's box reaches from the ascent above it to the descent below it.
  const double baseline = 842 - 828 + 0.85 * 11;
  // The baseline comes to 14 + 9.35 = 23.35, so the word must start above 16.35 and end between
  // 24.35 and 27.35.
  EXPECT_LT(first->YMin, baseline - 7);
  EXPECT_GT(first->YMax, baseline + 1);
  EXPECT_LT(first->YMax, baseline + 4);

  const TPdfWord* right = FindWord(words, QStringLiteral("Fin1"));
  ASSERT_NE(right, nullptr);
  EXPECT_NEAR(right->XMax, 567, 0.5);
  // The width the canvas reported must agree with the one the viewer's tool finds, since right
  // alignment rests on it.
  EXPECT_NEAR(right->XMax - right->XMin, rightWidth, 0.5);
  const TPdfWord* grade = FindWord(words, QStringLiteral("Nota"));
  ASSERT_NE(grade, nullptr);
  EXPECT_NEAR(grade->XMax, 567, 0.5);
  EXPECT_NE(FindWord(words, QStringLiteral("Fin2"), 2), nullptr);

  // The glyphs are drawn too: the first word darkens its box.
  const QImage rendered = testsupport::PdfToPpm(path, 1, 144);
  // At 144 dots per inch there are two pixels to a point, so the word's box is doubled to find its
  // pixels.
  int dark = 0;
  for (int y = int(first->YMin * 2); y < int(first->YMax * 2); ++y)
    for (int x = int(first->XMin * 2); x < int(first->XMax * 2); ++x)
      if (qGray(rendered.pixel(x, y)) < 128) ++dark;
  EXPECT_GT(dark, 40);
}

TEST_F(PdfFileTest, TheFontIsAnEmbeddedSubsetWithAUnicodeMap) {
  const testsupport::TToolRun run = testsupport::RunTool(QStringLiteral("pdffonts"), {path});
  const QStringList lines = QString::fromUtf8(run.Out).split(u'\n', Qt::SkipEmptyParts);
  // Two heading lines and one line for each font.
  ASSERT_EQ(lines.size(), 3) << run.Out.toStdString();  // one font for both sizes and pages
  const QString font = lines[2].simplified();
  // Arial is set in Liberation Sans; the plus sign ends the prefix that marks a subset.
  EXPECT_TRUE(font.contains(QStringLiteral("+LiberationSans"))) << font.toStdString();
  // The three yes columns say that the font is embedded, is a subset and has a map to Unicode,
  // which text extraction needs.
  EXPECT_TRUE(font.contains(QStringLiteral("CID TrueType Identity-H yes yes yes"))) << font.toStdString();
  // A subset: far smaller than the font file.
  EXPECT_LT(QFileInfo(path).size(), 60000);
}

TEST(PdfDocTest, AFaceOutsideTheAliasesIsSetInTheSystemsMatch) {
  TPdfDoc doc;
  // The page is added without a NewDoc first: a fresh document can be used at once.
  doc.AddPage();
  doc.Canvas()->SetFont(QStringLiteral("DejaVu Sans"), 12);
  EXPECT_GT(doc.Canvas()->TextWidth(QStringLiteral("abc")), 10);
  doc.Canvas()->TextOut(10, 10, QStringLiteral("abc"));
  testsupport::TempDir dir;
  const QString path = dir.File(QStringLiteral("dejavu.pdf"));
  testsupport::WriteFileBytes(path, doc.SaveToBytes());
  const testsupport::TToolRun run = testsupport::RunTool(QStringLiteral("pdffonts"), {path});
  // The tool must name the face that was asked for, not the one that stands in for Arial.
  EXPECT_TRUE(run.Out.contains("+DejaVuSans")) << run.Out.toStdString();
  EXPECT_TRUE(testsupport::QpdfCheck(path));
}

}  // namespace
