// Equation layout: about 50 school formulas in the book's markup, each read into its tree and laid out into
// its drawing symbols (what an equation element does at every layout), in 10-point Arial on the program's
// measurer, once with the measurements it keeps and once with them forgotten before every round. Beside
// them, in the same program: what measuring every leaf text once on the drawing layer costs, and painting
// the laid-out formulas.
//
// Counters: "equations" per second for the layout runs, "texts" per second for the measuring run,
// "equations" per second for the paint run.
#include "common/TextFont.h"
#include "elements/EquaObjects.h"
#include "elements/EquaParser.h"
#include "elements/EquaSymbol.h"
#include "elements/EquaVisor.h"
#include "platform/gdiplus/Gdiplus.h"

#include <QByteArray>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

const char* const kFormulas[] = {
    // Sums of fractions and the quadratic formula.
    "=+d#1#2d#1#3d#5#6",
    "=+d'a''b'd'c''d'd+*'a''d'*'b''c'*'b''d'",
    "=-d#3#4d#1#4d#1#2",
    "='x'd '-b' g'+-'q#2-r'b''2'''*#4 'a''c'*#2'a'",
    "=+*'a'r'x''2'''+*'b''x''c'#0",
    "=dd'a''b'd'c''d'd*'a''d'*'b''c'",
    // Powers and indices.
    "=+r'a''2'''r'b''2'''r'c''2'''",
    "=r'a''''n'+r'a''''1'*p-'n'#1'd'",
    "=r'a''''n'*r'a''''1'r'r'-'n'#1''",
    "=r'S''''n'd*'n'p+r'a''''1'r'a''''n'#2",
    "=rp+'a''b''2'''++r'a''2'''*#2*'a''b'r'b''2'''",
    "=*r'x''m'''r'x''n'''r'x'+'m''n'''",
    "=r'e'*'i'g'pi'''-#0#1",
    // Roots with and without an index.
    "=q'''x'r'x'd#1#2''",
    "=q#3+'x'#1'y'",
    "=q''#16#4",
    "=q''+r'a''2'''r'b''2''''c'",
    "=d#1q''#2dq''#2#2",
    // Sums and integrals with limits.
    "=s'n'=' k'#1'k'd*'n'p+'n'#1#2",
    "=sg'infinito'='n'#1d#1r'n''2'''dr'pi''2'''#6",
    "=s'n'=' i'#0r'x''i'''d-#1r'x'+'n'#1''-#1'x'",
    "=i'b''a' f'f'p'x''dx'-f'F'p'b'f'F'p'a'",
    "=i#1#0 r'x''2''''dx'd#1#3",
    "=ig'infinito'-''g'infinito' r'e'-''r'x''2''''''dx'q''g'pi'",
    "=i'b''a' *'k''x''dx'*d'k'#2p-r'b''2'''r'a''2'''",
    // Limits.
    "=l'x'#0df'sen''x''x'#1",
    "=l'n'g'infinito'rp+#1d#1'n''n''''e'",
    "=l'x''a'd-f'f'p'x'f'f'p'a'-'x''a'f'g'p'a'",
    "=l'h'#0d-f'f'p+'x''h'f'f'p'x''h'f'g'p'x'",
    // Matrices in brackets and bars.
    "=c#0m#2#2'a''b''c''d'c#0m#2#2#1#2#3#4",
    "=c#2m#2#2'a''b''c''d'-*'a''d'*'b''c'",
    "=pm#3#3#1#0#0#0#1#0#0#0#1'I'",
    "=c#2m#3#3'a''b''c''d''e''f''g''h''i'-*'a'p-*'e''i'*'f''h'*'b'p-*'d''i'*'f''g'",
    "=*c#0m#2#2#1#2#3#4c#0m#1#2'x''y'c#0m#1#2+'x'*#2'y'+*#3'x'*#4'y'",
    "=r'A''-1'''*d#1f'det''A'c#0m#2#2'd''-b''-c''a'",
    // Trigonometric identities with Greek letters.
    "=+ r'sen''2'''g'alfa' r'cos''2'''g'alfa'#1",
    "=f'tg'g'alfa'df'sen'g'alfa'f'cos'g'alfa'",
    "=f'sen'p+g'alfa'g'beta'+*f'sen'g'alfa'f'cos'g'beta'*f'cos'g'alfa'f'sen'g'beta'",
    "=f'cos'p*#2g'zeta'- r'cos''2'''g'zeta' r'sen''2'''g'zeta'",
    "=f'sen'p*#2g'fi'*#2*f'sen'g'fi'f'cos'g'fi'",
    "=+#1 r'tg''2'''g'alfa'd#1 r'cos''2'''g'alfa'",
    "=dr'a''2'''f'sen'g'ALFA'dr'b''2'''f'sen'g'BETA'",
    // Physics.
    "='E' 'm'r'c''2'''",
    "='V'*'I''R'",
    "='F'*'G'd r'm''''1'r'm''''2'r'r''2'''",
    "=r'E''''c'*d#1#2 'm'r'v''2'''",
    "='a'd g'DELTA''v' g'DELTA''t'",
    "='p'*'m'u#0'v'",
    "=u#0'F'*'m'u#0'a'",
    "='T'*#2 g'pi'q''d'l''g'",
    "='P'd'W''t'",
    "=r'v''2''f'+r'v''2''0'*#2 'a''d'",
};
constexpr int kCount = int(std::size(kFormulas));

