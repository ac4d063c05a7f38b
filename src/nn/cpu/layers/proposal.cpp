/*
 * Turns per-anchor scores and box deltas into a short list of region boxes. Candidates are
 * decoded, clipped to the image and filtered by size into one buffer; sorting, the first cut and
 * overlap suppression then narrow a span over that buffer without another allocation here. The
 * output's header is rewritten to the number of boxes found, and only after the last failure
 * return, so a refused call leaves it unchanged.
 */
#include "nn/cpu/layers/proposal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/numeric.h"
#include "base/owners.h"
#include "nn/boxes.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

constexpr int kBoxFloats = 4;

// Taken from the first three floats of the image info input, in this order.
struct ImageInfo {
  float height, width, scale;
};

QvrtBox BoxAbout(float centreX, float centreY, float width, float height) {
  return {centreX - width * 0.5f, centreY - height * 0.5f, centreX + width * 0.5f, centreY + height * 0.5f};
}

/// The anchor of the top left cell. Scales vary fastest with the index.
QvrtBox AnchorOf(const QvrtProposalLayer& layer, int index) {
  const float ratio = layer.stRatiosVec.pfVectData[index / layer.stScalesVec.iVectLenth];
  const float scale = layer.stScalesVec.pfVectData[index % layer.stScalesVec.iVectLenth];
  // The height follows from the already rounded width. Base 16 with ratio 0.5 gives a width of
  // 22.6, rounded to 23, and a height of 11.5, rounded to 12. Scales apply after the rounding.
  const auto width = static_cast<float>(std::round(layer.iBaseSize / std::sqrt(double{ratio})));
  const float height = std::round(ratio * width);
  const float centre = static_cast<float>(layer.iBaseSize) * 0.5f;
  return BoxAbout(centre, centre, scale * width, scale * height);
}

/// `delta` holds dx, dy, dw and dh, `pitch` floats apart.
QvrtBox ApplyDeltas(const QvrtBox& anchor, float shiftX, float shiftY, const float* delta, ptrdiff_t pitch) {
  const float width = anchor.x1 - anchor.x0, height = anchor.y1 - anchor.y0;
  // Offsets are fractions of the anchor's size and the last two deltas are logarithms of its
  // growth, so four zeros return the shifted anchor itself.
  return BoxAbout(width * 0.5f + (anchor.x0 + shiftX) + width * delta[0],
                  height * 0.5f + (anchor.y0 + shiftY) + height * delta[pitch],
                  static_cast<float>(std::exp(double{delta[2 * pitch]}) * width),
                  static_cast<float>(std::exp(double{delta[3 * pitch]}) * height));
}

QvrtBox ClipToImage(const QvrtBox& box, const ImageInfo& image) {
  // Coordinates end at the last pixel: a width of 100 allows 0 to 99. Taking the maximum last
  // keeps the result at 0 or more even for a length of 0.
  const auto clip = [](float value, float length) { return std::max(std::min(value, length - 1), 0.f); };
  return {clip(box.x0, image.width), clip(box.y0, image.height), clip(box.x1, image.width), clip(box.y1, image.height)};
}

/// The decoded boxes that are large enough, at the front of `storage`.
std::span<QvrtDetection> CollectCandidates(const QvrtImg& scores, const QvrtImg& deltas, const ImageInfo& image,
                                           const QvrtProposalLayer& layer, std::span<QvrtDetection> storage) {
  const int anchorCount = scores.iImgChnl / 2;
  // The minimum size is multiplied by the image's scale before it is compared with the decoded
  // boxes.
  const float smallestSide = image.scale * static_cast<float>(layer.iMinSize);
  const auto shift = [&](int cell) { return static_cast<float>(int64_t{cell} * layer.iFeatStride); };
  size_t count = 0;
  for (int a = 0; a < anchorCount; ++a) {
    const QvrtBox anchor = AnchorOf(layer, a);
    for (int cell = 0; cell < scores.area(); ++cell) {
      const QvrtBox moved = ApplyDeltas(anchor, shift(cell % scores.iImgWth), shift(cell / scores.iImgWth),
                                        deltas.plane(kBoxFloats * a) + cell, deltas.iImgPitch);
      const QvrtBox box = ClipToImage(moved, image);
      // Sides count both end pixels, so a box from 0 to 15 is 16 wide.
      if (box.x1 - box.x0 + 1 >= smallestSide && box.y1 - box.y0 + 1 >= smallestSide) {
        // Scores come from the second half of the channels: with 9 anchors, anchor 0 reads channel
        // 9.
        storage[count++] = {.score = scores.plane(anchorCount + a)[cell], .box = box};
      }
    }
  }
  return storage.first(count);
}

}  // namespace

