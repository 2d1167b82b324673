// The element base read from a book database: element and placement columns, the property block, the
// shared frames of the frame cache, a framed element's pixels and picture look-ups by code.
#include "common/CtrlFactory.h"
#include "common/PictureUtils.h"
#include "common/SqlUtils.h"
#include "elements/CtrlDBField.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "page/BookElement.h"
#include "page/CtrlCommon.h"
#include "page/CtrlDBMarco.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/ibx/IBSQL.h"
#include "platform/rtl/Classes.h"

#include "../page/PageFixture.h"
#include "../page/PageTestSupport.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace Gdiplus;
using testpage::PixelAt;

namespace {

// A panel on the real element base: it reads its property block after the base step and fills its
// rectangle with its background colour.
class TBasePanel : public TCtrlDBField {
 public:
  // The type 8 passed to the base is the tipo_elem that elements 200 and 202 carry in the book
  // below.
  TBasePanel() : TCtrlDBField(8) {}
  QString GetClassName() const override { return QStringLiteral("TCtrlDBPanel"); }
  // The base step has to run first: it takes the columns of the row, and LoadContent then applies
  // the property block from the same, still open query.
  void LoadElement(TIBSQL& query) override {
    TCtrlDBField::LoadElement(query);
    LoadContent(query);
  }
  // Positions are page coordinates, so the origin of the painted area is subtracted to reach the
  // bitmap's own. Only the element's rectangle is filled; border pixels seen in a test therefore
  // come from the frame and not from here.
  void Paint(Graphics* g, int originX, int originY, uint16_t) override {
    SolidBrush brush(Color(ColorToArgb(Background(), BackgAlpha())));
    g->FillRectangle(&brush, Left() - originX, Top() - originY, Width(), Height());
  }
};

// Width and height differ on purpose of the checks: with 3 x 2 a swapped pair would show. The
// image is encoded in memory, so the test needs no file on disk.
QByteArray PngBase64() {
  QImage image(3, 2, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toBase64();
}

// The orden values fix the item indexes the tests use: the ten placements 10 to 19 come first as
// items 0 to 9, then placement 30 as item 10, then 31 as item 11. Frame 77 is named by placement
// 30 but is not among the frames. Colours are written blue, green, red, so $000000FF is red and
// $0000FFFF is yellow. The options 273 are 256 + 16 + 1, three set bits. Each generated placement
// ends in a comma because two more follow it in the array.
QByteArray Book() {
  QByteArray placements;
  for (int i = 0; i < 10; ++i)
    placements += QByteArray(R"({"codigo": )") + QByteArray::number(10 + i) +
                  R"(, "elemento": 202, "orden": 1, "coorx": 600, "coory": 600, "ancho": 5, "altura": 5, "flags": 2, "marco": 5},)";
  return R"({
    "elements": [
      {"codigo": 200, "tipo_elem": 8, "nombre": "Foto", "opciones": 273, "ruta": "dir/foto.png", "descripcion": "Pista",
       "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$000000FF"}}},
      {"codigo": 201, "tipo_elem": 1, "nombre": "picture", "contenido": {"base64": ")" + PngBase64() + R"("}},
      {"codigo": 202, "tipo_elem": 8, "nombre": "small", "descripcion": "tip"},
      {"codigo": 203, "tipo_elem": 1, "nombre": "empty picture", "contenido": {"base64": ""}}
    ],
    "frames": [
      {"codigo": 5, "contenido": {"class": "TCtrlDBMarco", "properties": {"Type": "0", "BorderSize": "4",
        "BorderColor": "$0000FFFF", "ClientRect": "0,0,0,0"}}}
    ],
    "blocks": [
      {"codigo": 50, "elementos": [)" + placements + R"(
        {"codigo": 30, "elemento": 202, "orden": 2, "flags": 2, "marco": 77},
        {"codigo": 31, "elemento": 200, "orden": 3, "coorx": 100, "coory": 100, "ancho": 100, "altura": 60,
         "flags": 11, "llamapag": 7, "llamaele": 9, "marco": 5}
      ]}
    ]
  })";
}

