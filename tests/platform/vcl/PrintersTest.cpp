/*
 * Drives the print dialog, printer contexts and document calls without a real printer: jobs go to
 * a PDF file or to an in-memory log. Each printing test installs a dialog routine, and PrintDlgW
 * hands back three handles that the test releases itself: the context, the device mode and the
 * device names. A job then runs in a strict order of StartDocW, StartPage, drawing, EndPage and
 * EndDoc, and calls out of that order are expected to fail. The remaining tests cover opening
 * printers by name and the device capabilities of a bitmap context.
 */
#include "platform/vcl/Printers.h"

#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/DCGraphics.h"
#include "platform/win32/Gdi.h"

#include "PrintSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using testsupport::TPdfPrintDialog;

constexpr DWORD kFlags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;

// Fills a square of the printer's pixels at the printable area's corner.
void FillSquare(HDC dc, int side, Gdiplus::ARGB colour) {
  // A graphics object exists only while a sheet is open. It is released when this function
  // returns, so the caller can end the sheet straight afterwards.
  std::unique_ptr<Gdiplus::Graphics> g = CreateDCGraphics(dc);
  ASSERT_NE(g, nullptr);
  // In pixel units the side is counted in device dots, so 300 on a 300 dots per inch printer is
  // one inch.
  g->SetPageUnit(Gdiplus::UnitPixel);
  Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
  EXPECT_EQ(g->FillRectangle(&brush, 0, 0, side, side), Gdiplus::Ok);
}

TEST(PrintersTest, CancelledDialogReturnsNothingAndSawTheFlags) {
  // An empty path makes this dialog answer as if the user had cancelled.
  TPdfPrintDialog dialog{QString()};
  PRINTDLGW pd;
  pd.Flags = kFlags;
  // Pins the numeric value of the flags: 256 + 8 + 4 = 268.
  EXPECT_EQ(kFlags, 268u);
  EXPECT_FALSE(PrintDlgW(&pd));
  EXPECT_EQ(pd.hDC, nullptr);
  EXPECT_EQ(pd.hDevMode, nullptr);
  EXPECT_EQ(pd.hDevNames, nullptr);
  ASSERT_EQ(dialog.Shown.size(), 1u);
  EXPECT_EQ(dialog.Shown[0].Flags, kFlags);
}

TEST(PrintersTest, ConfirmedDialogReturnsTheChosenPrintersContextAndLayout) {
  testsupport::TempDir dir;
  const QString path = dir.File(QStringLiteral("out.pdf"));
  TPdfPrintDialog dialog{path, 300, 10};
  PRINTDLGW pd;
  pd.Flags = kFlags;
  ASSERT_TRUE(PrintDlgW(&pd));
  ASSERT_NE(pd.hDC, nullptr);

  // A4 at 300 dots per inch with 10 mm margins all round (Qt keeps paper and margins in whole points).
  EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSY), 300);
  // The width is 210 - 2 * 10 = 190 mm. A margin of 10 mm is 28.35 points, and 28 whole points are
  // about 116.7 pixels instead of 118.1, hence a tolerance in pixels.
  EXPECT_NEAR(GetDeviceCaps(pd.hDC, HORZRES), 190 * 300 / 25.4, 3);
  EXPECT_NEAR(GetDeviceCaps(pd.hDC, VERTRES), 277 * 300 / 25.4, 3);
  EXPECT_NEAR(GetDeviceCaps(pd.hDC, HORZSIZE), 190, 1);
  EXPECT_NEAR(GetDeviceCaps(pd.hDC, VERTSIZE), 277, 1);
  EXPECT_NEAR(GetDeviceCaps(pd.hDC, PHYSICALOFFSETX), 10 * 300 / 25.4, 3);
  EXPECT_NEAR(GetDeviceCaps(pd.hDC, PHYSICALOFFSETY), 10 * 300 / 25.4, 3);
  EXPECT_NEAR(GetDeviceCaps(pd.hDC, PHYSICALWIDTH), 210 * 300 / 25.4, 3);
  // An index the context does not know is answered with 0.
  EXPECT_EQ(GetDeviceCaps(pd.hDC, 12345), 0);

  // Mode and names are global memory handles: they are locked to be read, unlocked again and freed
  // by the caller.
  auto* mode = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode));
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->dmPrintQuality, 300);
  EXPECT_EQ(mode->dmOrientation, DMORIENT_PORTRAIT);
  GlobalUnlock(pd.hDevMode);
  auto* names = static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames));
  ASSERT_NE(names, nullptr);
  // The names are stored as offsets into one block, so each text is looked up through its offset.
  // For this printer the output name is the file's path.
  EXPECT_EQ(DevNamesText(names, names->wDriverOffset), QStringLiteral("PDF"));
  EXPECT_EQ(DevNamesText(names, names->wOutputOffset), path);
  GlobalUnlock(pd.hDevNames);

  // GlobalFree answers null on success.
  EXPECT_EQ(GlobalFree(pd.hDevMode), nullptr);
  EXPECT_EQ(GlobalFree(pd.hDevNames), nullptr);
  EXPECT_TRUE(DeleteDC(pd.hDC));
  EXPECT_FALSE(QFile::exists(path));  // no document was started
}

