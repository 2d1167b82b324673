// Printing the page view onto a memory printer and a PDF-file printer, and the PDF export of exam results.
#include "page/LstContent.h"

#include "common/Background.h"
#include "common/Utils.h"
#include "page/BookPage.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/pdf/PdfDoc.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Printers.h"
#include "platform/win32/Window.h"

#include "PdfTools.h"
#include "PrintSupport.h"
#include "SharedBookTest.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace {

using testsupport::TPdfWord;

// Pages (bodies named after what they hold; panels fill their rectangles with their colour):
// 1 a red panel on one sheet; 2 a panel reaching 1.5 slices of 1000; 3 a marked body;
// 10 an exam page within the first band; 11 panels at 0..900 and 2200..2300 only; 12 one panel in each of
// three bands.
const char* const kBook = R"({
  "elements": [
    {"codigo": 100, "tipo_elem": 8, "nombre": "rojo", "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$000000FF"}}},
    {"codigo": 101, "tipo_elem": 8, "nombre": "azul", "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$00FF0000"}}},
    {"codigo": 102, "tipo_elem": 8, "nombre": "marcado", "opciones": 256, "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$00000000"}}}
  ],
  "blocks": [
    {"codigo": 10, "nombre": "Una hoja", "elementos": [
      {"codigo": 1, "elemento": 100, "coorx": 100, "coory": 100, "ancho": 50, "altura": 50, "flags": 2}]},
    {"codigo": 11, "nombre": "Hoja y media", "elementos": [
      {"codigo": 2, "elemento": 100, "coorx": 100, "coory": 900, "ancho": 50, "altura": 600, "flags": 2}]},
    {"codigo": 12, "nombre": "Marcada", "elementos": [
      {"codigo": 3, "elemento": 102, "coorx": 10, "coory": 10, "ancho": 10, "altura": 10, "flags": 2}]},
    {"codigo": 20, "nombre": "Examen", "elementos": [
      {"codigo": 10, "elemento": 100, "coorx": 0, "coory": 0, "ancho": 300, "altura": 200, "flags": 2},
      {"codigo": 11, "elemento": 101, "coorx": 400, "coory": 800, "ancho": 200, "altura": 200, "flags": 2}]},
    {"codigo": 21, "nombre": "Hueco", "elementos": [
      {"codigo": 12, "elemento": 100, "coorx": 0, "coory": 0, "ancho": 100, "altura": 900, "flags": 2},
      {"codigo": 13, "elemento": 101, "coorx": 0, "coory": 2200, "ancho": 100, "altura": 100, "flags": 2}]},
    {"codigo": 22, "nombre": "Tres bandas", "elementos": [
      {"codigo": 14, "elemento": 100, "coorx": 0, "coory": 0, "ancho": 100, "altura": 100, "flags": 2},
      {"codigo": 15, "elemento": 101, "coorx": 0, "coory": 1100, "ancho": 100, "altura": 100, "flags": 2},
      {"codigo": 16, "elemento": 100, "coorx": 0, "coory": 2100, "ancho": 100, "altura": 100, "flags": 2}]}
  ],
  "pages": [
    {"codigo": 1, "bloque": 10},
    {"codigo": 2, "bloque": 11},
    {"codigo": 3, "bloque": 12},
    {"codigo": 10, "bloque": 20},
    {"codigo": 11, "bloque": 21},
    {"codigo": 12, "bloque": 22}
  ]
})";

// A control that records what printing hands it and pushes the page's ready deadline by Delay.
class TPrintProbe : public TCtrlObject {
 public:
  // The rectangle matters for printing, since the lowest edge of the controls decides how many
  // sheets the page needs.
  TPrintProbe(int left, int top, int width, int height) {
    SetLeft(left);
    SetTop(top);
    SetWidth(width);
    SetHeight(height);
  }
  // Draws nothing; it notes the origin and the clip, so a test can see where a slice was put
  // without reading pixels.
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t) override {
    Gdiplus::RectF clip;
    g->GetClipBounds(&clip);
    Origins.push_back({originX, originY});
    Clips.push_back(clip);
  }
  void ExtendReadyDeadline(uint32_t* deadline) override { *deadline += Delay; }

  uint32_t Delay = 0;
  std::vector<TPoint> Origins;
  std::vector<Gdiplus::RectF> Clips;
};

