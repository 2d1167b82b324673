// Painting into a page-sized bitmap (1000 x 1400): a background, a framed panel and a gradient shape.
#include "common/Background.h"
#include "page/CtrlMarco.h"
#include "page/CtrlPanel.h"
#include "platform/gdiplus/Gdiplus.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace Gdiplus;

namespace {

constexpr int kWidth = 1000, kHeight = 1400;

// The graphics object draws into bmp, so it is declared after it: built later and destroyed first.
struct Page {
  Bitmap bmp{kWidth, kHeight, PixelFormat32bppRGB};
  Graphics g{&bmp};
};

// A 120 x 120 picture with a diagonal gradient, made in code so that the benchmarks need no image
// file. The caller owns it.
std::unique_ptr<Bitmap> FramePicture() {
  auto pic = std::make_unique<Bitmap>(120, 120, PixelFormat32bppARGB);
  Graphics g(pic.get());
  LinearGradientBrush b(RectF(0, 0, 120, 120), Color(255, 240, 220, 180), Color(255, 120, 80, 40),
                        LinearGradientModeForwardDiagonal);
  g.FillRectangle(&b, 0, 0, 120, 120);
  return pic;
}

// No picture is set here, unlike in the nine-slice run below, so this times what a TBackground
// draws by default at page size.
void BM_BackgroundGradient(benchmark::State& state) {
  Page page;
  TBackground back;
  back.SetSize(kWidth, kHeight);
  for (auto _ : state) back.Draw(&page.g);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BackgroundGradient)->Unit(benchmark::kMillisecond);

void BM_BackgroundNineSliceFrame(benchmark::State& state) {
  Page page;
  TBackground back;
  back.SetImage(FramePicture(), QStringLiteral("frame"));
  TBackInfo info;
  info.Init();
  back.SetBackInfo(info);
  back.SetSize(kWidth, kHeight);
  for (auto _ : state) back.Draw(&page.g);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BackgroundNineSliceFrame)->Unit(benchmark::kMillisecond);

// The argument switches the frame's anti-aliasing off (0) or on (1); everything else is the same
// in both runs.
void BM_FramedPanel(benchmark::State& state) {
  Page page;
  TCtrlMarco frame;
  frame.SetShadowSize(6);
  frame.SetPaintClient(true);
  frame.SetAntiAlias(state.range(0) != 0);
  TPanelBody panel;
  panel.SetFillMode(1);
  panel.SetCaption(QStringLiteral("Ejercicio 1: completa la tabla con los valores que faltan."));
  for (auto _ : state) {
    // The frame is painted first and the panel over it. The rectangles share a centre: the frame
    // ends at 60 + 880 = 940 and the panel at 100 + 800 = 900, which leaves 40 pixels on each
    // side.
    frame.PaintAround(&page.g, 60, 60, 880, 1280);
    panel.Paint(&page.g, 100, 100, 800, 1200, TPanelBody::kPanelLayer, 2, clWindow);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FramedPanel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PictureFrameOffscreen(benchmark::State& state) {
  Page page;
  TCtrlMarco frame;
  frame.SetType(3);
  frame.SetClientRect(40, 40, 40, 40);
  frame.SetPaintClient(true);
  auto pic = FramePicture();
  TMemoryStream png;
  // Save takes an encoder's class id, so the PNG encoder is found by its MIME type. The frame
  // receives its picture as an encoded stream, not as a bitmap.
  for (const auto& e : GetImageEncoders())
    if (e.MimeType == QLatin1String("image/png")) pic->Save(&png, &e.Clsid);
  frame.SetPictureStream(&png);
  // Set once before the loop, because ScaleTransform multiplies into the current transform and
  // would grow with each iteration. At 1.25 the 780 x 1100 frame covers 975 x 1375 pixels, which
  // still fits the page.
  page.g.ScaleTransform(1.25f, 1.25f);
  for (auto _ : state) frame.PaintOffscreen(&page.g, 0, 0, 780, 1100);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PictureFrameOffscreen)->Unit(benchmark::kMillisecond);

void BM_GradientShape(benchmark::State& state) {
  Page page;
  page.g.SetSmoothingMode(SmoothingModeAntiAlias);
  // The brush's rectangle is the whole page, so the shape stays within one run of the gradient and
  // never reaches its repetition.
  LinearGradientBrush brush(RectF(0, 0, kWidth, kHeight), Color(255, 20, 60, 200), Color(255, 250, 250, 120),
                            LinearGradientModeBackwardDiagonal);
  // The argument turns the brush's gamma correction off (0) or on (1).
  brush.SetGammaCorrection(state.range(0) != 0);
  GraphicsPath path;
  path.AddEllipse(50, 50, 900, 1300);
  // The points visit every second tip of the star, so its edges cross. GDI+ paths use the
  // alternate fill mode by default: parts covered an even number of times, such as the star's arms
  // inside the ellipse, stay unfilled.
  const PointF star[] = {{500, 100}, {780, 1250}, {80, 450}, {920, 450}, {220, 1250}};
  path.AddPolygon(star, 5);
  Pen outline(Color(255, 0, 0, 0), 3);
  for (auto _ : state) {
    page.g.FillPath(&brush, &path);
    page.g.DrawPath(&outline, &path);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GradientShape)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The two halves of the gradient shape apart: the anti-aliased gradient fill (0) and the 3-pixel
// outline (1). Most of the shape's time is the rasterizer's work on the outline, not the brush.
void BM_GradientShapeParts(benchmark::State& state) {
  Page page;
  page.g.SetSmoothingMode(SmoothingModeAntiAlias);
  // Brush, path and pen must stay the same as in BM_GradientShape, or the two parts no longer add
  // up to its run without gamma correction.
  LinearGradientBrush brush(RectF(0, 0, kWidth, kHeight), Color(255, 20, 60, 200), Color(255, 250, 250, 120),
                            LinearGradientModeBackwardDiagonal);
  GraphicsPath path;
  path.AddEllipse(50, 50, 900, 1300);
  const PointF star[] = {{500, 100}, {780, 1250}, {80, 450}, {920, 450}, {220, 1250}};
  path.AddPolygon(star, 5);
  Pen outline(Color(255, 0, 0, 0), 3);
  for (auto _ : state) {
    if (state.range(0) == 0)
      page.g.FillPath(&brush, &path);
    else
      page.g.DrawPath(&outline, &path);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GradientShapeParts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The paragraph engine measures every run of a line as it grows.
void BM_MeasureString(benchmark::State& state) {
  Page page;
  Font font(QStringLiteral("Arial"), 12, FontStyleRegular, UnitPoint);
  // This is a copy, so the flag set next does not change the shared typographic format.
  StringFormat format(StringFormat::GenericTypographic());
  format.SetFormatFlags(StringFormatFlagsMeasureTrailingSpaces);
  const QString run = QStringLiteral("ecuaciones");
  RectF box;
  for (auto _ : state) {
    // A length of -1 measures the whole string, and the empty layout rectangle sets no limit, so
    // the text is not wrapped.
    page.g.MeasureString(run, -1, &font, RectF(0, 0, 0, 0), &format, &box);
    benchmark::DoNotOptimize(box);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeasureString);

}  // namespace

int main(int argc, char** argv) {
  // Qt reads this variable when the application object is built, so it is set before. The final 0
  // keeps a value already in the environment, which lets a caller choose another platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);  // fonts need the application object
  // Initialize takes the options it knows out of argv; whatever is left is reported as an error
  // and ends the program with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
