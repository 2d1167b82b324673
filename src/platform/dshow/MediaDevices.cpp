/*
 * Keeps the time that media graphs count from and makes the sound outputs they play to. The two
 * parts meet in the null output, which has no device to count frames and so works out its played
 * count from the clock source in use. The clock source and the output factory are process-wide
 * settings, looked up again at each use here. Clock listeners and the factory are copied under
 * their lock and called after it is released, so they may call back into these functions.
 */
#include "platform/dshow/MediaDevices.h"

#include <algorithm>
#include <atomic>
#include <chrono>

// Defined in AudioOutputQt.cpp: the toolkit's output to the default device, or null without one.
std::unique_ptr<TAudioOutput> CreateDeviceAudioOutput();

// --- Time base ---------------------------------------------------------------------------------------

TMediaClockSource::~TMediaClockSource() = default;

int TMediaClockSource::AddListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> lock(FListenersLock);
  // Ids count up and are not used again, so a late RemoveListener with an old id cannot take out a
  // newer listener.
  const int id = FNextId++;
  FListeners.emplace_back(id, std::move(listener));
  return id;
}

void TMediaClockSource::RemoveListener(int id) {
  std::lock_guard<std::mutex> lock(FListenersLock);
  FListeners.erase(std::remove_if(FListeners.begin(), FListeners.end(), [id](const auto& entry) { return entry.first == id; }),
                   FListeners.end());
}

void TMediaClockSource::NotifyListeners() {
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard<std::mutex> lock(FListenersLock);
    // Working on a copy lets a listener add or remove entries while the loop below runs; such a
    // change counts from the next notification.
    for (const auto& entry : FListeners) listeners.push_back(entry.second);
  }
  for (const auto& listener : listeners) listener();
}

namespace {

class TSteadyClock : public TMediaClockSource {
 public:
  TSteadyClock() : FEpoch(std::chrono::steady_clock::now()) {}
  REFERENCE_TIME Now() override {
    const auto elapsed = std::chrono::steady_clock::now() - FEpoch;
    // One unit is 100 ns, so 1 ms, which is 1,000,000 ns, gives 10,000.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 100;
  }
  void WaitUntil(REFERENCE_TIME time, std::condition_variable& condition, std::unique_lock<std::mutex>& lock) override {
    // The reverse of Now: the time becomes nanoseconds after the same epoch, so both must keep the
    // same factor of 100.
    condition.wait_until(lock, FEpoch + std::chrono::nanoseconds(time * 100));
  }

 private:
  std::chrono::steady_clock::time_point FEpoch;
};

TSteadyClock& SteadyClock() {
  // Made at the first call, which is therefore the moment its time counts from.
  static TSteadyClock clock;
  return clock;
}

std::atomic<TMediaClockSource*> CurrentSource{nullptr};

}  // namespace

TMediaClockSource& MediaClockSource() {
  // Loaded once, so that the null check and the reference returned concern the same pointer even
  // if another thread changes the source in between.
  TMediaClockSource* source = CurrentSource.load();
  return source != nullptr ? *source : SteadyClock();
}

void SetMediaClockSource(TMediaClockSource* source) { CurrentSource = source; }

TTestMediaClock::TTestMediaClock() = default;

REFERENCE_TIME TTestMediaClock::Now() {
  std::lock_guard<std::mutex> lock(FLock);
  return FNow;
}

void TTestMediaClock::WaitUntil(REFERENCE_TIME time, std::condition_variable& condition, std::unique_lock<std::mutex>& lock) {
  {
    std::lock_guard<std::mutex> own(FLock);
    if (FFast) {
      // A fast clock jumps instead of waiting and returns with the caller's lock still held. The
      // maximum keeps the time from going back when a waiter asks for a moment already past.
      FNow = std::max(FNow, time);
      return;
    }
  }
  // Advance wakes the waiters through their listeners; the short wait only covers a waiter that began
  // to wait just as the clock moved.
  condition.wait_for(lock, std::chrono::milliseconds(5));
}

void TTestMediaClock::WantTime(REFERENCE_TIME time) {
  std::lock_guard<std::mutex> lock(FLock);
  if (FFast) FNow = std::max(FNow, time);
}

void TTestMediaClock::Advance(REFERENCE_TIME delta) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    // A negative step counts as zero, which keeps the time from going back.
    FNow += std::max<REFERENCE_TIME>(delta, 0);
  }
  // FLock is released by now: a listener that calls Now takes it again, and this mutex cannot be
  // locked twice by one thread.
  NotifyListeners();
}

void TTestMediaClock::SetFast(bool fast) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FFast = fast;
  }
  // Wakes those waiting at the manual pace, so that their next WaitUntil sees the new mode.
  NotifyListeners();
}

// --- Sound output ------------------------------------------------------------------------------------

TAudioOutput::~TAudioOutput() = default;

void TAudioRecording::Append(const int16_t* frames, int64_t count, int channels) {
  std::lock_guard<std::mutex> lock(FLock);
  FChannels = channels;
  // The count is in frames: 480 stereo frames append 960 values.
  FSamples.insert(FSamples.end(), frames, frames + count * channels);
}

