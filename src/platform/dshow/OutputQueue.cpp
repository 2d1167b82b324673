/*
 * Passes samples, segments and the end of stream to a connected input pin, either from the calling
 * thread or from a worker thread that empties FItems. Both ways end in SendSamples, which delivers
 * in batches, releases the samples and keeps the first result other than S_OK. That result turns
 * later samples away until EndFlush clears it. FLock guards the shared state and is released
 * around calls that deliver downstream, since those can block.
 */
#include "platform/dshow/OutputQueue.h"

#include <cstddef>
#include <iterator>

COutputQueue::COutputQueue(IPin* inputPin, HRESULT* hr, bool automatic, bool queue, LONG batchSize,
                           bool batchExact, LONG, int, bool)
    : FPin(inputPin), FInputPin(nullptr), FQueued(queue), FBatchSize(batchSize < 1 ? 1 : batchSize),
      FBatchExact(batchExact) {
  FPin->AddRef();
  const HRESULT result = FPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&FInputPin));
  if (FAILED(result)) {
    if (hr != nullptr) *hr = result;
    FQueued = false;
    return;
  }
  // Here the pin's answer replaces the queue argument altogether.
  if (automatic) FQueued = FInputPin->ReceiveCanBlock() == S_OK;
  // Started last, when the members the thread uses are set up.
  if (FQueued) FThread = std::thread([this] { ThreadProc(); });
}

COutputQueue::~COutputQueue() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FTerminate = true;
  }
  FWork.notify_all();
  // The thread leaves without delivering what is still queued, so the remaining samples can be
  // released below without a race. A delivery under way is waited for.
  if (FThread.joinable()) FThread.join();
  DropQueued();
  for (IMediaSample* sample : FBatch) sample->Release();
  FBatch.clear();
  SafeRelease(FInputPin);
  SafeRelease(FPin);
}

size_t COutputQueue::ItemsDue() const {
  if (FItems.empty()) return 0;
  if (FSendAnyway || !FBatchExact) return FItems.size();
  // Exact batches: a stream control pushes out the samples queued before it; the samples after the last
  // one go in whole batches only. What goes does not hang on when the queue's thread happens to look.
  size_t controls = 0;
  for (size_t i = FItems.size(); i > 0; --i)
    if (FItems[i - 1].kind != Kind::Sample) {
      controls = i;
      break;
    }
  const size_t batch = static_cast<size_t>(FBatchSize);
  // Whole batches after the last control. With batches of 4 and two samples, a control and five
  // samples queued, controls is 3 and 5 / 4 * 4 adds 4, so 7 items go and one sample stays.
  return controls + (FItems.size() - controls) / batch * batch;
}

void COutputQueue::DropQueued() {
  std::deque<Item> dropped;
  {
    std::lock_guard<std::mutex> lock(FLock);
    dropped.swap(FItems);
  }
  for (Item& item : dropped)
    if (item.sample != nullptr) item.sample->Release();
}

HRESULT COutputQueue::Receive(IMediaSample* sample) {
  LONG processed = 0;
  return ReceiveMultiple(&sample, 1, &processed);
}

HRESULT COutputQueue::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
  if (processed != nullptr) *processed = 0;
  std::unique_lock<std::mutex> lock(FLock);
  if (FFlushing || FResult != S_OK || FInputPin == nullptr) {
    // A missing input pin outranks a flush, and a flush outranks an earlier downstream result.
    const HRESULT refused = FInputPin == nullptr ? VFW_E_NOT_CONNECTED : (FFlushing ? S_FALSE : FResult);
    lock.unlock();
    // The references were handed over with the call, so refused samples are released here too.
    for (LONG i = 0; i < count; ++i) samples[i]->Release();
    return refused;
  }
  if (FQueued) {
    for (LONG i = 0; i < count; ++i) FItems.push_back(Item{Kind::Sample, samples[i]});
    if (processed != nullptr) *processed = count;
    if (ItemsDue() > 0) {
      lock.unlock();
      FWork.notify_all();
    }
    return S_OK;
  }
  for (LONG i = 0; i < count; ++i) FBatch.push_back(samples[i]);
  if (processed != nullptr) *processed = count;
  // In direct mode a part batch is held back only when batches must be exact.
  if (static_cast<LONG>(FBatch.size()) < FBatchSize && FBatchExact) return S_OK;
  std::vector<IMediaSample*> batch;
  // Taking the batch out under the lock makes this call its sole owner, so a flush from another
  // thread cannot release the same samples.
  batch.swap(FBatch);
  lock.unlock();
  SendSamples(batch);
  return LastResult();
}

