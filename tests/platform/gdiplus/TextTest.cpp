/*
 * Checks font lookup, text measurement and text drawing by building small canvases and comparing
 * the results with numbers worked out from font units or with a second rendering of the same text.
 * Sizes follow from em units: units / 2048 times the pixel size, where the pixel size is points
 * times dpi / 72. The later tests fill a StringPieces through MeasureStringPieces and then read
 * widths from it or hand it to DrawStringPieces, with MeasureString and DrawString on each piece
 * alone as the reference. Drawn text is judged by the columns that hold dark pixels or by equality
 * of whole bitmaps.
 */
#include "platform/gdiplus/Gdiplus.h"
#include "platform/gdiplus/GdiplusPrivate.h"
#include "PixelCheck.h"

#include <gtest/gtest.h>

using namespace Gdiplus;

namespace {

// The ink's horizontal extent in a row band of the bitmap: first and last column darker than mid grey.
std::pair<int, int> InkColumns(Bitmap& bmp, int y0, int y1) {
  // Both ends stay -1 when the band holds no ink, and callers test first against -1 to tell a
  // blank band from one that starts at column 0.
  int first = -1, last = -1;
  // Columns form the outer loop, so the first dark pixel met fixes the left end and each later
  // dark column moves the right end. Row y1 is not read. Testing the red channel alone is enough
  // because the callers draw black on white.
  for (int x = 0; x < int(bmp.GetWidth()); ++x)
    for (int y = y0; y < y1; ++y)
      if (pixelcheck::At(bmp, x, y).GetR() < 128) {
        if (first < 0) first = x;
        last = x;
      }
  return {first, last};
}

// A white canvas with its drawing surface, so that dark pixels found later come from the text. The
// default 200 x 60 pixels also set the box width that the alignment cases count on.
struct TextCanvas {
  TextCanvas(int w = 200, int h = 60) : bmp(w, h, PixelFormat24bppRGB), g(&bmp) { g.Clear(Color(255, 255, 255)); }
  // Must stay declared before g: members are initialised in declaration order, and g is built on
  // the address of bmp.
  Bitmap bmp;
  Graphics g;
};

TEST(TextTest, FamiliesResolveToInstalledStandIns) {
  FontFamily arial(QStringLiteral("Arial"));
  EXPECT_TRUE(arial.IsAvailable());
  EXPECT_EQ(arial.GetFamilyName(), QStringLiteral("Arial"));
  EXPECT_EQ(arial.RenderFamily(), QStringLiteral("Liberation Sans"));
  // 2048 is the denominator of the expected widths and heights worked out from font units in the
  // tests below.
  EXPECT_EQ(arial.GetEmHeight(FontStyleRegular), 2048);
  // The lower-case spelling shows that the lookup of a family ignores case.
  EXPECT_TRUE(FontFamily(QStringLiteral("arial narrow")).IsAvailable());
  FontFamily symbol(QStringLiteral("Symbol"));
  EXPECT_TRUE(symbol.IsAvailable());
  EXPECT_TRUE(symbol.IsSymbolEncoded());
  EXPECT_TRUE(FontFamily(QStringLiteral("DejaVu Sans")).IsAvailable());

  // A failed lookup is reported through the status of the object. A font made from the unknown
  // face carries the same status, and measuring with that font is then refused with
  // InvalidParameter.
  FontFamily missing(QStringLiteral("No Such Face"));
  EXPECT_FALSE(missing.IsAvailable());
  EXPECT_EQ(missing.GetLastStatus(), FontFamilyNotFound);
  Font bad(QStringLiteral("No Such Face"), 10);
  EXPECT_EQ(bad.GetLastStatus(), FontFamilyNotFound);
  TextCanvas c;
  RectF box;
  EXPECT_EQ(c.g.MeasureString(QStringLiteral("x"), -1, &bad, RectF(), nullptr, &box), InvalidParameter);

  PrivateFontCollection priv;
  EXPECT_EQ(priv.AddFontFile(QStringLiteral("/nonexistent.ttf")), FileNotFound);
  // Arial resolves without a collection, as checked above, so failing here shows that a lookup
  // given a collection does not fall back to the installed families.
  EXPECT_FALSE(FontFamily(QStringLiteral("Arial"), &priv).IsAvailable());  // not in that collection
}

TEST(TextTest, FontSizesAndLineSpacing) {
  Font f(QStringLiteral("Arial"), 10, FontStyleRegular, UnitPoint);
  // Points scale with the resolution: 10 * 96 / 72 = 13.333 pixels, and 10 * 120 / 72 = 16.667.
  EXPECT_NEAR(f.GetPixelSize(96), 13.333, 0.01);
  EXPECT_NEAR(f.GetPixelSize(120), 16.667, 0.01);
  // Arial's line spacing is 2355 of 2048 em units.
  EXPECT_NEAR(f.GetHeight(96.0f), 13.333 * 2355 / 2048, 0.05);
  Font px(QStringLiteral("Arial"), 20, FontStyleBold, UnitPixel);
  // A size given in pixels ignores the resolution, so 20 stays 20 even at 300 dpi.
  EXPECT_NEAR(px.GetPixelSize(300), 20, 1e-4);
  Font display(QStringLiteral("Arial"), 10, FontStyleRegular, UnitDisplay);
  EXPECT_EQ(display.GetLastStatus(), InvalidParameter);
}

TEST(TextTest, DefaultFormatPadsAndDropsTrailingSpaces) {
  TextCanvas c;
  Font f(QStringLiteral("Arial"), 10, FontStyleRegular, UnitPoint);
  const StringFormat* typo = StringFormat::GenericTypographic();
  RectF d, t, trailing, kept;
  c.g.MeasureString(QStringLiteral("Hello"), -1, &f, RectF(), nullptr, &d);
  c.g.MeasureString(QStringLiteral("Hello"), -1, &f, RectF(), typo, &t);
  // Ten points at 96 dpi, 13.333 pixels. The default format is expected to add a third of that,
  // about 4.44 pixels, to the width the typographic format reports.
  const float em = 10 * 96 / 72.0f;
  EXPECT_NEAR(d.Width - t.Width, em / 3, 0.05);
  EXPECT_NEAR(t.Height, em * 2355 / 2048, 0.05);
  EXPECT_GT(t.Width, 20);
  c.g.MeasureString(QStringLiteral("Hello   "), -1, &f, RectF(), typo, &trailing);
  // Three trailing spaces add nothing to the width unless the format asks for them, as the one
  // below does.
  EXPECT_NEAR(trailing.Width, t.Width, 0.01);
  StringFormat spaces(typo);
  spaces.SetFormatFlags(StringFormatFlagsMeasureTrailingSpaces);
  c.g.MeasureString(QStringLiteral("Hello   "), -1, &f, RectF(), &spaces, &kept);
  EXPECT_GT(kept.Width, t.Width + 5);
  RectF part;
  // A length of 2 measures just "He", where -1 takes the whole string.
  c.g.MeasureString(QStringLiteral("Hello"), 2, &f, RectF(), typo, &part);
  EXPECT_LT(part.Width, t.Width * 0.6);
  RectF empty;
  // An empty string measures as zero in both directions, although the layout rectangle has an
  // origin away from zero.
  c.g.MeasureString(QString(), -1, &f, RectF(3, 4, 0, 0), typo, &empty);
  EXPECT_EQ(empty.Width, 0);
  EXPECT_EQ(empty.Height, 0);
}

TEST(TextTest, FractionalPixelSizesKeepTheirWidths) {
  // "Hello" is 4667 of 2048 em units wide in Arial; 10 and 8 points at 96 dpi are 13.33 and 10.67
  // pixels, sizes the font engine itself cannot load.
  TextCanvas c(240, 40);
  RectF box;
  // 12 points is the control, exactly 16 pixels; the other two give fractional pixel sizes.
  for (float points : {10.0f, 8.0f, 12.0f}) {
    Font f(QStringLiteral("Arial"), points, FontStyleRegular, UnitPoint);
    c.g.MeasureString(QStringLiteral("Hello"), -1, &f, RectF(), StringFormat::GenericTypographic(), &box);
    // For 10 points this is 2.2788 * 13.333 = 30.38 pixels. Rounding the font to 13 pixels would
    // give 29.62, well outside the tolerance of 0.15.
    EXPECT_NEAR(box.Width, 4667.0 / 2048 * points * 96 / 72, 0.15) << points;
  }
  // Drawn text has the measured width too: the last of twenty H ends near 20 advances (1479 units
  // each) less the H's right side bearing (150 units).
  Font f(QStringLiteral("Arial"), 10, FontStyleRegular, UnitPoint);
  SolidBrush black(Color(0, 0, 0));
  c.g.DrawString(QStringLiteral("HHHHHHHHHHHHHHHHHHHH"), -1, &f, PointF(0, 5), StringFormat::GenericTypographic(), &black);
  const double em = 10 * 96 / 72.0;
  // The last ink column should be near 29430 / 2048 * 13.333 = 191.6. The tolerance of 2.5 leaves
  // room for pixel edges but still excludes the 187 of a font rounded to 13 pixels.
  EXPECT_NEAR(InkColumns(c.bmp, 0, 40).second, (20 * 1479 - 150) / 2048.0 * em, 2.5);  // 187 at 13 pixels
}

TEST(TextTest, WrappingLinesAndLimits) {
  TextCanvas c;
  Font f(QStringLiteral("Arial"), 12, FontStyleRegular, UnitPixel);
  // One line is 12 * 2355 / 2048 = 13.8 pixels high, and the measured height must be a whole
  // number of these.
  const float ls = 12.0f * 2355 / 2048;
  RectF box;
  int fitted = 0, lines = 0;
  // A width of 60 forces wrapping, while a height of 0 sets no limit, so the whole text is still
  // laid out.
  c.g.MeasureString(QStringLiteral("one two three four"), -1, &f, RectF(0, 0, 60, 0), StringFormat::GenericTypographic(),
                    &box, &fitted, &lines);
  EXPECT_GE(lines, 2);
  EXPECT_NEAR(box.Height, lines * ls, 0.05);
  EXPECT_LE(box.Width, 60);
  // All 18 characters count as fitted, including the spaces at which lines break.
  EXPECT_EQ(fitted, 18);
  c.g.MeasureString(QStringLiteral("a\r\nb\nc"), -1, &f, RectF(), StringFormat::GenericTypographic(), &box, nullptr,
                    &lines);
  // The pair \r\n is one line break; counted as two it would give four lines.
  EXPECT_EQ(lines, 3);
  StringFormat limit(StringFormat::GenericTypographic());
  // The height allows two and a half lines, 34.5 pixels, so the third line would be cut and is
  // left out.
  c.g.MeasureString(QStringLiteral("a\nb\nc"), -1, &f, RectF(0, 0, 100, ls * 2.5f), &limit, &box, &fitted, &lines);
  EXPECT_EQ(lines, 2);  // whole lines only
  // The fitted count includes line breaks: "a\nb\n" is four characters.
  EXPECT_EQ(fitted, 4);
  StringFormat noWrap(StringFormat::GenericTypographic());
  noWrap.SetFormatFlags(StringFormatFlagsNoWrap);
  c.g.MeasureString(QStringLiteral("one two three four"), -1, &f, RectF(0, 0, 60, 0), &noWrap, &box, nullptr, &lines);
  // The text needed at least two lines at this width before; without wrapping it stays on one and
  // may run past the 60 pixels.
  EXPECT_EQ(lines, 1);
}

TEST(TextTest, DrawingFollowsAlignmentAndDirection) {
  Font f(QStringLiteral("Arial"), 14, FontStyleBold, UnitPixel);
  SolidBrush black(Color(0, 0, 0));
  // With right-to-left direction the near edge is the right one, so the last case expects the same
  // range as far alignment does.
  struct Case {
    StringAlignment align;
    int flags;
    int minFirst, maxFirst;  // where the ink may start in a 200-pixel box
  } cases[] = {
      {StringAlignmentNear, 0, 0, 6},
      {StringAlignmentCenter, 0, 80, 96},
      {StringAlignmentFar, 0, 165, 195},
      {StringAlignmentNear, StringFormatFlagsDirectionRightToLeft, 165, 195},
  };
  for (const auto& cs : cases) {
    TextCanvas c;
    StringFormat fmt(StringFormat::GenericTypographic());
    fmt.SetAlignment(cs.align);
    // Setting the flags replaces the whole set, so the flags copied from the typographic format
    // are joined in to keep them.
    fmt.SetFormatFlags(fmt.GetFormatFlags() | cs.flags);
    EXPECT_EQ(c.g.DrawString(QStringLiteral("IIII"), -1, &f, RectF(0, 0, 200, 30), &fmt, &black), Ok);
    auto [first, last] = InkColumns(c.bmp, 0, 30);
    // A blank drawing gives -1, which fails even the lower bound of 0.
    EXPECT_GE(first, cs.minFirst) << cs.align << " " << cs.flags;
    EXPECT_LE(first, cs.maxFirst) << cs.align << " " << cs.flags;
    EXPECT_GT(last, first);
  }
  // A point layout with centre alignment centres the text on the point.
  TextCanvas c;
  StringFormat centred(StringFormat::GenericTypographic());
  centred.SetAlignment(StringAlignmentCenter);
  c.g.DrawString(QStringLiteral("IIII"), -1, &f, PointF(100, 0), &centred, &black);
  auto [first, last] = InkColumns(c.bmp, 0, 30);
  // The middle of the ink is compared rather than its start, so the check does not depend on how
  // wide the four letters are.
  EXPECT_NEAR((first + last) / 2.0, 100, 3);
}

TEST(TextTest, LayoutRectangleClipsUnlessNoClip) {
  Font f(QStringLiteral("Arial"), 30, FontStyleBold, UnitPixel);
  SolidBrush black(Color(0, 0, 0));
  TextCanvas clipped, unclipped;
  StringFormat fmt(StringFormat::GenericDefault());
  clipped.g.DrawString(QStringLiteral("WWWWWW"), -1, &f, RectF(0, 0, 300, 10), &fmt, &black);
  // The rectangle ends at row 10 and the 30-pixel letters reach well below it. Starting the band
  // at row 12 leaves a small margin for the edge of the clip.
  EXPECT_EQ(InkColumns(clipped.bmp, 12, 40).first, -1);
  fmt.SetFormatFlags(StringFormatFlagsNoClip);
  unclipped.g.DrawString(QStringLiteral("WWWWWW"), -1, &f, RectF(0, 0, 300, 10), &fmt, &black);
  // The same text in the same rectangle must now leave ink below it, which also proves that the
  // blank band above came from clipping.
  EXPECT_GE(InkColumns(unclipped.bmp, 12, 40).first, 0);
}

TEST(TextTest, SymbolEncodingMapsToUnicode) {
  EXPECT_EQ(SymbolToUnicode(QStringLiteral("abp")), QString::fromUtf8("αβπ"));
  // Symbol characters may also arrive as private-use codes, 0xF000 plus the byte; here the byte is
  // 0xB3.
  EXPECT_EQ(SymbolToUnicode(QString(QChar(0xF0B3))), QString::fromUtf8("≥"));
  EXPECT_EQ(SymbolToUnicode(QStringLiteral("1+2")), QStringLiteral("1+2"));
  EXPECT_EQ(SymbolToUnicode(QString(QChar(0x3A9))), QString(QChar(0x3A9)));  // already Unicode

  // Drawn in a Symbol face, "p" is a pi, not a Latin p: it has no descender.
  Font symbol(QStringLiteral("Symbol"), 40, FontStyleRegular, UnitPixel);
  Font latin(QStringLiteral("Arial"), 40, FontStyleRegular, UnitPixel);
  SolidBrush black(Color(0, 0, 0));
  TextCanvas a(60, 60), b(60, 60);
  a.g.DrawString(QStringLiteral("p"), -1, &symbol, PointF(5, 0), StringFormat::GenericTypographic(), &black);
  b.g.DrawString(QStringLiteral("p"), -1, &latin, PointF(5, 0), StringFormat::GenericTypographic(), &black);
  // Guards the next check: a face that drew nothing at all would also have no descender.
  EXPECT_GE(InkColumns(a.bmp, 0, 60).first, 0);
  EXPECT_EQ(InkColumns(a.bmp, 42, 60).first, -1);
  // The Latin p does reach rows 42 and below, so the band is placed where a descender would show.
  EXPECT_GE(InkColumns(b.bmp, 42, 60).first, 0);
}

// The arrow face has no stand-in of its own: its "g" is the right arrow, drawn and measured as that arrow
// in DejaVu Sans, not as the letter g of a fall-back face.
TEST(TextTest, ArrowFaceDrawsItsRightArrow) {
  EXPECT_EQ(ArrowsToUnicode(QStringLiteral("g")), QString(QChar(0x2192)));
  // 0xF067 is 0xF000 plus 0x67, the code of "g", so both forms must give the same arrow.
  EXPECT_EQ(ArrowsToUnicode(QString(QChar(0xF067))), QString(QChar(0x2192)));
  EXPECT_EQ(ArrowsToUnicode(QStringLiteral("ab")), QStringLiteral("ab"));
  FontFamily family(QStringLiteral("Wingdings 3"));
  ASSERT_TRUE(family.IsAvailable());
  EXPECT_EQ(family.GetEncoding(), FontEncodingArrows);

  Font arrows(QStringLiteral("Wingdings 3"), 30, FontStyleRegular, UnitPixel);
  Font dejavu(QStringLiteral("DejaVu Sans"), 30, FontStyleRegular, UnitPixel);
  SolidBrush black(Color(0, 0, 0));
  TextCanvas a(60, 50), b(60, 50);
  // Both canvases use a null format and the same origin, so the face is the sole difference
  // between the two drawings.
  a.g.DrawString(QStringLiteral("g"), -1, &arrows, PointF(5, 0), nullptr, &black);
  b.g.DrawString(QString(QChar(0x2192)), -1, &dejavu, PointF(5, 0), nullptr, &black);
  int ink = 0;
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 60; ++x) {
      // ASSERT stops at the first differing pixel, where EXPECT could report up to 3000 of them.
      ASSERT_EQ(pixelcheck::At(a.bmp, x, y).GetValue(), pixelcheck::At(b.bmp, x, y).GetValue()) << x << "," << y;
      if (pixelcheck::At(a.bmp, x, y).GetR() < 128) ++ink;
    }
  }
  // Two blank bitmaps would compare equal, so some ink is required as well.
  EXPECT_GT(ink, 20);
  RectF boxArrows, boxDejavu;
  a.g.MeasureString(QStringLiteral("g"), -1, &arrows, RectF(), nullptr, &boxArrows);
  b.g.MeasureString(QString(QChar(0x2192)), -1, &dejavu, RectF(), nullptr, &boxDejavu);
  EXPECT_FLOAT_EQ(boxArrows.Width, boxDejavu.Width);
  EXPECT_FLOAT_EQ(boxArrows.Height, boxDejavu.Height);
}