// Each test gets a fresh view in its own host window, while the book built from Description is
// shared by the suite.
class LstContentPrintTest : public testpage::TSharedBookTest<LstContentPrintTest> {
 public:
  static const char* Description() { return kBook; }

 protected:
  void SetUp() override {
    ASSERT_TRUE(book->IsOpen()) << book->Error().toStdString();
    // The view needs a page object before a test can add controls to it or show a page of the
    // book.
    view.SetPagina(std::make_unique<TPagina>());
    view.SetParentWindow(host.Handle);
    view.SetBounds(0, 0, 800, 600);
    settings.Title = QStringLiteral("Libro de prueba");
    settings.PageLabel = QStringLiteral("Página");
    settings.NumberPages = true;
  }
  // The routine set by UseMemoryPrinter captures this fixture, so it must be taken out before the
  // fixture is destroyed.
  void TearDown() override { SetPrintDialogRoutine(std::move(previousDialog)); }

  // The print dialog confirms the memory printer of the Part's 600 dots-per-inch case.
  void UseMemoryPrinter() {
    previousDialog = SetPrintDialogRoutine([this](HWND, DWORD, TPrinterSetup& setup) {
      // The printer writes to the log shared with the fixture, which keeps it readable after the
      // job has ended.
      setup.SetMemoryPrinter(TMemoryPrinterCaps(), log);
      return true;
    });
  }
  std::vector<QString> SheetTexts(size_t sheet) const {
    std::vector<QString> texts;
    // The checked access raises for a sheet that was not printed, so the test fails instead of
    // reading past the end.
    for (const TMemoryText& t : log->Sheets.at(sheet).Texts) texts.push_back(t.Text);
    return texts;
  }

  // The order of the members matters: they are destroyed from the last to the first, so the view
  // goes before the services and the host window it lives in.
  testview::THost host;
  testview::TServices services;
  TLstContent view{nullptr};
  TPrintDocData settings;
  std::shared_ptr<TMemoryPrinterLog> log = std::make_shared<TMemoryPrinterLog>();
  TPrintDialogRoutine previousDialog;
};

