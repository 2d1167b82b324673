// The audio renderer: PCM or float sound in, converted (libswresample) to signed 16-bit at most two
// channels, scaled by the volume and written to the sound output as fast as it takes it. The output's
// pace times the playback; with a real device the renderer also offers a reference clock that follows
// the device's played samples.
//
// Volume is in hundredths of a decibel, -10000 to 0: the gain is 10^(volume / 2000), and -10000 is
// silence.
#include "platform/dshow/AvFormats.h"
#include "platform/dshow/Clock.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/Filters.h"
#include "platform/dshow/MediaDevices.h"
#include "platform/dshow/Renderer.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

class CAvAudioRenderer;

// Follows the device: the time base, pulled gently toward the time the played samples say.
class CAudioClock : public CBaseRefClock {
 public:
  CAudioClock(IUnknown* outer, CAvAudioRenderer* renderer)
      : CBaseRefClock(u"audio clock", outer), FRenderer(renderer) {}
  // Shutdown is called while FLock and this class's GetPrivateTime still exist; by the time the
  // base destructor runs, both are gone.
  ~CAudioClock() override { Shutdown(); }

  // Ties a clock reading to a played-frame count; GetPrivateTime measures the device's progress
  // from this pair.
  void Anchor(REFERENCE_TIME reference, int64_t played, int rate) {
    std::lock_guard<std::mutex> lock(FLock);
    FBaseReference = reference;
    FBasePlayed = played;
    FRate = rate;
    FRunning = true;
  }
  // Stops following the device but keeps FOffset, so the time does not jump on a pause.
  void Release_() {
    std::lock_guard<std::mutex> lock(FLock);
    FRunning = false;
  }

 protected:
  REFERENCE_TIME GetPrivateTime() override;

 private:
  CAvAudioRenderer* FRenderer;
  std::mutex FLock;
  // The sum of all corrections so far, added to the source's time. A new anchor does not clear it.
  REFERENCE_TIME FOffset = 0;
  REFERENCE_TIME FBaseReference = 0;
  int64_t FBasePlayed = 0;
  int FRate = 0;
  bool FRunning = false;
};

// Render converts each sample and hands it to the output, counting frames in FWritten; EndReached
// compares that count with the frames played. A stop or flush resets the output itself but only
// raises FResetPending for the rest, and TakeReset, called first in Render and EndReached, then
// drops the cued sound and rebuilds the resampler.
class CAvAudioRenderer : public CAvRenderer, public IBasicAudio {
 public:
  CAvAudioRenderer() : CAvRenderer(u"Audio Renderer", CLSID_AudioRenderer, u"Audio Input pin") {}
  ~CAvAudioRenderer() override {
    // The clock goes before the output, since it asks this renderer for the output when it tells
    // the time.
    if (FClock != nullptr) FClock->NonDelegatingRelease();
    FClock = nullptr;
    CloseOutput();
  }

