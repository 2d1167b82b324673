// The page view onto paper and into PDF files.
//
// Printing: a page unit is 1/96 inch on the sheet (the graphics' page scale is the printer's resolution over
// 96); the page is cut into slices as tall as the printable area less the margins, one sheet each, and a
// page point (x, y) of the slice that starts at s lands at (x + Left, y - s + Top) of the printable area.
// Export: bands of 681 x 1024 page units are rendered three times larger into one reused bitmap, each band
// a JPEG picture on its own PDF page of 596 x 842 points.
#include "page/LstContent.h"

#include "common/Background.h"
#include "common/PictureUtils.h"
#include "common/ResStrings.h"
#include "common/Utils.h"
#include "page/BookPage.h"
#include "page/CtrlCommon.h"
#include "page/MainStyleList.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/pdf/PdfDoc.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Printers.h"
#include "platform/win32/Window.h"

#include <QDateTime>

#include <cmath>

using namespace Gdiplus;

namespace {

int Trunc(double value) { return static_cast<int>(std::trunc(value)); }

// The printer's answers that the geometry of a sheet is made of.
struct TPrinterCaps {
  int HorzRes, VertRes, DpiX, DpiY, OffsetX, OffsetY, HorzSize, VertSize;
};

TPrinterCaps ReadCaps(HDC dc) {
  return {GetDeviceCaps(dc, HORZRES),         GetDeviceCaps(dc, VERTRES),         GetDeviceCaps(dc, LOGPIXELSX),
          GetDeviceCaps(dc, LOGPIXELSY),      GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY),
          GetDeviceCaps(dc, HORZSIZE),        GetDeviceCaps(dc, VERTSIZE)};
}

// Ends the open sheet however printing it ends.
struct TSheetGuard {
  HDC dc;
  ~TSheetGuard() { EndPage(dc); }
};

}  // namespace

// ---- Printing ----

bool TLstContent::BeginPrint(HWND owner, const TPrintDocData& settings) {
  // A job still open is dropped: its context and printer would otherwise be lost.
  AbortPrint();
  DOCINFOW info;
  info.lpszDocName = settings.Title;
  FPrintData = settings;

  const bool confirmed = ChoosePrinter(owner, &FPrinter, &FPrinterDC);
  if (confirmed && StartDocW(FPrinterDC, &info) <= 0) {
    AbortPrint();
    throw Exception(QStringLiteral("The printer cannot start the document."));
  }
  return confirmed;
}

void TLstContent::EndPrint() {
  if (FPrinterDC == nullptr) return;
  EndDoc(FPrinterDC);
  DeleteDC(FPrinterDC);
  if (FPrinter != nullptr) ClosePrinter(FPrinter);
  FPrinterDC = nullptr;
  FPrinter = nullptr;
}

void TLstContent::AbortPrint() {
  if (FPrinterDC == nullptr) return;
  AbortDoc(FPrinterDC);
  DeleteDC(FPrinterDC);
  if (FPrinter != nullptr) ClosePrinter(FPrinter);
  FPrinterDC = nullptr;
  FPrinter = nullptr;
}

void TLstContent::WaitUntilReady(bool attach) {
  if (Page() == nullptr) return;
  if (attach) Page()->Attach(this, this);
  const uint32_t start = GetTickCount();
  uint32_t deadline = start;
  Page()->ExtendReadyDeadline(&deadline);
  // The wait is the time from now to the deadline, measured as elapsed time, so that the tick counter's
  // wrap-around neither ends it early nor makes it endless; a deadline put before now is no wait.
  const auto wait = static_cast<int32_t>(deadline - start);
  while (wait > 0 && static_cast<int32_t>(GetTickCount() - start) < wait) {
    PumpMessages(false);
    Sleep(50);
  }
}

