// The book of the picture, shape, panel, metafile and button tests, made at test time: pictures drawn and
// encoded by the test, the animation tests' two-frame GIF, metafiles written record by record, shapes and a
// panel from property blocks (some with an older writer's keys), and buttons whose pictures are stored as
// "TBufferObject" blocks.
//
//   page 1, block 60: pictures         page 2, block 61: shapes
//   page 3, block 62: panels, metafiles page 4, block 63: buttons over a link area
#pragma once

#include "platform/gdiplus/GifBuilder.h"
#include "platform/gdiplus/MetafileWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace picturebook {

// The colours of the quadrant pictures: red, green / blue, yellow.
constexpr uint32_t kTopLeft = 0xFFFF0000, kTopRight = 0xFF00FF00, kBottomLeft = 0xFF0000FF, kBottomRight = 0xFFFFFF00;

// Encodes in memory: the QBuffer writes straight into the local array, which then serves as an
// element's content. PNG is lossless, so the tests can compare pixels with the exact colours
// drawn.
inline QByteArray Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A width x height picture in four coloured quadrants.
inline QByteArray QuadrantPng(int width, int height) {
  // RGB32 has no transparency, and the new image holds undefined pixels until painted, so the four
  // rectangles together have to cover it completely.
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(0, 0, width / 2, height / 2, QColor::fromRgba(kTopLeft));
  // The right and lower quadrants take what the integer halves leave over, so odd sizes have no
  // unpainted edge: a width of 5 gives columns of 2 and 3.
  p.fillRect(width / 2, 0, width - width / 2, height / 2, QColor::fromRgba(kTopRight));
  p.fillRect(0, height / 2, width / 2, height - height / 2, QColor::fromRgba(kBottomLeft));
  p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor::fromRgba(kBottomRight));
  // Painting ends before the image is encoded; the painter must not still be active on it.
  p.end();
  return Png(image);
}

// The colour is 0xAARRGGBB and its top byte is kept as alpha, so an opaque picture needs 0xFF
// there, as in 0xFF00FF00 for solid green.
inline QByteArray SolidPng(int width, int height, uint32_t argb) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(argb);
  return Png(image);
}

// The content of a metafile element: the stored size, then the metafile.
inline QByteArray MetafileContent(int width, int height, const QByteArray& metafile) {
  testsupport::TBytes b;
  b.I32(width).I32(height).Raw(metafile);
  return b.Data;
}

// A red rectangle in the left half of a 96 x 48 metafile and a blue one in the right half.
inline QByteArray TwoHalvesEmf() {
  using testsupport::Rgb;
  using testsupport::TEmfWriter;
  // The null pen keeps outlines out of the picture, so each half is a plain area of its brush.
  // Brushes carry explicit handles here, 1 and 2, and each must be selected before its rectangle
  // is drawn.
  return TEmfWriter()
      .Select(TEmfWriter::kNullPen)
      .CreateBrush(1, Rgb(255, 0, 0)).Select(1).Rectangle(0, 0, 48, 48)
      .CreateBrush(2, Rgb(0, 0, 255)).Select(2).Rectangle(48, 0, 96, 48)
      .Finish();
}

inline QByteArray TwoHalvesWmf() {
  using testsupport::Rgb;
  // WMF creation records carry no handle: an object takes the lowest free slot. The pen therefore
  // becomes 0, the red brush 1 and the blue brush 2, and changing the order of creation would make
  // the Select calls pick the wrong objects.
  return testsupport::TWmfWriter()
      .CreatePen(0, 0, 5).Select(0)
      .CreateBrush(Rgb(255, 0, 0)).Select(1).Rectangle(0, 0, 48, 48)
      .CreateBrush(Rgb(0, 0, 255)).Select(2).Rectangle(48, 0, 96, 48)
      .Finish();
}

