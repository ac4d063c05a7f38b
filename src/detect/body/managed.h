// Records that live in the memory of a caller's manager.
#pragma once

#include "base/owners.h"

namespace zeph {

/// A new T that remembers `manager` in its member `hMemMgr`; null when memory runs out.
template <typename T>
Owned<T> BodyDet_MakeManaged(MemMgr* manager) {
  void* block = PMemAlloc(manager, sizeof(T));
  if (!block) return {};
  const auto release = [](T* object) {
    MemMgr* const owner = object->hMemMgr;
    object->~T();
    PMemFree(owner, object);
  };
  Owned<T> object(new (block) T(), {release});
  object->hMemMgr = manager;
  return object;
}

}  // namespace zeph