TEST_F(LstContentPrintTest, SheetGeometryAtSixHundredDotsPerInch) {
  UseMemoryPrinter();
  auto* probe = new TPrintProbe(10, 20, 50, 40);
  // The test does not delete the probe after this; it keeps the pointer just to read the records.
  view.GetPagina()->Add(probe);
  ASSERT_TRUE(view.BeginPrint(host.Handle, settings));
  EXPECT_TRUE(view.IsPrinting());
  EXPECT_EQ(log->DocName, QStringLiteral("Libro de prueba"));
  view.PrintPage(5);
  // PW 768, PH 1056: slice 175 · 768 / 203 = 662.07 wide, min(274 · 1056 / 279, 1000) = 1000 high.
  EXPECT_EQ(view.GetPagina()->PageWidth(), 662);
  EXPECT_EQ(view.GetPagina()->PageHeight(), 1000);
  ASSERT_EQ(probe->Origins.size(), 1u);
  // Left = 28 · 768 / 203 − 16 ≈ 89.93 and Top = 15 · 1056 / 279 − 16 ≈ 40.77, truncated for the origin.
  EXPECT_EQ(probe->Origins[0], (TPoint{-89, -40}));
  EXPECT_NEAR(probe->Clips[0].X, 89.93, 0.01);
  EXPECT_NEAR(probe->Clips[0].Y, 40.77, 0.01);
  EXPECT_NEAR(probe->Clips[0].Width, 662.07, 0.01);
  EXPECT_NEAR(probe->Clips[0].Height, 1000, 0.01);

  // The probe ends at 20 + 40 = 60, well within the first slice of 1000, so there is one sheet.
  ASSERT_EQ(log->Sheets.size(), 1u);
  ASSERT_EQ(SheetTexts(0), std::vector<QString>{QStringLiteral("Página 5")});
  // The number ends at (203 − 10) · 768 / 203 page units and stands above the base line
  // (279 − 6) · 1056 / 279; a page unit is 600 / 96 printer pixels.
  const TMemoryText& number = log->Sheets[0].Texts[0];
  EXPECT_NEAR(number.PixelSize, 12 * 6.25, 0.5);
  // 193 · 768 / 203 is about 730.2 page units, or 4563 printer pixels. The tolerance of 30 pixels
  // is just under 5 page units.
  EXPECT_NEAR(number.X + number.Width, 193.0 * 768 / 203 * 6.25, 30);
  // Y is the top of the text. It must lie above the line at about 6458 pixels, but by no more than
  // two and a half text heights of 75 pixels.
  EXPECT_LT(number.Y, 273.0 * 1056 / 279 * 6.25);
  EXPECT_GT(number.Y, 273.0 * 1056 / 279 * 6.25 - 2.5 * 12 * 6.25);
  view.EndPrint();
  EXPECT_FALSE(view.IsPrinting());
  EXPECT_TRUE(log->Ended);
}

TEST_F(LstContentPrintTest, SheetsAndTheirFooters) {
  UseMemoryPrinter();
  PageSettings().SetMarkText(QStringLiteral("Propiedad de Ediciones Bravo"));
  // The footer is the label, a space and the number, so an empty label leaves the space in front
  // of the 7. A page on several sheets adds "-1", "-2": page 2 has a panel from 900 to 1500, which
  // crosses the slice's end at 1000. Page 3 holds an element with the option 256, which brings in
  // the mark text.
  const struct {
    int page;
    int number;
    QString label;
    bool description;
    std::vector<std::vector<QString>> sheets;
  } cases[] = {
      {1, 5, QStringLiteral("Página"), false, {{QStringLiteral("Página 5")}}},
      {2, 5, QStringLiteral("Página"), false, {{QStringLiteral("Página 5-1")}, {QStringLiteral("Página 5-2")}}},
      {1, 7, QString(), false, {{QStringLiteral(" 7")}}},
      {1, 3, QStringLiteral("Pág."), true, {{QStringLiteral("Pág. 3"), QStringLiteral("Primera línea")}}},
      {3, 4, QStringLiteral("Página"), false, {{QStringLiteral("Página 4"), QStringLiteral("Propiedad de Ediciones Bravo")}}},
      // Page 0: no footer at all, nor the publisher's mark.
      {3, 0, QStringLiteral("Página"), true, {{}}},
      {2, 0, QStringLiteral("Página"), true, {{}, {}}},
  };
  for (const auto& k : cases) {
    // Names the failing case by page and number: page 2 printed as 5 shows as 205.
    SCOPED_TRACE(k.page * 100 + k.number);
    settings.PageLabel = k.label;
    settings.PrintDescription = k.description;
    settings.Description1 = QStringLiteral("Primera línea");
    settings.Description2 = QString();  // an empty line draws nothing
    // Each case is a job of its own on the same log, and the sheet counts below are those of the
    // latest job alone.
    ASSERT_TRUE(view.BeginPrint(host.Handle, settings));
    view.ShowPage(k.page, 0);
    view.PrintPage(k.number);
    view.Deactivate();
    view.ClearContent();
    view.EndPrint();
    // Stops here on a wrong count, since the loop below indexes both lists together.
    ASSERT_EQ(log->Sheets.size(), k.sheets.size());
    for (size_t i = 0; i < k.sheets.size(); ++i) {
      EXPECT_EQ(SheetTexts(i), k.sheets[i]) << i;
      EXPECT_GE(log->Sheets[i].Drawings, 1) << i;  // the panel's slice is on every sheet
    }
  }
  // The mark text is process-wide and the fixture does not restore it, so later tests would see
  // it.
  PageSettings().SetMarkText(TPageSettings::DefaultMarkText());
}

