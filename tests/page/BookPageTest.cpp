#include "common/Background.h"
#include "page/BookElement.h"
#include "page/BookPage.h"
#include "page/CtrlCommon.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"

#include "ControlTestSupport.h"
#include "PageFixture.h"
#include "PageTestSupport.h"
#include "SharedBookTest.h"
#include "TestElements.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using namespace Gdiplus;
using testpage::PixelAt;

namespace {

// Page 1: body block 10 with a red panel at (100, 100, 200, 160) that links to page 7, and a blue panel
// overlapping the header's green one; header block 11 at (0, 0) with cab_flags from the test; footer block
// 12 at (0, 600). The header and footer panels are anchored left/top so their anchor points can be read.
// Pages 2 to 4 repeat page 1 with cab_flags 1, 2 and 3; page 5 has a black background and a marked body.
const char* const kBook = R"({
  "elements": [
    {"codigo": 100, "tipo_elem": 8, "nombre": "red", "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$000000FF"}}},
    {"codigo": 101, "tipo_elem": 8, "nombre": "green", "descripcion": "header", "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$0000FF00"}}},
    {"codigo": 102, "tipo_elem": 8, "nombre": "blue", "descripcion": "body", "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$00FF0000"}}},
    {"codigo": 103, "tipo_elem": 8, "nombre": "footer", "descripcion": "footer", "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$00808080"}}},
    {"codigo": 110, "tipo_elem": 8, "nombre": "marked", "opciones": 256, "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$00FFFFFF"}}}
  ],
  "blocks": [
    {"codigo": 10, "elementos": [
      {"codigo": 1, "elemento": 100, "orden": 1, "coorx": 100, "coory": 100, "ancho": 100, "altura": 60, "flags": 2,
       "llamapag": 7, "llamaele": 9},
      {"codigo": 2, "elemento": 102, "orden": 2, "coorx": 20, "coory": 20, "ancho": 40, "altura": 40, "flags": 2}
    ]},
    {"codigo": 11, "elementos": [
      {"codigo": 3, "elemento": 101, "coorx": 0, "coory": 0, "ancho": 50, "altura": 50, "flags": 2}
    ]},
    {"codigo": 12, "elementos": [
      {"codigo": 4, "elemento": 103, "coorx": 300, "coory": 10, "ancho": 50, "altura": 30, "flags": 2}
    ]},
    {"codigo": 13, "elementos": [
      {"codigo": 5, "elemento": 110, "coorx": 500, "coory": 500, "ancho": 10, "altura": 10, "flags": 2}
    ]}
  ],
  "pages": [
    {"codigo": 1, "bloque": 10, "seccion": 4, "orden": 9, "alias": "uno", "cab_pagina": 11, "cab_flags": 0,
     "pie_pagina": 12, "pie_coory": 600, "pie_flags": 1},
    {"codigo": 2, "bloque": 10, "cab_pagina": 11, "cab_flags": 1, "pie_pagina": 12, "pie_coory": 600, "pie_flags": 1},
    {"codigo": 3, "bloque": 10, "cab_pagina": 11, "cab_flags": 2, "pie_pagina": 12, "pie_coory": 600, "pie_flags": 1},
    {"codigo": 4, "bloque": 10, "cab_pagina": 11, "cab_flags": 3, "pie_pagina": 12, "pie_coory": 600, "pie_flags": 1},
    {"codigo": 5, "bloque": 13, "propiedades": {"class": "TBackground", "properties": {"BackMode": "0", "BackColor": "$00000000"}}},
    {"codigo": 6, "bloque": 10, "cab_pagina": 11, "cab_coorx": 2147483647, "cab_coory": -2147483648, "cab_flags": 3,
     "pie_pagina": 12, "pie_coorx": -2147483648, "pie_coory": 2147483647, "pie_flags": 3},
    {"codigo": 7, "bloque": 13, "propiedades": {"class": "TBackground", "properties": {"BackMode": "4", "ImageName": "Fondo.png", "BackColor": "$00000000"}}},
    {"codigo": 8, "bloque": 13, "propiedades": {"class": "TBackground", "properties": {"BackMode": "4", "ImageName": "Falta.png", "BackColor": "$000000FF"}}}
  ]
})";

class BookPageTest : public testpage::TSharedBookTest<BookPageTest> {
 public:
  static const char* Description() { return kBook; }