TEST(PrintersTest, DocumentOfTwoSheetsLandsInTheFile) {
  testsupport::TempDir dir;
  const QString path = dir.File(QStringLiteral("two.pdf"));
  TPdfPrintDialog dialog{path, 300, 10};
  PRINTDLGW pd;
  pd.Flags = kFlags;
  ASSERT_TRUE(PrintDlgW(&pd));
  HDC dc = pd.hDC;
  EXPECT_EQ(StartPage(dc), SP_ERROR);  // no document yet
  DOCINFOW info;
  info.lpszDocName = QStringLiteral("Libro");
  EXPECT_GT(StartDocW(dc, &info), 0);
  EXPECT_EQ(StartDocW(dc, &info), SP_ERROR);  // one document at a time
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(StartPage(dc), SP_ERROR);  // the sheet is open
  // 300 pixels at 300 dots per inch are one inch, which becomes 72 pixels in the rendering below.
  FillSquare(dc, 300, 0xFFFF0000);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_EQ(CreateDCGraphics(dc), nullptr);  // nothing to draw on between sheets
  ASSERT_GT(StartPage(dc), 0);
  FillSquare(dc, 300, 0xFF0000FF);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);

#ifdef VOZIV_HAVE_QTPDF
  ASSERT_EQ(testsupport::PdfPageCount(path), 2);
  // At 72 dots per inch the printable area starts 28 pixels in; the square is 72 pixels wide.
  const QImage first = testsupport::RenderPdfPage(path, 0, 72);
  const QImage second = testsupport::RenderPdfPage(path, 1, 72);
  // The square covers 28 to 28 + 72 = 100 in both directions. So (64, 64) lies inside it, (20, 20)
  // in the margin and (110, 64) to the right of it.
  EXPECT_EQ(first.pixel(64, 64), qRgb(255, 0, 0));
  EXPECT_EQ(second.pixel(64, 64), qRgb(0, 0, 255));
  EXPECT_EQ(first.pixel(20, 20), qRgb(255, 255, 255));
  EXPECT_EQ(first.pixel(110, 64), qRgb(255, 255, 255));
#else
  EXPECT_TRUE(QFile::exists(path));
#endif
}

TEST(PrintersTest, AbortedAndAbandonedDocumentsPrintNothing) {
  testsupport::TempDir dir;
  // The first pass aborts the job explicitly, the second only deletes the context with a sheet
  // still open. Neither may leave a file behind.
  for (bool abort : {true, false}) {
    const QString path = dir.File(abort ? QStringLiteral("aborted.pdf") : QStringLiteral("abandoned.pdf"));
    TPdfPrintDialog dialog{path};
    PRINTDLGW pd;
    pd.Flags = kFlags;
    ASSERT_TRUE(PrintDlgW(&pd));
    DOCINFOW info;
    ASSERT_GT(StartDocW(pd.hDC, &info), 0);
    ASSERT_GT(StartPage(pd.hDC), 0);
    FillSquare(pd.hDC, 100, 0xFF00FF00);
    if (abort) {
      EXPECT_GT(AbortDoc(pd.hDC), 0);
      EXPECT_EQ(EndDoc(pd.hDC), SP_ERROR);  // nothing left to end
    }
    DeleteDC(pd.hDC);  // abandoned mid-sheet: the job goes with the context
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
    EXPECT_FALSE(QFile::exists(path)) << abort;
  }
}

