// A page turn in the page view: clear the old page, load the new one from the embedded book database, lay
// it out to the view's size and paint it through the view's back buffer into a window-sized target. The
// page holds 30 elements: 24 filled panels and 6 rich-text paragraphs laid out with the real fonts.
#include "common/SqlUtils.h"
#include "page/BookElement.h"
#include "page/BookPage.h"
#include "page/LstContent.h"
#include "page/ParaObject.h"
#include "page/Paragraph.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/Gdi.h"

#include "BenchBook.h"

#include <benchmark/benchmark.h>

#include <QApplication>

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

QByteArray BookDescription() {
  QByteArray elements, placements;
  for (int i = 0; i < 30; ++i) {
    const int code = 100 + i;
    const bool text = i % 5 == 0;
    if (i) {
      elements += ',';
      placements += ',';
    }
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
                      .arg(60 + (i / 5) * 215)
                      .toUtf8();
  }
  return R"({"elements": [)" + elements + R"(],
    "blocks": [{"codigo": 10, "elementos": [)" + placements + R"(]}],
    "pages": [{"codigo": 1, "bloque": 10}, {"codigo": 2, "bloque": 10}]})";
}

benchbook::TBenchBook& Bench() {
  static benchbook::TBenchBook bench(
      {{QStringLiteral("TCtrlDBPanel"), [] { return std::unique_ptr<TBaseObject>(new TBenchPanel); }},
       {QStringLiteral("TCtrlDBText"), [] { return std::unique_ptr<TBaseObject>(new TBenchText); }}},
      BookDescription());
  return bench;
}

void BM_PageTurn(benchmark::State& state) {
  if (!Bench().Ready(state)) return;
  constexpr int kWidth = 1000, kHeight = 1400;
  TLstContent view(nullptr);
  view.SetPagina(std::make_unique<TPagina>());
  view.SetBounds(0, 0, kWidth, kHeight);
  view.SetPageSize(kWidth, kHeight);
  view.SetCenterPage(true);

  BITMAPINFO info;
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biBitCount = 32;
  HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);

  int code = 1;
  for (auto _ : state) {
    // What the content window does on a page turn, then the paint that follows.
    view.ClearContent();
    view.ShowPage(code, 0);
    view.Activate();
    view.UpdateContentSize();
    view.SetScrollPos(0, 0);
    view.PaintToDC(dc);
    view.Deactivate();
    code = 3 - code;
  }
  if (view.GetPagina()->Count() != 30) state.SkipWithError("the page did not load its 30 elements");

  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
}
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