class ElementLoadTest : public ::testing::Test {
 protected:
  // The panel class is registered before any block is loaded, since the property block of element
  // 200 names it. One book serves all the tests of the suite, which only read from it.
  static void SetUpTestSuite() {
    InitControlResources();
    RegisterControlClass(QStringLiteral("TCtrlDBPanel"), [] { return std::unique_ptr<TBaseObject>(new TBasePanel); });
    book = new testpage::TPageBook(Book());
  }
  // The book is deleted before the control resources are released, the reverse of the order in
  // which they were set up.
  static void TearDownTestSuite() {
    delete book;
    book = nullptr;
    FreeControlResources();
  }
  // The frame cache outlives a single block, so it is emptied before the load; otherwise the count
  // of cached frames would depend on which test ran earlier. The count of 12 guards the fixed
  // indexes 0 to 11, and a failed assertion here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(book->IsOpen()) << book->Error().toStdString();
    ClearFrameCache();
    block.LoadFromDatabase(50);
    ASSERT_EQ(block.Count(), 12);
  }
  // The index is the position in the block, not the placement code: item 11 is placement 31. The
  // cast is unchecked, so it relies on the block holding only elements of this base.
  TCtrlDBField* Element(int index) { return static_cast<TCtrlDBField*>(block.GetItem(index)); }

  TBloque block;
  static testpage::TPageBook* book;
};
testpage::TPageBook* ElementLoadTest::book = nullptr;

TEST_F(ElementLoadTest, ReadsTheElementRowThenThePlacementRow) {
  TCtrlDBField* e = Element(11);
  EXPECT_EQ(e->GetElementName(), QStringLiteral("Foto"));
  EXPECT_EQ(e->Name(), QStringLiteral("Foto"));
  EXPECT_EQ(e->GetPath(), QStringLiteral("dir/foto.png"));
  EXPECT_EQ(e->Hint(), QStringLiteral("Pista"));
  EXPECT_TRUE(e->GetShowHint());
  EXPECT_TRUE(e->GetOptionBit0());
  EXPECT_TRUE(e->GetUtf8Content());
  EXPECT_TRUE(e->GetNoticeFlag());
  EXPECT_EQ(e->GetElementCode(), 200);
  // Both codes are checked because they differ: 200 is the row of the element, 31 that of its
  // placement.
  EXPECT_EQ(e->GetPlacementCode(), 31);
  EXPECT_EQ(e->GetLlamaBlq(), 7);
  EXPECT_EQ(e->GetLlamaEle(), 9);
  EXPECT_EQ(e->Background(), clRed);  // from the property block
  EXPECT_TRUE(e->Locked());           // flags 11: locked, visible, vertical flip
  EXPECT_TRUE(e->Visible());
  EXPECT_TRUE(e->VertFlip());
  EXPECT_FALSE(e->HorzFlip());
  EXPECT_FALSE(e->GetTakeFocus());
  EXPECT_EQ(e->PosLT(), (TPoint{100, 100}));
  EXPECT_EQ(e->Dimen(), (TSize{100, 60}));
  EXPECT_EQ(block.GetMarkText(), PageSettings().ModifiedMarkText);  // marked and unmarked elements
}

TEST_F(ElementLoadTest, ElementsNamingOneFrameShareItAndAMissingFrameIsNotCached) {
  // Sharing is proved by comparing addresses: item 0 supplies the pointer, and every other
  // placement with frame 5 must return the same one, also item 11, which shows a different
  // element.
  TCtrlMarco* frame = Element(0)->GetFrame();
  ASSERT_NE(frame, nullptr);
  for (int i = 1; i < 10; ++i) EXPECT_EQ(Element(i)->GetFrame(), frame);
  EXPECT_EQ(Element(11)->GetFrame(), frame);
  // The element keeps the code it was given even though no frame was found for it.
  EXPECT_EQ(Element(10)->GetFrameCode(), 77);
  EXPECT_EQ(Element(10)->GetFrame(), nullptr);
  EXPECT_EQ(FrameCacheCount(), 1);
  // Asking for the missing frame directly must not leave an empty entry behind, so the count is
  // taken again afterwards.
  EXPECT_EQ(GetCachedFrame(77), nullptr);
  EXPECT_EQ(FrameCacheCount(), 1);
  EXPECT_TRUE(ModuloDatos()->SqlQuery1.SQL().isEmpty());
}