// The compressed text container of the old ANSI version ("2004") around the bytes.
inline QByteArray AnsiContainer(const QByteArray& text) {
  // qCompress puts a four-byte length in front of the zlib stream; the container stores its own
  // sizes, so those bytes must go.
  const QByteArray body = qCompress(text, 9).mid(4);  // the zlib stream without Qt's length prefix
  testsupport::TBytes b;
  // The layout is the marker, the size of the plain text, the size of the compressed stream, then
  // the stream. The second size is taken after the prefix was removed, so it matches the bytes
  // that follow.
  b.Raw("QRM 2004").U32(uint32_t(text.size())).U32(uint32_t(body.size())).Raw(body);
  return b.Data;
}

// Wraps raw bytes as the base64 form of an element's content. Empty bytes still give an object, so
// Element writes a content key for them, unlike for a null value.
inline QJsonObject Bytes(const QByteArray& bytes) {
  return QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(bytes.toBase64())}};
}

// The property form of a block, with keys and values in a JSON object; Project gives the other
// form, as text lines, which can also carry pictures.
inline QJsonObject Block(const char* className, const QJsonObject& properties) {
  return QJsonObject{{QStringLiteral("class"), QString::fromLatin1(className)}, {QStringLiteral("properties"), properties}};
}

// Project text lines of a block with properties and picture children ("TBufferObject" blocks).
inline QJsonObject Project(const QString& className, const QStringList& properties,
                           const std::vector<std::pair<QString, QByteArray>>& buffers) {
  // Each nesting level is indented by three spaces, and every opened block needs its own [End].
  // Size counts bytes while Data has two hex digits for each, so the bytes AB CD become Size=2 and
  // Data=ABCD.
  QJsonArray lines;
  lines.append(u'[' + className + u']');
  for (const QString& p : properties) lines.append(QStringLiteral("   ") + p);
  for (const auto& [name, bytes] : buffers) {
    lines.append(QStringLiteral("   [TBufferObject:") + name + u']');
    lines.append(QStringLiteral("      Size=") + QString::number(bytes.size()));
    lines.append(QStringLiteral("      Data=") + QString::fromLatin1(bytes.toHex().toUpper()));
    lines.append(QStringLiteral("   [End]"));
  }
  lines.append(QStringLiteral("[End]"));
  return QJsonObject{{QStringLiteral("project"), lines}};
}

inline QJsonObject Element(int code, int type, const QString& name, const QJsonValue& content,
                           const QString& description = QString(), int options = 0) {
  // Optional columns are left out rather than written empty: a null content gives a row without
  // "contenido", which is how the tests describe an element with nothing stored. An empty
  // description and options of 0 are dropped likewise.
  QJsonObject e{{QStringLiteral("codigo"), code}, {QStringLiteral("tipo_elem"), type}, {QStringLiteral("nombre"), name}};
  if (!content.isNull()) e.insert(QStringLiteral("contenido"), content);
  if (!description.isEmpty()) e.insert(QStringLiteral("descripcion"), description);
  if (options != 0) e.insert(QStringLiteral("opciones"), options);
  return e;
}

// The default placement flags. A caller that passes its own flags replaces this value, so it has
// to be combined with the others by | for the element to show.
constexpr int kVisible = 2;

// The code doubles as the order number, so the placements of a block are ordered by their codes.
// llamapag names a page and llamaele an element; 0 means no target.
inline QJsonObject Place(int code, int element, int x, int y, int width, int height, int flags = kVisible,
                         int llamapag = 0, int llamaele = 0) {
  return QJsonObject{{QStringLiteral("codigo"), code},     {QStringLiteral("elemento"), element},
                     {QStringLiteral("orden"), code},      {QStringLiteral("coorx"), x},
                     {QStringLiteral("coory"), y},         {QStringLiteral("ancho"), width},
                     {QStringLiteral("altura"), height},   {QStringLiteral("flags"), flags},
                     {QStringLiteral("llamapag"), llamapag}, {QStringLiteral("llamaele"), llamaele}};
}

inline QJsonObject BlockOf(int code, const QJsonArray& placements) {
  return QJsonObject{{QStringLiteral("codigo"), code}, {QStringLiteral("elementos"), placements}};
}

// As in Place, the code is also the order, so pages follow one another by their codes.
inline QJsonObject Page(int code, int block) {
  return QJsonObject{{QStringLiteral("codigo"), code}, {QStringLiteral("bloque"), block}, {QStringLiteral("orden"), code}};
}