// The formulas read once, to find the leaves and the symbols they draw.
struct TSample {
  TSample() {
    TTextFont arial(QStringLiteral("Arial"), 10);
    parser.SetFont(&arial);
    for (const char* markup : kFormulas) {
      parser.SetText(QByteArray(markup));
      ECPObject* root = parser.GetRoot();
      if (root == nullptr) {
        std::fprintf(stderr, "no formula: %s\n", markup);
        std::abort();
      }
      auto visor = std::make_unique<TEquaVisor>();
      root->BuildSymbols(visor.get());
      double w = 0, h = 0;
      root->GetSize(w, h);
      width = std::max(width, w);
      heights.push_back(h);
      height += h + 4;
      symbols += visor->Count();
      visors.push_back(std::move(visor));
      CollectLeaves(root);
    }
  }
  void CollectLeaves(ECPObject* node) {
    if (auto* text = dynamic_cast<ECPFinalTextoLibre*>(node)) {
      leaves.push_back({text->GetText(), std::make_unique<TTextFont>(text->GetFont())});
    } else if (auto* number = dynamic_cast<ECPFinalNumero*>(node)) {
      leaves.push_back({QString::number(number->GetValue()), std::make_unique<TTextFont>(number->GetFont())});
    } else {
      for (ECPObject* child = node->NextChild(nullptr); child != nullptr; child = node->NextChild(child))
        CollectLeaves(child);
    }
  }
  TEquaParser parser;
  std::vector<std::unique_ptr<TEquaVisor>> visors;
  struct TLeaf {
    QString text;
    std::unique_ptr<TTextFont> font;
  };
  std::vector<TLeaf> leaves;
  std::vector<double> heights;
  double width = 0, height = 0;
  int symbols = 0;
};

TSample& Sample() {
  static TSample sample;
  return sample;
}

// Parse and layout: the tree and its symbol list, for every formula.
void LayoutRound(TEquaParser& parser, TEquaVisor& visor) {
  for (const char* markup : kFormulas) {
    parser.SetText(QByteArray::fromRawData(markup, qsizetype(std::strlen(markup))));
    visor.Clear();
    parser.GetRoot()->BuildSymbols(&visor);
    benchmark::DoNotOptimize(visor.Count());
  }
}

void EquationLayoutWarm(benchmark::State& state) {
  TSample& sample = Sample();
  TEquaVisor visor;
  LayoutRound(sample.parser, visor);
  for (auto _ : state) LayoutRound(sample.parser, visor);
  state.counters["equations"] = benchmark::Counter(double(kCount), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["symbols"] = double(sample.symbols) / kCount;
}
BENCHMARK(EquationLayoutWarm)->Unit(benchmark::kMicrosecond);

void EquationLayoutCold(benchmark::State& state) {
  TSample& sample = Sample();
  TEquaVisor visor;
  for (auto _ : state) {
    ClearEquaMeasureCache();
    LayoutRound(sample.parser, visor);
  }
  state.counters["equations"] = benchmark::Counter(double(kCount), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["measures"] = double(EquaMeasureCacheSize());
}
BENCHMARK(EquationLayoutCold)->Unit(benchmark::kMicrosecond);

// Every leaf text of the formulas measured once on a screen graphics, as the measurer does on a miss.
void EquationLeafMeasure(benchmark::State& state) {
  TSample& sample = Sample();
  Gdiplus::Bitmap screen(1, 1, Gdiplus::PixelFormat32bppARGB);
  screen.SetResolution(96, 96);
  Gdiplus::Graphics graphics(&screen);
  for (auto& leaf : sample.leaves) leaf.font->GetFont();
  for (auto _ : state) {
    for (auto& leaf : sample.leaves) {
      Gdiplus::RectF box;
      graphics.MeasureString(leaf.text, int(leaf.text.size()), leaf.font->GetFont(), Gdiplus::RectF(0, 0, 0, 0),
                             nullptr, &box);
      benchmark::DoNotOptimize(box);
    }
  }
  state.counters["texts"] =
      benchmark::Counter(double(sample.leaves.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(EquationLeafMeasure)->Unit(benchmark::kMicrosecond);

// The laid-out formulas painted one below the other, as the element paints them.
void EquationPaint(benchmark::State& state) {
  TSample& sample = Sample();
  Gdiplus::Bitmap bitmap(int(sample.width) + 20, int(sample.height) + 20, Gdiplus::PixelFormat32bppARGB);
  for (auto _ : state) {
    Gdiplus::Graphics graphics(&bitmap);
    graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    double y = 10;
    for (int i = 0; i < kCount; ++i) {
      sample.visors[size_t(i)]->Draw(&graphics, -10, -y);
      y += sample.heights[size_t(i)] + 4;
    }
  }
  state.counters["equations"] = benchmark::Counter(double(kCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(EquationPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