 protected:
  void SetUp() override { ASSERT_TRUE(book->IsOpen()) << book->Error().toStdString(); }

  // Places a freshly loaded page the way the page view does before its first paint: the stored anchor
  // points (already shifted for the bands) are applied to the page size.
  static void Layout(TPagina& page) { page.ApplyAnchors(1000, 1400); }
};

TEST_F(BookPageTest, LoadsTheRowTheBandsAndTheirPlaces) {
  TPagina page;
  page.LoadFromDatabase(1);
  EXPECT_EQ(page.GetCode(), 1);
  EXPECT_EQ(page.GetSection(), 4);
  EXPECT_EQ(page.GetOrder(), 9);
  EXPECT_EQ(page.GetAlias(), QStringLiteral("uno"));
  ASSERT_EQ(page.Count(), 2);
  ASSERT_EQ(page.GetHeader().Count(), 1);
  ASSERT_EQ(page.GetFooter().Count(), 1);
  // Body elements are created while the page still answers 0; band elements get their band's code.
  EXPECT_EQ(static_cast<TBookElement*>(page.GetItem(0))->GetBlockCode(), 0);
  EXPECT_EQ(static_cast<TBookElement*>(page.GetHeader().GetItem(0))->GetBlockCode(), 11);
  // The header at (0, 0) is not offset; the footer's anchor points move down by 600.
  EXPECT_EQ(page.GetHeader().GetControl(0)->PosLT(), (TPoint{0, 0}));
  EXPECT_EQ(page.GetFooter().GetOffsetY(), 600);
  EXPECT_EQ(page.GetFooter().GetControl(0)->PosLT(), (TPoint{300, 610}));
  EXPECT_EQ(page.GetFooter().GetControl(0)->Top(), 10);
  Layout(page);
  EXPECT_EQ(page.GetFooter().GetControl(0)->Top(), 610);
}

TEST_F(BookPageTest, HeaderFlagsGateScreenPaintingPrintingAndTheMouse) {
  const struct {
    int page;
    bool onScreen, offScreen;
  } cases[] = {{1, false, false}, {2, true, false}, {3, false, true}, {4, true, true}};
  for (const auto& k : cases) {
    TPagina page;
    page.LoadFromDatabase(k.page);
    Layout(page);
    EXPECT_EQ(page.GetHeaderOnScreen(), k.onScreen);
    EXPECT_EQ(page.GetHeaderOffScreen(), k.offScreen);

    Bitmap screen(1000, 1400, PixelFormat32bppARGB);
    {
      Graphics g(&screen);
      g.Clear(Color(0xFFFFFFFF));
      page.Paint(&g, 0, 0);
    }
    Bitmap print(1000, 1400, PixelFormat32bppARGB);
    {
      Graphics g(&print);
      g.Clear(Color(0xFFFFFFFF));
      page.PaintOffscreenRect(&g, 0, 0, TRect{0, 0, 1000, 1400});
    }
    // The header's green panel stands at (0, 0, 50, 50); the body's blue one covers (20, 20, 60, 60).
    EXPECT_EQ(PixelAt(screen, 5, 5) == 0xFF00FF00u, k.onScreen) << "page " << k.page;
    EXPECT_EQ(PixelAt(print, 5, 5) == 0xFF00FF00u, k.offScreen) << "page " << k.page;
    EXPECT_EQ(PixelAt(screen, 30, 30), 0xFF0000FFu) << "the body covers the header";
    TCtrlObject* hit = page.ControlAt(5, 5);
    EXPECT_EQ(hit != nullptr, k.onScreen) << "page " << k.page;
    EXPECT_EQ(page.ControlAt(30, 30)->Name(), QStringLiteral("blue"));
  }
}

TEST_F(BookPageTest, EditModePaintsBandsWhateverTheirFlagsButTheMouseStillFollowsThem) {
  TPagina page;
  page.LoadFromDatabase(1);  // header off on and off screen
  Layout(page);
  EXPECT_EQ(page.GetContentRect(), (TRect{0, 0, 350, 640}));  // body and footer, not the header
  page.SetEditMode(true);
  EXPECT_EQ(page.GetContentRect(), (TRect{0, 0, 350, 640}));
  Bitmap bmp(100, 100, PixelFormat32bppARGB);
  Graphics g(&bmp);
  g.Clear(Color(0xFFFFFFFF));
  page.Paint(&g, 0, 0);
  EXPECT_EQ(PixelAt(bmp, 5, 5), 0xFF00FF00u);
  EXPECT_EQ(page.ControlAt(5, 5), nullptr);
}

