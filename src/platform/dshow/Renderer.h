// The renderers' shared part (implementation files only): one input pin, the state machine of a filter
// at the end of a chain, and its waits.
//
// Paused, the first sample is rendered at once (the picture shown, the sound cued) and the pause counts
// as complete; further samples wait for Run. Running, a subclass renders each sample when it is due.
// At the end of the stream the renderer waits, while running, until its last sample has played, then
// tells the graph EC_COMPLETE. Flushes and state changes end every wait at once. Seeking passes upstream.
#pragma once

#include "platform/dshow/BaseClasses.h"

#include <atomic>
#include <mutex>

class CAvRenderer;

class CAvRendererInput : public CBaseInputPin {
 public:
  CAvRendererInput(CAvRenderer* renderer, CCritSec* lock, const char16_t* name);
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT SetMediaType(const CMediaType* mt) override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

 private:
  CAvRenderer* FRenderer;
};

class CAvRenderer : public CBaseFilter {
 public:
  CAvRenderer(const char16_t* name, const CLSID& clsid, const char16_t* pinName);
  ~CAvRenderer() override;

  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override { return index == 0 ? &FInput : nullptr; }
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;
  // Paused without a first sample yet: VFW_S_STATE_INTERMEDIATE after waiting up to the time.
  HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) override;

  // What a renderer decides.
  virtual HRESULT CheckMediaType(const CMediaType* mt) = 0;
  virtual HRESULT OnConnect(const CMediaType& mt) { return S_OK; }
  virtual void OnDisconnect() {}
  // Renders a sample now (paused: the first one; running: once it is due). S_OK, or S_FALSE when it
  // was dropped.
  virtual HRESULT Render(IMediaSample* sample, bool running) = 0;
  // The stream time at which a sample is due while running; -1: at once (sound is paced by its device).
  virtual REFERENCE_TIME DueTime(IMediaSample* sample) { return -1; }
  // While running after the end of the stream: true when the last sample has played; otherwise the
  // stream time to look again at.
  virtual bool EndReached(REFERENCE_TIME* lookAgainAt) = 0;
  virtual void OnStateChange(FILTER_STATE from, FILTER_STATE to) {}
  virtual void OnBeginFlush() {}
  virtual void OnNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {}

  HRESULT DoReceive(IMediaSample* sample);
  HRESULT DoEndOfStream();
  void DoBeginFlush();
  void DoEndFlush();

  CAvRendererInput* Input() { return &FInput; }

 protected:
  // True while samples may be rendered: connected, not stopped, not flushing.
  bool Streaming() const { return FStreamState != State_Stopped && !FFlushing; }
  bool IsRunning() const { return FStreamState == State_Running; }
  // The stream time now; 0 without a clock or while not running.
  REFERENCE_TIME CurrentStreamTime();
  // Sleeps until the stream time comes (or any state change, flush or new run); false when it woke
  // for anything but the time.
  bool SleepUntil(REFERENCE_TIME streamTime);
  // Sleeps until a state change or flush.
  void SleepForChange();
  // Wakes every sleep now.
  void WakeUp() { FWake.Set(); }

  CCritSec FLock;

 private:
  CAvRendererInput FInput;
  CPosPassThru* FSeeking = nullptr;  // with a reference, made on first ask
  CAMEvent FWake{false};
  CAMEvent FReady{true};  // the pause is complete: a sample or the end came
  std::atomic<FILTER_STATE> FStreamState{State_Stopped};
  std::atomic<bool> FFlushing{false};
  std::atomic<bool> FHaveSample{false};
  std::atomic<bool> FEndOfStream{false};
  std::atomic<int> FRunGeneration{0};
};
