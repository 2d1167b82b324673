// Reference clocks (implementation files only): the advise machinery shared by the system clock (the time
// base itself) and the audio renderer's clock (the sound device's played samples).
#pragma once

#include "platform/dshow/BaseClasses.h"
#include "platform/dshow/MediaDevices.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

class CBaseRefClock : public CUnknown, public IReferenceClock {
 public:
  CBaseRefClock(const char16_t* name, IUnknown* outer);
  ~CBaseRefClock() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

  HRESULT GetTime(REFERENCE_TIME* time) override;
  HRESULT AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, IClockSignal* signal, DWORD_PTR* cookie) override;
  HRESULT Unadvise(DWORD_PTR cookie) override;

  // The clock's time, never going back.
  REFERENCE_TIME Now();

 protected:
  // The clock's own reading; Now() keeps it monotonic.
  virtual REFERENCE_TIME GetPrivateTime() = 0;
  // True when the clock reads the time base itself, so its waits can sleep until the due time exactly.
  virtual bool FollowsTimeBase() const { return false; }
  // Wakes the advise thread to look again (the clock's reading moved by other means).
  void Poke();
  // Ends the advise thread; a subclass calls it first in its destructor, since the thread reads the time.
  void Shutdown();
  TMediaClockSource& Source() { return FSource; }

 private:
  void ThreadProc();

  TMediaClockSource& FSource;
  std::mutex FLock;
  std::condition_variable FWake;
  std::multimap<REFERENCE_TIME, std::pair<DWORD_PTR, IClockSignal*>> FAdvises;
  DWORD_PTR FNextCookie = 1;
  REFERENCE_TIME FLast = 0;
  std::mutex FTimeLock;
  bool FTerminate = false;
  bool FStopped = false;
  int FListener = 0;
  std::thread FThread;
};

// The time base as a reference clock.
class CSystemClock : public CBaseRefClock {
 public:
  CSystemClock();
  ~CSystemClock() override;

 protected:
  REFERENCE_TIME GetPrivateTime() override;
  bool FollowsTimeBase() const override { return true; }
};