TEST_F(BookPageTest, MouseMovesReachFooterAndBodyAndEachListKeepsItsOwnHotControl) {
  TPagina page;
  page.LoadFromDatabase(2);
  Layout(page);
  EXPECT_EQ(page.ControlAt(310, 620), page.GetFooter().GetControl(0));
  page.MouseMove(30, 30);
  EXPECT_EQ(page.HotControl(), page.ControlAt(30, 30));
  page.MouseMove(310, 620);
  EXPECT_EQ(page.GetFooter().HotControl(), page.GetFooter().GetControl(0));
  EXPECT_EQ(page.HotControl(), nullptr);
}

TEST_F(BookPageTest, AClickReachesTheLinkedElementUnderThePointer) {
  testpage::TRecordingWindow window;
  TPagina page;
  page.LoadFromDatabase(1);
  Layout(page);
  page.SetOwnerWindow(&window);
  page.MouseDown(150, 130);
  page.MouseUp(150, 130);
  ASSERT_EQ(window.Commands.size(), 1u);
  EXPECT_EQ(window.Commands[0].Code, 111);
  EXPECT_EQ(window.Commands[0].Parameter, 7);
  EXPECT_TRUE(window.Commands[0].Posted);
  page.SetOwnerWindow(nullptr);
}

// Bands placed at the ends of the coordinate range by the page row: their controls' anchor points stop
// there instead of overflowing, and the page still lays out and paints.
TEST_F(BookPageTest, BandsAtTheEndsOfTheRangeKeepTheirAnchorsInIt) {
  TPagina page;
  page.LoadFromDatabase(6);
  ASSERT_EQ(page.GetHeader().Count(), 1);
  ASSERT_EQ(page.GetFooter().Count(), 1);
  EXPECT_EQ(page.GetHeader().GetControl(0)->PosLT(), (TPoint{INT_MAX, INT_MIN}));
  EXPECT_EQ(page.GetHeader().GetControl(0)->PosRB(), (TPoint{INT_MAX, INT_MIN + 50}));
  EXPECT_EQ(page.GetFooter().GetControl(0)->PosLT(), (TPoint{INT_MIN + 300, INT_MAX}));
  Layout(page);
  EXPECT_EQ(page.GetHeader().GetControl(0)->Left(), INT_MAX);
  page.SetPageSize(1000, 1400);
  Bitmap bmp(100, 100, PixelFormat32bppARGB);
  Graphics g(&bmp);
  page.Paint(&g, 0, 0);
  (void)page.GetContentRect();
  EXPECT_EQ(page.ControlAt(150, 130), page.GetControl(0));  // the body is where it always is
}

// A background that names a picture shows it: the picture comes from the skin's image package (nothing
// loaded it once, and the page stayed blank). A name the package lacks gives the solid colour.
TEST_F(BookPageTest, BackgroundPictureComesFromTheImagePackage) {
  ctrltest::TestPackage package;
  auto picture = ctrltest::Bands(30, {{40, 0xFF3366CC}}, true);  // 40 x 30
  package.Add(QStringLiteral("Fondo.png"), picture.get());
  std::unique_ptr<TFileList> skin = package.Open();
  SkinPackage = skin.get();
  struct TRestore {
    ~TRestore() { SkinPackage = nullptr; }
  } restore;
  struct {
    int Code;
    int Mode;
    uint32_t At10, At60;  // pixels at (10, 10) and (60, 60)
  } cases[] = {
      {7, 4, 0xFF3366CC, 0xFFFFFFFFu},  // the picture at its own size in the top-left corner, nothing else
      {8, 0, 0xFFFF0000, 0xFFFF0000},   // missing: the stored colour fills the page
  };
  for (const auto& c : cases) {
    TPagina page;
    page.SetPageSize(200, 100);
    page.LoadFromDatabase(c.Code);
    EXPECT_EQ(page.GetBackground()->GetBackMode(), c.Mode) << c.Code;
    EXPECT_EQ(page.GetBackground()->GetWidth(), 200) << c.Code;  // it still covers the page
    Bitmap bmp(200, 100, PixelFormat32bppARGB);
    {
      Graphics g(&bmp);
      g.Clear(Color(0xFFFFFFFF));
      page.GetBackground()->Draw(&g);
    }
    EXPECT_EQ(PixelAt(bmp, 10, 10), c.At10) << c.Code;
    EXPECT_EQ(PixelAt(bmp, 39, 29), c.At10) << c.Code;
    EXPECT_EQ(PixelAt(bmp, 60, 60), c.At60) << c.Code;
  }
}

