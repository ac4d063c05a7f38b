/*
 * Pools one rectangular region of a feature map into a grid whose size is that of the output. Two
 * axis objects turn the region's corners into cell ranges, one across and one down, and each
 * output value pools the cells where its row range and column range meet. Ranges are clipped to
 * the map, so the pooling itself needs no bounds checks beyond the test for an empty bin.
 */
#include "nn/cpu/layers/roi_pooling.h"

#include <algorithm>
#include <cmath>

#include "base/geometry.h"
#include "base/numeric.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

/// How a region divides into bins along one axis of the feature map.
class BinAxis {
 public:
  BinAxis(float from, float to, float scale, int binCount, int mapLength)
      : start_(ToCell(from, scale)), mapLength_(mapLength) {
    // The end cell belongs to the region, hence the + 1: cells 2 to 6 make 5. A region whose end
    // lies before its start still counts as one cell. The 64-bit type keeps the difference of two
    // saturated 32-bit values from overflowing.
    const int64_t cells = std::max<int64_t>(ToCell(to, scale) - start_ + 1, 1);
    binLength_ = static_cast<float>(cells) / static_cast<float>(binCount);
  }

  // The start is cut down and the end rounded up, so neighbouring bins may share cells: 5 cells in
  // 2 bins have a bin length of 2.5 and give offsets 0 to 3 and 2 to 5, end excluded.
  RowRange cells(int bin) const {
    return {clipped(binLength_ * static_cast<float>(bin)),
            clipped(std::ceil(binLength_ * static_cast<float>(bin + 1)))};
  }

 private:
  static int64_t ToCell(float pixel, float scale) { return SaturateCast<int32_t>(pixel * scale + 0.5f); }
  int clipped(float offset) const {
    return static_cast<int>(Clamp(start_ + SaturateCast<int64_t>(offset), 0, mapLength_));
  }

  int64_t start_;
  int mapLength_;
  float binLength_;
};

float PoolBin(const QvrtImg& map, int channel, RowRange rows, RowRange columns, bool takeMaximum) {
  if (rows.empty() || columns.empty()) return 0;
  // Starting from a real value instead of 0 keeps the maximum right when the whole bin is
  // negative.
  float maximum = map.row(channel, rows.begin)[columns.begin], sum = 0;
  for (int y = rows.begin; y < rows.end; ++y) {
    for (int x = columns.begin; x < columns.end; ++x) {
      const float value = map.row(channel, y)[x];
      maximum = maximum > value ? maximum : value;
      sum += value;
    }
  }
  // The average divides by the cells left after clipping, so parts of a bin outside the map do not
  // dilute it.
  return takeMaximum ? maximum : sum / static_cast<float>(rows.size() * columns.size());
}

}  // namespace

QvrtStatus qvRoiPooling(const QvrtImg& featureMap, const QvrtImg& rois, const QvrtRoiPoolLayer& layer,
                        const QvrtImg& output) {
  if (rois.iImgHgt == 0) return QVRT_REFUSE(QVRT_ERR_ROI_NONE, "Error: The number of ROIs is 0.\n");
  if (featureMap.iImgChnl != output.iImgChnl) {
    return QVRT_REFUSE(QVRT_ERR_ROI_SHAPE, "Error: InpImgC(%d) != OutImgC(%d)\n", featureMap.iImgChnl, output.iImgChnl);
  }
  if (!featureMap.pfImgData || !rois.pfImgData || !output.pfImgData) return QVRT_ERR_ROI_NULL;
  // A negative count is no error: the call succeeds and leaves the output untouched.
  if (rois.iImgHgt < 0) return 0;
  if (rois.iImgWth < 4) return QVRT_ERR_ROI_SHAPE;

  const float* roi = rois.row(0, rois.iImgHgt - 1);
  const BinAxis across(roi[0], roi[2], layer.fSpatialScale, output.iImgWth, featureMap.iImgWth);
  const BinAxis down(roi[1], roi[3], layer.fSpatialScale, output.iImgHgt, featureMap.iImgHgt);
  for (int c = 0; c < output.iImgChnl; ++c) {
    for (int y = 0; y < output.iImgHgt; ++y) {
      for (int x = 0; x < output.iImgWth; ++x) {
        output.row(c, y)[x] = PoolBin(featureMap, c, down.cells(y), across.cells(x), layer.uiPoolMethod == 0);
      }
    }
  }
  return 0;
}

}  // namespace zeph
