// The sound output to the default device through the toolkit's audio sink. The sink lives on a thread of
// its own with an event loop; writers fill a ring that a 10 ms timer on that thread drains into the sink.
#include "platform/dshow/MediaDevices.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

namespace {

// The sink, its QIODevice, the timer and FBase are used only on FThread, reached through
// RunOnThread or the timer. FRing is shared with the writers under FLock, and FPlayed is atomic so
// that it can be read without either.
class TQtAudioOutput : public TAudioOutput {
 public:
  explicit TQtAudioOutput(QAudioDevice device) : FDevice(std::move(device)) {
    FThread.setObjectName(QStringLiteral("sound output"));
    FThread.start();
    FContext = new QObject();
    FContext->moveToThread(&FThread);
  }

  ~TQtAudioOutput() override {
    // The sink and the timer are deleted on the thread they live on, and before quit(): once the
    // event loop has ended, a blocking call to it would never return.
    RunOnThread([this] {
      delete FTimer;
      FTimer = nullptr;
      if (FSink != nullptr) FSink->stop();
      delete FSink;
      FSink = nullptr;
      delete FContext;
      FContext = nullptr;
    });
    FThread.quit();
    FThread.wait();
  }

  bool Open(int sampleRate, int channels) override {
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!FDevice.isFormatSupported(format)) return false;
    FRate = sampleRate;
    FChannels = channels;
    // Counted in frames: 11025 at 44100 Hz.
    FCapacity = static_cast<int64_t>(sampleRate) / 4;  // 250 ms ahead
    bool opened = false;
    RunOnThread([&] {
      FSink = new QAudioSink(FDevice, format);
      // A tenth of a second in bytes, two per sample: 19200 for 48000 Hz stereo.
      FSink->setBufferSize(static_cast<qsizetype>(sampleRate / 10 * channels * 2));
      FIo = FSink->start();
      opened = FIo != nullptr;
      // Suspended until Start, so that sound written earlier is cued rather than heard.
      if (opened) FSink->suspend();
      FTimer = new QTimer();
      FTimer->setInterval(10);
      QObject::connect(FTimer, &QTimer::timeout, [this] { Pump(); });
      FTimer->start();
    });
    return opened;
  }

  void Start() override {
    RunOnThread([this] {
      if (FSink != nullptr) FSink->resume();
    });
  }

  void Pause() override {
    RunOnThread([this] {
      if (FSink != nullptr) FSink->suspend();
    });
  }

  void Reset() override {
    {
      // The lock is let go before RunOnThread: Pump takes it on the sound thread, and holding it
      // across the blocking call could leave both threads waiting for each other.
      std::lock_guard<std::mutex> lock(FLock);
      FRing.clear();
    }
    RunOnThread([this] {
      if (FSink == nullptr) return;
      // processedUSecs counts from the last start(), so the frames played so far move into FBase
      // first; PlayedFrames then goes on from there instead of falling back to zero.
      FBase = FBase + FSink->processedUSecs() * FRate / 1000000;
      FSink->reset();
      FIo = FSink->start();
      FSink->suspend();
      FPlayed = FBase;
    });
  }

  int64_t FreeFrames() override {
    std::lock_guard<std::mutex> lock(FLock);
    return std::max<int64_t>(FCapacity - static_cast<int64_t>(FRing.size()) / FChannels, 0);
  }

  int64_t Write(const int16_t* frames, int64_t count) override {
    std::lock_guard<std::mutex> lock(FLock);
    const int64_t free = std::max<int64_t>(FCapacity - static_cast<int64_t>(FRing.size()) / FChannels, 0);
    // Takes what fits and returns at once; the caller has to offer the rest again.
    const int64_t n = std::min(count, free);
    FRing.insert(FRing.end(), frames, frames + n * FChannels);
    return n;
  }

  int64_t PlayedFrames() override { return FPlayed.load(); }
  bool IsDevice() const override { return true; }

 private:
  template <typename F>
  void RunOnThread(F&& work) {
    if (FContext == nullptr) return;
    // Waits until the work has run, which lets callers capture locals by reference. Calling this
    // from the sound thread itself would deadlock.
    QMetaObject::invokeMethod(FContext, std::forward<F>(work), Qt::BlockingQueuedConnection);
  }

  void Pump() {
    if (FSink == nullptr || FIo == nullptr) return;
    FPlayed = FBase + FSink->processedUSecs() * FRate / 1000000;
    const qsizetype freeBytes = FSink->bytesFree();
    if (freeBytes <= 0) return;
    std::vector<int16_t> chunk;
    {
      std::lock_guard<std::mutex> lock(FLock);
      // Whole frames only, so that the channels cannot swap: 4099 free bytes give 2049 samples,
      // cut to 2048 for stereo.
      const size_t samples = std::min(FRing.size(), static_cast<size_t>(freeBytes / 2) / FChannels * FChannels);
      chunk.assign(FRing.begin(), FRing.begin() + static_cast<std::ptrdiff_t>(samples));
      FRing.erase(FRing.begin(), FRing.begin() + static_cast<std::ptrdiff_t>(samples));
    }
    // Written outside the lock, so a slow sink does not hold up the writers.
    if (!chunk.empty()) FIo->write(reinterpret_cast<const char*>(chunk.data()), static_cast<qint64>(chunk.size() * 2));
  }

  QAudioDevice FDevice;
  QThread FThread;
  QObject* FContext = nullptr;   // lives on the thread
  QAudioSink* FSink = nullptr;   // lives on the thread
  QIODevice* FIo = nullptr;
  QTimer* FTimer = nullptr;
  std::mutex FLock;
  std::deque<int16_t> FRing;
  int FRate = 44100;
  size_t FChannels = 2;
  int64_t FCapacity = 0;
  int64_t FBase = 0;
  std::atomic<int64_t> FPlayed{0};
};

}  // namespace

// Null means there is no device to open; a returned output still has to pass Open, which can
// refuse the format.
std::unique_ptr<TAudioOutput> CreateDeviceAudioOutput() {
  // The toolkit's devices need its application object and a running sound server.
  if (QCoreApplication::instance() == nullptr) return nullptr;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return nullptr;
  return std::make_unique<TQtAudioOutput>(device);
}