TEST_F(LstContentPrintTest, MarginsPastThePaperRaiseInsteadOfPrintingForEver) {
  UseMemoryPrinter();
  view.GetPagina()->Add(new TPrintProbe(0, 0, 10, 10));
  for (float margin : {203.0f, 500.0f}) {
    for (bool vertical : {false, true}) {
      // One direction is tested at a time, with the other margin at 28 or 15. A margin of 203
      // equals the paper's width and leaves nothing to print on; vertically, 303 and 600 both
      // exceed the height of 279.
      settings.MarginX = vertical ? 28.0f : margin;
      settings.MarginY = vertical ? margin + 100 : 15.0f;
      ASSERT_TRUE(view.BeginPrint(host.Handle, settings));
      // With no room for a slice, printing could not advance down the page, so it has to raise
      // before the first sheet is begun.
      EXPECT_THROW(view.PrintPage(1), Exception);
      EXPECT_TRUE(log->Sheets.empty());
      // The exception leaves the job open; aborting it lets the next round begin a new one.
      view.AbortPrint();
      EXPECT_TRUE(log->Aborted);
    }
  }
}

TEST_F(LstContentPrintTest, CancelledDialogHoldsNothingAndEndsDoNothingWithoutAJob) {
  // An empty path makes this dialog answer as if it had been cancelled.
  testsupport::TPdfPrintDialog dialog{QString()};
  EXPECT_FALSE(view.BeginPrint(host.Handle, settings));
  ASSERT_EQ(dialog.Shown.size(), 1u);
  EXPECT_EQ(dialog.Shown[0].Owner, host.Handle);
  // The dialog is asked for a device context, with the choices of a page range and of the
  // selection disabled.
  EXPECT_EQ(dialog.Shown[0].Flags, DWORD(PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION));
  EXPECT_FALSE(view.IsPrinting());
  // After a cancelled dialog these calls must have no effect, so a caller may go through its usual
  // sequence without a job.
  view.PrintPage(1);
  view.EndPrint();
  view.AbortPrint();
  EXPECT_FALSE(view.IsPrinting());
}

TEST_F(LstContentPrintTest, WaitingMeasuresElapsedTimeAcrossTheClocksWrap) {
  auto* probe = new TPrintProbe(0, 0, 10, 10);
  view.GetPagina()->Add(probe);
  // Each case starts at the tick, lets the control push the deadline, and counts the clock's advance:
  // waiting sleeps 50 ms at a time until the pushed time has passed.
  const struct {
    uint32_t start;
    uint32_t delay;
    uint32_t waited;
  } cases[] = {
      {0xFFFFFFE0u, 24, 50},   // deadline before the wrap, the first sleep crosses it: not 49 days
      {0xFFFFFFE0u, 64, 100},  // deadline past the wrap: not at once
      {1000, 120, 150},
      {1000, 0, 0},
  };
  for (const auto& k : cases) {
    // Unsigned subtraction gives the right advance even when the clock already stands past the
    // wanted tick: it then runs on through the wrap to reach it.
    AdvanceTimerClock(k.start - GetTickCount());
    ASSERT_EQ(GetTickCount(), k.start);
    probe->Delay = k.delay;
    view.WaitUntilReady(false);
    // 0xFFFFFFE0 is 32 ms before the wrap. A delay of 24 puts the deadline 8 ms before it, and the
    // first sleep ends 18 ms after it; comparing the ticks directly would take that small number
    // for a time long before the deadline. A delay of 64 needs a second sleep, and 120 needs
    // three.
    EXPECT_EQ(GetTickCount() - k.start, k.waited) << k.delay;
  }
}