void TLstContent::PrintPage(int pageNumber) {
  if (FPrinterDC == nullptr || Page() == nullptr) return;
  HDC dc = FPrinterDC;
  const TPrinterCaps caps = ReadCaps(dc);
  if (caps.DpiX <= 0 || caps.DpiY <= 0 || caps.HorzSize <= 0 || caps.VertSize <= 0)
    throw Exception(QStringLiteral("The printer does not tell the size of its paper."));
  const double marginX = FPrintData.MarginX;
  const double marginY = FPrintData.MarginY;
  const double pageWidth = caps.HorzRes * 96.0 / caps.DpiX;
  const double pageHeight = caps.VertRes * 96.0 / caps.DpiY;
  const double left = marginX * pageWidth / caps.HorzSize - caps.OffsetX * 96.0 / caps.DpiX;
  const double top = marginY * pageHeight / caps.VertSize - caps.OffsetY * 96.0 / caps.DpiY;
  const double sliceWidth = (caps.HorzSize - marginX) * pageWidth / caps.HorzSize;
  const double sliceHeight =
      std::min((caps.VertSize - marginY + 10) * pageHeight / caps.VertSize, double(FGeometry.BookPageHeight));
  // Margins past the paper leave a slice of nothing, and a page would go on over sheets for ever.
  if (!(sliceWidth >= 1) || !(sliceHeight >= 1)) {
    QString text = GetLanguageText(QStringLiteral("PrintMarginError"));
    if (text.isEmpty()) text = QStringLiteral("The value of the margins of the page is not valid.");
    throw Exception(text);
  }

  TPagina* page = Page();
  page->SetPageSize(Trunc(sliceWidth), Trunc(sliceHeight));
  struct TDetach {
    TPagina* page;
    ~TDetach() { page->Detach(); }
  } detach{page};
  WaitUntilReady(true);

  int y = 0;
  int sheet = 0;
  bool severalSheets = false;
  bool more = false;
  do {
    if (StartPage(dc) <= 0) throw Exception(QStringLiteral("The printer cannot start a sheet."));
    TSheetGuard endSheet{dc};
    std::unique_ptr<Graphics> g = CreateDCGraphics(dc);
    if (!g) throw Exception(QStringLiteral("The printer cannot be drawn on."));
    int bottom = Trunc(y + sliceHeight);
    more = page->HasContentBelow(y, &bottom);
    if (more && sheet == 0) severalSheets = true;
    ++sheet;
    const TRect slice{0, y, Trunc(sliceWidth), bottom};

    g->SetPageUnit(UnitPixel);
    g->SetPageScale(static_cast<REAL>(caps.DpiX) / 96.0f);
    if (FPrintData.PrintBackground) {
      if (TBackground* background = page->GetBackground()) background->SetSize(Trunc(pageWidth), Trunc(pageHeight));
      PaintPageBackground(g.get());
    }
    g->SetClip(RectF(REAL(left), REAL(top), REAL(sliceWidth), REAL(sliceHeight)));
    page->PaintOffscreenRect(g.get(), Trunc(-left), Trunc(y - top), slice);
    g->ResetClip();
    if (pageNumber > 0)
      PrintFooter(g.get(), pageNumber, sheet, severalSheets, left, pageWidth, pageHeight, caps.HorzSize, caps.VertSize);
    y = bottom;
  } while (more);
}