// Hint of the printable picture: the header's three parts (the number behind other text) and a line drawn
// over the picture.
inline QString PrintHint() {
  return QStringLiteral("Lámina: NUMERO=12\r\nTITULO=Mapa del río\r\nFECHA=2024\r\nLeyenda");
}

// Element codes and the placements of block 60 (pictures).
enum : int { kQuadrants = 401, kGif = 402, kBigPicture = 403, kEmfPicture = 404 };

// Declared ahead because Description uses both functions before their definitions below.
inline QJsonArray ShapeElements();
inline QJsonArray ButtonElements();

// Builds the whole book as one JSON text. Elements, blocks and pages are joined only by their
// codes: a page names a block, a block lists placements, and a placement names an element. A new
// element therefore needs both a row in the list and a placement with the same code.
inline QByteArray Description() {
  QJsonArray elements{
      Element(kQuadrants, 1, QStringLiteral("cuadros"), Bytes(QuadrantPng(40, 30))),
      Element(kGif, 1, QStringLiteral("animada"), Bytes(gifbuilder::Animated({10, 10}))),
      Element(kBigPicture, 1, QStringLiteral("mapa"), Bytes(QuadrantPng(200, 100)), PrintHint()),
      Element(kEmfPicture, 1, QStringLiteral("vector"), Bytes(TwoHalvesEmf())),
  };
  // The shapes and buttons join the same array, since placements look for elements by code alone,
  // whatever their kind.
  for (const QJsonValue& e : ShapeElements()) elements.append(e);
  for (const QJsonValue& e : ButtonElements()) elements.append(e);

  // Panels and metafiles.
  elements.append(Element(601, 8, QStringLiteral("antiguo"),
                          Block("TCtrlDBPanel", {{QStringLiteral("FillMode"), QStringLiteral("0")},
                                                 {QStringLiteral("Background"), QStringLiteral("$000000FF")},
                                                 {QStringLiteral("BrdSize"), QStringLiteral("5")},
                                                 {QStringLiteral("BorderColor"), QStringLiteral("$00FF0000")}})));
  // A border of 3 on a panel that its placement makes only 2 x 2, so the two borders alone are
  // wider than the placed size.
  elements.append(Element(602, 8, QStringLiteral("marco"),
                          Project(QStringLiteral("TCtrlDBPanel"),
                                  {QStringLiteral("BrdSize=3"), QStringLiteral("Type=3"), QStringLiteral("ClientRect=7,8,9,10")},
                                  {{QStringLiteral("ImageFile"), SolidPng(30, 30, 0xFF00FF00)}})));
  elements.append(Element(603, 5, QStringLiteral("emf"), Bytes(MetafileContent(96, 48, TwoHalvesEmf()))));
  elements.append(Element(604, 5, QStringLiteral("wmf"), Bytes(MetafileContent(96, 48, TwoHalvesWmf()))));
  // Content that ends inside its size header: 0x60 is a little-endian width of 96, and of the
  // height only the first byte, 0x30 (48), is there. The explicit length of 5 is needed because
  // the text constructor would stop at the first zero byte.
  elements.append(Element(605, 5, QStringLiteral("corto"), Bytes(QByteArray("\x60\x00\x00\x00\x30", 5))));
  {
    QByteArray cut = TwoHalvesEmf();
    // Bytes go from the end only, so the metafile's header and the stored 96 x 48 in front of it
    // stay whole.
    cut.chop(40);  // the blue half's rectangle and the end record
    elements.append(Element(606, 5, QStringLiteral("cortado"), Bytes(MetafileContent(96, 48, cut))));
  }
  // Long enough to hold the size header, unlike the short one above, but that header reads as
  // 0x07070707, or 117901063, for both width and height.
  elements.append(Element(607, 5, QStringLiteral("basura"), Bytes(QByteArray(64, '\x07'))));

  // The 40 x 30 picture is placed twice: at 80 x 60, exactly double, and at 300 x 240, where the
  // factors differ (7.5 across, 8 down). The vector picture gets twice its 96 x 48.
  QJsonArray pictures{
      Place(1, kQuadrants, 10, 10, 80, 60),
      Place(2, kQuadrants, 100, 10, 300, 240, kVisible | 0x10000),
      Place(3, kGif, 150, 60, 20, 20),
      // Nearest-neighbour interpolation (5) in the top byte, CanModify (bit 19).
      Place(4, kBigPicture, 300, 0, 400, 1500, kVisible | 0x80000 | (5 << 24)),
      Place(5, kEmfPicture, 10, 300, 192, 96),
  };
  // Placement codes 11 to 22 go with elements 501 to 512 in order. Two sizes are degenerate on
  // purpose of the case they cover: a height of 1 for 502 and of 0 for 507.
  QJsonArray shapes{
      Place(11, 501, 10, 10, 40, 40),
      Place(12, 502, 60, 10, 30, 1),
      Place(13, 503, 100, 10, 40, 40, kVisible | 0x10),
      Place(14, 504, 150, 10, 100, 100),
      Place(15, 505, 10, 120, 60, 40),
      Place(16, 506, 100, 120, 100, 40),
      Place(17, 507, 20, 200, 100, 0),
      Place(18, 508, 260, 10, 40, 40),
      Place(19, 509, 10, 250, 60, 60),
      Place(20, 510, 100, 250, 60, 60),
      Place(21, 511, 200, 250, 60, 40),
      Place(22, 512, 300, 150, 40, 40, kVisible | 0x10 | 0x08),
  };
  // Placements 31 to 37 hold elements 601 to 607. The metafiles with a 96 x 48 header get 192 x
  // 96, so in a picture that fills its place the halves meet 96 from the left edge.
  QJsonArray panels{
      Place(31, 601, 10, 10, 60, 40),
      Place(32, 602, 100, 10, 2, 2),
      Place(33, 603, 10, 100, 192, 96),
      Place(34, 604, 210, 100, 192, 96),
      Place(35, 605, 10, 210, 50, 40),
      Place(36, 606, 100, 210, 192, 96),
      Place(37, 607, 300, 210, 50, 40),
  };
  // Most sizes are 5 x 5 although the button pictures are 40 x 20; only the button without
  // pictures is given a larger one, 33 x 44. Button 708 at (300, 300) lies outside the link area,
  // which ends at y 200.
  QJsonArray buttons{
      // The link area lies below the buttons; its click shows page 77.
      Place(41, 709, 0, 0, 400, 200, kVisible, 77),
      Place(42, 701, 10, 10, 5, 5, kVisible, 7),
      Place(43, 702, 60, 10, 5, 5, kVisible, 0, 9),
      Place(44, 703, 110, 10, 5, 5),
      Place(45, 704, 160, 10, 5, 5, kVisible, 8),
      Place(46, 705, 10, 60, 5, 5),
      Place(47, 706, 60, 60, 33, 44),
      Place(48, 708, 300, 300, 5, 5),
  };
  const QJsonObject pages{
      {QStringLiteral("elements"), elements},
      {QStringLiteral("blocks"), QJsonArray{BlockOf(60, pictures), BlockOf(61, shapes), BlockOf(62, panels), BlockOf(63, buttons)}},
      {QStringLiteral("pages"), QJsonArray{Page(1, 60), Page(2, 61), Page(3, 62), Page(4, 63)}},
  };
  // The text is UTF-8, so the accented names and hints go into the book unchanged.
  return QJsonDocument(pages).toJson(QJsonDocument::Compact);
}

