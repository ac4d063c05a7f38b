/*
 * Turns bytes into normalised float planes and describes images to the OpenCL back end. A caller
 * allocates planes, fills them, adds them to a pass as inputs and outputs, and then runs it. The
 * pass records only pointers and dimensions, so a plane may be filled after it was added, but not
 * reallocated before the run.
 */
#include "detect/segment/net/net_pass.h"

namespace zeph {
namespace {

// The pitch counts elements: a width of 6 and height of 5 give a pitch of 8 and a plane of 40. The
// cast is needed because inputs and outputs share one record type.
NetImgInfCL Describe(const SegNetName& name, QvrtNetDataType type, int channels, Size size, const void* data) {
  const int pitch = AlignUp(size.width, 4);
  NetImgInfCL image{type, {}, channels, size.height, size.width, pitch, pitch * size.height, const_cast<void*>(data)};
  std::ranges::copy(name, image.szName);
  return image;
}

}  // namespace

// The size must be set before `pitch()` is used, as it reads it. On failure the new size and
// channel count remain.
Result OwnedSegPlanes::allocate(Size extent, int count, MemMgr* memory) {
  size = extent;
  channels = count;
  const Result result = values_.allocate(static_cast<size_t>(pitch()) * size.height * channels, memory);
  data = values_.data();
  return result;
}

// With mean 0 and norm 255, a byte 51 becomes 0.2. The norm must not be 0.
void SegPlanes_FromPlane(ConstView<uint8_t> src, float mean, float norm, View<float> plane) {
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < src.width; ++x) plane.at(x, y) = (src.at(x, y) - mean) / norm;
  }
}

void SegPlanes_FromColor(ConstView<Pixel3> src, float mean, float norm, const SegPlanes& planes) {
  for (int channel = 0; channel < 3; ++channel) {
    const View<float> plane = planes[channel];
    for (int y = 0; y < src.height; ++y) {
      for (int x = 0; x < src.width; ++x) plane.at(x, y) = (src.at(x, y)[channel] - mean) / norm;
    }
  }
}

SegNetPass& SegNetPass::input(const SegNetName& name, ConstView<Pixel3> image) {
  record_.astInpImg[record_.iInpImgNum++] = Describe(name, QVRT_NET_DATA_U8, 3, image.size(), image.data);
  return *this;
}

SegNetPass& SegNetPass::input(const SegNetName& name, ConstView<uint8_t> plane) {
  record_.astInpImg[record_.iInpImgNum++] = Describe(name, QVRT_NET_DATA_U8, 1, plane.size(), plane.data);
  return *this;
}

SegNetPass& SegNetPass::input(const SegNetName& name, const SegPlanes& planes) {
  record_.astInpImg[record_.iInpImgNum++] =
      Describe(name, QVRT_NET_DATA_FLOAT, planes.channels, planes.size, planes.data);
  return *this;
}

SegNetPass& SegNetPass::output(const SegNetName& name, const SegPlanes& planes) {
  record_.astOutImg[record_.iOutImgNum++] =
      Describe(name, QVRT_NET_DATA_FLOAT, planes.channels, planes.size, planes.data);
  return *this;
}

}  // namespace zeph
