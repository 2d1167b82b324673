// The decoder library's filter demuxing and delivering a 30 s WMV (320x240 WMV2 with WMA2) from memory into
// sinks that take every sample and do nothing with it: connection, reader, sample buffers and queues,
// beside a bare libavformat av_read_frame loop over the same bytes, which is the work itself.
#include "decoder/AsfReaderFilter.h"
#include "media/GraphBuilder.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The clip is made on the first call and kept for the program's life, so both benchmarks read
// identical bytes and neither times ffmpeg. Any failure leaves the vector empty, which is also
// kept: callers must test for it and skip.
const std::vector<uint8_t>& ClipBytes() {
  static std::vector<uint8_t> bytes = [] {
    // mkdtemp writes the chosen name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/voziv-decoder-bench-XXXXXX";
    std::vector<uint8_t> data;
    if (mkdtemp(folder) == nullptr) return data;
    const std::string path = std::string(folder) + "/bench.wmv";
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=320x240:r=25:d=30 -f lavfi -i "
        "sine=frequency=1000:sample_rate=44100:duration=30 -c:v wmv2 -b:v 800k -g 12 -c:a wmav2 " + path;
    if (std::system(command.c_str()) == 0) {
      std::ifstream in(path, std::ios::binary);
      data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // rmdir removes only an empty folder, so the clip goes first. The bytes are already in memory
    // by then.
    std::remove(path.c_str());
    ::rmdir(folder);
    if (data.empty()) std::fprintf(stderr, "ffmpeg could not write the clip\n");
    return data;
  }();
  return bytes;
}

constexpr CLSID kBenchSink = {0x2B0C5E11, 0x4D2A, 0x4C55, {0x90, 0x1E, 0x3A, 0x61, 0x0B, 0x7C, 0x22, 0x02}};

// The pin and the sink refer to each other. The pin's constructor and EndOfStream are defined
// after CNullSink, because calling Ended needs the complete class.
class CNullSink;

class CNullPin : public CBaseInputPin {
 public:
  CNullPin(CNullSink* filter, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  // The base class decides first whether the sample is accepted; only S_OK is counted, so a
  // refused sample does not raise the reported rate.
  HRESULT Receive(IMediaSample* sample) override {
    const HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr == S_OK) ++Samples;
    return hr;
  }
  HRESULT EndOfStream() override;
  long Samples = 0;

 private:
  CNullSink* FSink;
};

// Takes every sample and counts the ends of stream.
class CNullSink : public CBaseFilter {
 public:
  CNullSink() : CBaseFilter(u"null sink", nullptr, &FLock, kBenchSink), FPin(this, &FLock) {}
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override { return index == 0 ? &FPin : nullptr; }
  CNullPin* Input() { return &FPin; }
  // The flag is set under the lock, so a waiter cannot test it, miss the notification and then
  // sleep. The flag is never reset, which is why each iteration makes new sinks.
  void Ended() {
    {
      std::lock_guard<std::mutex> lock(FEndLock);
      FEnded = true;
    }
    FEnd.notify_all();
  }
  // Returns at once if the end has already come, since the predicate is tested before sleeping.
  // There is no timeout: the end of stream must reach this pin.
  void WaitForEnd() {
    std::unique_lock<std::mutex> lock(FEndLock);
    FEnd.wait(lock, [this] { return FEnded; });
  }

 private:
  CCritSec FLock;
  CNullPin FPin;
  std::mutex FEndLock;
  std::condition_variable FEnd;
  bool FEnded = false;
};

CNullPin::CNullPin(CNullSink* filter, CCritSec* lock)
    : CBaseInputPin(u"null input", filter, lock, nullptr, u"In"), FSink(filter) {}

HRESULT CNullPin::EndOfStream() {
  FSink->Ended();
  return S_OK;
}

// Returns the pin with the reference that Next handed out, so the caller must adopt or release it.
// An index past the last pin gives null, which is what ends the loops over the output pins.
IPin* PinAt(IBaseFilter* filter, int index) {
  CComPtr<IEnumPins> pins;
  filter->EnumPins(pins.Receive());
  if (index > 0) pins->Skip(static_cast<ULONG>(index));
  IPin* pin = nullptr;
  return pins->Next(1, &pin, nullptr) == S_OK ? pin : nullptr;
}

void BM_FilterDeliversWmvIntoNullSinks(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = ClipBytes();
  if (bytes.empty()) {
    state.SkipWithError("no clip");
    return;
  }
  int64_t samples = 0;
  for (auto _ : state) {
    // The program's own source over a memory stream, as a book's film plays.
    auto memory = std::make_unique<TMemoryStream>();
    memory->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    memory->SetPosition(0);
    CMediaType mt(MEDIATYPE_Stream);
    mt.SetSubtype(MEDIASUBTYPE_Asf);
    HRESULT hr = S_OK;
    // release() ends the unique_ptr's ownership, so the stream is not deleted here when memory
    // goes out of scope.
    CComPtr<IBaseFilter> source(static_cast<IBaseFilter*>(new CFileReader(new CFileStream(memory.release(), true), mt, &hr)));
    CComPtr<IBaseFilter> filter(static_cast<IBaseFilter*>(
        static_cast<CAsfReaderFilter*>(CAsfReaderFilter::CreateInstance(nullptr, nullptr))));
    CComPtr<IPin> output = CComPtr<IPin>::Adopt(PinAt(source.Get(), 0));
    CComPtr<IPin> input = CComPtr<IPin>::Adopt(PinAt(filter.Get(), 0));
    if (FAILED(output->Connect(input.Get(), &mt))) {
      state.SkipWithError("the filter does not take the clip");
      break;
    }
    std::vector<CComPtr<CNullSink>> sinks;
    // Pin 0 is the filter's input, so the outputs start at 1. They are looked up only after the
    // input is connected, and each one found gets its own sink.
    for (int i = 1; IPin* pin = PinAt(filter.Get(), i); ++i) {
      CComPtr<IPin> out = CComPtr<IPin>::Adopt(pin);
      sinks.emplace_back(new CNullSink());
      out->Connect(sinks.back()->Input(), nullptr);
    }
    // The sinks are paused before the filter so that they are ready to receive when it starts
    // delivering. After that, all ends of stream are awaited before anything is stopped.
    for (auto& sink : sinks) sink->Pause();
    filter->Pause();
    for (auto& sink : sinks) sink->WaitForEnd();
    for (auto& sink : sinks) sink->Stop();
    filter->Stop();
    // The counts are read only after the sinks and the filter have been stopped, when no more
    // samples are expected.
    for (auto& sink : sinks) {
      samples += sink->Input()->Samples;
      sink->Input()->Disconnect();
    }
    // Both ends of a connection are disconnected, as each pin holds its own link to the other.
    // These pins are not adopted by a smart pointer, hence the explicit Release.
    for (int i = 1; IPin* pin = PinAt(filter.Get(), i); ++i) {
      pin->Disconnect();
      pin->Release();
    }
    input->Disconnect();
    output->Disconnect();
  }
  state.SetItemsProcessed(samples);
}

// The read position of one pass over the clip. The bytes are borrowed from ClipBytes, and a new
// object for each iteration starts again at 0.
struct TMemoryIo {
  const std::vector<uint8_t>* bytes;
  int64_t position = 0;
};

void BM_BareReadFrameLoop(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = ClipBytes();
  if (bytes.empty()) {
    state.SkipWithError("no clip");
    return;
  }
  int64_t packets = 0;
  for (auto _ : state) {
    TMemoryIo io{&bytes};
    auto* buffer = static_cast<unsigned char*>(av_malloc(64 * 1024));
    AVIOContext* context = avio_alloc_context(
        buffer, 64 * 1024, 0, &io,
        [](void* opaque, uint8_t* out, int size) -> int {
          auto* self = static_cast<TMemoryIo*>(opaque);
          const int64_t left = static_cast<int64_t>(self->bytes->size()) - self->position;
          // libavformat expects AVERROR_EOF at the end of the data, not a count of 0.
          if (left <= 0) return AVERROR_EOF;
          const int n = static_cast<int>(std::min<int64_t>(size, left));
          std::memcpy(out, self->bytes->data() + self->position, static_cast<size_t>(n));
          self->position += n;
          return n;
        },
        nullptr,
        [](void* opaque, int64_t offset, int whence) -> int64_t {
          auto* self = static_cast<TMemoryIo*>(opaque);
          // AVSEEK_SIZE asks for the total size and must not move the position. AVSEEK_FORCE is
          // only a modifier bit, so it is masked off before each comparison. With position at 100,
          // SEEK_CUR and an offset of 20 give 120; the last case counts from the end.
          if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) return static_cast<int64_t>(self->bytes->size());
          self->position = (whence & ~AVSEEK_FORCE) == SEEK_SET ? offset
                           : (whence & ~AVSEEK_FORCE) == SEEK_CUR ? self->position + offset
                                                                  : static_cast<int64_t>(self->bytes->size()) + offset;
          return self->position;
        });
    AVFormatContext* format = avformat_alloc_context();
    format->pb = context;
    // Marks the I/O context as the caller's own, so avformat_close_input leaves it alone and it is
    // freed by hand below.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&format, nullptr, av_find_input_format("asf"), nullptr) < 0) {
      state.SkipWithError("libavformat does not open the clip");
      break;
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
      ++packets;
      benchmark::DoNotOptimize(packet->data);
      // Each packet read holds a reference to its data, which has to be dropped before the packet
      // is used again.
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    // The buffer is freed through the context because libavformat may have replaced the one
    // allocated above; the local pointer could be stale.
    av_freep(&context->buffer);
    avio_context_free(&context);
  }
  state.SetItemsProcessed(packets);
}

}  // namespace

// The benchmark thread sleeps in WaitForEnd, and its CPU time would leave out work done on other
// threads. Wall-clock time is used for both runs so that their rates compare.
BENCHMARK(BM_FilterDeliversWmvIntoNullSinks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareReadFrameLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