TEST_F(LstContentPrintTest, PageOnAPdfPrinterLandsWhereTheMarginsPutIt) {
  testsupport::TempDir dir;
  for (bool background : {false, true}) {
    SCOPED_TRACE(background);
    const QString path = dir.File(background ? QStringLiteral("fondo.pdf") : QStringLiteral("sin.pdf"));
    testsupport::TPdfPrintDialog dialog{path, 600, 0};
    settings.PrintBackground = background;
    settings.PrintDescription = true;
    settings.Description1 = QStringLiteral("Curso 2026");
    settings.Description2 = QStringLiteral("Grupo B");
    ASSERT_TRUE(view.BeginPrint(host.Handle, settings));
    view.ShowPage(1, 0);
    // The green is set in both rounds, after ShowPage has loaded the page, so the PrintBackground
    // setting alone decides whether it reaches the paper.
    TBackground* back = view.GetPagina()->GetBackground();
    back->SetBackMode(0);
    back->SetBackColor(0x00FF00);  // green
    view.PrintPage(9);
    view.Deactivate();
    view.ClearContent();
    // The file is examined after the job has ended, because a PDF is not complete before that.
    view.EndPrint();

    // A4 without paper margins: Left = 28 mm and Top = 15 mm; at 96 dots per inch a pixel is a page unit,
    // so the panel at (100, 100, 50, 50) lies at about (205.8, 156.7).
    const QImage sheet = testsupport::PdfToPpm(path, 1, 96);
    ASSERT_FALSE(sheet.isNull());
    const double left = 28 * 96 / 25.4;
    const double top = 15 * 96 / 25.4;
    // The panel's centre: 25 units in from its corner on both axes, at about pixel (230, 181).
    const QRgb inside = sheet.pixel(int(100 + left + 25), int(100 + top + 25));
    EXPECT_GT(qRed(inside), 200);
    EXPECT_LT(qGreen(inside), 60);
    // Six pixels outside the left and top edges, which catches a panel that is shifted or too
    // large and shows whether the background was printed.
    EXPECT_EQ(sheet.pixel(int(100 + left - 6), int(100 + top + 25)), background ? qRgb(0, 255, 0) : qRgb(255, 255, 255));
    EXPECT_EQ(sheet.pixel(int(100 + left + 25), int(100 + top - 6)), background ? qRgb(0, 255, 0) : qRgb(255, 255, 255));
    // The panel is 50 wide, so this lies 6 pixels past its right edge.
    EXPECT_NE(sheet.pixel(int(100 + left + 56), int(100 + top + 25)), qRgb(255, 0, 0));

    const QString text = testsupport::PdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Página 9"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Curso 2026")));
    EXPECT_TRUE(text.contains(QStringLiteral("Grupo B")));
  }
}

// ---- Export ----

class LstContentExportTest : public LstContentPrintTest {
 protected:
  QString Export(int page, const QString& student = QStringLiteral("Ștefan García"), double grade = 7.5,
                 const QString& subfolder = QStringLiteral("Matemáticas")) {
    view.ShowPage(page, 0);
    // The page is attached to the view before the export, which then works on the page that is
    // shown.
    view.GetPagina()->Attach(&view, &view);
    return view.ExportResultPdf(subfolder, student, grade, dir.Path());
  }
  // Finds the first word with exactly this text on the page. The pointer leads into the caller's
  // list, so the list has to outlive it; a missing word gives null.
  static const TPdfWord* Word(const std::vector<TPdfWord>& words, const QString& text, int page = 1) {
    for (const TPdfWord& w : words)
      if (w.Text == text && w.Page == page) return &w;
    return nullptr;
  }

  testsupport::TempDir dir;
};

