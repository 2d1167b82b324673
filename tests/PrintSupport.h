// A print dialog for tests: installed for the life of the object, it confirms a PDF file as the printer
// (at the resolution and margins given) or cancels, and records what it was shown with. With Qt PDF the
// printed pages can be rendered back into images.
#pragma once

#include "platform/vcl/Printers.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <vector>

#ifdef VOZIV_HAVE_QTPDF
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRectF>
#include <QSize>
#endif

namespace testsupport {

class TPdfPrintDialog {
 public:
  struct TShown {
    HWND Owner;
    DWORD Flags;
  };

  // An empty path makes the dialog cancel.
  explicit TPdfPrintDialog(const QString& pdfPath, int dpi = 300, double marginMm = 0) {
    FPrevious = SetPrintDialogRoutine([this, pdfPath, dpi, marginMm](HWND owner, DWORD flags, TPrinterSetup& setup) {
      Shown.push_back({owner, flags});
      if (pdfPath.isEmpty()) return false;
      setup.SetOutputFileName(pdfPath);
      setup.SetResolution(dpi);
      setup.SetPageMargins(marginMm, marginMm, marginMm, marginMm);
      return true;
    });
  }
  ~TPdfPrintDialog() { SetPrintDialogRoutine(std::move(FPrevious)); }
  TPdfPrintDialog(const TPdfPrintDialog&) = delete;
  TPdfPrintDialog& operator=(const TPdfPrintDialog&) = delete;

  std::vector<TShown> Shown;

 private:
  TPrintDialogRoutine FPrevious;
};

#ifdef VOZIV_HAVE_QTPDF
// The number of pages of a PDF file; -1 when it does not load.
inline int PdfPageCount(const QString& path) {
  QPdfDocument doc;
  if (doc.load(path) != QPdfDocument::Error::None) return -1;
  return doc.pageCount();
}

// A page of a PDF file rendered at the resolution, on white; a null image when it does not load.
inline QImage RenderPdfPage(const QString& path, int page, int dpi) {
  QPdfDocument doc;
  if (doc.load(path) != QPdfDocument::Error::None || page >= doc.pageCount()) return QImage();
  const QSizeF points = doc.pagePointSize(page);
  const QSize pixels(int(points.width() * dpi / 72.0 + 0.5), int(points.height() * dpi / 72.0 + 0.5));
  QImage image = doc.render(page, pixels);
  QImage out(image.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.drawImage(0, 0, image);
  return out;
}

// All the text of a PDF page, and the box (in points from the page's top-left) of the first place a text
// stands on it; an empty box when it is not there.
inline QString PdfPageText(const QString& path, int page) {
  QPdfDocument doc;
  if (doc.load(path) != QPdfDocument::Error::None) return QString();
  return doc.getAllText(page).text();
}
inline QRectF PdfTextBox(const QString& path, int page, const QString& text) {
  QPdfDocument doc;
  if (doc.load(path) != QPdfDocument::Error::None) return QRectF();
  const qsizetype at = doc.getAllText(page).text().indexOf(text);
  if (at < 0) return QRectF();
  return doc.getSelectionAtIndex(page, int(at), int(text.size())).boundingRectangle();
}
#endif

}  // namespace testsupport
