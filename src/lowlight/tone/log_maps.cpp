#include "lowlight/tone/log_maps.h"

#include "base/bands.h"
#include "base/vectorised.h"
#include "lowlight/tone/map_pyramid.h"

namespace zeph {
namespace {

// A sampler gives each cell of a grid row two levels: its `own`, and the `mean` that the neighbourhood is built from.

ZEPH_VECTORISED void SampleBlocks(const uint8_t* upper, const uint8_t* lower, int cells, int16_t* __restrict own,
                                  int16_t* __restrict mean) {
  for (int x = 0; x < cells; ++x) {
    const int16_t others = upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1] + 2;
    own[x] = (upper[2 * x] + others) >> 2;
    // The block's mean takes the place of its first pixel on purpose.
    mean[x] = (own[x] + others) >> 2;
  }
}

/// Four samples, `spacing` pixels apart, of each cell twice as wide. A partial cell repeats the last whole one.
void SampleCorners(const uint8_t* upper, const uint8_t* lower, int step, int width, int spacing, int cells,
                   int16_t* own, int16_t* mean) {
  const int lastWhole = std::max(width / (2 * spacing) - 1, 0);
  for (int x = 0; x < cells; ++x) {
    const int column = std::min(x, lastWhole) * 2 * spacing;
    const int left = column * step, right = std::min(column + spacing, width - 1) * step;
    own[x] = upper[left];
    mean[x] = (upper[left] + upper[right] + lower[left] + lower[right]) >> 2;
  }
}

void LowLight_LogMapsRows(const BrightenFrame& frame, const ToneLogLut& logLut, int gridScale, const LogMaps& maps,
                          RowRange rows) {
  const BrightenChannel luma = BrightenFrame_Channels(frame).luma;
  const int spacing = 1 << (gridScale - 1), cells = maps.base.width;
  for (int y = rows.begin; y < rows.end; ++y) {
    const uint8_t* upper = luma.row(y << gridScale);
    const uint8_t* lower = luma.row(std::min((y << gridScale) + spacing, frame.height - 1));
    int16_t *own = maps.base.row(y), *mean = maps.mean.row(y), *logMean = maps.deviation.row(y);
    if (gridScale == 1 && luma.step == 1) {
      SampleBlocks(upper, lower, cells, own, mean);
    } else {
      SampleCorners(upper, lower, luma.step, frame.width, spacing, cells, own, mean);
    }
    for (int x = 0; x < cells; ++x) {
      own[x] = logLut[own[x]];
      logMean[x] = logLut[mean[x]];
    }
  }
}

}  // namespace

Result LowLight_BuildLogMaps(MemMgr* memory, TaskPool* pool, const BrightenFrame& frame, const ToneLogLut& logLut,
                             int decayPercent, int gridScale, LogMaps& maps) {
  const Size grid{DivideRoundingUp(frame.width, 1 << gridScale), DivideRoundingUp(frame.height, 1 << gridScale)};
  for (Plane<int16_t>* map : {&maps.base, &maps.deviation, &maps.mean}) RETURN_IF_FAILED(map->allocate(grid, memory));
  RETURN_IF_FAILED(
      RunBands(pool, grid.height, [&](RowRange rows) { LowLight_LogMapsRows(frame, logLut, gridScale, maps, rows); }));

  // Until the last step, the deviation map holds the log-luminance of the means.
  const View<int16_t> logMean = maps.deviation;
  int ownWeight = 0;
  RETURN_IF_FAILED(
      LowLight_SmoothPyramid(memory, pool, logMean, logMean, {90, decayPercent, decayPercent, 0}, &ownWeight));
  return LowLight_PyrBlendFinal(memory, pool, logMean, maps.base, ownWeight);
}

}  // namespace zeph