// Takes over the references in the vector and leaves it empty. It must be called without FLock,
// which it takes itself.
void COutputQueue::SendSamples(std::vector<IMediaSample*>& samples) {
  size_t sent = 0;
  HRESULT hr = S_OK;
  {
    std::lock_guard<std::mutex> lock(FLock);
    hr = FFlushing ? S_FALSE : FResult;
  }
  while (hr == S_OK && sent < samples.size()) {
    // Ten samples with a batch size of 4 go as 4, 4 and 2.
    const LONG n = static_cast<LONG>(std::min(samples.size() - sent, static_cast<size_t>(FBatchSize)));
    LONG done = 0;
    hr = FInputPin->ReceiveMultiple(samples.data() + sent, n, &done);
    sent += static_cast<size_t>(n);
  }
  // Undelivered samples are released as well, after a refusal or during a flush.
  for (IMediaSample* sample : samples) sample->Release();
  samples.clear();
  std::lock_guard<std::mutex> lock(FLock);
  // A result that comes in during a flush is not kept, as it belongs to the data being dropped.
  if (hr != S_OK && !FFlushing && FResult == S_OK) FResult = hr;
}

void COutputQueue::EOS() {
  if (FQueued) {
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (FFlushing) return;
      // Queued behind the samples, and it makes ItemsDue count everything before it, so a part
      // batch goes out first.
      FItems.push_back(Item{Kind::EndOfStream});
    }
    FWork.notify_all();
    return;
  }
  // The held part batch must go first, or its samples would arrive after the end of stream.
  SendAnyway();
  FPin->EndOfStream();
}

void COutputQueue::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  if (FQueued) {
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (FFlushing) return;
      FItems.push_back(Item{Kind::Segment, nullptr, start, stop, rate});
    }
    FWork.notify_all();
    return;
  }
  SendAnyway();
  FPin->NewSegment(start, stop, rate);
}

void COutputQueue::SendAnyway() {
  if (FQueued) {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FSendAnyway = true;
    }
    FWork.notify_all();
    return;
  }
  std::vector<IMediaSample*> batch;
  {
    std::lock_guard<std::mutex> lock(FLock);
    batch.swap(FBatch);
  }
  if (!batch.empty()) SendSamples(batch);
}

void COutputQueue::BeginFlush() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    // Set before the queue is emptied, so that no new item can slip in after DropQueued.
    FFlushing = true;
  }
  DropQueued();
  std::vector<IMediaSample*> batch;
  {
    std::lock_guard<std::mutex> lock(FLock);
    batch.swap(FBatch);
  }
  for (IMediaSample* sample : batch) sample->Release();
  // Downstream first lets go of what it blocks on, so the queue's thread finishes its delivery.
  FPin->BeginFlush();
}

void COutputQueue::EndFlush() {
  {
    std::unique_lock<std::mutex> lock(FLock);
    // Waits until the thread has finished its round, so that no sample from before the flush
    // arrives after the downstream EndFlush.
    FIdle.wait(lock, [this] { return !FBusy; });
  }
  DropQueued();
  FPin->EndFlush();
  std::lock_guard<std::mutex> lock(FLock);
  // Cleared only after the downstream pin has ended its flush, so new samples are not accepted
  // before it is ready for them.
  FFlushing = false;
  FResult = S_OK;
  FSendAnyway = false;
}

bool COutputQueue::IsIdle() {
  std::lock_guard<std::mutex> lock(FLock);
  return !FBusy && FItems.empty() && FBatch.empty();
}

HRESULT COutputQueue::LastResult() {
  std::lock_guard<std::mutex> lock(FLock);
  return FResult;
}

void COutputQueue::ThreadProc() {
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    FWork.wait(lock, [this] { return FTerminate || ItemsDue() > 0; });
    if (FTerminate) break;
    const auto due = FItems.begin() + static_cast<std::ptrdiff_t>(ItemsDue());
    std::deque<Item> items(std::make_move_iterator(FItems.begin()), std::make_move_iterator(due));
    FItems.erase(FItems.begin(), due);
    FSendAnyway = false;
    // Set under the same lock that took the items out, so EndFlush and IsIdle cannot find the
    // queue empty while these items still await delivery.
    FBusy = true;
    lock.unlock();
    DeliverItems(items);
    lock.lock();
    FBusy = false;
    FIdle.notify_all();
  }
  FBusy = false;
  FIdle.notify_all();
}

// Gathers neighbouring samples into one run and sends the run before the next control, which keeps
// the order of the queue.
void COutputQueue::DeliverItems(std::deque<Item>& items) {
  std::vector<IMediaSample*> samples;
  for (Item& item : items) {
    if (item.kind == Kind::Sample) {
      samples.push_back(item.sample);
      item.sample = nullptr;
      continue;
    }
    if (!samples.empty()) SendSamples(samples);
    bool flushing = false;
    {
      std::lock_guard<std::mutex> lock(FLock);
      flushing = FFlushing;
    }
    // Skips the control but goes on through the items, since later samples still have to reach
    // SendSamples to be released.
    if (flushing) continue;
    if (item.kind == Kind::EndOfStream) {
      FPin->EndOfStream();
    } else {
      FPin->NewSegment(item.start, item.stop, item.rate);
    }
  }
  if (!samples.empty()) SendSamples(samples);
}