TEST_F(BookPageTest, RendersTheBackgroundTheElementsAndTheMark) {
  TPagina page;
  page.LoadFromDatabase(1);
  Layout(page);
  page.SetPageSize(1000, 1400);
  Bitmap bmp(1000, 1400, PixelFormat32bppARGB);
  {
    Graphics g(&bmp);
    page.GetBackground()->Draw(&g);
    page.Paint(&g, 0, 0);
  }
  EXPECT_EQ(PixelAt(bmp, 500, 500), 0xFFFFFFFFu);  // no properties: white
  EXPECT_EQ(PixelAt(bmp, 100, 100), 0xFFFF0000u);  // the red panel's corners
  EXPECT_EQ(PixelAt(bmp, 199, 159), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(bmp, 200, 130), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(bmp, 150, 160), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(bmp, 310, 620), 0xFF808080u);  // the footer's panel, moved down with its band

  TPagina marked;
  marked.LoadFromDatabase(5);
  marked.SetPageSize(1000, 1400);
  Layout(marked);
  ASSERT_EQ(marked.GetMarkText(), PageSettings().MarkText);
  {
    Graphics g(&bmp);
    marked.GetBackground()->Draw(&g);
    marked.Paint(&g, 0, 0);
    marked.PaintMark(&g, 1400.0f);
    marked.PaintMark(nullptr, 1400.0f);  // without a drawing target it draws nothing, like the other paints
  }
  EXPECT_EQ(PixelAt(bmp, 500, 100), 0xFF000000u);  // the stored black background
  // The box is (16, 1398 - (h + 8), w + 8, h + 8) for the text's measured size, a translucent white over
  // the black page; the text starts 4 pixels inside it.
  RectF measured;
  {
    Bitmap probe(1, 1, PixelFormat32bppARGB);
    Graphics g(&probe);
    g.MeasureString(marked.GetMarkText(), -1, SmallBoldFont, RectF(), nullptr, &measured);
  }
  const int right = 16 + static_cast<int>(measured.Width + 8.0f);
  const int top = 1398 - static_cast<int>(measured.Height + 8.0f);
  const auto blue = [&](int x, int y) { return static_cast<int>(PixelAt(bmp, x, y) & 0xFF); };
  EXPECT_NEAR(blue(17, 1396), 0x20, 2);
  EXPECT_NEAR(blue(right - 2, 1396), 0x20, 2);
  EXPECT_NEAR(blue(17, top + 1), 0x20, 2);
  EXPECT_EQ(blue(15, 1396), 0);
  EXPECT_EQ(blue(17, 1399), 0);
  EXPECT_EQ(blue(right + 1, 1396), 0);
  EXPECT_EQ(blue(17, top - 2), 0);
}

TEST_F(BookPageTest, ClearedPagesAreWhiteWithAllFlagsOn) {
  TPagina page;
  page.LoadFromDatabase(5);
  EXPECT_EQ(page.GetBackground()->GetBackMode(), 0);
  page.LoadFromDatabase(1);
  EXPECT_EQ(page.GetBackground()->GetBackColor(), clWhite);
  page.LoadFromDatabase(0);
  EXPECT_EQ(page.GetCode(), 0);
  EXPECT_EQ(page.Count(), 0);
  EXPECT_EQ(page.GetHeader().Count(), 0);
  EXPECT_TRUE(page.GetHeaderOnScreen() && page.GetHeaderOffScreen() && page.GetFooterOnScreen() &&
              page.GetFooterOffScreen());
  page.LoadFromDatabase(77);  // no row
  EXPECT_EQ(page.GetCode(), 0);
  EXPECT_EQ(page.GetBackground()->GetBackColor(), clWhite);
}

}  // namespace
