// The skin: a switch from skin 5 to skin 0 and back (packages as the skin generator writes them), beside
// decoding the same PNG pictures with QImage alone; and the layered render of a 500 × 300 dialog with a
// nine-slice frame, beside a plain fill of a bitmap of that size and its copy to another.
#include "SkinGen.h"

#include "common/Background.h"
#include "page/CtrlCommon.h"
#include "page/MainStyleList.h"
#include "shell/WndDialog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

struct TSkinFiles {
  TSkinFiles() {
    WriteSkinFiles(Dir.path());
    Skin0 = QDir(Dir.path()).filePath(QStringLiteral("voziv.dat"));
    Skin5 = QDir(Dir.path()).filePath(QStringLiteral("noche.dat"));
    QFile::copy(Skin0, Skin5);
  }
  QTemporaryDir Dir;
  QString Skin0;
  QString Skin5;
};

TSkinFiles& Files() {
  static TSkinFiles files;
  return files;
}

void BM_SkinSwitch_5_0_5(benchmark::State& state) {
  TMainStyleList list(Files().Skin0);
  list.Add(std::make_unique<TMainStyleObject>(5, Files().Skin5, false));
  list.SelectStyle(5);
  for (auto _ : state) {
    list.SelectStyle(0);
    list.SelectStyle(5);
    benchmark::DoNotOptimize(StyleList);
  }
}
BENCHMARK(BM_SkinSwitch_5_0_5)->Unit(benchmark::kMillisecond);

// The anchor: the PNG pictures the two switches decode (the shared pictures and the background, twice).
void BM_QImageDecodesTheSamePngs(benchmark::State& state) {
  std::vector<QByteArray> pngs;
  for (const TPackageEntry& e : SkinEntries()) {
    const QString name = e.Name;
    if (name == u"ParaButton.png" || name == u"FondoTextura.png" || name.startsWith(u"TabImage") ||
        name.startsWith(u"Flash") || name.startsWith(u"Grp") || name.startsWith(u"ToolPo"))
      pngs.push_back(e.Data);
  }
  for (auto _ : state) {
    for (int twice = 0; twice < 2; ++twice)
      for (const QByteArray& png : pngs) {
        QImage image;
        image.loadFromData(png);
        benchmark::DoNotOptimize(image.bits());
      }
  }
}
BENCHMARK(BM_QImageDecodesTheSamePngs)->Unit(benchmark::kMillisecond);

void BM_LayeredRender_500x300(benchmark::State& state) {
  TMainStyleList list(Files().Skin0);
  list.SelectStyle(0);
  auto* dialog = new TWndDialog;  // freed with its native window
  TBackInfo frame;
  frame.SizeLT = {12, 32};
  frame.SizeLB = {12, 16};
  frame.SizeRT = {12, 32};
  frame.SizeRB = {12, 16};
  frame.StRect = {8, 32, 8, 16};
  frame.ClRect = {24, 48, 24, 64};
  frame.BkRect = {8, 4, 8, 12};
  dialog->Background()->SetBackMode(3);
  dialog->Background()->LoadImage(SkinPackage, QStringLiteral("DialogoA.png"));
  dialog->Background()->SetBackInfo(frame);
  dialog->SetBounds(100, 100, 500, 300);
  dialog->Show(true);
  for (auto _ : state) dialog->Update();
  dialog->DestroyHandle();
}
BENCHMARK(BM_LayeredRender_500x300)->Unit(benchmark::kMicrosecond);

// The anchor: a plain fill of a 500 × 300 ARGB bitmap and its copy to another.
void BM_PlainFillAndBlit_500x300(benchmark::State& state) {
  QImage source(500, 300, QImage::Format_ARGB32_Premultiplied);
  QImage target(500, 300, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    source.fill(0xFFFFFFFF);
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, source);
    painter.end();
    benchmark::DoNotOptimize(target.bits());
  }
}
BENCHMARK(BM_PlainFillAndBlit_500x300)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  InitControlResources();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeControlResources();
  return 0;
}