TEST_F(ElementLoadTest, AFramedElementIsPaintedInsideItsFrame) {
  TCtrlDBField* e = Element(11);
  ASSERT_NE(e->GetFrame(), nullptr);
  EXPECT_EQ(e->GetFrame()->GetBorderSize(), 4);
  EXPECT_EQ(e->GetFrame()->GetClientRect(), (TRect{0, 0, 0, 0}));
  // The border of 4 grows the placement on each side: 100 - 4 = 96 at the left and top, 100 + 100
  // + 4 = 204 at the right, 100 + 60 + 4 = 164 at the bottom.
  EXPECT_EQ(e->GetBoundsRect(), (TRect{96, 96, 204, 164}));
  EXPECT_EQ(e->GetHitRect(), (TRect{96, 96, 204, 164}));
  TPoint tl, br;
  e->GetFrameMargins(tl, br);
  EXPECT_EQ(tl, (TPoint{4, 4}));
  EXPECT_EQ(br, (TPoint{4, 4}));

  Bitmap bmp(400, 300, PixelFormat32bppARGB);
  {
    // The inner scope destroys the Graphics before the pixels are read from the bitmap. The ten
    // small elements at 600, 600 lie outside its 400 x 300 pixels.
    Graphics g(&bmp);
    g.Clear(Color(0xFFFFFFFF));
    block.Paint(&g, 0, 0);
  }
  // The element covers x 100 to 200 and y 100 to 160. The next three points fall in the band
  // between it and the bounds, at the left, the top and the bottom right corner; the last two, at
  // x 92 and 208, lie beyond the bounds and keep the white of Clear.
  EXPECT_EQ(PixelAt(bmp, 150, 130), 0xFFFF0000u);  // the element
  EXPECT_EQ(PixelAt(bmp, 97, 130), 0xFFFFFF00u);   // its 4-pixel border around it
  EXPECT_EQ(PixelAt(bmp, 150, 97), 0xFFFFFF00u);
  EXPECT_EQ(PixelAt(bmp, 202, 162), 0xFFFFFF00u);
  EXPECT_EQ(PixelAt(bmp, 92, 130), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(bmp, 208, 130), 0xFFFFFFFFu);
}

TEST_F(ElementLoadTest, PicturesAreFoundByCodeOnlyAmongPictureElements) {
  std::unique_ptr<Image> picture = TCtrlDBField::LoadImageByCode(201);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetWidth(), 3u);
  EXPECT_EQ(picture->GetHeight(), 2u);
  EXPECT_EQ(TCtrlDBField::LoadImageByCode(200), nullptr);  // not a picture element
  EXPECT_EQ(TCtrlDBField::LoadImageByCode(999), nullptr);
  EXPECT_EQ(TCtrlDBField::LoadImageByCode(203), nullptr);  // an empty blob is no picture
  // The look-ups go through the shared query, and it must be left without a statement after a
  // failed look-up too.
  EXPECT_TRUE(ModuloDatos()->SqlQuery1.SQL().isEmpty());

  // The memory copy is handed out with the picture that owns it, and only then.
  TIBSQL& q = ModuloDatos()->SqlQuery1;
  // The three codes are a real picture, an element without any content, and a picture element
  // whose content is empty.
  for (int code : {201, 202, 203}) {
    SqlOpenByInt(q, QStringLiteral("SELECT contenido FROM elemento WHERE codigo= :codigo"), QStringLiteral("codigo"),
                 code);
    ASSERT_FALSE(q.Eof());
    // The pointer starts at an invalid, non-null value so that the check below can tell a copy set
    // to null from one left untouched. It must not be dereferenced unless an image came back.
    TMemoryStream* copy = reinterpret_cast<TMemoryStream*>(1);
    std::unique_ptr<Image> image = LoadBlobImageStream(q, QStringLiteral("contenido"), &copy);
    EXPECT_EQ(image != nullptr, code == 201) << code;
    EXPECT_EQ(copy != nullptr, code == 201) << code;
    if (copy) {
      // The copy belongs to the image, so it is read while the image lives and is not deleted
      // here.
      EXPECT_GT(copy->GetSize(), 0);
    }
    SqlClose(q);
  }
}

}  // namespace
