// Printing and the exam result export, each beside painting the same content without them:
// - a selection of 20 pages printed through the page view onto a PDF-file printer at 300 dots per inch
//   (BM_PrintSelectionToPdf), beside the same 20 pages painted into a 300-dpi A4 image each
//   (BM_PaintSelectionToImages): what printing adds is the printer's document and the PDF it writes;
// - the export of a page of three bands into a result PDF (BM_ExportThreeBands: bands rendered at three
//   times the page's size, compressed to JPEG, written with the header texts), beside painting the same
//   three bands into the band bitmap (BM_PaintThreeBands).
// The pages hold filled panels and labels of the element library.
#include "elements/ElementClasses.h"
#include "page/BookPage.h"
#include "page/LstContent.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/Printers.h"

#include "BenchBook.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kPages = 20;
constexpr int kBandPage = 100;

QByteArray Panel(int code, int top, int left) {
  return QStringLiteral(R"({"codigo": %1, "elemento": %2, "orden": %1, "coorx": %3, "coory": %4, "ancho": 180,
      "altura": 150, "flags": 2})")
      .arg(code)
      .arg(100 + code % 7)
      .arg(left)
      .arg(top)
      .toUtf8();
}

QByteArray BookDescription() {
  QByteArray elements;
  for (int i = 0; i < 7; ++i) {
    if (i) elements += ',';
    elements += QStringLiteral(R"({"codigo": %1, "tipo_elem": 8, "nombre": "p%2",
        "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$00%3", "BrdSize": "2"}}})")
                    .arg(100 + i)
                    .arg(i)
                    .arg(QString::number(0x203040 * (i + 1) & 0xFFFFFF, 16).rightJustified(6, u'0'))
                    .toUtf8();
  }
  // A page of twelve panels in a 3 x 4 grid, within the first sheet.
  QByteArray grid;
  for (int i = 0; i < 12; ++i) {
    if (i) grid += ',';
    grid += Panel(i + 1, 40 + (i / 3) * 230, 30 + (i % 3) * 210);
  }
  // Three bands of 1024 units, four panels in each.
  QByteArray bands;
  for (int i = 0; i < 12; ++i) {
    if (i) bands += ',';
    bands += Panel(i + 101, (i / 4) * 1024 + 100 + (i % 2) * 400, 40 + (i % 4 / 2) * 300);
  }
  QByteArray pages;
  for (int p = 1; p <= kPages; ++p) pages += QStringLiteral(R"({"codigo": %1, "bloque": 10},)").arg(p).toUtf8();
  pages += QStringLiteral(R"({"codigo": %1, "bloque": 20})").arg(kBandPage).toUtf8();
  return R"({"elements": [)" + elements + R"(], "blocks": [{"codigo": 10, "nombre": "Cuadrícula", "elementos": [)" + grid +
         R"(]}, {"codigo": 20, "nombre": "Examen", "elementos": [)" + bands + R"(]}], "pages": [)" + pages + "]}";
}

benchbook::TBenchBook& Bench() {
  static benchbook::TBenchBook bench({}, BookDescription());
  static const bool registered = (RegisterElementClasses(), true);
  (void)registered;
  return bench;
}

struct TView {
  TView() {
    view.SetPagina(std::make_unique<TPagina>());
    view.SetBounds(0, 0, 800, 600);
  }
  TLstContent view{nullptr};
};

void BM_PrintSelectionToPdf(benchmark::State& state) {
  if (!Bench().Ready(state)) return;
  QTemporaryDir dir;
  const QString pdf = QDir(dir.path()).filePath(QStringLiteral("seleccion.pdf"));
  SetPrintDialogRoutine([pdf](HWND, DWORD, TPrinterSetup& setup) {
    setup.SetOutputFileName(pdf);
    setup.SetResolution(300);
    setup.SetPageMargins(5, 5, 5, 5);
    return true;
  });
  TView v;
  TPrintDocData settings;
  settings.Title = QStringLiteral("Selección");
  settings.NumberPages = true;
  settings.PageLabel = QStringLiteral("Página");
  for (auto _ : state) {
    if (!v.view.BeginPrint(nullptr, settings)) {
      state.SkipWithError("the print dialog did not confirm");
      break;
    }
    for (int p = 1; p <= kPages; ++p) {
      v.view.ShowPage(p, 0);
      v.view.PrintPage(p);
      v.view.Deactivate();
      v.view.ClearContent();
    }
    v.view.EndPrint();
  }
  SetPrintDialogRoutine(nullptr);
}
BENCHMARK(BM_PrintSelectionToPdf)->Unit(benchmark::kMillisecond);

void BM_PaintSelectionToImages(benchmark::State& state) {
  if (!Bench().Ready(state)) return;
  TView v;
  // A4 less 5 mm on each side at 300 dots per inch, as the printer's printable area above.
  Gdiplus::Bitmap sheet(2362, 3390, Gdiplus::PixelFormat24bppRGB);
  for (auto _ : state) {
    for (int p = 1; p <= kPages; ++p) {
      v.view.ShowPage(p, 0);
      TPagina* page = v.view.GetPagina();
      page->Attach(&v.view, &v.view);
      {
        Gdiplus::Graphics g(&sheet);
        g.SetPageUnit(Gdiplus::UnitPixel);
        g.SetPageScale(300.0f / 96.0f);
        g.Clear(Gdiplus::Color(0xFFFFFFFF));
        page->PaintOffscreenRect(&g, -100, -50, TRect{0, 0, 700, 1000});
      }
      page->Detach();
      v.view.Deactivate();
      v.view.ClearContent();
    }
  }
}
BENCHMARK(BM_PaintSelectionToImages)->Unit(benchmark::kMillisecond);

void BM_ExportThreeBands(benchmark::State& state) {
  if (!Bench().Ready(state)) return;
  QTemporaryDir dir;
  TView v;
  v.view.ShowPage(kBandPage, 0);
  v.view.GetPagina()->Attach(&v.view, &v.view);
  for (auto _ : state) {
    const QString path = v.view.ExportResultPdf(QStringLiteral("Grupo"), QStringLiteral("Ana"), 7.5, dir.path());
    state.PauseTiming();
    QFile::remove(path);
    state.ResumeTiming();
  }
  v.view.GetPagina()->Detach();
}
BENCHMARK(BM_ExportThreeBands)->Unit(benchmark::kMillisecond);

void BM_PaintThreeBands(benchmark::State& state) {
  if (!Bench().Ready(state)) return;
  TView v;
  v.view.ShowPage(kBandPage, 0);
  TPagina* page = v.view.GetPagina();
  page->Attach(&v.view, &v.view);
  Gdiplus::Bitmap band(kPdfBandPixelsX, kPdfBandPixelsY, Gdiplus::PixelFormat24bppRGB);
  const int width = kPdfBandPixelsX / 3;
  const int height = kPdfBandPixelsY / 3;
  int painted = 0;
  for (auto _ : state) {
    for (int y = 0; y < 3 * height; y += height) {
      Gdiplus::Graphics g(&band);
      g.SetPageUnit(Gdiplus::UnitPixel);
      g.Clear(Gdiplus::Color(0xFFFFFFFF));
      g.ScaleTransform(3.0f, 3.0f);
      painted += page->PaintOffscreenRect(&g, 0, y, TRect{0, y, width, y + height}) ? 1 : 0;
    }
  }
  page->Detach();
  if (painted == 0) state.SkipWithError("no band was painted");
}
BENCHMARK(BM_PaintThreeBands)->Unit(benchmark::kMillisecond);

}  // namespace
