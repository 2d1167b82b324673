// Function plots: a 100 x 100 mesh evaluated through the formula evaluator, beside the same formulas
// written in C++ (the anchor: what the formulas cost without an interpreter), and the whole plot computed,
// projected and drawn at 600 x 600 pixels.
//
// Counters: "s_per_node" for the evaluation runs (lower is better); "plots" per second for the plot runs.
#include "elements/CtrlDBFunc3D.h"
#include "elements/ExprEvaluate.h"
#include "page/CtrlCommon.h"
#include "platform/gdiplus/Gdiplus.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kNodes = 100;
constexpr double kPi = 3.141592653589793;

// Seconds per node (printed with an SI prefix: "52n" is 52 ns).
void NodeCounter(benchmark::State& state) {
  state.counters["s_per_node"] = benchmark::Counter(
      double(kNodes * kNodes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- z = sin(sqrt(x^2 + y^2)) over [-8, 8]^2 ----

void SurfaceEvaluator(benchmark::State& state) {
  TExprEvaluate e;
  if (!e.CompileSurface(QStringLiteral("sin(sqrt(X*X+Y*Y))"))) state.SkipWithError("does not compile");
  const double step = 16.0 / (kNodes - 1);
  for (auto _ : state) {
    double sum = 0;
    double v = -8;
    for (int r = 0; r < kNodes; ++r, v += step) {
      double u = -8;
      for (int q = 0; q < kNodes; ++q, u += step) sum += e.EvalSurface(u, v);
    }
    benchmark::DoNotOptimize(sum);
  }
  NodeCounter(state);
}
BENCHMARK(SurfaceEvaluator)->Unit(benchmark::kMillisecond);

void SurfaceNative(benchmark::State& state) {
  const double step = 16.0 / (kNodes - 1);
  for (auto _ : state) {
    double sum = 0;
    double v = -8;
    for (int r = 0; r < kNodes; ++r, v += step) {
      double u = -8;
      for (int q = 0; q < kNodes; ++q, u += step) {
        double x = u, y = v;
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        sum += std::sin(std::sqrt(x * x + y * y));
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  NodeCounter(state);
}
BENCHMARK(SurfaceNative)->Unit(benchmark::kMillisecond);

// ---- a torus: ((3 + cos b) cos a, (3 + cos b) sin a, sin b) over [0, 2 pi]^2 ----

void TorusEvaluator(benchmark::State& state) {
  TExprEvaluate e;
  if (!e.CompileParametric(QStringLiteral("(3 + Cos(B)) * Cos(A)"), QStringLiteral("(3 + Cos(B)) * Sin(A)"),
                           QStringLiteral("Sin(B)")))
    state.SkipWithError("does not compile");
  const double step = 2 * kPi / (kNodes - 1);
  for (auto _ : state) {
    double sum = 0;
    double b = 0;
    for (int r = 0; r < kNodes; ++r, b += step) {
      double a = 0;
      for (int q = 0; q < kNodes; ++q, a += step) {
        double x, y, z;
        e.EvalParametric(a, b, x, y, z);
        sum += x + y + z;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  NodeCounter(state);
}
BENCHMARK(TorusEvaluator)->Unit(benchmark::kMillisecond);

void TorusNative(benchmark::State& state) {
  const double step = 2 * kPi / (kNodes - 1);
  for (auto _ : state) {
    double sum = 0;
    double b = 0;
    for (int r = 0; r < kNodes; ++r, b += step) {
      double a = 0;
      for (int q = 0; q < kNodes; ++q, a += step) {
        double aa = a, bb = b;
        benchmark::DoNotOptimize(aa);
        benchmark::DoNotOptimize(bb);
        const double x = (3 + std::cos(bb)) * std::cos(aa);
        const double y = (3 + std::cos(bb)) * std::sin(aa);
        const double z = std::sin(bb);
        sum += x + y + z;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  NodeCounter(state);
}
BENCHMARK(TorusNative)->Unit(benchmark::kMillisecond);

// ---- the element ----

std::unique_ptr<TCtrlDBFunc3D> Plot() {
  auto p = std::make_unique<TCtrlDBFunc3D>();
  p->SetFunc2V(QStringLiteral("sin(sqrt(X*X+Y*Y))"));
  const char* exprs[] = {"-8", "8", "-8", "8", "", "", "", "", "0", "0", "0", "3", "3", "60", "0", "0", "0"};
  for (int i = 0; i < TCtrlDBFunc3D::eExprCount; ++i)
    p->SetExpr(TCtrlDBFunc3D::TExprIndex(i), QString::fromUtf8(exprs[i]));
  p->SetNodesX(kNodes);
  p->SetNodesY(kNodes);
  p->SetLineColor(0x804000);
  p->SetLineWidth(1);
  p->SetWidth(600);
  p->SetHeight(600);
  return p;
}

// Each round changes the formula: compile, compute, project and draw.
void PlotComputeAndDraw(benchmark::State& state) {
  Gdiplus::Bitmap bmp(600, 600, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&bmp);
  auto p = Plot();
  p->SetAntiAlias(state.range(0) != 0);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    p->SetFunc2V(flip ? QStringLiteral("sin(sqrt(X*X+Y*Y)) ") : QStringLiteral("sin(sqrt(X*X+Y*Y))"));
    g.Clear(Gdiplus::Color(0xFFFFFFFF));
    p->Paint(&g, 0, 0, 2);
    if (p->Failed()) state.SkipWithError("the plot failed");
  }
  state.counters["plots"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(PlotComputeAndDraw)->Arg(0)->Arg(1)->ArgName("antialias")->Unit(benchmark::kMillisecond);

// A turning plot: each tick projects and draws again, without evaluating.
void PlotTurn(benchmark::State& state) {
  Gdiplus::Bitmap bmp(600, 600, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&bmp);
  auto p = Plot();
  p->SetRotate(3);
  p->Paint(&g, 0, 0, 2);
  for (auto _ : state) {
    p->Animate(0);
    g.Clear(Gdiplus::Color(0xFFFFFFFF));
    p->Paint(&g, 0, 0, 2);
  }
  state.counters["plots"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(PlotTurn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  InitControlResources();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeControlResources();
  return 0;
}
