// A page turn in the page view: clear the old page, load the new one from the embedded book database, lay
// it out to the view's size and paint it through the view's back buffer into a window-sized target. The
// page holds 30 elements: 24 filled panels and 6 rich-text paragraphs laid out with the real fonts. The
// book has 500 pages; two pairs of them hold 10 and 90 elements, for the scaling benchmarks.
#include "common/SqlUtils.h"
#include "page/BookElement.h"
#include "page/BookPage.h"
#include "page/LstContent.h"
#include "page/ParaObject.h"
#include "page/Paragraph.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/Gdi.h"

#include "BenchBook.h"
#include "BenchTarget.h"

#include <benchmark/benchmark.h>


#include <memory>

namespace {

// Stand-ins for the element classes of the elements library, reading the same columns: a panel filled
// with its background colour, and a text that lays out its markup (the element's description here).
class TBenchPanel : public TBookElement {
 public:
  TBenchPanel() : TBookElement(8) {}
  QString GetClassName() const override { return QStringLiteral("TCtrlDBPanel"); }
  void LoadElement(TIBSQL& query) override {
    SetName(SqlGetString(query, QStringLiteral("nombre")));
    SetBackground(static_cast<TColor>(SqlGetInt(query, QStringLiteral("elemento")) * 0x030507 & 0xFFFFFF));
  }
  void LoadPlacement(TIBSQL& query) override {
    SetLeft(SqlGetInt(query, QStringLiteral("coorx")));
    SetTop(SqlGetInt(query, QStringLiteral("coory")));
    SetWidth(SqlGetInt(query, QStringLiteral("ancho")));
    SetHeight(SqlGetInt(query, QStringLiteral("altura")));
  }
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t) override {
    const TColor c = Background();
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    g->FillRectangle(&brush, FLeft - originX, FTop - originY, FWidth, FHeight);
  }
};

class TBenchText : public TBenchPanel {
 public:
  QString GetClassName() const override { return QStringLiteral("TCtrlDBText"); }
  void LoadElement(TIBSQL& query) override {
    SetName(SqlGetString(query, QStringLiteral("nombre")));
    FText.SetText(SqlGetString(query, QStringLiteral("descripcion")));
  }
  void UpdateLayout(Gdiplus::Graphics* g) override {
    FText.SetWidth(FWidth);
    TBenchPanel::UpdateLayout(g);
  }
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t) override {
    TGdiParaMeasurer measurer(g);
    FText.Draw(measurer, FList, static_cast<float>(FLeft - originX), static_cast<float>(FTop - originY));
    TParagraph::Paint(g, FList);
  }

 private:
  TParagraph FText;
  TParaDrawList FList;
};

// The elements of one block: `count` of them from code `first` on, one in five a paragraph, placed on a grid
// of 5 columns and 6 rows (the cells repeat beyond 30, so every element lies in the painted window).
void AddBlock(QByteArray& elements, QByteArray& blocks, int block, int first, int count) {
  QByteArray placements;
  for (int i = 0; i < count; ++i) {
    const int code = first + i;
    const bool text = i % 5 == 0;
    if (!elements.isEmpty()) elements += ',';
    if (i) placements += ',';
    elements += QStringLiteral(R"({"codigo": %1, "tipo_elem": %2, "nombre": "e%3", "descripcion": "%4"})")
                    .arg(code)
                    .arg(text ? 4 : 8)
                    .arg(i)
                    .arg(text ? QStringLiteral("Un p\u00e1rrafo con <B>negrita</B>, <I>cursiva</I> y texto "
                                               "corriente que ocupa varias l\u00edneas en su ancho.")
                              : QString())
                    .toUtf8();
    placements += QStringLiteral(R"({"codigo": %1, "elemento": %1, "orden": %2, "coorx": %3, "coory": %4,
        "ancho": 150, "altura": 180, "flags": 2})")
                      .arg(code)
                      .arg(i)
                      .arg(40 + (i % 5) * 190)
                      .arg(60 + (i / 5 % 6) * 215)
                      .toUtf8();
  }
  if (!blocks.isEmpty()) blocks += ',';
  blocks += QStringLiteral(R"({"codigo": %1, "elementos": [)").arg(block).toUtf8() + placements + "]}";
}

// Pages 1 and 2 hold the 30 elements of block 10; pages 3 and 4 hold 10 elements (block 11), 5 and 6 hold
// 90 (block 12); pages 7 to kBookPages repeat block 10, so that the book is as large as a real one.
constexpr int kBookPages = 500;

QByteArray BookDescription() {
  QByteArray elements, blocks, pages;
  AddBlock(elements, blocks, 10, 100, 30);
  AddBlock(elements, blocks, 11, 1000, 10);
  AddBlock(elements, blocks, 12, 2000, 90);
  for (int page = 1; page <= kBookPages; ++page) {
    const int block = page == 3 || page == 4 ? 11 : page == 5 || page == 6 ? 12 : 10;
    if (page > 1) pages += ',';
    pages += QStringLiteral(R"({"codigo": %1, "bloque": %2})").arg(page).arg(block).toUtf8();
  }
  return R"({"elements": [)" + elements + R"(], "blocks": [)" + blocks + R"(], "pages": [)" + pages + "]}";
}

benchbook::TBenchBook& Bench() {
  static benchbook::TBenchBook bench(
      {{QStringLiteral("TCtrlDBPanel"), [] { return std::unique_ptr<TBaseObject>(new TBenchPanel); }},
       {QStringLiteral("TCtrlDBText"), [] { return std::unique_ptr<TBaseObject>(new TBenchText); }}},
      BookDescription());
  return bench;
}

// Turns between two pages of the book, back and forth, each with `elements` elements.
void TurnBetween(benchmark::State& state, int first, int second, int elements) {
  if (!Bench().Ready(state)) return;
  constexpr int kWidth = 1000, kHeight = 1400;
  TLstContent view(nullptr);
  view.SetPagina(std::make_unique<TPagina>());
  view.SetBounds(0, 0, kWidth, kHeight);
  view.SetPageSize(kWidth, kHeight);
  view.SetCenterPage(true);

  benchbook::TWindowTarget target(kWidth, kHeight);

  int code = first;
  for (auto _ : state) {
    // What the content window does on a page turn, then the paint that follows.
    view.ClearContent();
    view.ShowPage(code, 0);
    view.Activate();
    view.UpdateContentSize();
    view.SetScrollPos(0, 0);
    view.PaintToDC(target.DC);
    view.Deactivate();
    code = code == first ? second : first;
  }
  if (view.GetPagina()->Count() != elements)
    state.SkipWithError(QStringLiteral("the page did not load its %1 elements").arg(elements).toUtf8().constData());
}

void BM_PageTurn(benchmark::State& state) { TurnBetween(state, 1, 2, 30); }
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMillisecond);

// Scaling: the same turn with 10, 30 and 90 elements a page (time should grow linearly), and with 30 at the
// far end of the book (time should not grow with the book).
void BM_PageTurnElements(benchmark::State& state) {
  const int elements = static_cast<int>(state.range(0));
  const int first = elements == 10 ? 3 : elements == 90 ? 5 : 1;
  TurnBetween(state, first, first + 1, elements);
}
BENCHMARK(BM_PageTurnElements)->ArgName("elements")->Arg(10)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond);

void BM_PageTurnFarInBook(benchmark::State& state) { TurnBetween(state, kBookPages - 1, kBookPages, 30); }
BENCHMARK(BM_PageTurnFarInBook)->Unit(benchmark::kMillisecond);

}  // namespace
