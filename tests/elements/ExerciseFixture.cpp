/*
 * Builds a small book of exercise pages in memory and drives a real page view over it. Two tables,
 * one of elements with their stored property text and one of their places on pages, are joined
 * into a JSON description, from which a page book is opened once for a whole suite. Each test then
 * gets its own view, which shows a page, sends mouse messages in page coordinates and reads the
 * score. The book has to be open before a view shows a page, and each view is destroyed before the
 * book is.
 */
#include "ExerciseFixture.h"

#include "common/CtrlFactory.h"
#include "elements/ElementClasses.h"
#include "page/CtrlCommon.h"
#include "page/CtrlObject.h"
#include "platform/win32/WindowQt.h"

#include "../page/PageFixture.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

namespace exercisetest {

// Writes one block of the stored text form: the header in brackets, key=value lines, the children,
// then [End]. Each call indents what it encloses by three spaces, so depth adds up by nesting: in
// a combo the header of the options block starts after three spaces and its String lines after
// six. Keys keep the order given and may repeat. Values are written as they are, so callers must
// escape line breaks themselves.
QStringList Obj(const QString& header, const TKeys& keys, const QStringList& children) {
  QStringList lines{u'[' + header + u']'};
  for (const auto& [key, value] : keys) lines << QStringLiteral("   ") + key + u'=' + value;
  for (const QString& child : children) lines << QStringLiteral("   ") + child;
  lines << QStringLiteral("[End]");
  return lines;
}

// The items all use the key String, so only their order tells them apart. An empty name leaves the
// header with nothing after the colon, the form the word search uses for its words.
QStringList StringsBlock(const QString& name, const QStringList& items) {
  TKeys keys;
  for (const QString& item : items) keys.emplace_back(QStringLiteral("String"), item);
  return Obj(QStringLiteral("TStringsObject:") + name, keys);
}

// Lays out the container as an 8-byte tag, the plain size and the compressed size, both 4-byte
// little-endian integers, and the zlib stream. A text of 42 bytes thus has 42 at offset 8, its
// compressed size at 12 and the stream from 16 on. The text is taken as raw bytes, so the caller
// chooses its encoding.
QByteArray AnsiContainer(const QByteArray& text) {
  const QByteArray body = qCompress(text, 9).mid(4);  // the zlib stream without Qt's length prefix
  QByteArray out("QRM 2004");
  char number[4];
  qToLittleEndian<int32_t>(int32_t(text.size()), number);
  out.append(number, 4);
  // Measured after the prefix was cut off; with it the size would be 4 too large.
  qToLittleEndian<int32_t>(int32_t(body.size()), number);
  out.append(number, 4);
  return out + body;
}

namespace {

// One stored element. Its content comes from Project or, when that is empty, from Raw. The default
// Raw is undefined, which differs from a JSON null and means that there is no content to write.
struct TElement {
  TElement(int code, int type, const QString& name, const QStringList& project, int options = 0,
           const QJsonValue& raw = QJsonValue(QJsonValue::Undefined))
      : Code(code), Type(type), Name(name), Project(project), Options(options), Raw(raw) {}
  // TPlaced::Element refers to this code. One table serves all the pages, so a code may occur only
  // once in it.
  int Code;
  // Goes with the class named in the property block: 13 with TCtrlDBCheckBox, 12 with TCtrlDBEdit,
  // 14 with TCtrlDBComboBox. The two have to be changed together.
  int Type;
  QString Name;
  QStringList Project;  // the property block; empty for none
  // 0 but for the check box utf8, whose 16 marks the text in its ANSI container as UTF-8.
  int Options;
  QJsonValue Raw;  // stored content given as it is
};

// One element placed on a page: the top left corner in page coordinates, then the size.
struct TPlaced {
  TPlaced(int code, int element, int x, int y, int w, int h, int llamaEle = 0)
      : Code(code), Element(element), X(x), Y(y), W(w), H(h), LlamaEle(llamaEle) {}
  // Counted within the page. Description() adds page * 100, so it has to stay below 100 to keep
  // clear of the next page's codes.
  int Code;
  int Element;
  int X, Y, W, H;
  // Code of a second element that the placement refers to, 0 for none. The element puzzle is given
  // the picture 950; sinfoto is given 999, a code that no element has.
  int LlamaEle;
};

// A 100 x 100 picture of 4 x 4 squares of 25 pixels, each of its own colour (PictureCell).
QByteArray TilesPng() {
  QImage image(100, 100, QImage::Format_RGB32);
  // Integer division finds the square: pixel (30, 80) lies in column 1, row 3 and gets the colour
  // (60, 180, 128). PNG loses nothing, so a test can tell the squares by their exact colour.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) image.setPixelColor(x, y, QColor((x / 25) * 60, (y / 25) * 60, 128));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // Base64, because the bytes travel inside a JSON string.
  return bytes.toBase64();
}

// Group 0 makes an independent box, another number a member of that radio group. The scores and
// other extra keys follow the three fixed ones.
QStringList Check(const QString& caption, int group, bool correct, const TKeys& more = {}) {
  TKeys keys{{QStringLiteral("Caption"), caption},
             {QStringLiteral("Group"), QString::number(group)},
             {QStringLiteral("Correct"), correct ? QStringLiteral("1") : QStringLiteral("0")}};
  keys.insert(keys.end(), more.begin(), more.end());
  return Obj(QStringLiteral("TCtrlDBCheckBox"), keys);
}

// optIndex counts the options from 1: with rojo, verde and azul, 2 is verde. An index of 0, as in
// the element zero, names none of them.
QStringList Combo(const QStringList& options, int optIndex, const TKeys& more = {}) {
  TKeys keys{{QStringLiteral("OptIndex"), QString::number(optIndex)}};
  keys.insert(keys.end(), more.begin(), more.end());
  return Obj(QStringLiteral("TCtrlDBComboBox"), keys, StringsBlock(QStringLiteral("Options"), options));
}

// Type 0 is text, 1 a whole number and 2 a real number. The value is expected in its stored form,
// with &0D&0A between accepted answers: 12&0D&0A$0C&0D&0A takes the same number in decimal or in
// hexadecimal.
QStringList Edit(int type, const QString& value, const TKeys& more = {}) {
  TKeys keys{{QStringLiteral("Type"), QString::number(type)}, {QStringLiteral("Value"), value}};
  keys.insert(keys.end(), more.begin(), more.end());
  return Obj(QStringLiteral("TCtrlDBEdit"), keys);
}

// A list of one key, so it can be passed whole as the extra keys or, as kFailedOne[0], be set into
// a longer list.
const TKeys kFailedOne{{QStringLiteral("FailedVal"), QStringLiteral("1")}};

// The places are part of the cases. On the claims page Q1 covers 0 to 100 both ways: m lies inside
// it, x1 straddles its right edge from 90 to 140, and x2 starts exactly at 100. On the overlap
// page y, at 60 to 80 across, lies in both Q2 (0 to 100) and Q3 (50 to 150), while Q4 stands
// apart. The order of the rows counts too, as it becomes the order of the placements.
std::vector<std::pair<int, std::vector<TPlaced>>> Pages() {
  return {
      {kChecksPage, {{1, 101, 10, 10, 60, 20}, {2, 102, 10, 40, 60, 20}}},
      {kRadiosPage,
       {{1, 201, 10, 10, 60, 20}, {2, 202, 10, 40, 60, 20}, {3, 203, 10, 70, 60, 20}, {4, 204, 200, 10, 60, 20},
        {5, 205, 200, 40, 60, 20}}},
      {kCombosPage, {{1, 301, 10, 10, 100, 24}, {2, 302, 10, 50, 100, 24}}},
      {kTypedPage,
       {{1, 401, 10, 10, 96, 25}, {2, 402, 10, 40, 96, 25}, {3, 403, 10, 70, 96, 25}, {4, 404, 10, 100, 96, 25},
        {5, 405, 10, 130, 96, 25}}},
      {kMemoPage, {{1, 501, 10, 10, 280, 88}}},
      {kBlocksPage,
       {{61, 601, 10, 10, 100, 40}, {63, 602, 10, 70, 100, 40}, {65, 603, 10, 130, 100, 40},
        {66, 606, 10, 190, 100, 40}, {62, 604, 300, 10, 100, 40}, {64, 605, 300, 70, 100, 40}}},
      {kNoScorePage,
       {{1, 701, 10, 10, 10, 10}, {2, 702, 300, 10, 10, 10}, {3, 703, 10, 300, 90, 90, 950},
        {4, 704, 200, 300, 50, 50}, {5, 705, 300, 300, 90, 90, 999}}},
      {kClaimsPage,
       {{1, 801, 0, 0, 100, 100}, {2, 802, 90, 50, 50, 20}, {3, 803, 10, 10, 50, 30}, {4, 804, 100, 0, 50, 20}}},
      {kOverlapPage,
       {{1, 901, 0, 0, 100, 100}, {2, 902, 50, 0, 100, 100}, {3, 903, 60, 10, 20, 20}, {4, 904, 500, 500, 10, 10}}},
      {kRestorePage,
       {{1, 1001, 10, 10, 60, 20}, {2, 1002, 10, 40, 60, 20}, {3, 1003, 10, 70, 60, 20}, {4, 1004, 10, 100, 60, 20},
        {5, 1005, 200, 10, 60, 20}, {6, 1006, 200, 40, 60, 20}, {7, 1011, 200, 70, 60, 20},
        {8, 1007, 10, 140, 100, 24}, {9, 1008, 10, 180, 100, 24}, {10, 1009, 10, 220, 96, 25},
        {11, 1010, 10, 260, 280, 88}, {12, 1012, 400, 10, 100, 40}, {13, 1013, 600, 10, 100, 40}}},
      {kStoredPage,
       {{1, 1101, 10, 10, 96, 25}, {2, 1102, 10, 50, 60, 20}, {3, 1103, 10, 90, 60, 20}, {4, 1104, 200, 10, 100, 24},
        {5, 1105, 200, 50, 96, 25}}},
      {kMousePage,
       {{1, 1201, 10, 10, 60, 20}, {2, 1202, 10, 40, 60, 20}, {3, 1203, 400, 10, 100, 40},
        {4, 1204, 400, 110, 100, 40}, {5, 1205, 600, 10, 100, 40}, {6, 1206, 600, 110, 100, 40},
        {7, 1207, 600, 210, 100, 40}, {8, 1208, 10, 300, 10, 10}, {9, 1209, 300, 300, 10, 10},
        {10, 1210, 10, 80, 60, 20}}},
  };
}

// Names are what tests look up, so they must be unique on a page but not in the table: b1 occurs
// on two pages. Decimals are written with a comma in some rows and a point in others, so both
// forms get read. The element big puts an Error of 1 on 2147483647, where the upper end of the
// tolerance passes the 32-bit range. A BlockCode is a finished placement code, so it depends on
// the page number and on the code in Pages().
std::vector<TElement> Elements() {
  const QString cb = QStringLiteral("TCtrlDBCheckBox");
  return {
      // Check boxes.
      {101, 13, QStringLiteral("indep_true"),
       Check(QStringLiteral("Verdad"), 0, true,
             {{QStringLiteral("SuccessVal"), QStringLiteral("2")}, {QStringLiteral("FailedVal"), QStringLiteral("0,5")}})},
      {102, 13, QStringLiteral("indep_false"), Check(QStringLiteral("Falso"), 0, false)},
      // Radio groups 1 and 2.
      {201, 13, QStringLiteral("r1"),
       Check(QStringLiteral("Rojo"), 1, true,
             {{QStringLiteral("SuccessVal"), QStringLiteral("2")}, {QStringLiteral("FailedVal"), QStringLiteral("1")}})},
      {202, 13, QStringLiteral("r2"), Check(QStringLiteral("Verde"), 1, false)},
      {203, 13, QStringLiteral("r3"), Check(QStringLiteral("Azul"), 1, false)},
      {204, 13, QStringLiteral("s1"), Check(QStringLiteral("Sí"), 2, true)},
      {205, 13, QStringLiteral("s2"), Check(QStringLiteral("No"), 2, false)},
      // Drop-down choices.
      {301, 14, QStringLiteral("color"),
       Combo({QStringLiteral("rojo"), QStringLiteral("verde"), QStringLiteral("azul")}, 2,
             {{QStringLiteral("FailedVal"), QStringLiteral("0.5")}})},
      {302, 14, QStringLiteral("zero"), Combo({QStringLiteral("uno"), QStringLiteral("dos")}, 0, kFailedOne)},
      // Typed answers.
      {401, 12, QStringLiteral("int"), Edit(1, QStringLiteral("12&0D&0A$0C&0D&0A"), kFailedOne)},
      {402, 12, QStringLiteral("real"),
       Edit(2, QStringLiteral("3.14"), {{QStringLiteral("Error"), QStringLiteral("0,01")}, kFailedOne[0]})},
      {403, 12, QStringLiteral("fold"),
       Edit(0, QStringLiteral("acido"),
            {{QStringLiteral("Tildes"), QStringLiteral("0")}, {QStringLiteral("CaseMode"), QStringLiteral("0")}, kFailedOne[0]})},
      {404, 12, QStringLiteral("strict"),
       Edit(0, QStringLiteral("Ácido"),
            {{QStringLiteral("Tildes"), QStringLiteral("1")}, {QStringLiteral("CaseMode"), QStringLiteral("1")}, kFailedOne[0]})},
      {405, 12, QStringLiteral("big"),
       Edit(1, QStringLiteral("2147483647"), {{QStringLiteral("Error"), QStringLiteral("1")}, kFailedOne[0]})},
      // Free text.
      {501, 35, QStringLiteral("libre"), Obj(QStringLiteral("TCtrlDBMemo"), {})},
      // Blocks: a1 finds b1 by placement code, a2 b2 by name, a3 nothing, a4 a placement that is no target and
      // then b2 by name.
      {601, 18, QStringLiteral("a1"),
       Obj(QStringLiteral("TCtrlDBBlockA"), {{QStringLiteral("Text"), QStringLiteral("H2O")},
                                              {QStringLiteral("BlockCode"), QStringLiteral("662")},
                                              {QStringLiteral("FailedVal"), QStringLiteral("0.5")}})},
      {602, 18, QStringLiteral("a2"),
       Obj(QStringLiteral("TCtrlDBBlockA"), {{QStringLiteral("BlockName"), QStringLiteral("b2")},
                                              {QStringLiteral("FailedVal"), QStringLiteral("0.5")}})},
      {603, 18, QStringLiteral("a3"), Obj(QStringLiteral("TCtrlDBBlockA"), {})},
      {606, 18, QStringLiteral("a4"),
       Obj(QStringLiteral("TCtrlDBBlockA"),
           {{QStringLiteral("BlockCode"), QStringLiteral("665")}, {QStringLiteral("BlockName"), QStringLiteral("b2")}})},
      {604, 19, QStringLiteral("b1"), Obj(QStringLiteral("TCtrlDBBlockB"), {})},
      {605, 19, QStringLiteral("b2"), Obj(QStringLiteral("TCtrlDBBlockB"), {})},
      // What adds nothing: word search, geoboard, the puzzles.
      {701, 28, QStringLiteral("sopa"), Obj(QStringLiteral("TCtrlDBWordSearch"), {{QStringLiteral("Rows"), QStringLiteral("3")}})},
      {702, 36, QStringLiteral("geo"), Obj(QStringLiteral("TCtrlDBGeoPlane"), {{QStringLiteral("Rows"), QStringLiteral("1")}})},
      {703, 30, QStringLiteral("puzzle"), Obj(QStringLiteral("TCtrlDBPuzzleA"), {{QStringLiteral("Rows"), QStringLiteral("2")}})},
      {704, 31, QStringLiteral("puzzleb"), Obj(QStringLiteral("TCtrlDBPuzzleB"), {})},
      {705, 30, QStringLiteral("sinfoto"), Obj(QStringLiteral("TCtrlDBPuzzleA"), {})},
      {950, 1, QStringLiteral("foto"), {}, 0, QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(TilesPng())}}},
      // Questions.
      {801, 20, QStringLiteral("Q1"), Obj(QStringLiteral("TCtrlDBQuestion"), {{QStringLiteral("SuccessVal"), QStringLiteral("3")}})},
      {802, 13, QStringLiteral("x1"),
       Check(QStringLiteral("x1"), 0, true,
             {{QStringLiteral("SuccessVal"), QStringLiteral("2")}, {QStringLiteral("FailedVal"), QStringLiteral("1")}})},
      {803, 35, QStringLiteral("m"), Obj(QStringLiteral("TCtrlDBMemo"), {})},
      {804, 13, QStringLiteral("x2"), Check(QStringLiteral("x2"), 0, false, {{QStringLiteral("SuccessVal"), QStringLiteral("2")}})},
      {901, 20, QStringLiteral("Q2"), Obj(QStringLiteral("TCtrlDBQuestion"), {{QStringLiteral("SuccessVal"), QStringLiteral("2")}})},
      {902, 20, QStringLiteral("Q3"), Obj(QStringLiteral("TCtrlDBQuestion"), {})},
      {903, 13, QStringLiteral("y"), Check(QStringLiteral("y"), 0, true)},
      {904, 20, QStringLiteral("Q4"), Obj(QStringLiteral("TCtrlDBQuestion"), {{QStringLiteral("SuccessVal"), QStringLiteral("4")}})},
      // Restored answers.
      {1001, 13, QStringLiteral("si1"), Check(QStringLiteral("uno"), 0, true)},
      {1002, 13, QStringLiteral("si2"), Check(QStringLiteral("dos"), 0, true)},
      {1003, 13, QStringLiteral("si3"), Check(QStringLiteral("tres"), 0, false)},
      {1004, 13, QStringLiteral("keep"), Check(QStringLiteral("cuatro"), 0, false)},
      {1005, 13, QStringLiteral("rad_a"), Check(QStringLiteral("Rojo"), 5, false)},
      {1006, 13, QStringLiteral("rad_b"), Check(QStringLiteral("Verde"), 5, true)},
      {1011, 13, QStringLiteral("rad_c"), Check(QStringLiteral("verde"), 5, false)},
      {1007, 14, QStringLiteral("combo"), Combo({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 2)},
      {1008, 14, QStringLiteral("combo2"), Combo({QStringLiteral("a"), QStringLiteral("b")}, 1)},
      {1009, 12, QStringLiteral("edit"), Edit(0, QStringLiteral("agua"))},
      {1010, 35, QStringLiteral("memo"), Obj(QStringLiteral("TCtrlDBMemo"), {})},
      {1012, 18, QStringLiteral("src"), Obj(QStringLiteral("TCtrlDBBlockA"), {{QStringLiteral("BlockName"), QStringLiteral("b1")}})},
      {1013, 19, QStringLiteral("b1"), Obj(QStringLiteral("TCtrlDBBlockB"), {})},
      // Stored forms: a value list written by hand; a caption in the old ANSI container, UTF-8 by option and
      // not.
      {1101, 12, QStringLiteral("hand"), Obj(QStringLiteral("TCtrlDBEdit"), {{QStringLiteral("Value"), QStringLiteral("uno&0D&0Ados&26")}})},
      {1102, 13, QStringLiteral("utf8"), {}, 16,
       QJsonObject{{QStringLiteral("base64"),
                    QString::fromLatin1(AnsiContainer("[TCtrlDBCheckBox]\r\n   Caption=S\xC3\xAD\r\n[End]\r\n").toBase64())}}},
      {1103, 13, QStringLiteral("ansi"), {}, 0,
       QJsonObject{{QStringLiteral("base64"),
                    QString::fromLatin1(AnsiContainer("[TCtrlDBCheckBox]\r\n   Caption=S\xED\r\n[End]\r\n").toBase64())}}},
      // Read-only: the solution in controls that refuse the reader.
      {1104, 14, QStringLiteral("ro_combo"),
       Combo({QStringLiteral("a"), QStringLiteral("b")}, 2, {{QStringLiteral("ReadOnly"), QStringLiteral("1")}})},
      {1105, 12, QStringLiteral("ro_edit"),
       Edit(0, QStringLiteral("primera&0D&0Asegunda"), {{QStringLiteral("ReadOnly"), QStringLiteral("1")}})},
      // The mouse page: two boxes, one read-only; blocks; a word search and a geoboard.
      {1201, 13, QStringLiteral("box"), Check(QStringLiteral("caja"), 0, false)},
      {1202, 13, QStringLiteral("fixed"), Check(QStringLiteral("fija"), 0, true, {{QStringLiteral("ReadOnly"), QStringLiteral("1")}})},
      {1210, 13, QStringLiteral("radio"), Check(QStringLiteral("radio"), 3, true)},
      {1203, 18, QStringLiteral("src1"), Obj(QStringLiteral("TCtrlDBBlockA"), {{QStringLiteral("BlockName"), QStringLiteral("dst1")}})},
      {1204, 19, QStringLiteral("srcB"),
       Obj(QStringLiteral("TCtrlDBBlockB"), {{QStringLiteral("BlockName"), QStringLiteral("dst2")}})},
      {1205, 19, QStringLiteral("dst1"), Obj(QStringLiteral("TCtrlDBBlockB"), {})},
      {1206, 19, QStringLiteral("dst2"), Obj(QStringLiteral("TCtrlDBBlockB"), {{QStringLiteral("Multiple"), QStringLiteral("1")}})},
      {1207, 18, QStringLiteral("plain"), Obj(QStringLiteral("TCtrlDBBlockA"), {})},
      // GATO in row 0, SOL down column 3 from row 1, MAR backwards in row 2 (columns 2 to 0), the one-letter
      // word X at row 1, column 0.
      {1208, 28, QStringLiteral("words"),
       Obj(QStringLiteral("TCtrlDBWordSearch"),
           {{QStringLiteral("Rows"), QStringLiteral("4")}, {QStringLiteral("Cols"), QStringLiteral("4")},
            {QStringLiteral("Text"), QStringLiteral("GATOXBCSRAMODEFL")}},
           StringsBlock(QString(), {QStringLiteral("gato"), QStringLiteral("SOL"), QStringLiteral("mar"),
                                    QStringLiteral("x")}))},
      {1209, 36, QStringLiteral("board"), Obj(QStringLiteral("TCtrlDBGeoPlane"), {})},
  };
}

// Joins the two tables into the text a TPageBook opens. A page holds no placements itself: it
// points to a block of its own, whose rows are the placements, and each of these names its element
// by code. Codes are not looked up here, so the 999 of sinfoto passes into the description as it
// stands.
QByteArray Description() {
  QJsonArray elements;
  for (const TElement& e : Elements()) {
    QJsonObject row{{QStringLiteral("codigo"), e.Code},
                    {QStringLiteral("tipo_elem"), e.Type},
                    {QStringLiteral("nombre"), e.Name},
                    {QStringLiteral("opciones"), e.Options}};
    // The property block goes before Raw and is stored as an array with one string per line. With
    // neither of them the key contenido is left out altogether.
    if (!e.Project.isEmpty())
      row.insert(QStringLiteral("contenido"), QJsonObject{{QStringLiteral("project"), QJsonArray::fromStringList(e.Project)}});
    else if (!e.Raw.isUndefined())
      row.insert(QStringLiteral("contenido"), e.Raw);
    elements.append(row);
  }
  QJsonArray blocks;
  QJsonArray pages;
  for (const auto& [page, placed] : Pages()) {
    QJsonArray rows;
    // Starts again for each page, so the first placement of a page has order 1.
    int order = 0;
    for (const TPlaced& p : placed) {
      // On the blocks page the placement code 62 becomes 662, the number by which a1 names its
      // target b1.
      rows.append(QJsonObject{{QStringLiteral("codigo"), p.Code + page * 100},
                              {QStringLiteral("elemento"), p.Element},
                              {QStringLiteral("orden"), ++order},
                              {QStringLiteral("coorx"), p.X},
                              {QStringLiteral("coory"), p.Y},
                              {QStringLiteral("ancho"), p.W},
                              {QStringLiteral("altura"), p.H},
                              {QStringLiteral("flags"), 2},
                              {QStringLiteral("llamaele"), p.LlamaEle}});
    }
    // Page and block are tied by the number alone, so this code and the page's bloque must be
    // formed alike: page 6 has block 1006.
    blocks.append(QJsonObject{{QStringLiteral("codigo"), 1000 + page}, {QStringLiteral("elementos"), rows}});
    pages.append(QJsonObject{{QStringLiteral("codigo"), page}, {QStringLiteral("bloque"), 1000 + page},
                             {QStringLiteral("orden"), page}});
  }
  const QJsonObject description{{QStringLiteral("elements"), elements},
                                {QStringLiteral("blocks"), blocks},
                                {QStringLiteral("pages"), pages}};
  return QJsonDocument(description).toJson(QJsonDocument::Compact);
}

}  // namespace

