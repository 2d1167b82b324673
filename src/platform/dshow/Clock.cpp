/*
 * Keeps a list of advised times, sorted by due time, and signals each from one background thread
 * once the clock reaches it. AdviseTime and Unadvise share FAdvises with that thread under FLock.
 * Subclasses supply the raw reading and must call Shutdown in their destructors, while that
 * reading can still be called.
 */
#include "platform/dshow/Clock.h"

#include <algorithm>

CBaseRefClock::CBaseRefClock(const char16_t* name, IUnknown* outer)
    : CUnknown(name, outer), FSource(MediaClockSource()) {
  FListener = FSource.AddListener([this] {
    std::lock_guard<std::mutex> lock(FLock);
    FWake.notify_all();
  });
  // FAdvises is still empty, so the thread waits without calling GetPrivateTime while the subclass
  // is under construction.
  FThread = std::thread([this] { ThreadProc(); });
}

CBaseRefClock::~CBaseRefClock() { Shutdown(); }

void CBaseRefClock::Shutdown() {
  // The base destructor calls this again after the subclass did; the thread can be joined only
  // once.
  if (FStopped) return;
  FStopped = true;
  FSource.RemoveListener(FListener);
  {
    std::lock_guard<std::mutex> lock(FLock);
    FTerminate = true;
  }
  FWake.notify_all();
  FThread.join();
}

HRESULT CBaseRefClock::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IReferenceClock)) return GetInterfaceOf(static_cast<IReferenceClock*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

REFERENCE_TIME CBaseRefClock::Now() {
  const REFERENCE_TIME t = GetPrivateTime();
  std::lock_guard<std::mutex> lock(FTimeLock);
  // Raw readings of 100, 90 and 120 come out as 100, 100 and 120.
  FLast = std::max(FLast, t);
  return FLast;
}

HRESULT CBaseRefClock::GetTime(REFERENCE_TIME* time) {
  if (time == nullptr) return E_POINTER;
  *time = Now();
  return S_OK;
}

HRESULT CBaseRefClock::AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, IClockSignal* signal,
                                  DWORD_PTR* cookie) {
  if (signal == nullptr || cookie == nullptr) return E_POINTER;
  const REFERENCE_TIME due = baseTime + streamTime;
  if (due <= Now()) {
    *cookie = 0;
    signal->Signal();
    return S_OK;
  }
  if (FollowsTimeBase()) FSource.WantTime(due);
  {
    std::lock_guard<std::mutex> lock(FLock);
    *cookie = FNextCookie++;
    FAdvises.emplace(due, std::make_pair(*cookie, signal));
  }
  // The new time may come before the one the thread is sleeping for.
  FWake.notify_all();
  return S_OK;
}

HRESULT CBaseRefClock::Unadvise(DWORD_PTR cookie) {
  // Signals fire under this lock, so none is still running once this returns; a signal must not
  // call Unadvise itself.
  std::lock_guard<std::mutex> lock(FLock);
  for (auto it = FAdvises.begin(); it != FAdvises.end(); ++it) {
    if (it->second.first == cookie) {
      FAdvises.erase(it);
      return S_OK;
    }
  }
  return S_FALSE;
}

void CBaseRefClock::Poke() {
  std::lock_guard<std::mutex> lock(FLock);
  FWake.notify_all();
}

void CBaseRefClock::ThreadProc() {
  std::unique_lock<std::mutex> lock(FLock);
  while (!FTerminate) {
    if (FAdvises.empty()) {
      FWake.wait(lock);
      continue;
    }
    const REFERENCE_TIME now = Now();
    while (!FAdvises.empty() && FAdvises.begin()->first <= now) {
      FAdvises.begin()->second.second->Signal();
      FAdvises.erase(FAdvises.begin());
    }
    if (FAdvises.empty()) continue;
    const REFERENCE_TIME due = FAdvises.begin()->first;
    if (FollowsTimeBase()) {
      FSource.WaitUntil(due, FWake, lock);
    } else {
      // The clock's reading and the time base drift apart: look again at least every 10 ms.
      const REFERENCE_TIME base = FSource.Now();
      // With 25 ms left, it waits 10 ms and then reads the clock again.
      FSource.WaitUntil(base + std::min<REFERENCE_TIME>(due - now, 10 * MILLISECONDS), FWake, lock);
    }
  }
}

CSystemClock::CSystemClock() : CBaseRefClock(u"system clock", nullptr) {}

CSystemClock::~CSystemClock() { Shutdown(); }

REFERENCE_TIME CSystemClock::GetPrivateTime() { return Source().Now(); }