void TLstContent::PrintFooter(Graphics* g, int pageNumber, int sheet, bool severalSheets, double left,
                              double pageWidth, double pageHeight, int horzSize, int vertSize) {
  std::unique_ptr<FontFamily> fallback;
  const FontFamily* family = SharedFontFamily;
  if (family == nullptr) {
    fallback = std::make_unique<FontFamily>(QStringLiteral("Arial"));
    family = fallback.get();
  }
  // 12 page units (1/96 inch each), whatever the printer's resolution.
  Gdiplus::Font font(family, 12, FontStyleRegular, UnitWorld);
  SolidBrush black{Gdiplus::Color(0xFF000000)};
  const Brush* brush = BlackBrush != nullptr ? static_cast<const Brush*>(BlackBrush) : &black;
  const auto draw = [&](const QString& text, double x, double y) {
    if (!text.isEmpty()) g->DrawString(text, -1, &font, RectF(REAL(x), REAL(y), 0, 0), nullptr, brush);
  };

  const double baseLine = (vertSize - 6) * pageHeight / vertSize;
  if (FPrintData.NumberPages) {
    QString text = FPrintData.PageLabel + u' ' + QString::number(pageNumber);
    if (severalSheets) text += u'-' + QString::number(sheet);
    text.truncate(512);
    RectF box;
    g->MeasureString(text, -1, &font, RectF(0, 0, 0, 0), nullptr, &box);
    const double right = (horzSize - 10) * pageWidth / horzSize;
    draw(text, right - box.Width, baseLine - 2 * box.Height);
  }
  if (FPrintData.PrintDescription) {
    RectF box;
    g->MeasureString(QStringLiteral("W"), -1, &font, RectF(0, 0, 0, 0), nullptr, &box);
    draw(FPrintData.Description1, left, baseLine - 2 * box.Height);
    draw(FPrintData.Description2, left, baseLine - box.Height);
  }
  draw(Page()->GetMarkText(), left, baseLine);
}

// ---- PDF export ----

void TLstContent::RenderPdfImages(TPdfDoc* doc, TStringList* names, Bitmap* bitmap) {
  if (Page() == nullptr) return;
  WaitUntilReady(false);
  const int bandWidth = static_cast<int>(bitmap->GetWidth()) / 3;
  const int bandHeight = static_cast<int>(bitmap->GetHeight()) / 3;
  if (bandWidth <= 0 || bandHeight <= 0) return;
  int y = 0;
  bool more = false;
  do {
    bool painted = false;
    {
      Graphics g(bitmap);
      g.SetPageUnit(UnitPixel);
      g.Clear(Gdiplus::Color(0xFFFFFFFF));
      g.ScaleTransform(3.0f, 3.0f);
      painted = Page()->PaintOffscreenRect(&g, 0, y, TRect{0, y, bandWidth, y + bandHeight});
    }
    // A band where nothing shows gives no page; the export goes on while something lies further down.
    if (painted) {
      const QString name = QStringLiteral("Imagen_") + QString::number(names->Count() + 1);
      auto image = std::make_unique<TPdfImage>();
      TMemoryStream jpeg;
      SaveImageToStream(bitmap, &jpeg, QStringLiteral("image/jpeg"));
      image->Stream = QByteArray(static_cast<const char*>(jpeg.Memory()), static_cast<qsizetype>(jpeg.GetSize()));
      TPdfDictionary& a = image->Attributes();
      a.AddNameValue(QStringLiteral("Type"), QStringLiteral("XObject"));
      a.AddNameValue(QStringLiteral("Subtype"), QStringLiteral("Image"));
      a.AddNameValue(QStringLiteral("ColorSpace"), QStringLiteral("DeviceRGB"));
      a.AddNumberValue(QStringLiteral("Width"), bitmap->GetWidth());
      a.AddNumberValue(QStringLiteral("Height"), bitmap->GetHeight());
      a.AddNumberValue(QStringLiteral("BitsPerComponent"), 8);
      auto filter = std::make_unique<TPdfArray>();
      filter->AddItem(std::make_unique<TPdfName>(QStringLiteral("DCTDecode")));
      a.AddItem(QStringLiteral("Filter"), std::move(filter));
      doc->AddXObject(name, std::move(image));
      names->Add(name);
    }
    int bottom = y + bandHeight;
    more = Page()->HasContentBelow(y, &bottom);
    y += bandHeight;
  } while (more);
}

