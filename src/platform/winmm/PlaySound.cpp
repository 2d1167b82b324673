/*
 * Decodes a WAVE file into 16-bit samples and feeds them to the media layer's sound output. Both
 * PlaySoundW forms end in the one that takes bytes: ReadWave turns them into a TWave, and Play
 * writes that out on the caller's thread or, for SND_ASYNC, on the thread of the single
 * TSoundPlayer. A new sound first stops and joins that thread. A recorder, when set, answers a
 * call before anything else is looked at.
 */
#include "platform/winmm/PlaySound.h"

#include "platform/dshow/MediaDevices.h"
#include "platform/win32/Messages.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct TWave {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> frames;  // interleaved, at most two channels
};

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The PCM samples of a WAVE file, as signed 16-bit; false for anything else or a damaged file.
bool ReadWave(const uint8_t* data, size_t size, TWave& wave) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
  int bits = 0;
  int format = 0;
  size_t at = 12;
  const uint8_t* samples = nullptr;
  size_t sampleBytes = 0;
  while (at + 8 <= size) {
    const uint32_t length = U32(data + at + 4);
    const size_t body = at + 8;
    const size_t available = size - body;
    if (std::memcmp(data + at, "fmt ", 4) == 0 && length >= 16 && available >= 16) {
      format = U16(data + body);
      wave.channels = U16(data + body + 2);
      wave.rate = static_cast<int>(U32(data + body + 4));
      bits = U16(data + body + 14);
    } else if (std::memcmp(data + at, "data", 4) == 0) {
      // Reading ends at the first data chunk, so a format chunk has to come before it. A length
      // beyond the end of the file is cut to the bytes that are there.
      samples = data + body;
      sampleBytes = std::min<size_t>(length, available);
      break;
    }
    if (length > available) return false;
    // Chunks start at even offsets: a chunk of 5 bytes is followed by one byte of padding.
    at = body + length + (length & 1);
  }
  if (format != 1 || (bits != 8 && bits != 16) || wave.channels < 1 || wave.rate < 1000 || samples == nullptr)
    return false;
  const size_t bytesPerSample = static_cast<size_t>(bits / 8);
  // An incomplete last frame is dropped. With six 16-bit channels a frame takes 12 bytes, so 1205
  // bytes make 100 frames, of which the first two channels are kept: 200 samples.
  const size_t frameCount = sampleBytes / (bytesPerSample * static_cast<size_t>(wave.channels));
  const int outChannels = std::min(wave.channels, 2);
  wave.frames.resize(frameCount * static_cast<size_t>(outChannels));
  for (size_t f = 0; f < frameCount; ++f) {
    for (int c = 0; c < outChannels; ++c) {
      const uint8_t* p = samples + (f * static_cast<size_t>(wave.channels) + static_cast<size_t>(c)) * bytesPerSample;
      // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
      // 32512.
      const int16_t value = bits == 8 ? static_cast<int16_t>((p[0] - 128) << 8) : static_cast<int16_t>(U16(p));
      wave.frames[f * static_cast<size_t>(outChannels) + static_cast<size_t>(c)] = value;
    }
  }
  wave.channels = outChannels;
  return true;
}

// A short wait on the media time base, which the sound output's pace follows.
void Pause5Ms() {
  TMediaClockSource& clock = MediaClockSource();
  std::mutex lock;
  std::condition_variable wake;
  std::unique_lock<std::mutex> held(lock);
  const REFERENCE_TIME until = clock.Now() + 5 * MILLISECONDS;
  clock.WantTime(until);
  clock.WaitUntil(until, wake, held);
}

// Plays one wave to its end unless told to stop.
void Play(const TWave& wave, const std::atomic<bool>& stop) {
  std::unique_ptr<TAudioOutput> output = CreateAudioOutput();
  if (!output || !output->Open(wave.rate, wave.channels)) return;
  output->Start();
  const auto total = static_cast<int64_t>(wave.frames.size()) / wave.channels;
  int64_t written = 0;
  // Writing everything is not the end: the loop goes on until the output has played the last
  // frame, or the pause below would cut off what is still buffered. Write may take fewer frames
  // than offered, and the rest is offered again after the wait.
  while (!stop && (written < total || output->PlayedFrames() < total)) {
    if (written < total) written += output->Write(wave.frames.data() + written * wave.channels, total - written);
    Pause5Ms();
  }
  output->Pause();
}

class TSoundPlayer {
 public:
  ~TSoundPlayer() { StopCurrent(); }
  void Start(std::shared_ptr<TWave> wave) {
    std::lock_guard<std::mutex> lock(FLock);
    StopLocked();
    // Each sound has a flag of its own. The thread shares ownership of the flag and the wave, so
    // the caller may drop its wave at once.
    FStop = std::make_shared<std::atomic<bool>>(false);
    auto stop = FStop;
    FThread = std::thread([wave, stop] { Play(*wave, *stop); });
  }
  void StopCurrent() {
    std::lock_guard<std::mutex> lock(FLock);
    StopLocked();
  }

 private:
  void StopLocked() {
    if (FStop) *FStop = true;
    // The join lasts until Play has seen the flag, normally within one 5 ms wait, and has released
    // its output. It also keeps FThread assignable, since assigning to a joinable thread ends the
    // program.
    if (FThread.joinable()) FThread.join();
  }
  std::mutex FLock;
  std::shared_ptr<std::atomic<bool>> FStop;
  std::thread FThread;
};

TSoundPlayer& Player() {
  static TSoundPlayer player;
  return player;
}

}  // namespace

namespace {

TPlaySoundRecorder& Recorder() {
  // A local static is built on first use, so a recorder can be set even while other globals are
  // still being initialised.
  static TPlaySoundRecorder recorder;
  return recorder;
}

}  // namespace

void SetPlaySoundRecorder(TPlaySoundRecorder recorder) { Recorder() = std::move(recorder); }

BOOL PlaySoundW(const QString& fileName, DWORD flags) {
  if (const TPlaySoundRecorder& record = Recorder()) return record(fileName, flags);
  if ((flags & SND_FILENAME) == 0) return FALSE;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return FALSE;
  const QByteArray bytes = file.readAll();
  // An asynchronous sound keeps a copy of the bytes; a synchronous one ends before they go.
  return PlaySoundW(bytes.constData(), static_cast<size_t>(bytes.size()), (flags & ~SND_FILENAME) | SND_MEMORY);
}

BOOL PlaySoundW(const void* sound, size_t size, DWORD flags) {
  if (const TPlaySoundRecorder& record = Recorder()) return record(QString(), flags);
  // Tested before SND_MEMORY, so a stop needs no other flag.
  if (sound == nullptr || (flags & SND_PURGE) != 0) {
    Player().StopCurrent();
    return TRUE;
  }
  if ((flags & SND_MEMORY) == 0) return FALSE;
  auto wave = std::make_shared<TWave>();
  // A sound that cannot be read is refused before the player is touched, so the one that plays
  // goes on.
  if (!ReadWave(static_cast<const uint8_t*>(sound), size, *wave)) return FALSE;
  if ((flags & SND_ASYNC) != 0) {
    Player().Start(wave);
    return TRUE;
  }
  Player().StopCurrent();
  const std::atomic<bool> stop{false};
  Play(*wave, stop);
  return TRUE;
}
