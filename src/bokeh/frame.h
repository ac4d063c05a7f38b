// Two-plane 4:2:0 images as the renderer passes them around, and the one way in which it changes a plane's size.
#pragma once

#include "base/owners.h"
#include "base/task_pool.h"

namespace zeph {

/// The chroma has half the luma's size, rounded down. Both bytes of a pair are treated alike.
struct VozirevConstFrame {
  ConstView<uint8_t> luma;
  ConstView<Pixel2> chroma;
};

struct VozirevFrame {
  View<uint8_t> luma;
  View<Pixel2> chroma;

  operator VozirevConstFrame() const { return {luma, chroma}; }
};

constexpr Size Vozirev_HalfSize(Size size) { return {size.width / 2, size.height / 2}; }

constexpr bool Vozirev_IsTwice(Size large, Size small) {
  return large.width == int64_t{2} * small.width && large.height == int64_t{2} * small.height;
}

struct VozirevOwnedFrame {
  Plane<uint8_t> luma;
  Plane<Pixel2> chroma;

  [[nodiscard]] Result allocate(Size size, MemMgr* memory = nullptr) {
    RETURN_IF_FAILED(luma.allocate(size, memory));
    return chroma.allocate(Vozirev_HalfSize(size), memory);
  }

  operator VozirevFrame() const { return {luma, chroma}; }
  operator VozirevConstFrame() const { return {luma, chroma}; }
};

/// Bilinear to the size of `dst`; equal sizes copy. PERR_NO_MEMORY; PERR_INVALID_ARG for an empty source.
Result Vozirev_ResizeBilinear(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst);
Result Vozirev_ResizeBilinear(TaskPool* pool, MemMgr* memory, ConstView<Pixel2> src, View<Pixel2> dst);

/// The same, but by the exact enlargement when `dst` is twice as wide and as high.
Result Vozirev_ScalePlane(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst);
Result Vozirev_ScaleFrame(TaskPool* pool, MemMgr* memory, VozirevConstFrame src, VozirevFrame dst);

}  // namespace zeph
