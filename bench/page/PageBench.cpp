// Loading one page of 30 elements from the embedded database, and painting it at 1000 x 1400.
#include "common/Background.h"
#include "common/PictureUtils.h"
#include "elements/CtrlDBField.h"
#include "page/BookPage.h"
#include "platform/gdiplus/Gdiplus.h"

#include "BenchBook.h"

#include <benchmark/benchmark.h>


#include <memory>

namespace {

// The element classes of a book are built elsewhere; a filled panel on the real element base stands in.
class TBenchPanel : public TCtrlDBField {
 public:
  // The same 8 stands as tipo_elem in the rows of BookDescription.
  TBenchPanel() : TCtrlDBField(8) {}
  // Must match the class name in the book description and the one Bench registers.
  QString GetClassName() const override { return QStringLiteral("TCtrlDBPanel"); }
  void LoadElement(TIBSQL& query) override {
    TCtrlDBField::LoadElement(query);
    LoadContent(query);
  }
  // The fill comes first because the base class draws the border over it; the other order would
  // cover the border. Positions are taken relative to the origin passed in.
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override {
    Gdiplus::SolidBrush brush(Gdiplus::Color(ColorToArgb(Background(), BackgAlpha())));
    g->FillRectangle(&brush, Left() - originX, Top() - originY, Width(), Height());
    TCtrlDBField::Paint(g, originX, originY, layer);  // the raised border
  }
};

// 30 marked panels on a 5 x 6 grid, every third one framed, a header and a footer band and a gradient
// page background.
QByteArray BookDescription() {
  QByteArray elements, placements;
  for (int i = 0; i < 30; ++i) {
    // Element and placement share a code, 100 to 129, which is how each placement finds its panel.
    const int code = 100 + i;
    if (i) {
      elements += ',';
      placements += ',';
    }
    // The mask keeps the colour within six hex digits: for i = 15 the product 0x1020300 becomes
    // 020300, with its leading zero padded.
    elements += QStringLiteral(R"({"codigo": %1, "tipo_elem": 8, "nombre": "panel%2", "opciones": 256,
        "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$00%3", "BrdSize": "2"}}})")
                    .arg(code).arg(i).arg(0x102030 * (i + 1) & 0xFFFFFF, 6, 16, QChar(u'0')).toUtf8();
    // Panel 7 lands in column 2, row 1, at 420, 275. The last one ends at 950, 1315, so the whole
    // grid fits the 1000 x 1400 page.
    placements += QStringLiteral(R"({"codigo": %1, "elemento": %2, "orden": %3, "coorx": %4, "coory": %5,
        "ancho": 150, "altura": 180, "flags": 2, "marco": %6})")
                      .arg(code).arg(code).arg(i).arg(40 + (i % 5) * 190).arg(60 + (i / 5) * 215)
                      .arg(i % 3 == 0 ? 5 : 0).toUtf8();
  }
  // The codes tie the parts together: marco 5 names the frame, and the page takes block 10 as its
  // body and the empty blocks 11 and 12 as header and footer.
  return R"({"elements": [)" + elements + R"(],
    "frames": [{"codigo": 5, "contenido": {"class": "TCtrlDBMarco", "properties": {"Type": "1", "BorderSize": "4",
      "BorderColor": "$0000FFFF", "GradColor1": "$00FFFFFF", "GradColor2": "$00C0C0C0", "ShadowSize": "3"}}}],
    "blocks": [{"codigo": 10, "elementos": [)" + placements + R"(]}, {"codigo": 11}, {"codigo": 12}],
    "pages": [{"codigo": 1, "bloque": 10, "cab_pagina": 11, "cab_flags": 3, "pie_pagina": 12, "pie_coory": 1300,
      "pie_flags": 3, "propiedades": {"class": "TBackground", "properties": {"BackMode": "1"}}}]})";
}

// One book serves both benchmarks and is built on first use.
benchbook::TBenchBook& Bench() {
  static benchbook::TBenchBook bench(
      {{QStringLiteral("TCtrlDBPanel"), [] { return std::unique_ptr<TBaseObject>(new TBenchPanel); }}},
      BookDescription());
  return bench;
}

void BM_PageLoad(benchmark::State& state) {
  if (!Bench().Ready(state)) return;
  TPagina page;
  for (auto _ : state) {
    page.LoadFromDatabase(1);
    benchmark::DoNotOptimize(page.Count());
  }
  // The same page object is loaded again and again, so exactly 30 also shows that a load replaces
  // the earlier elements instead of adding to them.
  if (page.Count() != 30) state.SkipWithError("the page did not load its 30 elements");
}
BENCHMARK(BM_PageLoad)->Unit(benchmark::kMillisecond);

void BM_PagePaint(benchmark::State& state) {
  if (!Bench().Ready(state)) return;
  TPagina page;
  page.LoadFromDatabase(1);
  // Size and anchors are settled once before the loop, so only drawing is timed.
  page.SetPageSize(1000, 1400);
  page.ApplyAnchors(1000, 1400);
  Gdiplus::Bitmap bmp(1000, 1400, Gdiplus::PixelFormat32bppARGB);
  for (auto _ : state) {
    Gdiplus::Graphics g(&bmp);
    // The background goes first, since it would otherwise paint over the elements.
    page.GetBackground()->Draw(&g);
    page.Paint(&g, 0, 0);
    page.PaintMark(&g, 1400.0f);
    // Asks for pending drawing to be carried out within the pass being timed.
    g.Flush();
  }
}
BENCHMARK(BM_PagePaint)->Unit(benchmark::kMillisecond);

}  // namespace