TEST_F(LstContentExportTest, OneBandGivesOnePageWithItsPictureAndHeader) {
  const QString path = Export(10);
  ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
  QByteArray report;
  EXPECT_TRUE(testsupport::QpdfCheck(path, &report)) << report.toStdString();
  // The folder must hold just the finished file, so a temporary one has been renamed or removed.
  EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files).size(), 1);  // no partial file left

  const QJsonArray pages = testsupport::QpdfPages(path);
  ASSERT_EQ(pages.size(), 1);
  const QJsonArray images = pages[0].toObject().value(QStringLiteral("images")).toArray();
  ASSERT_EQ(images.size(), 1);
  const QJsonObject image = images[0].toObject();
  EXPECT_EQ(image.value(QStringLiteral("name")).toString(), QStringLiteral("/Imagen_1"));
  // The picture has three pixels for each page unit: a band of 681 by 1024 units gives 2043 by
  // 3072.
  EXPECT_EQ(image.value(QStringLiteral("width")).toInt(), 2043);
  EXPECT_EQ(image.value(QStringLiteral("height")).toInt(), 3072);
  EXPECT_EQ(image.value(QStringLiteral("colorspace")).toString(), QStringLiteral("/DeviceRGB"));
  EXPECT_EQ(image.value(QStringLiteral("bitspercomponent")).toInt(), 8);
  // DCTDecode is the PDF name for JPEG data, which agrees with the encoding the second tool
  // reports below.
  EXPECT_EQ(image.value(QStringLiteral("filter")).toArray(), QJsonArray{QStringLiteral("/DCTDecode")});
  const std::vector<testsupport::TPdfImageInfo> listed = testsupport::PdfImages(path);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].Width, 2043);
  EXPECT_EQ(listed[0].Height, 3072);
  EXPECT_EQ(listed[0].Encoding, QStringLiteral("jpeg"));

  // 596 x 842 points; the picture 511 x 768 at (56, 29), 0.75 point per page unit: the red panel
  // (0, 0, 300, 200) at (56..281, 45..195) from the top, the blue one (400, 800, 200, 200) at
  // (356..506, 645..795); the header's line at 800, that is 42 from the top.
  const QImage poppler = testsupport::PdfToPpm(path, 1, 72);
#ifdef VOZIV_HAVE_QTPDF
  // The second renderer guards against a file that just one of them accepts. It counts pages from
  // 0, while PdfToPpm counts from 1.
  const QImage qt = testsupport::RenderPdfPage(path, 0, 72);
  ASSERT_EQ(qt.size(), QSize(596, 842));