TEST(TextTest, CharacterRangesMeasureParts) {
  TextCanvas c;
  Font f(QStringLiteral("Arial"), 20, FontStyleRegular, UnitPixel);
  StringFormat fmt(StringFormat::GenericTypographic());
  // Each range is a start and a length: "ab" and then "cde", which meet at index 2.
  CharacterRange ranges[] = {{0, 2}, {2, 3}};
  fmt.SetMeasurableCharacterRanges(2, ranges);
  Region regions[2];
  // The rectangle has no size and so sets no limit, but its X of 10 must carry through to the
  // bounds of the first region.
  ASSERT_EQ(c.g.MeasureCharacterRanges(QStringLiteral("abcde"), -1, &f, RectF(10, 0, 0, 0), &fmt, 2, regions), Ok);
  RectF r0, r1;
  regions[0].GetBounds(&r0);
  regions[1].GetBounds(&r1);
  EXPECT_NEAR(r0.X, 10, 0.5);
  // Adjacent ranges share an edge: the second begins where the first ends.
  EXPECT_NEAR(r1.X, r0.X + r0.Width, 0.5);
  EXPECT_GT(r1.Width, r0.Width);
}

}  // namespace

namespace piecesTest {

// One text with its face and format. The style holds FontStyle bits joined by |, which is why it
// is a plain int.
struct PiecesCase {
  const char* name;
  QString text;
  QString face;
  int style;
  bool typographic;
  bool derivable;  // whether the one layout must give the pieces (else only the whole)
};

// Every piece of the text measured from one layout equals MeasureString of that piece alone, bit for bit,
// and texts of plain characters are measured that way (not left to one layout per piece).
TEST(TextTest, PiecesOfOneLayoutMeasureAsEachPieceAlone) {
  const PiecesCase cases[] = {
      {"kerned pairs", QStringLiteral("AVATAR Tw Yo LT WAVE"), QStringLiteral("Arial"), FontStyleRegular, true, true},
      {"spaces at the end", QStringLiteral("word and   "), QStringLiteral("Arial"), FontStyleRegular, true, true},
      {"accented", QString::fromUtf8("canción pingüino ÁÉÍÓÚ ñandú"), QStringLiteral("Times New Roman"),
       FontStyleBold | FontStyleItalic, true, true},
      {"digits and signs", QStringLiteral("3,14 (x+y)=z! 50% $7"), QStringLiteral("Courier New"), FontStyleBold,
       true, true},
      {"padded default format", QStringLiteral("Hola mundo  "), QStringLiteral("Arial"), FontStyleRegular, false,
       true},
      {"Greek and Cyrillic", QString::fromUtf8("αβγ δέλτα жук"), QStringLiteral("DejaVu Sans"), FontStyleRegular,
       true, true},
      {"combining accent", QString::fromUtf8("cafe\u0301 si"), QStringLiteral("Arial"), FontStyleRegular, true, false},
      {"right-to-left script", QString::fromUtf8("ab שלום cd"), QStringLiteral("DejaVu Sans"), FontStyleRegular,
       true, false},
      {"tab", QStringLiteral("a\tb"), QStringLiteral("Arial"), FontStyleRegular, true, false},
      {"Symbol face", QString(QChar(u'a')) + QChar(u'b') + QChar(0xF0E5) + QChar(u'p'), QStringLiteral("Symbol"),
       FontStyleRegular, true, false},
  };
  TextCanvas c;
  for (const PiecesCase& pc : cases) {
    SCOPED_TRACE(pc.name);
    Font font(pc.face, 10, pc.style, UnitPoint);
    ASSERT_EQ(font.GetLastStatus(), Ok);
    StringFormat format(pc.typographic ? StringFormat::GenericTypographic() : StringFormat::GenericDefault());
    // A piece such as "word " ends in a space inside the text, so its space must count towards the
    // width for the single layout and the separate measurement to agree.
    format.SetFormatFlags(StringFormatFlagsMeasureTrailingSpaces);
    StringPieces pieces;
    ASSERT_EQ(c.g.MeasureStringPieces(pc.text, &font, &format, &pieces), Ok);
    EXPECT_EQ(pieces.Derivable(), pc.derivable);
    const int n = int(pc.text.size());
    ASSERT_EQ(pieces.Length(), n);
    int measured = 0;
    // Walks each start and length, n * (n + 1) / 2 pieces: the three characters of "a\tb" give
    // six.
    for (int from = 0; from < n; ++from) {
      for (int length = 1; from + length <= n; ++length) {
        const REAL width = pieces.Width(from, length);
        const bool whole = from == 0 && length == n;
        // When single pieces cannot be taken from the layout, Width answers -1 for them and the
        // caller has to measure those itself. The whole text still has a width and goes on to the
        // comparison below.
        if (!pc.derivable && !whole) {
          EXPECT_EQ(width, -1) << from << "+" << length;
          continue;
        }
        RectF alone;
        c.g.MeasureString(pc.text.mid(from, length), -1, &font, RectF(), &format, &alone);
        // Exact equality is intended: callers may mix the two ways of measuring, and even a
        // rounding difference would count as a failure.
        EXPECT_EQ(width, alone.Width) << "\"" << pc.text.mid(from, length).toStdString() << "\"";
        EXPECT_EQ(pieces.Height(), alone.Height);
        ++measured;
      }
    }
    // Shows that the comparison ran; a text that is not derivable contributes just one, its whole.
    EXPECT_GT(measured, 0);
  }
}

TEST(TextTest, PiecesOutsideTheTextOrOfFormatsThatDropSpacesAreNotMeasured) {
  TextCanvas c;
  Font font(QStringLiteral("Arial"), 10, FontStyleRegular, UnitPoint);
  StringFormat format(StringFormat::GenericTypographic());
  format.SetFormatFlags(StringFormatFlagsMeasureTrailingSpaces);
  StringPieces pieces;
  ASSERT_EQ(c.g.MeasureStringPieces(QStringLiteral("abc"), &font, &format, &pieces), Ok);
  // Start 2 with length 2 would end at 4, past the three characters. A piece of no length inside
  // the text is different: it measures 0, not -1.
  EXPECT_EQ(pieces.Width(2, 2), -1);
  EXPECT_EQ(pieces.Width(-1, 1), -1);
  EXPECT_EQ(pieces.Width(1, 0), 0);
  EXPECT_GT(pieces.Width(0, 2), 0);

  // Without counting trailing spaces a piece ending in spaces would measure wider than alone.
  RectF whole;
  c.g.MeasureString(QStringLiteral("ab  c"), -1, &font, RectF(), StringFormat::GenericTypographic(), &whole);
  ASSERT_EQ(c.g.MeasureStringPieces(QStringLiteral("ab  c"), &font, StringFormat::GenericTypographic(), &pieces), Ok);
  EXPECT_FALSE(pieces.Derivable());
  EXPECT_EQ(pieces.Width(0, 5), whole.Width);
  // The piece is "ab ", which ends in a space that this format would drop if it were measured
  // alone.
  EXPECT_EQ(pieces.Width(0, 3), -1);
  StringFormat rtl(&format);
  rtl.SetFormatFlags(StringFormatFlagsMeasureTrailingSpaces | StringFormatFlagsDirectionRightToLeft);
  ASSERT_EQ(c.g.MeasureStringPieces(QStringLiteral("abc"), &font, &rtl, &pieces), Ok);
  EXPECT_FALSE(pieces.Derivable());

  EXPECT_EQ(c.g.MeasureStringPieces(QStringLiteral("abc"), nullptr, &format, &pieces), InvalidParameter);
  // Empty text is accepted, unlike a null font, and it replaces what the object held from the
  // earlier call: length and height both become 0.
  ASSERT_EQ(c.g.MeasureStringPieces(QString(), &font, &format, &pieces), Ok);
  EXPECT_EQ(pieces.Length(), 0);
  EXPECT_EQ(pieces.Height(), 0);
}

}  // namespace piecesTest

