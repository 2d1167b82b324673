// A full paint of a 1000 x 1400 double-buffered window with 30 filled controls: the back buffer is kept,
// so each paint is one drawing pass into it and one copy to the target. Reported beside the same drawing
// straight into a bitmap (the pass without the window machinery) and a plain 24-bit copy.
#include "common/Background.h"
#include "page/CtrlObject.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/DCGraphics.h"
#include "platform/win32/Gdi.h"
#include "shell/WndContainer.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 1400;

struct Filled : TCtrlObject {
  Filled(int i) : Argb(0xFF000000u | (static_cast<uint32_t>(i) * 0x00070B13u)) {
    SetLeft(20 + (i % 5) * 190);
    SetTop(20 + (i / 5) * 220);
    SetWidth(170);
    SetHeight(200);
  }
  void Paint(Gdiplus::Graphics* g, int x, int y, uint16_t) override {
    Gdiplus::SolidBrush brush{Gdiplus::Color(Argb)};
    g->FillRectangle(&brush, Gdiplus::Rect(Left() - x, Top() - y, Width(), Height()));
  }
  uint32_t Argb;
};

struct Target {
  Target() {
    BITMAPINFO info;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = kHeight;
    info.bmiHeader.biBitCount = 24;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    SelectObject(dc, bitmap);
  }
  ~Target() {
    SelectObject(dc, nullptr);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
};

void BM_ContainerPaint(benchmark::State& state) {
  TWndContainer window;  // no native window: painted straight into the target context
  window.Resize(kWidth, kHeight);
  window.Background()->SetBackMode(1);
  for (int i = 0; i < 30; ++i) window.InsertControl(new Filled(i));  // owned by the window
  Target target;
  window.Paint(target.dc);  // makes the back buffer once
  for (auto _ : state) window.Paint(target.dc);
}
BENCHMARK(BM_ContainerPaint)->Unit(benchmark::kMillisecond);

void BM_DrawingPassOnly(benchmark::State& state) {
  Target target;
  TBackground background;
  background.SetSize(kWidth, kHeight);
  std::vector<std::unique_ptr<Filled>> controls;
  for (int i = 0; i < 30; ++i) controls.push_back(std::make_unique<Filled>(i));
  for (auto _ : state) {
    auto g = CreateDCGraphics(target.dc);
    g->Clear(Gdiplus::Color(0xFFFFFFFF));
    background.Draw(g.get());
    for (auto& c : controls) c->PaintControl(g.get(), 0, 0, clLayerMiddle);
  }
}
BENCHMARK(BM_DrawingPassOnly)->Unit(benchmark::kMillisecond);

void BM_BlitOnly(benchmark::State& state) {
  Target from;
  Target to;
  for (auto _ : state) BitBlt(to.dc, 0, 0, kWidth, kHeight, from.dc, 0, 0, SRCCOPY);
}
BENCHMARK(BM_BlitOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
