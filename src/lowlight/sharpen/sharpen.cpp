/*
 * Adds to each pixel its gained difference from a box mean, in parallel bands. LowLight_Sharpen
 * checks the views, builds one gain table that the bands share, and gives each band its own
 * running box sum. Within a band the rows must go from top to bottom, because the sum starts
 * afresh at the first row and is carried on from there.
 */
#include "lowlight/sharpen/sharpen.h"

#include "base/bands.h"
#include "base/box_sum.h"
#include "lowlight/common/detail_gain.h"

namespace zeph {
namespace {

void LowLight_SharpenBand(ConstView<uint8_t> src, View<uint8_t> dst, ConstView<uint8_t> mask,
                          const LowLightDetailGains& gains, BoxSum<uint32_t>& box, RowRange rows) {
  for (int y = rows.begin; y < rows.end; ++y) {
    const uint32_t* sums = BoxSum_Advance(box, y, y == rows.begin, src.height, [&](int row) { return src.row(row); });
    // The output row holds the mean first; LowLight_AddDetailRow reads it there while writing the
    // result over it.
    uint8_t* mean = dst.row(y);
    BoxMean_Row(sums, mean, src.width, box.radius, BoxRounding::kTruncate);
    const uint8_t* maskRow = mask.empty() ? nullptr : mask.row(std::min(y, mask.height - 1));
    LowLight_AddDetailRow(gains, src.row(y), src.row(y), mean, maskRow, dst.row(y), src.width);
  }
}

}  // namespace

Result LowLight_Sharpen(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst,
                        const LowLightSharpenParam& param, ConstView<uint8_t> mask) {
  // The box still needs source rows that output in the same memory would have overwritten.
  if (!dst.data || dst.data == src.data) return PERR_UNSUPPORTED;
  if (src.empty() || !SameSize(src, dst) || param.window < 0) return PERR_INVALID_ARG;
  if (!mask.empty() && mask.width < src.width) return PERR_INVALID_ARG;

  const LowLightDetailGains gains = LowLight_BuildDetailGains(param.amount, param.sigma, param.limit);
  std::array<BoxSum<uint32_t>, kMaxBands> boxes;
  for (auto& box : boxes) RETURN_IF_FAILED(box.allocate(src.width, param.window / 3, memory));
  return RunTasks(pool, kMaxBands, [&](int band) {
    LowLight_SharpenBand(src, dst, mask, gains, boxes[band], BandRows(src.height, kMaxBands, band));
  });
}

}  // namespace zeph