namespace piecesDrawTest {

// Drawing pieces of a measured text in one pass gives the pixels DrawString gives each piece alone, at
// fractional origins, under a world scale and at sizes that are not whole pixels; where the glyphs cannot
// be used (another size, an underline, a centred format) the pieces are still drawn as DrawString draws them.
TEST(TextTest, PiecesDrawAsDrawStringDrawsEachPieceAlone) {
  struct DrawCase {
    const char* name;
    QString face;
    REAL size;
    int style;
    REAL worldScale;
    bool centred;
  };
  const DrawCase cases[] = {
      {"10 points", QStringLiteral("Arial"), 10, FontStyleRegular, 1, false},
      {"bold italic serif", QStringLiteral("Times New Roman"), 11.5f, FontStyleBold | FontStyleItalic, 1, false},
      {"zoomed", QStringLiteral("Arial"), 9, FontStyleBold, 1.37f, false},
      {"underlined", QStringLiteral("Arial"), 10, FontStyleUnderline, 1, false},
      {"centred format", QStringLiteral("Courier New"), 10, FontStyleRegular, 1, true},
  };
  const QString text = QString::fromUtf8("Un párrafo con negrita, cursiva y texto corriente: 3,14 (x+y)=z!");
  for (const DrawCase& dc : cases) {
    SCOPED_TRACE(dc.name);
    Font font(dc.face, dc.size, dc.style, UnitPoint);
    // Two formats are kept apart: the text is measured with trailing spaces and without centring,
    // so it is derivable in each case, while centring is applied to the drawing format alone.
    StringFormat measure(StringFormat::GenericTypographic());
    measure.SetFormatFlags(StringFormatFlagsMeasureTrailingSpaces);
    StringFormat draw(StringFormat::GenericTypographic());
    if (dc.centred) draw.SetAlignment(StringAlignmentCenter);
    SolidBrush brush(Color(255, 20, 40, 200));

    // Origins stay at x <= 400, at most 548 pixels after the 1.37 scale, which leaves room for the
    // last word of a row within 700.
    Bitmap piecesBmp(700, 400, PixelFormat32bppARGB), aloneBmp(700, 400, PixelFormat32bppARGB);
    Graphics pg(&piecesBmp), ag(&aloneBmp);
    pg.Clear(Color(255, 255, 255, 255));
    ag.Clear(Color(255, 255, 255, 255));
    pg.ScaleTransform(dc.worldScale, dc.worldScale);
    ag.ScaleTransform(dc.worldScale, dc.worldScale);
    StringPieces pieces;
    ASSERT_EQ(pg.MeasureStringPieces(text, &font, &measure, &pieces), Ok);
    ASSERT_TRUE(pieces.Derivable());
    // Words at origins with every kind of fraction, several on a row as a line of a paragraph has them.
    std::vector<Graphics::StringPiece> list;
    REAL x = 3.0f, y = 2.25f;
    // k counts words across the three passes and is not reset, so the step between words keeps
    // changing: 37.3, then 37.437, then 37.574. The same word therefore lands on different
    // fractions of a pixel in each pass.
    for (int pass = 0, k = 0; pass < 3; ++pass) {
      for (int from = 0; from < text.size(); ++k) {
        int end = int(text.indexOf(u' ', from));
        if (end < 0) end = int(text.size());
        // A word takes its following space along: "Un " is start 0, length 3. The last word has
        // none, and its end plus one then ends the loop.
        list.push_back({from, end - from + (end < text.size() ? 1 : 0), PointF(x, y)});
        x += 37.3f + 0.137f * REAL(k);
        if (x > 400) {
          x = 1.0f + 0.29f * REAL(k % 7);
          y += 19.61f;
        }
        from = end + 1;
      }
    }
    ASSERT_EQ(pg.DrawStringPieces(pieces, list.data(), int(list.size()), &font, &draw, &brush), Ok);
    // The reference draws the same list one piece at a time, with the same origins, font and
    // drawing format.
    for (const Graphics::StringPiece& piece : list)
      ag.DrawString(text.mid(piece.From, piece.Length), piece.Length, &font, piece.Origin, &draw, &brush);
    // Pending drawing must reach both bitmaps before their pixels are read.
    pg.Flush();
    ag.Flush();
    int differing = 0, inked = 0;
    for (int py = 0; py < 400; ++py)
      for (int px = 0; px < 700; ++px) {
        const ARGB a = pixelcheck::At(piecesBmp, px, py).GetValue(), b = pixelcheck::At(aloneBmp, px, py).GetValue();
        if (a != b) ++differing;
        // Ink is counted in the reference bitmap; without it two blank bitmaps would pass.
        if (b != 0xFFFFFFFF) ++inked;
      }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inked, 500);
  }
  // Pieces outside the text are refused.
  TextCanvas c;
  Font font(QStringLiteral("Arial"), 10, FontStyleRegular, UnitPoint);
  StringPieces pieces;
  ASSERT_EQ(c.g.MeasureStringPieces(QStringLiteral("abc"), &font, StringFormat::GenericTypographic(), &pieces), Ok);
  SolidBrush brush(Color(255, 0, 0, 0));
  // The piece ends at 4 in a text of three characters, and the call reports the error for it.
  const Graphics::StringPiece outside{2, 2, PointF(0, 0)};
  EXPECT_EQ(c.g.DrawStringPieces(pieces, &outside, 1, &font, nullptr, &brush), InvalidParameter);
}

}  // namespace piecesDrawTest

