// Playing 10 s of 640x480 MPEG-1 video through a graph (source, splitter, decoder, renderer with its
// conversion to 32-bit pixels) as fast as a fast test clock lets it, beside a bare libavformat,
// libavcodec and libswscale loop over the same file: what the graph costs over the work itself.
#include "platform/dshow/BaseClasses.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/MediaDevices.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Writes the clip on the first call and returns the same path afterwards, so both benchmarks play
// one file. The static folder keeps it until the program ends. On failure the path is emptied, so
// callers must test for that, and a later call tries again.
QString ClipPath() {
  static QTemporaryDir folder;
  static QString path;
  if (!path.isEmpty()) return path;
  path = folder.filePath(QStringLiteral("bench.mpg"));
  QProcess ffmpeg;
  // 25 frames a second for 10 seconds makes 250 frames, with no sound track. The graph benchmark
  // relies on that number, and the bare loop on the size of 640x480.
  ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=s=640x480:r=25:d=10", "-c:v", "mpeg1video", "-q:v", "4", "-g", "12",
                                     "-an", "-f", "mpeg", path});
  if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
    std::fprintf(stderr, "ffmpeg could not write the clip\n");
    path.clear();
  }
  return path;
}

void BM_GraphPlaysMpeg1(benchmark::State& state) {
  const QString path = ClipPath();
  if (path.isEmpty()) {
    state.SkipWithError("no clip");
    return;
  }
  TTestMediaClock clock;
  clock.SetFast(true);
  // The clock is a local variable that the graphs reach through this global setting, so it must be
  // taken out again before the function returns.
  SetMediaClockSource(&clock);
  int64_t frames = 0;
  for (auto _ : state) {
    // The graph is built and released inside the loop, so its construction counts as part of a
    // round.
    CComPtr<IGraphBuilder> graph;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.ReceiveVoid());
    if (FAILED(graph->RenderFile(reinterpret_cast<const char16_t*>(path.utf16()), nullptr))) {
      state.SkipWithError("the graph does not render the clip");
      // Leaves the loop and not the function, so the clock source is still reset below.
      break;
    }
    // Set before Run, so that the video window does not show itself when playing starts.
    graph.As<IVideoWindow>(IID_IVideoWindow)->put_AutoShow(OAFALSE);
    CComPtr<IMediaControl> control = graph.As<IMediaControl>(IID_IMediaControl);
    CComPtr<IMediaEvent> events = graph.As<IMediaEvent>(IID_IMediaEvent);
    control->Run();
    LONG code = 0;
    // Run returns while the clip is still playing. This waits for its end, for at most 60 seconds,
    // before the graph is stopped.
    events->WaitForCompletion(60000, &code);
    control->Stop();
    // Taken from the clip's length and not counted, so it must change with the rate or duration
    // given to ffmpeg.
    frames += 250;
  }
  SetMediaClockSource(nullptr);
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_GraphPlaysMpeg1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareDecodeAndConvert(benchmark::State& state) {
  const QString path = ClipPath();
  if (path.isEmpty()) {
    state.SkipWithError("no clip");
    return;
  }
  const QByteArray file = path.toUtf8();
  int64_t frames = 0;
  // One picture of 640 * 480 * 4 = 1,228,800 bytes, overwritten by each frame.
  std::vector<uint8_t> pixels(640 * 480 * 4);
  for (auto _ : state) {
    AVFormatContext* format = nullptr;
    avformat_open_input(&format, file.constData(), nullptr, nullptr);
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[index]->codecpar);
    // Slice threads share the work within one frame, whereas frame threads would hold several
    // frames back. A count of 0 lets libavcodec choose the number of threads. Both must be set
    // before the codec is opened.
    context->thread_type = FF_THREAD_SLICE;
    context->thread_count = 0;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    uint8_t* target[4] = {pixels.data(), nullptr, nullptr, nullptr};
    // BGRA is a packed format, so just the first plane is used, with rows of 640 * 4 = 2560 bytes.
    int stride[4] = {640 * 4, 0, 0, 0};
    // A packet can give no frame, one or several, so frames are taken until the decoder reports
    // that it needs more input or has ended.
    const auto drain = [&] {
      while (avcodec_receive_frame(context, frame) >= 0) {
        // Makes the converter for the first frame and returns the same one while sizes and format
        // stay unchanged. Source and target have the same size here, so the work is the pixel
        // conversion.
        scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), 640,
                                      480, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, target, stride);
        ++frames;
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == index) {
        avcodec_send_packet(context, packet);
        drain();
      }
      // Also needed for packets of other streams, since av_read_frame hands over a reference that
      // the caller must release.
      av_packet_unref(packet);
    }
    // An empty packet tells the decoder that the input has ended. It then gives out the frames it
    // was still holding back, which would be missing from the count without this second drain.
    avcodec_send_packet(context, nullptr);
    drain();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
  }
  benchmark::DoNotOptimize(pixels.data());
  state.SetItemsProcessed(frames);
}
// Wall time is used because the decoder's own threads do part of the work, which the CPU time of
// the benchmark's thread would leave out.
BENCHMARK(BM_BareDecodeAndConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Qt needs its application object before a window is made. It also takes its own options out of
  // argv before the benchmark library reads the rest.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