QvrtStatus qvProposal_c(const QvrtImg& scores, const QvrtImg& deltas, const QvrtImg& imageInfo,
                        const QvrtProposalLayer& layer, QvrtImg& output) {
  if (!scores.pfImgData || !deltas.pfImgData || !imageInfo.pfImgData || !output.pfImgData) {
    return QVRT_ERR_PROPOSAL_BUFFER;
  }
  // The product is made in 64 bits and then limited to int. A limited count cannot pass the next
  // test, as twice its value exceeds any int channel count.
  const int anchorCount = SaturateCast<int>(int64_t{layer.stRatiosVec.iVectLenth} * layer.stScalesVec.iVectLenth);
  if (deltas.iImgChnl != int64_t{kBoxFloats} * anchorCount || scores.iImgChnl != int64_t{2} * anchorCount) {
    return QVRT_REFUSE(QVRT_ERR_PROPOSAL_SHAPE, "Error: The channel of BBox(%d), Score(%d), AnchorNum(%d).\n",
                       deltas.iImgChnl, scores.iImgChnl, anchorCount);
  }
  // The output must have room for the largest permitted result, whatever number is found later.
  if (deltas.area() < scores.area() || qvDenseValues(imageInfo).size() < 3 || layer.iPostNmsTopN < 0 ||
      std::ssize(qvDenseValues(output)) < int64_t{kBoxFloats} * layer.iPostNmsTopN) {
    return QVRT_ERR_PROPOSAL_SHAPE;
  }
  Buffer<QvrtDetection> storage;
  // Room for the worst case, in which no candidate is filtered out, so the collecting loop needs
  // no bounds test.
  if (storage.allocate(static_cast<size_t>(anchorCount) * scores.area()) != POK) {
    return QVRT_REFUSE(QVRT_ERR_PROPOSAL_BUFFER, "Error: Malloc memory of pfProposalRects.\n");
  }

  const ImageInfo image{imageInfo.pfImgData[0], imageInfo.pfImgData[1], imageInfo.pfImgData[2]};
  std::span<QvrtDetection> best = CollectCandidates(scores, deltas, image, layer, storage.span());
  qvSortDetections(best);
  // The cut keeps the front of the span, so it has to follow the sort. A limit of 0 or less keeps
  // all candidates.
  if (layer.iPreNmsTopN > 0 && layer.iPreNmsTopN < std::ssize(best)) best = best.first(layer.iPreNmsTopN);
  best = qvSuppressOverlaps(best, layer.fNmsThreshold, QvrtBoxExtent::kPixels);

  output.iImgChnl = 1;
  output.iImgHgt = std::min(static_cast<int32_t>(best.size()), layer.iPostNmsTopN);
  output.iImgWth = kBoxFloats;
  // Depends on the height and width set just above; with no boxes left, the height and pitch are
  // 0.
  output.iImgPitch = output.area();
  // Relies on the box being four consecutive floats, the same length as an output row.
  for (int i = 0; i < output.iImgHgt; ++i) std::memcpy(output.row(0, i), &best[i].box, sizeof(QvrtBox));
  return 0;
}

}  // namespace zeph
