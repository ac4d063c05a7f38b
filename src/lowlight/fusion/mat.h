// The fusion's matrix header: rows of equal-sized elements that it owns or only looks at. Unlike a View it remembers
// the block around it, so a region can grow back into its margin. No operation reports an error: bad arguments leave
// the header as it was.
#pragma once

#include "base/numeric.h"
#include "base/owners.h"
#include "base/plane_image.h"

namespace zeph {

/// The fusion's lists. Each has one holder, and releases its elements when it ends.
template <typename T>
using FusionVec = Vector<T>;

/// Throws std::bad_alloc.
template <typename T>
void FusionVec_Reserve(FusionVec<T>& vector, int capacity) {
  vector.reserve(std::max(capacity, 0));
}

constexpr int Fusion_AlignUp(int value, int multiple) { return AlignUp(value, multiple); }

/// Element (r, c) is at data() + r * step() + c * elementSize. An owner must outlive its views.
struct FusionMat {
  int columns() const { return image.i32Width; }
  int rows() const { return image.i32Height; }
  int step() const { return image.i32Pitch[0]; }
  uint8_t* data() const { return image.pPlane[0]; }
  bool empty() const { return !data(); }
  bool owns() const { return !block.empty(); }

  /// For a T of `elementSize` bytes.
  template <typename T = uint8_t>
  View<T> view() const {
    return {reinterpret_cast<T*>(data()), columns(), rows(), step()};
  }

  uint8_t* blockStart = nullptr;  ///< of the whole block, also for a region of it
  uint8_t* blockEnd = nullptr;
  int elementSize = 0;
  PlaneImage image{};     ///< only the size, the first plane and its pitch are interpreted
  Buffer<uint8_t> block;  ///< empty in a view
};

/// Frees what `mat` owns and leaves it empty.
inline void FusionMat_Release(FusionMat& mat) { mat = {}; }
inline void FusionMat_Clear(FusionMat& mat) { FusionMat_Release(mat); }
inline void FusionMat_Init(FusionMat& mat) { FusionMat_Release(mat); }

/// A view of the first plane, as bytes.
void FusionMat_FromImage(FusionMat& mat, const PlaneImage& image);

/// A view of a region of `src`, which may be `dst`. Only the size is checked, not the origin.
void FusionMat_View(FusionMat& dst, const FusionMat& src, Point origin, Size size);

/// A view of the caller's memory. Step 0 means packed rows.
void FusionMat_Wrap(FusionMat& mat, int rows, int columns, int elementSize, void* data, int step = 0);

/// An owner of uninitialised elements; empty when memory runs out. Step 0 means packed rows.
void FusionMat_Create(FusionMat& mat, MemMgr* memory, int rows, int columns, int elementSize, int step = 0);

/// Makes `dst` a view of `src`.
FusionMat& FusionMat_Assign(FusionMat& dst, const FusionMat& src);

/// Between matrices of one shape and element size.
void FusionMat_CopyData(const FusionMat& src, const FusionMat& dst);

/// For elements of 1 or 8 bytes.
void FusionMat_CopyTransposed(const FusionMat& src, const FusionMat& dst);

/// The size of the block around `mat`, and where `mat` lies in it.
void FusionMat_LocateRegion(const FusionMat& mat, Size& parent, Point& origin);

/// Moves the edges outward (inward for negative amounts), as far as the block reaches.
void FusionMat_AdjustRegion(FusionMat& mat, int top, int bottom, int left, int right);

enum class FusionBorder { kZero = 1, kReflect101 = 4 };

/// `dst` is `src` grown by the four amounts; `src` may be the view of its middle.
void Fusion_CopyBorder(const FusionMat& src, const FusionMat& dst, int top, int bottom, int left, int right,
                       FusionBorder kind);

}  // namespace zeph