  // Both bases bring the IUnknown methods, so they are overridden once here and sent to the owner.
  HRESULT QueryInterface(const IID& iid, void** object) override { return GetOwner()->QueryInterface(iid, object); }
  ULONG AddRef() override { return GetOwner()->AddRef(); }
  ULONG Release() override { return GetOwner()->Release(); }
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualGUID(iid, IID_IBasicAudio)) return GetInterfaceOf(static_cast<IBasicAudio*>(this), object);
    if (IsEqualGUID(iid, IID_IReferenceClock)) {
      if (FClock == nullptr) {
        *object = nullptr;
        return E_NOINTERFACE;
      }
      return FClock->NonDelegatingQueryInterface(iid, object);
    }
    return CAvRenderer::NonDelegatingQueryInterface(iid, object);
  }

  HRESULT CheckMediaType(const CMediaType* mt) override {
    const WAVEFORMATEX* wfx = WaveFormatOf(*mt);
    // The IsRawAudioType test must stay first: it fails when there is no wave format, which keeps
    // the null pointer from being read.
    if (!IsRawAudioType(*mt) || wfx->nChannels > 8 || wfx->nSamplesPerSec < 1000 || wfx->nSamplesPerSec > 384000)
      return S_FALSE;
    return S_OK;
  }

  HRESULT OnConnect(const CMediaType& mt) override {
    CloseOutput();
    const WAVEFORMATEX* wfx = WaveFormatOf(mt);
    FInRate = static_cast<int>(wfx->nSamplesPerSec);
    FInChannels = wfx->nChannels;
    FInFormat = SampleFormatOfType(mt);
    // Mono stays mono; anything wider is mixed down to two channels, so six become two.
    FOutChannels = std::min(FInChannels, 2);
    FOutput = CreateAudioOutput();
    // The input's own rate comes first, as it needs no rate conversion.
    const int rates[] = {FInRate, 48000, 44100};
    FOutRate = 0;
    for (int rate : rates) {
      if (FOutput && FOutput->Open(rate, FOutChannels)) {
        FOutRate = rate;
        break;
      }
    }
    if (FOutRate == 0) {
      // The device takes none of these: play without it rather than not at all.
      FOutput = CreateNullAudioOutput();
      FOutRate = FInRate;
      if (!FOutput->Open(FOutRate, FOutChannels)) return VFW_E_NO_AUDIO_HARDWARE;
    }
    if (!OpenResampler()) return E_FAIL;
    // Made on the first connection to a device and kept for later ones. The output may be replaced
    // meanwhile, which is why the clock fetches it through Output() rather than holding it.
    if (FOutput->IsDevice() && FClock == nullptr) {
      FClock = new CAudioClock(GetOwner(), this);
      // The renderer counts on the clock's own reference count; a delegating AddRef would go to
      // the owner, and the filter would keep itself alive.
      FClock->NonDelegatingAddRef();
    }
    FWritten = 0;
    return S_OK;
  }

  void OnDisconnect() override { CloseOutput(); }

  // S_FALSE means that a flush or stop ended a wait for room; what was not yet written of the
  // sound is then dropped.
  HRESULT Render(IMediaSample* sample, bool running) override {
    if (!FOutput || FResampler == nullptr) return E_UNEXPECTED;
    TakeReset();
    // Sound cued while paused is older than this sample and must reach the output first.
    if (running && !WritePending(true)) return S_FALSE;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const int blockAlign = av_get_bytes_per_sample(FInFormat) * FInChannels;
    int frames = sample->GetActualDataLength() / blockAlign;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const bool timed = sample->GetTime(&start, &stop) == S_OK;
    // The skip rounds up, so no frame from before the segment start is heard: at 48000 Hz a start
    // of -12345 is 59.256 frames early and 60 are skipped, or the whole sample if it is shorter.
    if (timed && start < 0) {
      // Preroll after a seek: only the part from the segment start plays.
      const auto skip = static_cast<int>(std::min<int64_t>((-start * FInRate + UNITS - 1) / UNITS, frames));
      data += static_cast<ptrdiff_t>(skip) * blockAlign;
      frames -= skip;
      start = 0;
    }
    if (frames <= 0) return S_OK;
    // Differences up to 20 ms count as jitter in the time stamps. With sound expected at 1.00 s
    // and a sample starting at 1.05 s, 2400 frames of silence go out at 48000 Hz. The first sample
    // of a segment has nothing to be compared with.
    if (timed && FSegmentStarted && start > FNextTime + 20 * MILLISECONDS) {
      // A gap in the stream plays as silence, so what follows keeps its time.
      WriteSilence(static_cast<int64_t>((start - FNextTime) * FOutRate / UNITS));
    }
    FSegmentStarted = true;
    // The expected start of the next sample comes from the frame count, not from the sample's stop
    // time: 1024 frames at 48000 Hz add 213333 units. A sample without a time carries on from the
    // last one.
    FNextTime = (timed ? start : FNextTime) + static_cast<REFERENCE_TIME>(frames) * UNITS / FInRate;

    // An upper bound that includes what the resampler still holds from earlier input, so the
    // result can be longer than this sample alone would give.
    const int capacity = swr_get_out_samples(FResampler, frames);
    FConverted.resize(static_cast<size_t>(std::max(capacity, 0)) * static_cast<size_t>(FOutChannels));
    auto* out = reinterpret_cast<uint8_t*>(FConverted.data());
    const uint8_t* in = data;
    const int converted = swr_convert(FResampler, &out, capacity, &in, frames);
    if (converted <= 0) return S_OK;
    // The gain is applied before the sound is queued, so a volume change is heard only once the
    // sound already written has played.
    ApplyGain(FConverted.data(), converted);
    if (running) return Write(FConverted.data(), converted) ? S_OK : S_FALSE;
    // Paused: what the paused output takes is cued; the rest waits for the run.
    const int64_t taken = FOutput->Write(FConverted.data(), converted);
    FWritten += taken;
    // If 800 of 1024 stereo frames were taken, the other 224 (448 values) are kept here for
    // WritePending.
    FPending.assign(FConverted.begin() + static_cast<ptrdiff_t>(taken) * FOutChannels,
                    FConverted.begin() + static_cast<ptrdiff_t>(converted) * FOutChannels);
    return S_OK;
  }

  // The end is reached when nothing is cued and the output has played as many frames as it was
  // given. The pending sound is offered without waiting, and lookAgainAt is set only when the
  // answer is false.
  bool EndReached(REFERENCE_TIME* lookAgainAt) override {
    TakeReset();
    WritePending(false);
    if (!FOutput || (FPending.empty() && FOutput->PlayedFrames() >= FWritten)) return true;
    *lookAgainAt = CurrentStreamTime() + 10 * MILLISECONDS;
    return false;
  }

  void OnStateChange(FILTER_STATE from, FILTER_STATE to) override {
    if (!FOutput) return;
    if (to == State_Running) {
      FOutput->Start();
      // The anchor uses the clock's own current reading, so the time runs on without a step.
      if (FClock != nullptr) FClock->Anchor(FClock->Now(), FOutput->PlayedFrames(), FOutRate);
    } else if (to == State_Paused) {
      FOutput->Pause();
      if (FClock != nullptr) FClock->Release_();
    } else {
      FOutput->Pause();
      FOutput->Reset();
      // FPending, FWritten and the resampler may be in use by a Render in progress, so clearing
      // them is left to TakeReset.
      FResetPending = true;
      if (FClock != nullptr) FClock->Release_();
    }
  }

  // The output stops at once; the streaming thread forgets what it held when it next comes in.
  void OnBeginFlush() override {
    if (!FOutput) return;
    FOutput->Reset();
    FResetPending = true;
  }

  void OnNewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override {
    // Keeps the first sample of the new segment from being measured against the end of the old one
    // and padded with silence.
    FSegmentStarted = false;
    FNextTime = 0;
  }

  // IBasicAudio
  HRESULT put_Volume(LONG volume) override {
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    FVolume = volume;
    return S_OK;
  }
  HRESULT get_Volume(LONG* volume) override {
    if (volume == nullptr) return E_POINTER;
    *volume = FVolume;
    return S_OK;
  }
  HRESULT put_Balance(LONG balance) override {
    if (balance < -10000 || balance > 10000) return E_INVALIDARG;
    FBalance = balance;
    return S_OK;
  }
  HRESULT get_Balance(LONG* balance) override {
    if (balance == nullptr) return E_POINTER;
    *balance = FBalance;
    return S_OK;
  }

  TAudioOutput* Output() const { return FOutput.get(); }
  bool Running() const { return IsRunning(); }

 private:
  bool OpenResampler() {
    // Freeing first gives a new, empty context; TakeReset relies on this to lose the samples held
    // from before a flush.
    swr_free(&FResampler);
    AVChannelLayout inLayout;
    AVChannelLayout outLayout;
    av_channel_layout_default(&inLayout, FInChannels);
    av_channel_layout_default(&outLayout, FOutChannels);
    const int made = swr_alloc_set_opts2(&FResampler, &outLayout, AV_SAMPLE_FMT_S16, FOutRate, &inLayout, FInFormat,
                                         FInRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (made < 0 || swr_init(FResampler) < 0) {
      swr_free(&FResampler);
      return false;
    }
    return true;
  }

  void ApplyGain(int16_t* samples, int frames) {
    // A volume of -2000 gives a gain of 0.1, and -600 about 0.5. The lowest setting is made true
    // silence, where the formula would leave 0.00001.
    const double gain = FVolume <= -10000 ? 0.0 : std::pow(10.0, FVolume / 2000.0);
    double left = gain;
    double right = gain;
    // Balance only weakens the far side: 2000 cuts the left channel to a tenth and leaves the
    // right one as it was.
    if (FBalance > 0) left *= std::pow(10.0, -FBalance / 2000.0);
    if (FBalance < 0) right *= std::pow(10.0, FBalance / 2000.0);
    // At full volume and centre balance both powers are exactly 1, and the samples pass unchanged.
    if (left == 1.0 && right == 1.0) return;
    for (int i = 0; i < frames; ++i) {
      for (int c = 0; c < FOutChannels; ++c) {
        int16_t& s = samples[static_cast<size_t>(i) * FOutChannels + c];
        // Balance has no effect on mono.
        const double g = FOutChannels == 2 ? (c == 0 ? left : right) : gain;
        s = static_cast<int16_t>(std::clamp(std::lround(s * g), -32768L, 32767L));
      }
    }
  }

  void WriteSilence(int64_t frames) {
    if (frames <= 0) return;
    // At most ten seconds, 480000 frames at 48000 Hz, so a wild time stamp cannot ask for a huge
    // buffer or a very long silence.
    std::vector<int16_t> silence(static_cast<size_t>(std::min<int64_t>(frames, FOutRate * 10)) * FOutChannels, 0);
    Write(silence.data(), static_cast<int64_t>(silence.size()) / FOutChannels);
  }

  // Waits for room while the output plays; false when a flush or a stop ended the wait.
  bool Write(const int16_t* frames, int64_t count) {
    while (count > 0) {
      const int64_t n = FOutput->Write(frames, count);
      FWritten += n;
      frames += n * FOutChannels;
      count -= n;
      if (count == 0) break;
      if (!Streaming()) return false;
      // While running, room appears as the sound plays, so it looks again every 10 ms. While
      // paused it waits for a change instead.
      if (IsRunning()) {
        SleepUntil(CurrentStreamTime() + 10 * MILLISECONDS);
      } else {
        SleepForChange();
      }
    }
    return true;
  }

  void TakeReset() {
    // Reads and clears the flag in one step; a reset asked for after this is left for the next
    // call.
    if (!FResetPending.exchange(false)) return;
    // Sound a write in progress put in after the reset goes too.
    FOutput->Reset();
    FPending.clear();
    // The dropped sound will not be played, so the count restarts from what has been; otherwise
    // EndReached would go on waiting for it.
    FWritten = FOutput->PlayedFrames();
    FSegmentStarted = false;
    OpenResampler();
  }

  // Writes the sound cued while paused: all of it (waiting for room) or what fits now.
  bool WritePending(bool wait) {
    if (FPending.empty()) return true;
    std::vector<int16_t> pending;
    // FPending is emptied before writing, so a wait cut short by a flush or stop does not leave
    // the same sound to be written twice.
    pending.swap(FPending);
    const auto frames = static_cast<int64_t>(pending.size()) / FOutChannels;
    if (wait) return Write(pending.data(), frames);
    const int64_t taken = FOutput->Write(pending.data(), frames);
    FWritten += taken;
    FPending.assign(pending.begin() + static_cast<ptrdiff_t>(taken) * FOutChannels, pending.end());
    return true;
  }

  void CloseOutput() {
    swr_free(&FResampler);
    FOutput.reset();
  }

  std::unique_ptr<TAudioOutput> FOutput;
  SwrContext* FResampler = nullptr;
  CAudioClock* FClock = nullptr;  // with a reference, made only for a device
  AVSampleFormat FInFormat = AV_SAMPLE_FMT_S16;
  int FInRate = 44100;
  int FInChannels = 2;
  int FOutRate = 44100;
  int FOutChannels = 2;
  // Frames given to the output, at FOutRate and on the same scale as PlayedFrames.
  int64_t FWritten = 0;
  REFERENCE_TIME FNextTime = 0;
  bool FSegmentStarted = false;
  std::vector<int16_t> FConverted;
  std::vector<int16_t> FPending;
  std::atomic<bool> FResetPending{false};
  std::atomic<LONG> FVolume{0};
  std::atomic<LONG> FBalance{0};
};