// Turns "key=value" texts into string properties, split at the first '=', so a value may contain
// another one. Each text needs its '=': without it, the whole text would become both key and
// value. A repeated key keeps its last value.
inline QJsonObject Shape(const QStringList& keys) {
  QJsonObject properties;
  for (const QString& k : keys) {
    const qsizetype eq = k.indexOf(u'=');
    properties.insert(k.left(eq), k.mid(eq + 1));
  }
  return Block("TCtrlDBShape", properties);
}

// Besides ordinary shapes, the list has values at the limits: 509 asks for a polygon of 2
// vertices, which encloses no area, 510 for 20000, and 511 repeats 506 with a gradient direction
// of 9 instead of 1.
inline QJsonArray ShapeElements() {
  const auto shape = [](int code, const QStringList& keys) { return Element(code, 9, QStringLiteral("forma"), Shape(keys)); };
  return QJsonArray{
      shape(501, {"ShapeType=0", "BrdSize=2"}),
      shape(502, {"ShapeType=1", "BrdSize=3"}),
      shape(503, {"ShapeType=2", "BrdSize=1"}),
      shape(504, {"ShapeType=5", "Vertices=6", "Angle=0", "BrdSize=1", "Background=$0000FF00"}),
      shape(505, {"ShapeType=3", "FillMode=2", "BrdSize=2", "Background=$000000FF"}),
      shape(506, {"ShapeType=3", "FillMode=1", "GradDirect=1", "GradColor1=$000000FF", "GradColor2=$00FF0000", "BrdSize=0"}),
      shape(507, {"ShapeType=6", "BrdSize=4", "ShadowSize=6", "ShadowAlpha=255", "ShadowColor=$00000000",
                  "Background=$000000FF"}),
      shape(508, {"ShapeType=2", "BrdSize=1", "LineInvert=1"}),
      shape(509, {"ShapeType=5", "Vertices=2", "BrdSize=1", "Background=$0000FF00"}),
      shape(510, {"ShapeType=5", "Vertices=20000", "BrdSize=1", "Background=$0000FF00"}),
      shape(511, {"ShapeType=3", "FillMode=1", "GradDirect=9", "GradColor1=$000000FF", "GradColor2=$00FF0000", "BrdSize=0"}),
      shape(512, {"ShapeType=3", "FillMode=0", "BrdSize=1", "Background=$00FF0000"}),
  };
}

