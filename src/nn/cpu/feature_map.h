// Feature maps as the CPU kernels see them, and the aligned blocks that hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "nn/records.h"

namespace zeph {

/// C planes of H dense rows of W floats. A vector (dims 1) keeps its length in W. The floats between H x W and the
/// pitch belong to the plane and hold no defined value. In a built net every side is at least 1, and C x pitch is
/// at most kQvrtMaxElements.
struct QvrtImg {
  int32_t iImgDims = 0;  ///< 1 vector, 2 matrix, 3 image
  uint32_t uiImgTag = 0;
  int32_t iImgChnl = 0;
  int32_t iImgHgt = 0;
  int32_t iImgWth = 0;
  int32_t iImgPitch = 0;  ///< floats from one plane to the next
  float* pfImgData = nullptr;

  float* plane(int channel) const { return pfImgData + ptrdiff_t{channel} * iImgPitch; }
  float* row(int channel, int y) const { return plane(channel) + ptrdiff_t{y} * iImgWth; }
  int area() const { return iImgHgt * iImgWth; }

  /// A view of `count` planes from `first` on.
  QvrtImg channels(int first, int count) const {
    return {iImgDims, uiImgTag, count, iImgHgt, iImgWth, iImgPitch, plane(first)};
  }
  QvrtVect vector() const { return {iImgWth, pfImgData}; }
};

/// The inputs or the outputs of a layer that has several.
struct QvrtTensVec {
  int32_t iTensLen = 0;
  QvrtImg* pstTensData = nullptr;

  std::span<QvrtImg> span() const { return {pstTensData, static_cast<size_t>(iTensLen > 0 ? iTensLen : 0)}; }
};

/// No feature map or temporary holds more floats, so that offsets into one fit 32 bits.
inline constexpr int64_t kQvrtMaxElements = int64_t{1} << 28;

/// H x W rounded up to a multiple of 4.
constexpr int32_t qvPlanePitch(int32_t height, int32_t width) { return (height * width + 3) & ~3; }

inline bool qvSameShape(const QvrtImg& a, const QvrtImg& b) {
  return a.iImgChnl == b.iImgChnl && a.iImgHgt == b.iImgHgt && a.iImgWth == b.iImgWth;
}

/// An uninitialised block aligned to at least 16 bytes (also for 0 bytes), or null.
void* qvFastMalloc_Align16Byte(size_t bytes);

/// Null is ignored.
void qvFastFree_Align16Byte(void* block);

struct QvrtBlockReleaser {
  void operator()(float* block) const { qvFastFree_Align16Byte(block); }
};
using QvrtFloats = std::unique_ptr<float[], QvrtBlockReleaser>;

/// `count` uninitialised floats. Null without memory, and for a count that is negative or above kQvrtMaxElements.
QvrtFloats qvAllocFloats(int64_t count);

/// A temporary image that owns its planes. It goes wherever a QvrtImg is asked for.
class QvrtScratchImg : public QvrtImg {
 public:
  /// Replaces the planes with uninitialised ones. False, with null data, without memory or for a size that is negative
  /// or too large. The sides are wide so that callers can add pads without overflow.
  [[nodiscard]] bool allocate(int64_t channelCount, int64_t height, int64_t width);

 private:
  QvrtFloats block_;
};

/// Adds bias[c] to the H x W values of every plane c.
void qvAddBias_neon(const QvrtImg& image, const float* bias);

}  // namespace zeph