// Steers the time toward the device by a sixteenth of the error per reading, at most 2 ms: an
// error of 16 ms moves it 1 ms, an error of 1 s moves it 2 ms. This hides the coarse steps in
// which the played count grows.
REFERENCE_TIME CAudioClock::GetPrivateTime() {
  const REFERENCE_TIME now = Source().Now();
  TAudioOutput* output = FRenderer->Output();
  std::lock_guard<std::mutex> lock(FLock);
  if (FRunning && FRate > 0 && output != nullptr) {
    const int64_t played = output->PlayedFrames();
    // Until the device has played something past the anchor, there is nothing to correct by.
    if (played > FBasePlayed) {
      // With 48000 frames played since the anchor at 48000 Hz, the device says one second has
      // passed.
      const REFERENCE_TIME device = FBaseReference + (played - FBasePlayed) * UNITS / FRate;
      const REFERENCE_TIME error = device - (now + FOffset);
      FOffset += std::clamp<REFERENCE_TIME>(error / 16, -2 * MILLISECONDS, 2 * MILLISECONDS);
    }
  }
  return now + FOffset;
}

}  // namespace

HRESULT CreateAudioRenderer(IBaseFilter** filter) {
  if (filter == nullptr) return E_POINTER;
  auto* renderer = new CAvAudioRenderer();
  *filter = renderer;
  // This reference belongs to the caller.
  renderer->AddRef();
  return S_OK;
}
