// Paragraph layout and paint: about 2,500 characters of mixed runs (bold, italic, colours, a link, a tip,
// a bullet tab and a symbol) laid out justified at 1000 pixels and painted into a 1000 x 1400 bitmap. The
// same text with the same runs goes through Qt's own QTextLayout into a QImage of the same size, in the
// same program, as the reference.
#include "page/Paragraph.h"
#include "platform/gdiplus/Gdiplus.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 1400;

// One run of the sample: its words and how it is dressed.
struct TRun {
  QString Text;
  bool Bold = false;
  bool Italic = false;
  TColor Color = 0;
};

// Words of 2 to 10 random letters, so that the measurer's memory of words and prefixes helps no more than
// it does with real text.
std::vector<TRun> SampleRuns() {
  std::mt19937 random(2026);
  std::vector<TRun> runs;
  int chars = 0;
  for (int i = 0; chars < 2500; ++i) {
    TRun run;
    for (int w = 0; w < 6; ++w) {
      const int length = 2 + int(random() % 9);
      for (int k = 0; k < length; ++k) run.Text += QChar(u'a' + char16_t(random() % 26));
      run.Text += u' ';
    }
    run.Bold = i % 3 == 1;
    run.Italic = i % 5 == 2;
    run.Color = i % 4 == 3 ? TColor(0x2040C0) : 0;
    chars += int(run.Text.size());
    runs.push_back(run);
  }
  return runs;
}

QString SampleMarkup() {
  QString markup = QStringLiteral("<T 3>");
  int i = 0;
  for (const TRun& run : SampleRuns()) {
    QString tags;
    if (run.Bold) tags += QStringLiteral("<B>");
    if (run.Italic) tags += QStringLiteral("<I>");
    if (run.Color) tags += QStringLiteral("<C 2040C0>");
    QString text = run.Text;
    if (i % 9 == 4) text = QStringLiteral("<L 12>") + text + QStringLiteral("<l>");
    if (i % 11 == 6) text = QStringLiteral("<M tip>") + text + QStringLiteral("<m>");
    if (i % 13 == 8) text += QStringLiteral("<G alfa> ");
    markup += tags + text + QStringLiteral("<b><i><c>");
    ++i;
  }
  return markup;
}

// The sample paragraph in 10-point Arial at the page width with the given alignment, and a page-sized
// bitmap to draw it into.
struct TSample {
  explicit TSample(int alignment) {
    paragraph.SetFont(&font);
    paragraph.SetWidth(kWidth);
    paragraph.SetAlignment(alignment);
    paragraph.SetText(SampleMarkup());
  }
  TParagraph paragraph;
  TTextFont font{QStringLiteral("Arial"), 10};
  Gdiplus::Bitmap bitmap{kWidth, kHeight, Gdiplus::PixelFormat32bppARGB};
};

void ParagraphLayoutAndPaint(benchmark::State& state) {
  TSample sample(int(state.range(0)));
  TParagraph& paragraph = sample.paragraph;
  Gdiplus::Bitmap& bitmap = sample.bitmap;
  for (auto _ : state) {
    Gdiplus::Graphics graphics(&bitmap);
    graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
    paragraph.SetText(paragraph.GetText());  // every round lays out again
    paragraph.Draw(&graphics, 0, 0);
    benchmark::DoNotOptimize(paragraph.Height());
  }
  state.counters["lines"] = double(paragraph.Lines().size());
}
// Justified (3): runs end at every space. Left-aligned (0): a run keeps its spaces, so the reader measures
// ever longer prefixes of the line.
BENCHMARK(ParagraphLayoutAndPaint)->ArgName("alignment")->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);

void ParagraphLayoutOnly(benchmark::State& state) {
  TSample sample(int(state.range(0)));
  TParagraph& paragraph = sample.paragraph;
  Gdiplus::Bitmap& bitmap = sample.bitmap;
  Gdiplus::Graphics graphics(&bitmap);
  for (auto _ : state) {
    paragraph.Layout(&graphics);
    benchmark::DoNotOptimize(paragraph.Height());
  }
  state.counters["lines"] = double(paragraph.Lines().size());
}
BENCHMARK(ParagraphLayoutOnly)->ArgName("alignment")->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);

void ParagraphPaintOnly(benchmark::State& state) {
  TSample sample(3);
  TParagraph& paragraph = sample.paragraph;
  Gdiplus::Bitmap& bitmap = sample.bitmap;
  for (auto _ : state) {
    Gdiplus::Graphics graphics(&bitmap);
    graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
    paragraph.Draw(&graphics, 0, 0);
  }
}
BENCHMARK(ParagraphPaintOnly)->Unit(benchmark::kMillisecond);

void QtTextLayoutAndPaint(benchmark::State& state) {
  QString text;
  QList<QTextLayout::FormatRange> formats;
  // The face the drawing layer draws "Arial" with, at the same 10 points.
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPointSizeF(10);
  for (const TRun& run : SampleRuns()) {
    QTextLayout::FormatRange range;
    range.start = int(text.size());
    range.length = int(run.Text.size());
    range.format.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
    range.format.setFontItalic(run.Italic);
    range.format.setForeground(QColor(run.Color & 0xFF, (run.Color >> 8) & 0xFF, (run.Color >> 16) & 0xFF));
    formats << range;
    text += run.Text;
  }
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  int lines = 0;
  for (auto _ : state) {
    image.fill(Qt::white);
    QTextLayout layout(text, font);
    layout.setFormats(formats);
    QTextOption option;
    option.setAlignment(Qt::AlignJustify);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(kWidth);
      line.setPosition(QPointF(0, y));
      y += line.height() + 1;
      ++lines;
    }
    layout.endLayout();
    QPainter painter(&image);
    layout.draw(&painter, QPointF(0, 0));
  }
  state.counters["lines"] = double(lines);
}
BENCHMARK(QtTextLayoutAndPaint)->Unit(benchmark::kMillisecond);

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