TEST(PrintersTest, MemoryPrinterAnswersItsCapsAndRecordsTheJob) {
  auto log = std::make_shared<TMemoryPrinterLog>();
  TMemoryPrinterCaps caps;
  // The routine refers to this test's local variables, so the previous one is put back before they
  // go away.
  auto previous = SetPrintDialogRoutine([&](HWND, DWORD, TPrinterSetup& setup) {
    setup.SetMemoryPrinter(caps, log);
    return true;
  });
  // Both passes write to the same log. The document count adds up to 2, while the name, the
  // outcome and the sheets describe the latest job.
  for (bool finish : {true, false}) {
    PRINTDLGW pd;
    pd.Flags = kFlags;
    ASSERT_TRUE(PrintDlgW(&pd));
    const struct {
      int index;
      int value;
    } expected[] = {{HORZRES, 4800},       {VERTRES, 6600},        {LOGPIXELSX, 600},      {LOGPIXELSY, 600},
                    {PHYSICALOFFSETX, 100}, {PHYSICALOFFSETY, 100}, {HORZSIZE, 203},        {VERTSIZE, 279},
                    {PHYSICALWIDTH, 5000},  {PHYSICALHEIGHT, 6800}, {12345, 0}};
    // The values agree with one another: 4800 / 600 = 8 inches = 203 mm, 6600 / 600 = 11 inches =
    // 279 mm, and the physical width is 4800 + 2 * 100 = 5000.
    for (const auto& e : expected) EXPECT_EQ(GetDeviceCaps(pd.hDC, e.index), e.value) << e.index;

    DOCINFOW info;
    info.lpszDocName = QStringLiteral("Libro");
    ASSERT_GT(StartDocW(pd.hDC, &info), 0);
    for (int sheet = 0; sheet < 2; ++sheet) {
      ASSERT_GT(StartPage(pd.hDC), 0);
      std::unique_ptr<Gdiplus::Graphics> g = CreateDCGraphics(pd.hDC);
      ASSERT_NE(g, nullptr);
      EXPECT_FLOAT_EQ(g->GetDpiX(), 600);
      g->SetPageUnit(Gdiplus::UnitPixel);
      // One page unit becomes 600 / 96 = 6.25 pixels, so layout in 96ths of an inch keeps its size
      // on paper.
      g->SetPageScale(600.0f / 96);
      Gdiplus::SolidBrush brush{Gdiplus::Color(0xFF000000)};
      g->FillRectangle(&brush, 0, 0, 10, 10);
      Gdiplus::FontFamily family(QStringLiteral("Arial"));
      // A world unit font follows the page scale: 12 * 6.25 = 75 pixels.
      Gdiplus::Font font(&family, 12, Gdiplus::FontStyleRegular, Gdiplus::UnitWorld);
      g->DrawString(QStringLiteral("Hoja %1").arg(sheet + 1), -1, &font, Gdiplus::PointF(96, 48), &brush);
      // The drawing object is released before the sheet it draws on is ended.
      g.reset();
      EXPECT_GT(EndPage(pd.hDC), 0);
    }
    if (finish) {
      EXPECT_GT(EndDoc(pd.hDC), 0);
    }
    DeleteDC(pd.hDC);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);

    EXPECT_EQ(log->DocName, QStringLiteral("Libro"));
    EXPECT_EQ(log->Ended, finish);
    // Deleting the context without EndDoc counts as an abort.
    EXPECT_EQ(log->Aborted, !finish);
    ASSERT_EQ(log->Sheets.size(), 2u);
    for (int sheet = 0; sheet < 2; ++sheet) {
      const TMemorySheet& s = log->Sheets[static_cast<size_t>(sheet)];
      EXPECT_GE(s.Drawings, 1);
      ASSERT_EQ(s.Texts.size(), 1u);
      EXPECT_EQ(s.Texts[0].Text, QStringLiteral("Hoja %1").arg(sheet + 1));
      // 12 page units at 600 dots per inch, a little right of (96, 48) units = (600, 300) pixels.
      EXPECT_NEAR(s.Texts[0].PixelSize, 75, 0.5);
      EXPECT_NEAR(s.Texts[0].X, 600, 30);
      // The recorded height lies below the given top at 300 by less than one font size of 75.
      EXPECT_GT(s.Texts[0].Y, 300);
      EXPECT_LT(s.Texts[0].Y, 300 + 75);
      EXPECT_GT(s.Texts[0].Width, 75);
    }
  }
  EXPECT_EQ(log->Documents, 2);
  SetPrintDialogRoutine(std::move(previous));
}

TEST(PrintersTest, PrintersAreOpenedByTheirNamesOnly) {
  // Starts as a non-null value to show that a failed open clears the handle.
  HANDLE printer = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(OpenPrinterW(QStringLiteral("no such printer here"), &printer, nullptr));
  EXPECT_EQ(printer, nullptr);
  EXPECT_FALSE(OpenPrinterW(QString(), &printer, nullptr));
  EXPECT_FALSE(ClosePrinter(nullptr));
  EXPECT_EQ(PrinterNameOf(nullptr), QString());
}

TEST(PrintersTest, BitmapContextsAnswerTheirSizeAtScreenResolution) {
  BITMAPINFO info;
  info.bmiHeader.biWidth = 120;
  // A negative height means rows stored from the top down. The context still answers the height as
  // 80.
  info.bmiHeader.biHeight = -80;
  info.bmiHeader.biBitCount = 32;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 0);  // nothing selected yet
  SelectObject(dc, bitmap);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 120);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 80);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
  EXPECT_EQ(StartDocW(dc, nullptr), SP_ERROR);  // no printer's
  // The bitmap is taken out of the context before either of them is deleted.
  SelectObject(dc, nullptr);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

}  // namespace
