// COutputQueue: hands an output pin's samples and stream control to the connected input pin, either at
// once on the caller's thread or through a queue served by a thread of its own, in batches.
//
// With a queue, the delivering thread never waits for a downstream renderer: the queue's thread does.
// Stream control keeps its place among the samples (a NewSegment or end of stream is passed on after the
// samples queued before it); a flush drops what is queued and passes the flush on at once.
#pragma once

#include "platform/dshow/BaseClasses.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class COutputQueue {
 public:
  // inputPin: the connected input pin (it must answer IMemInputPin). automatic: queue when the input pin
  // says its Receive can block, else as queue says. batchSize: samples handed over in one call;
  // batchExact: wait for a whole batch unless SendAnyway, a NewSegment or the end of stream asks (samples
// after the last such control wait for a whole batch of their own).
  // listSize and priority are hints kept for the callers' settings.
  COutputQueue(IPin* inputPin, HRESULT* hr, bool automatic = true, bool queue = true, LONG batchSize = 1,
               bool batchExact = false, LONG listSize = 0, int priority = 0, bool flushingOptimisation = false);
  ~COutputQueue();
  COutputQueue(const COutputQueue&) = delete;
  COutputQueue& operator=(const COutputQueue&) = delete;

  // Takes over the caller's reference to the sample. After a downstream failure or S_FALSE the samples
  // are released undelivered and that result is returned, until the next flush.
  HRESULT Receive(IMediaSample* sample);
  HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed);
  void EOS();
  void NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
  // Sends a part batch now.
  void SendAnyway();
  void BeginFlush();
  void EndFlush();
  // True when nothing is queued and nothing is being delivered.
  bool IsIdle();
  bool IsQueued() const { return FQueued; }
  // The last downstream result: S_OK, S_FALSE or an error.
  HRESULT LastResult();

 private:
  enum class Kind { Sample, EndOfStream, Segment };
  struct Item {
    Kind kind = Kind::Sample;
    IMediaSample* sample = nullptr;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    double rate = 1.0;
  };

  void ThreadProc();
  void DeliverItems(std::deque<Item>& items);
  // Hands the samples over now (direct mode, or the queue's thread) and releases them.
  void SendSamples(std::vector<IMediaSample*>& samples);
  void DropQueued();
  // How many items at the front of the queue are to be delivered now (under the lock).
  size_t ItemsDue() const;

  IPin* FPin;                  // with a reference
  IMemInputPin* FInputPin;     // with a reference
  bool FQueued;
  LONG FBatchSize;
  bool FBatchExact;

  std::mutex FLock;
  std::condition_variable FWork;
  std::condition_variable FIdle;
  std::deque<Item> FItems;
  std::vector<IMediaSample*> FBatch;  // direct mode: the part batch not yet sent
  bool FSendAnyway = false;
  bool FTerminate = false;
  bool FFlushing = false;
  bool FBusy = false;
  HRESULT FResult = S_OK;
  std::thread FThread;
};