void TLstContent::DrawPdfImage(TPdfDoc* doc, int x, int top, const QString& name, int height) {
  const TPdfImage* image = doc->GetXObject(name);
  if (image == nullptr || doc->Canvas() == nullptr) return;
  const int64_t imageWidth = image->Attributes().NumberValue(QStringLiteral("Width"));
  const int64_t imageHeight = image->Attributes().NumberValue(QStringLiteral("Height"));
  if (imageHeight <= 0) return;
  const int width = static_cast<int>(std::llround(double(imageWidth) * height / double(imageHeight)));
  doc->Canvas()->DrawXObject(x, top - height, width, height, name);
}

QString TLstContent::ExportResultPdf(const QString& subfolder, const QString& student, double grade,
                                     const QString& baseFolder) {
  const QDateTime now = QDateTime::currentDateTime();
  const QString dateTime = DateToStr(now) + u' ' + TimeToStr(now);
  const QString gradeText = FloatToStrF(grade, TFloatFormat::ffFixed, 8, 2);
  const QString folder = JoinPath(baseFolder, MakeValidFileName(subfolder, false));
  const QString pageName = Page() != nullptr ? Page()->GetBlockName() : QString();
  const QString path = JoinPath(
      folder, MakeValidFileName(pageName + QStringLiteral(" - ") + student + QStringLiteral(" - ") + dateTime, false) +
                  QStringLiteral(".pdf"));
  CreateFolderPath(folder);

  // Put back, in this order, when the export ends however it ends: the cursor, then the view.
  struct TShowAgain {
    TLstContent* view;
    ~TShowAgain() {
      view->SetScrollPos(view->ScrollX(), view->ScrollY());
      view->SetVisible(true);
    }
  } showAgain{this};
  TScreenCursorScope busy(crHourGlass);

  // The file takes its name only once it is whole: a failed export leaves no truncated file behind.
  const QString partial = path + QStringLiteral(".part");
  auto file = std::make_unique<TFileStream>(partial, fmCreate);
  SetVisible(false);
  try {
    {
      TPdfDoc doc;
      TStringList names;
      Bitmap bitmap(kPdfBandPixelsX, kPdfBandPixelsY, PixelFormat24bppRGB);
      doc.DefaultPageWidth = 596;
      doc.DefaultPageHeight = 842;
      doc.NewDoc();
      RenderPdfImages(&doc, &names, &bitmap);
      const QString post = GetComputerName().left(80);
      const TPdfRect box{kPdfBoxLeft, kPdfBoxTop, kPdfBoxRight, kPdfBoxBottom};
      for (int i = 0; i < names.Count(); ++i) {
        doc.AddPage();
        TPdfCanvas* canvas = doc.Canvas();
        canvas->SetFont(QStringLiteral("Arial"), 11);
        canvas->SetLineWidth(1);
        canvas->MoveTo(kPdfBoxLeft, kPdfBoxBottom);
        canvas->LineTo(kPdfBoxRight, kPdfBoxBottom);
        canvas->Stroke();
        canvas->TextRect(box, FormatResText(LoadResString(SResPdfStudent), student), TPdfAlignment::paLeftJustify,
                         TPdfVertAlignment::pvTop);
        canvas->TextRect(box, FormatResText(LoadResString(SResPdfPost), post), TPdfAlignment::paLeftJustify,
                         TPdfVertAlignment::pvBottom);
        canvas->TextRect(box, FormatResText(LoadResString(SResPdfDate), dateTime), TPdfAlignment::paRightJustify,
                         TPdfVertAlignment::pvBottom);
        canvas->SetFont(QStringLiteral("Arial"), 14);
        canvas->TextRect(box, FormatResText(LoadResString(SResPdfGrade), gradeText), TPdfAlignment::paRightJustify,
                         TPdfVertAlignment::pvTop);
        DrawPdfImage(&doc, kPdfBoxLeft, kPdfPictureTop, names.Get(i), kPdfPictureHeight);
      }
      doc.SaveToStream(file.get());
    }
    file.reset();
    if (!RenameFile(partial, path))
      throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, SysErrorMessage(GetLastError())));
  } catch (...) {
    file.reset();
    DeleteFile(partial);
    throw;
  }
  return path;
}