namespace {
// Made in SetUpTestSuite, deleted in TearDownTestSuite and null outside a suite. The tests of a
// suite share it, while each has its own view.
testpage::TPageBook* gBook = nullptr;
}  // namespace

// Runs before the first test of each suite derived from this fixture, so possibly several times in
// one process. Resources and element classes are in place before the book is opened, and so before
// a page makes its controls.
void TExerciseSuite::SetUpTestSuite() {
  InitControlResources();
  RegisterElementClasses();
  gBook = new testpage::TPageBook(Description());
}

// Goes back in the reverse order: the book first, then the control resources. The null keeps the
// pointer from outliving the book until the next suite sets it.
void TExerciseSuite::TearDownTestSuite() {
  delete gBook;
  gBook = nullptr;
  FreeControlResources();
}

// A failed assertion here skips the test body but not TearDown(), which copes with a View that was
// never made.
void TExerciseSuite::SetUp() {
  ASSERT_TRUE(gBook->IsOpen()) << gBook->Error().toStdString();
  View = std::make_unique<TExerciseView>();
}

// The view goes after each test while the book stays open for the next one.
void TExerciseSuite::TearDown() { View.reset(); }

// ---- View ------------------------------------------------------------------------------------------------

TExerciseView::TExerciseView() : FView(std::make_unique<TLstPagina>(&FOwner)) {
  // The parent has to be set before Handle() is called, since that call creates the window, here
  // as a child of the host. Its result is not needed.
  FView->SetParentWindow(FHost.Handle);
  FView->SetBounds(0, 0, 800, 600);
  FView->Handle();
  // The page has the size of the view, 800 x 600. Placements beyond that, if added, would not fit
  // on it.
  FView->SetPageSize(800, 600);
  FView->SetOwnerWindow(&FOwnerWindow);
  // A borrowed pointer; FView stays the owner.
  FServices.View = FView.get();
}

