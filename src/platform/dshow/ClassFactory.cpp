/*
 * Finds a class id in a table of templates and wraps the matching entry in a class factory, whose
 * CreateInstance calls the entry's creation function. Server locks are counted across all
 * factories and, with the live objects, decide whether the module may unload.
 */
#include "platform/dshow/BaseClasses.h"

namespace {
std::atomic<LONG> LockCount{0};
}

CClassFactory::CClassFactory(const CFactoryTemplate* templ) : CUnknown(u"class factory", nullptr), FTemplate(templ) {}

HRESULT CClassFactory::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IClassFactory)) return GetInterfaceOf(static_cast<IClassFactory*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CClassFactory::CreateInstance(IUnknown* outer, const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // A part of an outer object may only be asked for its IUnknown.
  if (outer != nullptr && !IsEqualGUID(iid, IID_IUnknown)) return E_NOINTERFACE;
  HRESULT hr = S_OK;
  CUnknown* created = FTemplate->m_lpfnNew(outer, &hr);
  if (created == nullptr) return FAILED(hr) ? hr : E_OUTOFMEMORY;
  // The creation function can return an object and still report failure through hr. No reference
  // has been taken yet, so it is deleted directly.
  if (FAILED(hr)) {
    delete created;
    return hr;
  }
  // The temporary reference holds the object through the query. The non-delegating calls use the
  // object's own count, not that of outer.
  created->NonDelegatingAddRef();
  hr = created->NonDelegatingQueryInterface(iid, object);
  created->NonDelegatingRelease();
  return hr;
}

HRESULT CClassFactory::LockServer(BOOL lock) {
  if (lock != FALSE) {
    ++LockCount;
  } else {
    --LockCount;
  }
  return S_OK;
}

LONG CClassFactory::ServerLocks() { return LockCount.load(); }

HRESULT GetClassObjectFromTemplates(const CFactoryTemplate* templates, int count, const CLSID& clsid,
                                    const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IClassFactory)) return E_NOINTERFACE;
  for (int i = 0; i < count; ++i) {
    if (templates[i].m_ClsID == nullptr || !IsEqualGUID(*templates[i].m_ClsID, clsid)) continue;
    // The factory reads this entry later in CreateInstance, so the table must outlive it.
    auto* factory = new CClassFactory(&templates[i]);
    factory->NonDelegatingAddRef();
    const HRESULT hr = factory->NonDelegatingQueryInterface(iid, object);
    factory->NonDelegatingRelease();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadModuleNow() {
  return CUnknown::ObjectsActive() == 0 && CClassFactory::ServerLocks() == 0 ? S_OK : S_FALSE;
}