inline QJsonArray ButtonElements() {
  // The buffer names carry the picture's index, and each picture has its own colour, grey, green
  // or blue, so a pixel shows which of them was drawn.
  const auto pictures = [](int height2) {
    return std::vector<std::pair<QString, QByteArray>>{
        {QStringLiteral("ImageFile0"), SolidPng(40, 20, 0xFF808080)},
        {QStringLiteral("ImageFile1"), SolidPng(40, 20, 0xFF00FF00)},
        {QStringLiteral("ImageFile2"), SolidPng(40, height2, 0xFF0000FF)},
    };
  };
  const auto button = [&](int code, const QString& action) {
    return Element(code, 10, QStringLiteral("botón"),
                   Project(QStringLiteral("TCtrlDBButton"),
                           {QStringLiteral("Client=0,0,30,20"), QStringLiteral("Action=") + action}, pictures(20)));
  };
  return QJsonArray{
      button(701, QStringLiteral("Ninguna")),
      button(702, QStringLiteral("CORREGIR")),
      button(703, QStringLiteral("MiGuion\u0001otra línea")),
      button(704, QString()),
      // Two pictures only, the larger one the hot picture; and none at all.
      Element(705, 10, QStringLiteral("parcial"),
              Project(QStringLiteral("TCtrlDBButton"), {QStringLiteral("Action=Ninguna")},
                      {{QStringLiteral("ImageFile0"), SolidPng(40, 20, 0xFF808080)},
                       {QStringLiteral("ImageFile1"), SolidPng(50, 26, 0xFF00FF00)}})),
      Element(706, 10, QStringLiteral("vacío"), Project(QStringLiteral("TCtrlDBButton"), {QStringLiteral("Action=Ninguna")}, {})),
      Element(709, 7, QStringLiteral("debajo"), Block("TCtrlDBLink", {})),
      // An old ANSI container holding UTF-8 text, marked so by option bit 4.
      Element(708, 10, QStringLiteral("utf8"),
              Bytes(AnsiContainer(QByteArray("[TCtrlDBButton]\r\n   Action=Acci\xC3\xB3n\r\n[End]\r\n"))),
              QString(), 0x10),
  };
}

}  // namespace picturebook