#endif
  ASSERT_EQ(poppler.size(), QSize(596, 842));
  // A difference under 40 in each channel allows for JPEG losses and for scaling down to 72 dots
  // per inch.
  const auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
  };
  // The white points sit close to the edges: 290 is past the red panel's right side at 281, 205 is
  // below its bottom at 195, 515 is past the blue panel's 506, and 50 is left of the picture's
  // start at 56.
  const struct {
    int x, y;
    QRgb colour;
  } points[] = {{100, 100, qRgb(255, 0, 0)},   {270, 190, qRgb(255, 0, 0)}, {290, 100, qRgb(255, 255, 255)},
                {100, 205, qRgb(255, 255, 255)}, {430, 720, qRgb(0, 0, 255)}, {515, 720, qRgb(255, 255, 255)},
                {300, 60, qRgb(255, 255, 255)},  {50, 100, qRgb(255, 255, 255)}};
  for (const auto& p : points) {
    EXPECT_TRUE(near(poppler.pixel(p.x, p.y), p.colour)) << p.x << "," << p.y << " " << std::hex << poppler.pixel(p.x, p.y);
#ifdef VOZIV_HAVE_QTPDF
    EXPECT_TRUE(near(qt.pixel(p.x, p.y), p.colour)) << p.x << "," << p.y;
#endif
  }
  // The header's line, one point wide at 800: a renderer may spread it over the two rows beside 42.
  const auto darkestNear42 = [](const QImage& rendered, int x) {
    int darkest = 255;
    for (int y = 41; y <= 43; ++y) darkest = std::min(darkest, qGray(rendered.pixel(x, y)));
    return darkest;
  };
  // Two points near the ends and one in the middle show that the line spans the whole width.
  for (int x : {60, 300, 560}) {
    EXPECT_LT(darkestNear42(poppler, x), 128) << x;
#ifdef VOZIV_HAVE_QTPDF
    EXPECT_LT(darkestNear42(qt, x), 128) << x;
#endif
  }

  // The four texts: the student and the post on the left, the grade and the date on the right.
  const std::vector<TPdfWord> words = testsupport::PdfWords(path);
  const TPdfWord* student = Word(words, QStringLiteral("Student:"));
  const TPdfWord* post = Word(words, QStringLiteral("Post:"));
  const TPdfWord* date = Word(words, QStringLiteral("Date:"));
  const TPdfWord* grade = Word(words, QStringLiteral("7.50"));
  // Stops before the positions are read through these pointers, as any of them may be null.
  ASSERT_TRUE(student && post && date && grade);
  // The letter Ș lies outside the Latin-1 set, so this shows that the text keeps its Unicode
  // values and can be searched.
  EXPECT_NE(Word(words, QStringLiteral("Ștefan")), nullptr);
  EXPECT_NE(Word(words, QStringLiteral("García")), nullptr);
  EXPECT_NE(Word(words, QStringLiteral("Grade:")), nullptr);
  // The PDF tool splits words at blanks, so just the first part of a computer name with blanks can
  // be looked up.
  EXPECT_NE(Word(words, GetComputerName().section(u' ', 0, 0)), nullptr);
  EXPECT_NEAR(student->XMin, 56, 0.5);
  EXPECT_NEAR(post->XMin, 56, 0.5);
  // The right-hand texts end where the picture does: 56 + 511 = 567.
  EXPECT_NEAR(grade->XMax, 567, 0.5);
  EXPECT_NEAR(words.back().XMax, 567, 0.5);  // the date's last word
  // Baselines, from the top: 14 + 0.85 · 11 for the student, 42 − 0.15 · 11 for the post and the date,
  // 14 + 0.85 · 14 for the grade; a word's box ends a little below its baseline.
  const auto onBaseline = [](const TPdfWord* w, double baseline) { return w->YMax > baseline && w->YMax < baseline + 4; };
  EXPECT_TRUE(onBaseline(student, 14 + 9.35)) << student->YMax;
  EXPECT_TRUE(onBaseline(post, 42 - 1.65)) << post->YMax;
  EXPECT_TRUE(onBaseline(date, 42 - 1.65)) << date->YMax;
  EXPECT_TRUE(onBaseline(grade, 14 + 11.9)) << grade->YMax;
  // The grade is set in 14 points and the student in 11, so its box must be taller.
  EXPECT_GT(grade->YMax - grade->YMin, student->YMax - student->YMin);
}

