// A growable array of plain values on the general heap, which reports its failures as codes.
#pragma once

#include <cstdio>

#include "base/owners.h"

namespace zeph {

inline constexpr size_t kElemVecFirstCapacity = 256;

template <typename T>
struct ElemVec {
  Buffer<T> storage;  ///< its size is the capacity
  size_t count = 0;
};

/// PERR_NO_MEMORY.
template <typename T>
Result ElemVec_Create(ElemVec<T>& vec) {
  vec.count = 0;
  return vec.storage.allocate(kElemVecFirstCapacity);
}

template <typename T>
size_t ElemVec_Count(const ElemVec<T>& vec) {
  return vec.count;
}

/// A full array doubles. PERR_GENERAL if it cannot, and it stays as it was.
template <typename T>
Result ElemVec_Push(ElemVec<T>& vec, T element) {
  if (vec.count == vec.storage.size()) {
    Buffer<T> larger;
    if (larger.allocate(std::max(2 * vec.count, kElemVecFirstCapacity)) != POK) return PERR_GENERAL;
    std::ranges::copy(vec.storage, larger.begin());
    vec.storage = std::move(larger);
  }
  vec.storage[vec.count++] = element;
  return POK;
}

/// This and the next print a message and give PERR_GENERAL for an index beyond the count.
template <typename T>
Result ElemVec_Get(const ElemVec<T>& vec, size_t index, T& element) {
  if (index >= vec.count) {
    std::printf("index out vector range");
    return PERR_GENERAL;
  }
  element = vec.storage[index];
  return POK;
}

template <typename T>
Result ElemVec_Set(ElemVec<T>& vec, size_t index, T element) {
  if (index >= vec.count) {
    std::printf("index out vector range\n");
    return PERR_GENERAL;
  }
  vec.storage[index] = element;
  return POK;
}

}  // namespace zeph
