// The master volume over the sound server (PulseAudio, or PipeWire's server for its clients): the default
// sink's volume and mute. Each request runs the client's main loop until the answer comes or two seconds
// pass; a missing server is never started and fails at once.
#include "platform/winmm/Mixer.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/volume.h>

#include <chrono>
#include <mutex>
#include <string>

namespace {

// The limit holds for one RunUntil, not for one public call. GetVolume waits for the server's
// answer and then for the sink's, so it can hold FLock for about four seconds; SetVolume adds a
// third wait.
constexpr auto kRequestLimit = std::chrono::seconds(2);

// The public methods take FLock; the methods ending in Locked, like RunUntil and Wait, expect it
// held. The mutex is not recursive, and the static callbacks run inside RunUntil on the thread
// that holds it, so none of these may lock it again.
class TServerMasterVolume : public TMasterVolume {
 public:
  ~TServerMasterVolume() override { Close(); }

  bool Open() override {
    std::lock_guard<std::mutex> lock(FLock);
    FLoop = pa_mainloop_new();
    if (FLoop == nullptr) return false;
    FContext = pa_context_new(pa_mainloop_get_api(FLoop), "voziv");
    if (FContext == nullptr || pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      CloseLocked();
      return false;
    }
    // A failed or ended connection stops the wait too, instead of using up the limit, so the state
    // must be asked once more below.
    const bool ready = RunUntil([this] {
      const pa_context_state_t state = pa_context_get_state(FContext);
      return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!ready || pa_context_get_state(FContext) != PA_CONTEXT_READY || !ReadSinkLocked()) {
      CloseLocked();
      return false;
    }
    return true;
  }

  void Close() override {
    std::lock_guard<std::mutex> lock(FLock);
    CloseLocked();
  }

  int Channels() override {
    std::lock_guard<std::mutex> lock(FLock);
    return FVolume.channels > 0 ? FVolume.channels : 2;
  }

  bool GetVolume(uint32_t& value) override {
    std::lock_guard<std::mutex> lock(FLock);
    if (!ReadSinkLocked()) return false;
    const pa_volume_t average = pa_cvolume_avg(&FVolume);
    // PA_VOLUME_NORM (65536) maps to 65535. A sink amplified to 98304 comes out as 98302 and is
    // cut to 65535; the product is 64 bits wide because it would wrap in 32.
    value = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(average) * 65535u / PA_VOLUME_NORM, 65535u));
    return true;
  }

  bool SetVolume(uint32_t value) override {
    std::lock_guard<std::mutex> lock(FLock);
    if (!ReadSinkLocked()) return false;
    pa_cvolume volume = FVolume;
    // Every channel gets the same level, so a balance between them is lost. Both directions round
    // down: 32768 is set as 32768 and reads back as 32767.
    pa_cvolume_set(&volume, FVolume.channels, static_cast<pa_volume_t>(static_cast<uint64_t>(value) * PA_VOLUME_NORM / 65535u));
    return Wait(pa_context_set_sink_volume_by_name(FContext, FSink.c_str(), &volume, &Success, this));
  }

  bool GetMute(bool& muted) override {
    std::lock_guard<std::mutex> lock(FLock);
    if (!ReadSinkLocked()) return false;
    muted = FMuted;
    return true;
  }

  bool SetMute(bool muted) override {
    std::lock_guard<std::mutex> lock(FLock);
    if (FContext == nullptr) return false;
    return Wait(pa_context_set_sink_mute_by_name(FContext, FSink.c_str(), muted ? 1 : 0, &Success, this));
  }

 private:
  template <typename F>
  bool RunUntil(F done) {
    const auto deadline = std::chrono::steady_clock::now() + kRequestLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      // The timeout is in microseconds: a poll without events ends after 50 ms, so that the
      // deadline and the condition are looked at again.
      if (pa_mainloop_prepare(FLoop, 50000) < 0 || pa_mainloop_poll(FLoop) < 0 || pa_mainloop_dispatch(FLoop) < 0) return false;
    }
    return true;
  }

  bool Wait(pa_operation* operation) {
    if (operation == nullptr) return false;
    // Clearing it after the request was made loses nothing, because the callback that sets it runs
    // only while RunUntil dispatches.
    FOk = false;
    const bool finished = RunUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    // Without the cancel, a late answer would still call back and overwrite FOk during another
    // request.
    if (!finished) pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return finished && FOk;
  }

  // The default sink's name, volume and mute, read again each time (the reader may change them elsewhere).
  bool ReadSinkLocked() {
    if (FContext == nullptr) return false;
    // A server without a default sink leaves the name empty, which the next line takes as failure;
    // an old name would hide that.
    FSink.clear();
    if (!Wait(pa_context_get_server_info(FContext, &ServerInfo, this)) || FSink.empty()) return false;
    return Wait(pa_context_get_sink_info_by_name(FContext, FSink.c_str(), &SinkInfo, this));
  }

  static void ServerInfo(pa_context*, const pa_server_info* info, void* data) {
    auto* self = static_cast<TServerMasterVolume*>(data);
    if (info != nullptr && info->default_sink_name != nullptr) self->FSink = info->default_sink_name;
    self->FOk = info != nullptr;
  }

  static void SinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data) {
    auto* self = static_cast<TServerMasterVolume*>(data);
    // The list ends with a further call that carries no sink. It must leave FOk as the sink's own
    // call set it.
    if (eol != 0 || info == nullptr) return;
    self->FVolume = info->volume;
    self->FMuted = info->mute != 0;
    self->FOk = true;
  }

  static void Success(pa_context*, int success, void* data) { static_cast<TServerMasterVolume*>(data)->FOk = success != 0; }

  void CloseLocked() {
    if (FContext != nullptr) {
      // The context works through the loop's API, so it goes before the loop. The null pointers
      // make a second close do nothing.
      pa_context_disconnect(FContext);
      pa_context_unref(FContext);
      FContext = nullptr;
    }
    if (FLoop != nullptr) {
      pa_mainloop_free(FLoop);
      FLoop = nullptr;
    }
  }

  std::mutex FLock;
  pa_mainloop* FLoop = nullptr;
  pa_context* FContext = nullptr;
  std::string FSink;
  pa_cvolume FVolume{};
  bool FMuted = false;
  bool FOk = false;
};

}  // namespace

std::unique_ptr<TMasterVolume> CreateServerMasterVolume() { return std::make_unique<TServerMasterVolume>(); }