TEST_F(LstContentExportTest, BandsWithNothingGiveNoPageAndTheExportGoesOnBelowThem) {
  // A band is 1024 units high. Page 11 has panels in the first band and at 2200 in the third, so
  // the empty second one gives no page. Page 12 has its panels at 0, 1100 and 2100, one in each
  // band.
  const struct {
    int page;
    int pages;
  } cases[] = {{10, 1}, {11, 2}, {12, 3}};
  for (const auto& k : cases) {
    const QString path = Export(k.page);
    EXPECT_TRUE(testsupport::QpdfCheck(path)) << k.page;
    const QJsonArray pages = testsupport::QpdfPages(path);
    ASSERT_EQ(pages.size(), k.pages) << k.page;
    for (int i = 0; i < k.pages; ++i) {
      const QJsonArray images = pages[i].toObject().value(QStringLiteral("images")).toArray();
      ASSERT_EQ(images.size(), 1);
      // Pictures are numbered by the pages written, not by band: the third band of page 11 becomes
      // Imagen_2.
      EXPECT_EQ(images[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("/Imagen_%1").arg(i + 1));
    }
    // Clears the folder before the next export.
    QFile::remove(path);
  }
  // The gap page's second picture is its band from 2048: the blue panel at 2200 is 152 units down it.
  const QString path = Export(11);
  const QImage second = testsupport::PdfToPpm(path, 2, 72);
  // 152 · 0.75 = 114 points down a picture that starts at 842 − 29 − 768 = 45 puts the panel's top
  // at 159; 20 more, and 30 in from the left, is well inside it.
  const QRgb blue = second.pixel(56 + 30, 45 + int(152 * 0.75) + 20);
  EXPECT_GT(qBlue(blue), 200);
  EXPECT_LT(qRed(blue), 60);
}

TEST_F(LstContentExportTest, FileNamesStayInsideTheFolder) {
  // Taken before the export, to be compared with the date in the file's name.
  const QDateTime before = QDateTime::currentDateTime();
  const QString path = Export(10, QStringLiteral("a:b?c / d. "), 10, QStringLiteral(" Grupo: 1? "));
  // The blanks at the ends go, and the colon and question mark each become an underscore.
  const QString folder = QDir(dir.Path()).filePath(QStringLiteral("Grupo_ 1_"));
  EXPECT_EQ(QFileInfo(path).path(), folder);
  EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("Examen - a_b_c _ d.  - "))) << path.toStdString();
  EXPECT_TRUE(path.endsWith(QStringLiteral(".pdf")));
  // Only the whole name loses its blanks and periods at the ends: the student's stay before " - ".
  // The date and time of the name lose their separators too.
  const QString stamp = QFileInfo(path).completeBaseName().section(QStringLiteral(" - "), 2);
  EXPECT_FALSE(stamp.contains(u':'));
  EXPECT_FALSE(stamp.contains(u'/'));
  // Just the date is compared, because the time may have moved on since it was taken.
  EXPECT_TRUE(stamp.startsWith(MakeValidFileName(DateToStr(before), false))) << stamp.toStdString();
  // The returned path must name the one file in the folder, so the caller can open it directly.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
}

TEST_F(LstContentExportTest, TheGradeTakesTheSystemsDecimalSeparator) {
  const QChar saved = FormatSettings().DecimalSeparator;
  FormatSettings().DecimalSeparator = u',';
  const QString path = Export(10, QStringLiteral("Ana"), 7.5);
  // The separator is process-wide, so it is put back right after the export, before any check can
  // end the test.
  FormatSettings().DecimalSeparator = saved;
  const std::vector<TPdfWord> words = testsupport::PdfWords(path);
  // The grade of 7.5 is written with two decimals, and the comma stays within the word.
  EXPECT_NE(Word(words, QStringLiteral("7,50")), nullptr);
}

TEST_F(LstContentExportTest, AnUnwritableFolderRaisesAndTheViewComesBack) {
  // A plain file stands where the base folder should be, so no subfolder can be created below it.
  const QString blocker = dir.File(QStringLiteral("archivo"));
  testsupport::WriteFileBytes(blocker, "no es una carpeta");
  view.ShowPage(10, 0);
  // A scroll position other than 0 shows whether the failed export puts the view back where it
  // was.
  view.SetScrollPos(0, 40);
  // The error has to reach the caller, and the view must be visible again with its scroll position
  // and the default cursor by then.
  EXPECT_THROW(view.ExportResultPdf(QStringLiteral("Sub"), QStringLiteral("Ana"), 5, blocker), EFCreateError);
  EXPECT_TRUE(view.Visible());
  EXPECT_EQ(view.ScrollY(), 40);
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  // The blocking file is still the single entry, so the failed export left neither a folder nor a
  // partial file.
  EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("archivo")});
}

}  // namespace
