// Playing an enhanced metafile of some 5,000 records (polygons, lines and text) into a 1000 x 700
// rectangle, beside drawing the same shapes straight through the drawing layer.
#include "platform/gdiplus/Gdiplus.h"

#include "platform/gdiplus/MetafileWriter.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

using namespace Gdiplus;

namespace {

// The metafile, the bitmaps and the target rectangle share this size, so playing involves no
// scaling.
constexpr int kWidth = 1000, kHeight = 700;
// A group takes 16 calls of the metafile writer: four to make and select the pen and brush, ten
// for the shapes and two to delete. 312 * 16 = 4992, close to the 5,000 records wanted.
constexpr int kGroups = 312;  // each: a pen and a brush made and chosen, four polygons, four lines, two texts

// The shapes of one group, in the metafile's device pixels (which map 1:1 onto the rectangle).
struct TGroup {
  uint32_t pen, brush;  // 0x00BBGGRR
  std::vector<std::vector<QPoint>> polygons, lines;
  std::vector<QPoint> textAt;
};

// Colours and places follow from the group number alone, so both benchmarks draw the same picture
// on every run. Group 10, for example, lies at x = 970 % 880 = 90 and y = 610 % 610 = 0.
std::vector<TGroup> Scene() {
  std::vector<TGroup> scene;
  for (int g = 0; g < kGroups; ++g) {
    TGroup group;
    group.pen = testsupport::Rgb((g * 37) % 256, (g * 11) % 256, 80);
    group.brush = testsupport::Rgb(200, (g * 53) % 256, (g * 29) % 256);
    const int x = (g * 97) % (kWidth - 120), y = (g * 61) % (kHeight - 90);
    for (int i = 0; i < 4; ++i) {
      // The four copies step by 25 and 15 pixels and so overlap; the last is at x + 75, y + 45.
      const int px = x + i * 25, py = y + i * 15;
      group.polygons.push_back({{px, py}, {px + 40, py + 5}, {px + 50, py + 30}, {px + 30, py + 50}, {px + 5, py + 40}, {px - 5, py + 20}});
      group.lines.push_back({{px, py + 60}, {px + 30, py + 70}, {px + 60, py + 62}, {px + 90, py + 80}});
    }
    group.textAt = {{x, y + 40}, {x + 10, y + 70}};
    scene.push_back(std::move(group));
  }
  return scene;
}

const QString kText = QStringLiteral("Agua");

QByteArray SceneMetafile(const std::vector<TGroup>& scene) {
  testsupport::TEmfWriter emf(kWidth, kHeight, 8);
  // The font is made and selected once in slot 3 and serves the whole scene. Its negative height
  // asks for a character height of 14 pixels, the size of the font in the direct drawing.
  emf.Font(3, -14, QStringLiteral("Arial")).Select(3).BkMode(1).TextColour(0);
  for (const TGroup& g : scene) {
    emf.CreatePen(1, 1, g.pen).Select(1).CreateBrush(2, g.brush).Select(2);
    for (const auto& p : g.polygons) emf.Polygon16(p);
    for (const auto& l : g.lines) emf.Polyline16(l);
    for (const QPoint& t : g.textAt) emf.Text(t.x(), t.y(), kText);
    // Frees slots 1 and 2, which the next group fills again with its own pen and brush.
    emf.Delete(1).Delete(2);
  }
  return emf.Finish();
}

// Red is in the lowest byte of the stored colour. The pen of group 1 is 0x00500B25, which gives
// red 37, green 11 and blue 80.
Color Argb(uint32_t colorRef) {
  return Color(uint8_t(colorRef & 0xFF), uint8_t((colorRef >> 8) & 0xFF), uint8_t((colorRef >> 16) & 0xFF));
}

void BM_PlayMetafile(benchmark::State& state) {
  const QByteArray bytes = SceneMetafile(Scene());
  // The metafile is written and loaded before the loop, so the rounds measure playing alone.
  Metafile picture(bytes);
  Bitmap bmp(kWidth, kHeight, PixelFormat32bppRGB);
  Graphics g(&bmp);
  for (auto _ : state) g.DrawImage(&picture, Rect(0, 0, kWidth, kHeight));
  // Describes the last play. The rounds play the same bytes, so one look after the loop is enough
  // to find a play that broke off and to count the records.
  const MetafilePlayInfo info = picture.LastPlayInfo();
  if (info.Faulted) state.SkipWithError("the scene's metafile did not play to its end");
  state.counters["records"] = info.Records;
  state.SetItemsProcessed(state.iterations() * info.Records);
}
BENCHMARK(BM_PlayMetafile)->Unit(benchmark::kMillisecond);

void BM_DrawSameShapesDirectly(benchmark::State& state) {
  const std::vector<TGroup> scene = Scene();
  Bitmap bmp(kWidth, kHeight, PixelFormat32bppRGB);
  Graphics g(&bmp);
  const Font font(QStringLiteral("Arial"), 14, FontStyleRegular, UnitPixel);
  SolidBrush black(Color(0xFF000000));
  for (auto _ : state) {
    for (const TGroup& group : scene) {
      // Pen and brush are made inside the loop because the metafile also creates them anew for
      // each group. The font stays outside, as it is made once there too.
      Pen pen(Argb(group.pen), 1);
      SolidBrush brush(Argb(group.brush));
      std::vector<Point> points;
      for (const auto& p : group.polygons) {
        points.assign(p.size(), Point());
        for (size_t i = 0; i < p.size(); ++i) points[i] = Point(p[i].x(), p[i].y());
        // A polygon record both fills and outlines its shape, so it takes two calls here, with the
        // fill first so that it does not cover the outline.
        g.FillPolygon(&brush, points.data(), int(points.size()));
        g.DrawPolygon(&pen, points.data(), int(points.size()));
      }
      for (const auto& l : group.lines) {
        points.assign(l.size(), Point());
        for (size_t i = 0; i < l.size(); ++i) points[i] = Point(l[i].x(), l[i].y());
        g.DrawLines(&pen, points.data(), int(points.size()));
      }
      for (const QPoint& t : group.textAt)
        g.DrawString(kText, int(kText.size()), &font, PointF(REAL(t.x()), REAL(t.y())), &black);
    }
  }
  // Counts whole scenes, whereas the metafile benchmark counts records. Compare the two by time
  // and not by items per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawSameShapesDirectly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform when it is made. The final 0
  // keeps a value that the user has already set.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);  // fonts need the application object
  benchmark::Initialize(&argc, argv);
  // Options left over after Initialize end the program with code 1, so a mistyped filter does not
  // start a full run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
