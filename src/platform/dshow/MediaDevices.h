// The devices under the media graphs: the time base that every graph clock counts from, and the sound
// output that the audio renderer writes to. Both have a default (the steady system clock; the sound
// server through the toolkit's audio output, or the null output when there is no device) and both can be
// replaced, so that tests and benchmarks play headless and on a clock they drive.
//
// Units: times in 100 ns (REFERENCE_TIME); sound as interleaved signed 16-bit frames.
// Threads: the clock and the outputs are called from the graphs' streaming threads and the user-interface
// thread; everything here is safe to call from any thread.
#pragma once

#include "platform/dshow/DShow.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// --- Time base ---------------------------------------------------------------------------------------

class TMediaClockSource {
 public:
  virtual ~TMediaClockSource();
  // The current time; it never goes back.
  virtual REFERENCE_TIME Now() = 0;
  // Waits under the lock until the time comes or the condition is notified, whichever is first (the
  // caller checks again). A clock that tests drive wakes its waiters whenever it moves.
  virtual void WaitUntil(REFERENCE_TIME time, std::condition_variable& condition, std::unique_lock<std::mutex>& lock) = 0;
  // A waiter that wants the time to reach this value; a fast test clock jumps to it.
  virtual void WantTime(REFERENCE_TIME time) {}

  // Called (without locks held) whenever the time moves by other means than passing: the clock's
  // waiters then look again. Returns an id for RemoveListener.
  int AddListener(std::function<void()> listener);
  void RemoveListener(int id);

 protected:
  void NotifyListeners();

 private:
  std::mutex FListenersLock;
  std::vector<std::pair<int, std::function<void()>>> FListeners;
  int FNextId = 1;
};

// The time base in use: the steady clock unless SetMediaClockSource installed another.
TMediaClockSource& MediaClockSource();
// Installs a time base (not owned; it must outlive the graphs that use it); null restores the steady
// clock. Graphs read it when their clock is made.
void SetMediaClockSource(TMediaClockSource* source);

// A clock that only moves when told: manually (Advance), or, when fast, straight to whatever time a
// waiter wants, so that a graph plays as fast as it can decode.
class TTestMediaClock : public TMediaClockSource {
 public:
  TTestMediaClock();
  REFERENCE_TIME Now() override;
  void WaitUntil(REFERENCE_TIME time, std::condition_variable& condition, std::unique_lock<std::mutex>& lock) override;
  void WantTime(REFERENCE_TIME time) override;

  void Advance(REFERENCE_TIME delta);
  void AdvanceMs(int64_t milliseconds) { Advance(milliseconds * MILLISECONDS); }
  void SetFast(bool fast);

 private:
  std::mutex FLock;
  REFERENCE_TIME FNow = 0;
  bool FFast = false;
};

// --- Sound output ------------------------------------------------------------------------------------

// One stream of sound to a device. The audio renderer opens it with its format, writes what fits, and
// reads back how much has been played, which is also what its clock follows.
class TAudioOutput {
 public:
  virtual ~TAudioOutput();
  // False when the device cannot play the format.
  virtual bool Open(int sampleRate, int channels) = 0;
  virtual void Start() = 0;
  virtual void Pause() = 0;
  // Drops what was written and not yet played; the played count stays.
  virtual void Reset() = 0;
  // Frames that fit now.
  virtual int64_t FreeFrames() = 0;
  // Takes up to count frames; returns the number taken.
  virtual int64_t Write(const int16_t* frames, int64_t count) = 0;
  // Frames played since Open.
  virtual int64_t PlayedFrames() = 0;
  // True when the played count follows a real device (the renderer then offers its clock to the graph).
  virtual bool IsDevice() const { return false; }
};

// What a null output plays, kept for a test to look at.
class TAudioRecording {
 public:
  void Append(const int16_t* frames, int64_t count, int channels);
  std::vector<int16_t> Samples();
  int Channels();
  void Clear();

 private:
  std::mutex FLock;
  std::vector<int16_t> FSamples;
  int FChannels = 0;
};

// An output without a device: it plays at the time base's pace (one frame per 1/rate of a second while
// started) and keeps up to bufferMs of sound ahead. With a recording, what it plays is appended to it.
std::unique_ptr<TAudioOutput> CreateNullAudioOutput(int bufferMs = 200, std::shared_ptr<TAudioRecording> recording = {});

using TAudioOutputFactory = std::function<std::unique_ptr<TAudioOutput>()>;
// Installs the maker of sound outputs; an empty one restores the default: the toolkit's output to the
// default device when there is one, else the null output.
void SetAudioOutputFactory(TAudioOutputFactory factory);
std::unique_ptr<TAudioOutput> CreateAudioOutput();
