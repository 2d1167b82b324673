/*
 * Gives objects their reference count and interface lookup, keeps a program-wide count of live
 * objects, and supplies a waitable event. An object's own count stays with itself, while an outer
 * owner given at construction is only remembered, not referenced.
 */
#include "platform/dshow/BaseClasses.h"

#include <chrono>

namespace {
std::atomic<LONG> ObjectCount{0};
}

void CAMEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FSignalled = true;
  }
  FCondition.notify_all();
}

void CAMEvent::Reset() {
  std::lock_guard<std::mutex> lock(FMutex);
  FSignalled = false;
}

bool CAMEvent::Wait(DWORD timeoutMs) {
  std::unique_lock<std::mutex> lock(FMutex);
  if (timeoutMs == INFINITE) {
    // The flag is tested before sleeping, so a Set that came before the wait is not lost.
    FCondition.wait(lock, [this] { return FSignalled; });
  } else if (!FCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return FSignalled; })) {
    return false;
  }
  // Without manual reset one waiter uses up the signal: Set wakes them all, but the first to get
  // the mutex clears the flag and the others wait on.
  if (!FManualReset) FSignalled = false;
  return true;
}

CUnknown::CUnknown(const char16_t* name, IUnknown* outer)
    : FInner(this), FOwner(outer != nullptr ? outer : &FInner), FName(name != nullptr ? name : u"") {
  ++ObjectCount;
}

CUnknown::~CUnknown() { --ObjectCount; }

LONG CUnknown::ObjectsActive() { return ObjectCount.load(); }

HRESULT CUnknown::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // Hands out the inner unknown, not the owner's, so whoever aggregates this object can control
  // its real lifetime.
  if (IsEqualGUID(iid, IID_IUnknown)) {
    *object = &FInner;
    NonDelegatingAddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef() { return static_cast<ULONG>(++m_cRef); }

ULONG CUnknown::NonDelegatingRelease() {
  const LONG count = --m_cRef;
  if (count == 0) {
    // Guards against a re-entrant AddRef/Release pair inside the destructor freeing twice.
    m_cRef = 1;
    delete this;
    return 0;
  }
  return static_cast<ULONG>(count);
}

HRESULT GetInterface(IUnknown* unknown, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = unknown;
  // The caller gets its own reference and must release it; unknown must not be null.
  unknown->AddRef();
  return S_OK;
}