namespace learnedFacesTest {

// What shaping taught about a face: a text made only of characters and neighbouring pairs already seen so
// is measured without a new layout, bit for bit as the layout measures it and drawn from the same glyphs;
// a pair never seen side by side (here a ligature of the face, "fi") sends the text to the layout again.
TEST(TextTest, TextsOfLearnedCharactersMeasureAsTheLayoutAndLigaturesAreLaidOut) {
  TextCanvas c(300, 60);
  Font font(QStringLiteral("Verdana"), 10, FontStyleRegular, UnitPoint);
  StringFormat format(StringFormat::GenericTypographic());
  format.SetFormatFlags(StringFormatFlagsMeasureTrailingSpaces);
  StringPieces pieces;
  // This text does the teaching. It holds the neighbours needed by "info on", namely i-n, n-f,
  // f-o, o-space, space-o and o-n, but keeps f-i out. Changing it can alter which route the later
  // texts take.
  ASSERT_EQ(c.g.MeasureStringPieces(QStringLiteral("in nf fo on of ni"), &font, &format, &pieces), Ok);
  ASSERT_TRUE(pieces.Derivable());

  // The count is not tied to an object here, so earlier work may have raised it already; the
  // checks compare it with this starting value.
  const size_t before = TextsShapedFromLearnedFaces();
  ASSERT_EQ(c.g.MeasureStringPieces(QStringLiteral("info on"), &font, &format, &pieces), Ok);
  // One more text was measured without a new layout. Equal widths alone would not show which route
  // was taken.
  EXPECT_EQ(TextsShapedFromLearnedFaces(), before + 1);
  ASSERT_TRUE(pieces.Derivable());
  for (int from = 0; from < pieces.Length(); ++from) {
    for (int length = 1; from + length <= pieces.Length(); ++length) {
      RectF alone;
      c.g.MeasureString(pieces.Text().mid(from, length), -1, &font, RectF(), &format, &alone);
      EXPECT_EQ(pieces.Width(from, length), alone.Width) << from << "+" << length;
      EXPECT_EQ(pieces.Height(), alone.Height);
    }
  }
  // Drawn from the learned glyphs as DrawString draws it.
  Bitmap piecesBmp(200, 40, PixelFormat32bppARGB), aloneBmp(200, 40, PixelFormat32bppARGB);
  Graphics pg(&piecesBmp), ag(&aloneBmp);
  pg.Clear(Color(255, 255, 255, 255));
  ag.Clear(Color(255, 255, 255, 255));
  SolidBrush brush(Color(255, 0, 0, 0));
  // The fractional origin makes the comparison cover glyph placement between whole pixels too.
  const Graphics::StringPiece whole{0, int(pieces.Length()), PointF(3.3f, 5.7f)};
  ASSERT_EQ(pg.DrawStringPieces(pieces, &whole, 1, &font, StringFormat::GenericTypographic(), &brush), Ok);
  ag.DrawString(pieces.Text(), -1, &font, whole.Origin, StringFormat::GenericTypographic(), &brush);
  int differing = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      if (pixelcheck::At(piecesBmp, x, y).GetValue() != pixelcheck::At(aloneBmp, x, y).GetValue()) ++differing;
  EXPECT_EQ(differing, 0);

  ASSERT_EQ(c.g.MeasureStringPieces(QStringLiteral("fino"), &font, &format, &pieces), Ok);
  // The count has not moved, so the text went through the layout: f-i was not among the pairs
  // taught, and neither was n-o.
  EXPECT_EQ(TextsShapedFromLearnedFaces(), before + 1);
  EXPECT_FALSE(pieces.Derivable());  // the face joins "fi" into one glyph
  RectF alone;
  c.g.MeasureString(QStringLiteral("fino"), -1, &font, RectF(), &format, &alone);
  // The ligature prevents splitting the text, but the width of the whole must still match.
  EXPECT_EQ(pieces.Width(0, 4), alone.Width);
}

}  // namespace learnedFacesTest