std::vector<int16_t> TAudioRecording::Samples() {
  std::lock_guard<std::mutex> lock(FLock);
  return FSamples;
}

int TAudioRecording::Channels() {
  std::lock_guard<std::mutex> lock(FLock);
  return FChannels;
}

void TAudioRecording::Clear() {
  std::lock_guard<std::mutex> lock(FLock);
  FSamples.clear();
}

namespace {

// Plays at the time base's pace. A stretch without sound (nothing written) does not count as played, as
// a device's counter stops while it starves.
class TNullAudioOutput : public TAudioOutput {
 public:
  TNullAudioOutput(int bufferMs, std::shared_ptr<TAudioRecording> recording)
      : FBufferMs(std::max(bufferMs, 10)), FRecording(std::move(recording)) {}

  bool Open(int sampleRate, int channels) override {
    if (sampleRate <= 0 || channels <= 0) return false;
    std::lock_guard<std::mutex> lock(FLock);
    FRate = sampleRate;
    FChannels = channels;
    // The room in frames: 48000 Hz with 200 ms gives 9600. The cast comes first so that the
    // product is formed in 64 bits.
    FCapacity = static_cast<int64_t>(sampleRate) * FBufferMs / 1000;
    return true;
  }
  void Start() override {
    std::lock_guard<std::mutex> lock(FLock);
    // A second Start must not move the start point, or the time since the last update would be
    // lost from the played count.
    if (FStarted) return;
    FStarted = true;
    FStartTime = MediaClockSource().Now();
    FStartPlayed = FPlayed;
  }
  void Pause() override {
    std::lock_guard<std::mutex> lock(FLock);
    // The count must be brought up to date while still started, since UpdateLocked does nothing
    // once FStarted is false.
    UpdateLocked();
    FStarted = false;
  }
  void Reset() override {
    std::lock_guard<std::mutex> lock(FLock);
    UpdateLocked();
    FWritten = FPlayed;
    FStartTime = MediaClockSource().Now();
    FStartPlayed = FPlayed;
  }
  int64_t FreeFrames() override {
    std::lock_guard<std::mutex> lock(FLock);
    UpdateLocked();
    return std::max<int64_t>(FCapacity - (FWritten - FPlayed), 0);
  }
  int64_t Write(const int16_t* frames, int64_t count) override {
    std::lock_guard<std::mutex> lock(FLock);
    UpdateLocked();
    // Only what fits is taken, so the caller has to offer the rest again later.
    const int64_t n = std::min(count, std::max<int64_t>(FCapacity - (FWritten - FPlayed), 0));
    if (n <= 0) return 0;
    if (FWritten == FPlayed && FStarted) {
      // Sound after a silence starts playing now.
      FStartTime = MediaClockSource().Now();
      FStartPlayed = FPlayed;
    }
    FWritten += n;
    if (FRecording) FRecording->Append(frames, n, FChannels);
    return n;
  }
  int64_t PlayedFrames() override {
    std::lock_guard<std::mutex> lock(FLock);
    UpdateLocked();
    return FPlayed;
  }

 private:
  // Derives the played count from the start point rather than adding small steps, so rounding does
  // not build up. At 48000 Hz, half a second is 5,000,000 units and gives 5,000,000 * 48000 /
  // 10,000,000 = 24000 frames. The clamp keeps the count from falling and from passing what was
  // written. The caller holds FLock.
  void UpdateLocked() {
    if (!FStarted || FRate == 0) return;
    const REFERENCE_TIME elapsed = MediaClockSource().Now() - FStartTime;
    const int64_t played = FStartPlayed + elapsed * FRate / UNITS;
    FPlayed = std::clamp(played, FPlayed, FWritten);
  }

  std::mutex FLock;
  int FBufferMs;
  std::shared_ptr<TAudioRecording> FRecording;
  int FRate = 0;
  int FChannels = 0;
  int64_t FCapacity = 0;
  int64_t FWritten = 0;
  int64_t FPlayed = 0;
  int64_t FStartPlayed = 0;
  REFERENCE_TIME FStartTime = 0;
  bool FStarted = false;
};

std::mutex FactoryLock;
TAudioOutputFactory& Factory() {
  static TAudioOutputFactory factory;
  return factory;
}

}  // namespace

std::unique_ptr<TAudioOutput> CreateNullAudioOutput(int bufferMs, std::shared_ptr<TAudioRecording> recording) {
  return std::make_unique<TNullAudioOutput>(bufferMs, std::move(recording));
}

void SetAudioOutputFactory(TAudioOutputFactory factory) {
  std::lock_guard<std::mutex> lock(FactoryLock);
  Factory() = std::move(factory);
}

std::unique_ptr<TAudioOutput> CreateAudioOutput() {
  TAudioOutputFactory factory;
  {
    std::lock_guard<std::mutex> lock(FactoryLock);
    factory = Factory();
  }
  // An installed factory has the last word: if it returns null, the caller gets null and no
  // default is tried.
  if (factory) return factory();
  if (auto device = CreateDeviceAudioOutput()) return device;
  return CreateNullAudioOutput();
}
