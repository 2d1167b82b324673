// Reading element files through the content streams: a scrambled file against the same bytes read raw,
// sequentially in 64 KB pieces (how content delivery sends a file) and at random 4 KB blocks (how a media
// reader seeks).
#include "common/DecCrcStream.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int64_t kFileSize = 8 << 20;

std::unique_ptr<TMemoryStream> MakeFile(bool scrambled) {
  std::vector<uint8_t> bytes(kFileSize);
  std::mt19937 random(7);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  if (scrambled) ScrambleContent(bytes.data(), bytes.size());
  auto stream = std::make_unique<TMemoryStream>();
  stream->WriteBuffer(bytes.data(), kFileSize);
  stream->SetPosition(0);
  return stream;
}

std::unique_ptr<TStream> Open(bool scrambled) {
  return WrapContentStream(MakeFile(scrambled), scrambled ? kContentKindScrambled : kContentKindPlain);
}

void SequentialRead(benchmark::State& state) {
  auto stream = Open(state.range(0) != 0);
  std::vector<uint8_t> buffer(64 << 10);
  for (auto _ : state) {
    stream->SetPosition(0);
    while (stream->Read(buffer.data(), static_cast<int64_t>(buffer.size())) > 0) benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(SequentialRead)->ArgName("scrambled")->Arg(0)->Arg(1);

void RandomBlockRead(benchmark::State& state) {
  auto stream = Open(state.range(0) != 0);
  std::vector<uint8_t> buffer(4096);
  std::mt19937 random(11);
  std::uniform_int_distribution<int64_t> position(0, kFileSize - 4096);
  for (auto _ : state) {
    stream->SetPosition(position(random) | 1);  // unaligned, as a reader's seeks often are
    benchmark::DoNotOptimize(stream->Read(buffer.data(), 4096));
  }
  state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(RandomBlockRead)->ArgName("scrambled")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
