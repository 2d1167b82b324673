// Loading one page of 30 elements from the embedded database, and painting it at 1000 x 1400.
#include "common/Background.h"
#include "common/CtrlFactory.h"
#include "page/BookPage.h"
#include "page/CtrlCommon.h"
#include "platform/gdiplus/Gdiplus.h"

#include "PageFixture.h"
#include "TestElements.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

// 30 marked panels on a 5 x 6 grid (the test stand-in for the element classes built elsewhere), a header
// and a footer band and a gradient page background.
QByteArray BookDescription() {
  QByteArray elements, placements;
  for (int i = 0; i < 30; ++i) {
    const int code = 100 + i;
    if (i) {
      elements += ',';
      placements += ',';
    }
    elements += QStringLiteral(R"({"codigo": %1, "tipo_elem": 8, "nombre": "panel%2", "opciones": 256,
        "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$00%3", "BrdSize": "2"}}})")
                    .arg(code).arg(i).arg(0x102030 * (i + 1) & 0xFFFFFF, 6, 16, QChar(u'0')).toUtf8();
    placements += QStringLiteral(R"({"codigo": %1, "elemento": %2, "orden": %3, "coorx": %4, "coory": %5,
        "ancho": 150, "altura": 180, "flags": 2})")
                      .arg(code).arg(code).arg(i).arg(40 + (i % 5) * 190).arg(60 + (i / 5) * 215).toUtf8();
  }
  return R"({"elements": [)" + elements + R"(],
    "blocks": [{"codigo": 10, "elementos": [)" + placements + R"(]}, {"codigo": 11}, {"codigo": 12}],
    "pages": [{"codigo": 1, "bloque": 10, "cab_pagina": 11, "cab_flags": 3, "pie_pagina": 12, "pie_coory": 1300,
      "pie_flags": 3, "propiedades": {"class": "TBackground", "properties": {"BackMode": "1"}}}]})";
}

struct TBenchBook {
  TBenchBook() {
    InitControlResources();
    testpage::RegisterTestElements();
    Book = std::make_unique<testpage::TPageBook>(BookDescription());
  }
  ~TBenchBook() {
    Book.reset();
    FreeControlResources();
  }
  std::unique_ptr<testpage::TPageBook> Book;
};

TBenchBook& Bench() {
  static TBenchBook bench;
  return bench;
}

void BM_PageLoad(benchmark::State& state) {
  if (!Bench().Book->IsOpen()) {
    state.SkipWithError(Bench().Book->Error().toUtf8().constData());
    return;
  }
  TPagina page;
  for (auto _ : state) {
    page.LoadFromDatabase(1);
    benchmark::DoNotOptimize(page.Count());
  }
  if (page.Count() != 30) state.SkipWithError("the page did not load its 30 elements");
}
BENCHMARK(BM_PageLoad)->Unit(benchmark::kMillisecond);

void BM_PagePaint(benchmark::State& state) {
  if (!Bench().Book->IsOpen()) {
    state.SkipWithError(Bench().Book->Error().toUtf8().constData());
    return;
  }
  TPagina page;
  page.LoadFromDatabase(1);
  page.SetPageSize(1000, 1400);
  page.ApplyAnchors(1000, 1400);
  Gdiplus::Bitmap bmp(1000, 1400, Gdiplus::PixelFormat32bppARGB);
  for (auto _ : state) {
    Gdiplus::Graphics g(&bmp);
    page.GetBackground()->Draw(&g);
    page.Paint(&g, 0, 0);
    page.PaintMark(&g, 1400.0f);
    g.Flush();
  }
}
BENCHMARK(BM_PagePaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
