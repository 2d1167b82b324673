// The picture window's animation: one frame of a 1000 × 700 window showing an animated GIF (the timer
// selects the next frame, then the window renders its frame, the stretched picture and its button, and
// updates its layered surface), beside QPainter drawing that frame stretched into an ARGB image of the same
// size.
#include "GifBuilder.h"
#include "SkinGen.h"

#include "common/Background.h"
#include "page/CtrlCommon.h"
#include "page/MainStyleList.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/Window.h"
#include "shell/WndToolImage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr DWORD kFrameDelay = 100;  // ms, both frames

// A 2-frame GIF, stretched over the window: a dark blue frame, then an orange one (the tests' builder makes
// pictures of a few pixels; the stretch to the window's size is the cost either way).
QByteArray AnimatedPicture() { return gifbuilder::Animated({10, 10}, 2, 2, 0x203080, 0xF09020); }

struct TSkin {
  TSkin() {
    WriteSkinFiles(Dir.path());
    List = std::make_unique<TMainStyleList>(QDir(Dir.path()).filePath(QStringLiteral("voziv.dat")));
    List->SelectStyle(0);
  }
  QTemporaryDir Dir;
  std::unique_ptr<TMainStyleList> List;
};

void BM_PictureWindowAnimationFrame_1000x700(benchmark::State& state) {
  TSkin skin;
  SetManualTimerClock(true);
  auto* window = new TWndToolImage;  // freed with its native window
  const TRect& client = window->Background()->GetBackInfo().ClRect;
  window->SetRequestedSize(kWidth - client.Left - client.Right, kHeight - client.Top - client.Bottom);
  window->SetImage(Gdiplus::Image::FromBytes(AnimatedPicture()));
  window->Show(true);
  if (window->Width() != kWidth || window->Height() != kHeight || !window->Animation().Running()) {
    state.SkipWithError("the window is not 1000 x 700 or does not animate");
  } else {
    for (auto _ : state) {
      AdvanceTimerClock(kFrameDelay);  // the timer selects the next frame
      window->Update();                // render and layered update
    }
  }
  window->DestroyHandle();
  SetManualTimerClock(false);
}
BENCHMARK(BM_PictureWindowAnimationFrame_1000x700)->Unit(benchmark::kMillisecond);

// The anchor: QPainter drawing the GIF's frames, in turn, stretched into a 1000 × 700 ARGB image (smooth,
// as the window draws its picture).
void BM_QPainterDrawsTheFrame_1000x700(benchmark::State& state) {
  QByteArray bytes = AnimatedPicture();
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "gif");
  std::vector<QImage> frames;
  for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
    frames.push_back(frame.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  if (frames.size() != 2) {
    state.SkipWithError("the GIF has not two frames");
    return;
  }
  QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  size_t next = 0;
  for (auto _ : state) {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, kWidth, kHeight), frames[next]);
    painter.end();
    next = (next + 1) % frames.size();
    benchmark::DoNotOptimize(target.bits());
  }
}
BENCHMARK(BM_QPainterDrawsTheFrame_1000x700)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A desktop large enough for the window (the offscreen platform's own screen is smaller).
  QTemporaryDir screens;
  const QString config = QDir(screens.path()).filePath(QStringLiteral("screens.json"));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(R"({"screens": [{"name": "Bench", "x": 0, "y": 0, "width": 1920, "height": 1080,
                              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  file.close();
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.toLocal8Bit()).constData(), 1);
  QApplication app(argc, argv);
  InitControlResources();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeControlResources();
  return 0;
}