// The view was given pointers to FOwner and FOwnerWindow. Members are destroyed only after this
// body, so resetting it here makes sure that both still exist when it goes.
TExerciseView::~TExerciseView() { FView.reset(); }

// On return the page's controls exist, so a test may ask for GetEdit() or GetComboBox() at once.
// The first call, too, starts with Deactivate(), when no page has been shown yet. The image from
// Paint() is dropped; the call is there to have the page drawn once.
void TExerciseView::Show(int page) {
  // As the content window does: the page shown is attached (its controls made) once it is loaded.
  FView->Deactivate();
  FView->ShowPage(page, 0);
  FView->Activate();
  Paint();
}

// grab() draws the widget into a pixmap at once, without a turn of the event loop.
QImage TExerciseView::Paint() { return WidgetOfWindow(FView->Handle())->grab().toImage(); }

// AddScore adds to both sums in place. Wrong answers lower the second by their FailedVal, so it
// can be negative: one wrong field with a FailedVal of 1 and nothing else answered gives -1.
std::pair<double, double> TExerciseView::Totals() {
  double maximum = 0;
  double obtained = 0;
  // Entries without a control are passed over.
  for (int i = 0; i < Page().Count(); ++i)
    if (TCtrlObject* c = Page().GetControl(i)) c->AddScore(maximum, obtained);
  return {maximum, obtained};
}

// Asks the view for its page score where Totals() adds up the controls itself, so a test can hold
// one against the other. -1 stands for a page that has no score.
double TExerciseView::Score() {
  double score = 0;
  return FView->GetPageScore(score) ? score : -1;
}

// Goes through screen coordinates, because that is what PageToScreen gives, while mouse messages
// carry client coordinates.
TPoint TExerciseView::ToClient(int x, int y) { return FView->ScreenToClient(FView->PageToScreen(TPoint{x, y})); }

// SendMessageW returns only after the window has handled the message, so a test can look at the
// result on its next line. A drag is Press(), one or more calls of Move(), then Release().
void TExerciseView::Press(int x, int y) {
  const TPoint p = ToClient(x, y);
  SendMessageW(FView->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
}

// Sent with the left button held, so this is a step of a drag and not a pointer passing over the
// page.
void TExerciseView::Move(int x, int y) {
  const TPoint p = ToClient(x, y);
  SendMessageW(FView->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
}

// The key state is 0 because the left button no longer counts as held when its release is
// reported.
void TExerciseView::Release(int x, int y) {
  const TPoint p = ToClient(x, y);
  SendMessageW(FView->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
}

}  // namespace exercisetest
