/*
 * Looks frames up by code in one list and loads a missing one from the database. The functions
 * share that list through FrameCache, and both a lookup and ClearFrameCache create it when absent,
 * so the cache can be used again after FreeFrameCache.
 */
#include "page/CtrlDBMarco.h"

#include "common/ListObject.h"
#include "common/SqlUtils.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "platform/ibx/IBSQL.h"

#include <memory>

namespace {

std::unique_ptr<TListObject>& FrameCache() {
  static std::unique_ptr<TListObject> cache;
  return cache;
}

}  // namespace

TCtrlMarco* GetCachedFrame(int code) {
  std::unique_ptr<TListObject>& cache = FrameCache();
  if (!cache) cache = std::make_unique<TListObject>(32);
  // The cast holds because the Add below, the one place that fills the list, adds this type.
  for (int i = cache->Count() - 1; i >= 0; --i) {
    auto* frame = static_cast<TCtrlDBMarco*>(cache->GetItem(i));
    if (frame->GetFrameCode() == code) return frame;
  }
  TIBSQL& q = ModuloDatos()->SqlQuery1;
  TSqlCloseGuard closer(q);
  SqlOpenByInt(q, QStringLiteral("SELECT contenido FROM marco WHERE codigo= :codigo"), QStringLiteral("codigo"), code);
  if (q.Eof()) return nullptr;
  auto frame = std::make_unique<TCtrlDBMarco>();
  // Read before it joins the cache: a frame whose block cannot be read is not kept half-made.
  SqlLoadObject(q, frame.get(), QStringLiteral("contenido"));
  frame->SetFrameCode(code);
  frame->UpdateTools();
  TCtrlDBMarco* result = frame.get();
  cache->Add(frame.release());
  return result;
}

void ClearFrameCache() {
  std::unique_ptr<TListObject>& cache = FrameCache();
  if (!cache) {
    cache = std::make_unique<TListObject>(32);
  } else {
    // Pointers handed out by GetCachedFrame die here, so elements must let go of them first.
    cache->Clear(true);
  }
}

void FreeFrameCache() { FrameCache().reset(); }

int FrameCacheCount() { return FrameCache() ? FrameCache()->Count() : 0; }
