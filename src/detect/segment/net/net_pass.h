// One pass of a segmentation net on the OpenCL back end, and the float planes that go in and come out.
#pragma once

#include <cmath>

#include "base/numeric.h"
#include "detect/segment/seg_net.h"

namespace zeph {

/// Planes that lie back to back, with rows padded to whole texels.
struct SegPlanes {
  float* data = nullptr;
  Size size;
  int channels = 0;

  int pitch() const { return AlignUp(size.width, 4); }  ///< in floats
  View<float> operator[](int channel) const {
    return {data + ptrdiff_t{channel} * pitch() * size.height, size.width, size.height,
            pitch() * ptrdiff_t{sizeof(float)}};
  }
};

class OwnedSegPlanes : public SegPlanes {
 public:
  [[nodiscard]] Result allocate(Size extent, int count, MemMgr* memory);

 private:
  Buffer<float> values_;
};

/// plane = (value - mean) / norm.
void SegPlanes_FromPlane(ConstView<uint8_t> src, float mean, float norm, View<float> plane);

/// The same for byte k of each pixel and plane k.
void SegPlanes_FromColor(ConstView<Pixel3> src, float mean, float norm, const SegPlanes& planes);

/// The softmax of two scores.
inline float SegNet_Probability(float score, float other) { return 1 / (1 + std::exp(other - score)); }

/// Collects a pass's images, which must outlive it. 8-bit ones are packed.
class SegNetPass {
 public:
  SegNetPass& input(const SegNetName& name, ConstView<Pixel3> image);
  SegNetPass& input(const SegNetName& name, ConstView<uint8_t> plane);
  SegNetPass& input(const SegNetName& name, const SegPlanes& planes);
  SegNetPass& output(const SegNetName& name, const SegPlanes& planes);

  /// The back end's code.
  Result run(const SegNetHandle& net) const { return qvSuperNetCLForward(net.get(), 1, &record_); }

 private:
  NetInferInfCL record_;
};

}  // namespace zeph
