// One kernel serves every layout with chroma; a GainRule names what sets a worker apart.
#include "base/bands.h"
#include "base/vectorised.h"
#include "lowlight/tone/block_maps.h"
#include "lowlight/tone/map_pyramid.h"
#include "lowlight/tone/workers.h"

namespace zeph {
namespace {

/// Bytes between samples, and the chroma rows of a block of 2 x 2 pixels.
struct BlockLayout {
  int lumaStep;
  int chromaStep;
  int chromaRows;
};

constexpr BlockLayout kSemiPlanar420{1, 2, 1}, kSemiPlanar422{1, 2, 2};
// The steps count bytes from a channel's first sample. With steps 2 and 4, block 3 has its luma at
// bytes 12 and 14 and each of its chroma samples at byte 12.
constexpr BlockLayout kPlanar420{1, 1, 1}, kPlanar422{1, 1, 2}, kPacked422{2, 4, 2};

// The flags are template arguments, so each combination in use becomes a kernel of its own. With
// none set, one gain and one curve value serve the whole block, and only the dark weight reduces
// the gain.
struct GainRule {
  bool gainPerPixel = false;   ///< else the block's first pixel sets the local gain of all four
  bool curvePerPixel = false;  ///< likewise for the gain curve
  bool borderOnLuma = false;
  bool borderOnChroma = false;
  bool darkTwiceOnChroma = false;  ///< on purpose: it keeps colour noise down in the shadows
};

struct KernelInputs {
  BrightenChannels channels;
  Size size;
  const ToneState& tone;
  const ToneLuts& luts;
  const int16_t* gains;
  int target;
};

/// Brightens the image rows 2 * blockRow and 2 * blockRow + 1. A last single row stands for both, which works because
/// a block is read before any of it is written.
template <BlockLayout kLayout, GainRule kRule>
ZEPH_VECTORISED void BrightenRowPair(const KernelInputs inputs, const BlockMaps& maps, int blockRow) {
  const auto& [lumaChannel, uChannel, vChannel] = inputs.channels;
  // In a frame of 481 rows, block row 240 gets 480 for both, so that row is computed twice from
  // the same input and written twice with the same result.
  const int upper = 2 * blockRow, lower = std::min(upper + 1, inputs.size.height - 1);
  uint8_t* const luma[2] = {lumaChannel.row(upper), lumaChannel.row(lower)};
  // Chroma is asked for by image row in every layout, so the channel has to map that to its own
  // rows. With one chroma row per block the lower two are still read below, though not written, so
  // they must be valid too.
  uint8_t* const chroma[4] = {uChannel.row(upper), vChannel.row(upper), uChannel.row(lower), vChannel.row(lower)};
  const MapPair* cells = maps.baseAndDeviation();
  const int16_t* means = maps.means();
  const uint16_t* borderWeights = maps.borderWeights();
  const ToneState& tone = inputs.tone;
  const ToneLuts& luts = inputs.luts;
  const int saturation = tone.lSaturation;

  for (int block = 0; block < inputs.size.width / 2; ++block) {
    const auto lumaAt = [&](int i) -> uint8_t& { return luma[i / 2][(2 * block + i % 2) * kLayout.lumaStep]; };
    const auto chromaAt = [&](int i) -> uint8_t& { return chroma[i][block * kLayout.chromaStep]; };
    // The index is three eighths of the cell's deviation, so 80 selects entry 30.
    const int base = cells[block].low, detailWeight = kToneReciprocals[(3 * cells[block].high) >> 3];
    const int borderWeight = borderWeights[2 * block], darkWeight = tone.darkWeights[means[block]];
    // Only the part of the gain above or below kToneUnitGain is scaled, so a weight of 0 gives
    // unit gain and not black. Weights are in 1/1024: an extra gain of 300 with a border weight of
    // 512 and a dark weight of 1024 becomes 150.
    const auto attenuated = [&](int extraGain, bool byBorder) {
      if (byBorder) extraGain = (extraGain * borderWeight) >> 10;
      return (extraGain * darkWeight) >> 10;
    };

    int levels[4], extraGains[4], colours[4];
    for (int i = 0; i < 4; ++i) {
      // The local gain comes from the pixel as stored, whereas the curve and the product below use
      // its value from the luma table.
      const int logLuma = luts.log[lumaAt(kRule.gainPerPixel ? i : 0)];
      extraGains[i] = Brighten_LocalGain(inputs.gains, inputs.target, logLuma, base, detailWeight) - kToneUnitGain;
      levels[i] = luts.luma[lumaAt(i)];
      colours[i] = luts.chroma[chromaAt(i)] - 128;
    }
    for (int i = 0; i < 4; ++i) {
      const int gain = attenuated(extraGains[i], kRule.borderOnLuma) + kToneUnitGain;
      const int curve = tone.gainCurve[levels[kRule.curvePerPixel ? i : 0]];
      // A factor of 256 after the first shift keeps the level. At 320, level 200 becomes 250,
      // while 210 would give 262 and saturates at 255.
      lumaAt(i) = SaturateCast<uint8_t>((((gain * curve) >> 14) * levels[i]) >> 8);
    }
    for (int i = 0; i < 2 * kLayout.chromaRows; ++i) {
      // The index rounds down to 0 or 2, the first pixel of the upper or lower row, so U and V of
      // a row share a gain and keep their ratio.
      int extraGain = attenuated(extraGains[i / 2 * 2], kRule.borderOnChroma);
      // The dark weight applies a second time here: at 512, an extra gain of 400 falls to 200 and
      // then to 100.
      if (kRule.darkTwiceOnChroma) extraGain = attenuated(extraGain, false);
      const int gain = ((extraGain + kToneUnitGain) * saturation) >> 5;
      // Adding 128 before the shift rounds to nearest. A colour of 0 gives 128 whatever the gain,
      // so neutral chroma stays neutral.
      chromaAt(i) = SaturateCast<uint8_t>(((colours[i] * gain + 128) >> 8) + 128);
    }
  }
}

using RowPairKernel = void (*)(KernelInputs inputs, const BlockMaps& maps, int blockRow);

constexpr MapWeights kStandardSmoothing{90, 90, 80, 2};

struct Worker {
  RowPairKernel fineKernel;    ///< for grid scale 1
  RowPairKernel coarseKernel;  ///< for grid scales 2 and 3
  bool appliesLuts = true;
  bool reportsRows = true;
  MapWeights meanSmoothing = kStandardSmoothing;
};

// Everything here only reads the frame, so a failure or a progress callback that ends the run
// leaves the pixels as they were. Both smoothing calls work in place.
Result PrepareMaps(const BrightenJob& job, const Worker& worker, const ToneLuts& luts, LogMaps& maps) {
  RETURN_IF_FAILED(
      LowLight_BuildLogMaps(job.memory, job.pool, job.frame, luts.log, job.tone.lBaseDecay, job.gridScale, maps));
  RETURN_IF_FAILED(job.progress.report(20));
  RETURN_IF_FAILED(LowLight_SmoothPyramid(job.memory, job.pool, maps.deviation, maps.deviation, kStandardSmoothing));
  RETURN_IF_FAILED(LowLight_SmoothPyramid(job.memory, job.pool, maps.mean, maps.mean, worker.meanSmoothing));
  return job.progress.report(30);
}

/// Reports the rows as 30 to 100 %, each time that another 10 % are reached.
class RowProgress {
 public:
  explicit RowProgress(const BrightenJob& job) : job_(job) {}

  // Must be called in ascending row order from one thread, since threshold_ is not synchronised.
  Result finished(int blockRow) {
    int y = 2 * blockRow;
    if (job_.gridScale > 1) {
      // A coarse grid counts the cell row that ends here.
      const int cell = 1 << job_.gridScale;
      // At grid scale 2 a cell has 4 rows, so the call for y = 8 counts 4 rows and the one for y =
      // 6 counts nothing.
      if (y == 0 || y % cell != 0 || y + cell > job_.frame.height) return POK;
      y -= cell;
    }
    const int64_t percent = 30 + int64_t{70} * y / job_.frame.height;
    if (percent < threshold_) return POK;
    // The threshold moves one step per report, even if several were passed. At grid scale 1, a
    // frame of 4 rows reports 65 at its second pair, and the next threshold is 50.
    threshold_ += 10;
    return job_.progress.report(percent);
  }

 private:
  const BrightenJob& job_;
  int threshold_ = 40;
};

Result RunWorker(const BrightenJob& job, const Worker& worker) {
  if (job.gridScale < 1 || job.gridScale > 3) return PERR_INVALID_ARG;
  // The maps and the kernel must use the same tables, because the kernel compares a pixel's
  // log-luminance with the base map.
  const ToneLuts& luts = worker.appliesLuts ? job.tone.luts : Tone_IdentityLuts();
  LogMaps maps;
  RETURN_IF_FAILED(PrepareMaps(job, worker, luts, maps));

  // Rows that are reported go in order on the calling thread.
  const bool reporting = worker.reportsRows && job.progress.function;
  TaskPool* pool = reporting ? nullptr : job.pool;
  const int bands = pool ? kMaxBands : 1;
  // Each band needs its own BlockMaps, because seek moves it to one block row. All are opened
  // before a kernel runs, so a failure here still finds the frame unchanged.
  std::array<BlockMaps, kMaxBands> bandMaps;
  for (BlockMaps& rows : std::span(bandMaps).first(bands)) {
    RETURN_IF_FAILED(rows.open(job.memory, maps, job.tone.borderWeights, job.frame.size(), job.gridScale));
  }

  // Rounds hundredths to a whole level: 20049 gives 200 and 20050 gives 201.
  const int target = Brighten_Target(job.tone, (job.tone.lWhiteFactor + 50) / 100);
  const KernelInputs inputs{BrightenFrame_Channels(job.frame), job.frame.size(), job.tone, luts, job.gains, target};
  const RowPairKernel kernel = job.gridScale == 1 ? worker.fineKernel : worker.coarseKernel;
  RowProgress progress(job);
  return RunTasks(pool, bands, [&](int band) -> Result {
    const RowRange blockRows = BandRows((job.frame.height + 1) / 2, bands, band);
    for (int blockRow = blockRows.begin; blockRow < blockRows.end; ++blockRow) {
      bandMaps[band].seek(blockRow);
      kernel(inputs, bandMaps[band], blockRow);
      // A failed report stops the run with the rows so far already brightened in place.
      if (reporting) RETURN_IF_FAILED(progress.finished(blockRow));
    }
    return POK;
  });
}

constexpr GainRule kPerPixel{.gainPerPixel = true, .curvePerPixel = true};

// Both grid scales share one kernel, so the scale affects only the maps. The final false is
// appliesLuts, which selects the identity tables.
template <BlockLayout kLayout>
constexpr Worker kPerBlockWorker{BrightenRowPair<kLayout, GainRule{}>, BrightenRowPair<kLayout, GainRule{}>, false};

}  // namespace

Result LowLight_BrightenNV(const BrightenJob& job) {
  constexpr GainRule kFine{.gainPerPixel = true, .curvePerPixel = true, .borderOnLuma = true, .borderOnChroma = true};
  constexpr GainRule kCoarse{.curvePerPixel = true, .borderOnChroma = true, .darkTwiceOnChroma = true};
  // At grid scales 1 and 3 reportsRows is false, which lets the rows run on the pool even when a
  // progress function is set.
  return RunWorker(job, {.fineKernel = BrightenRowPair<kSemiPlanar420, kFine>,
                         .coarseKernel = BrightenRowPair<kSemiPlanar420, kCoarse>,
                         .reportsRows = job.gridScale == 2,
                         .meanSmoothing = {90, 90, 70, 5}});
}

Result LowLight_BrightenI420(const BrightenJob& job) {
  constexpr GainRule kFine{.gainPerPixel = true, .curvePerPixel = true, .darkTwiceOnChroma = true};
  constexpr GainRule kCoarse{.curvePerPixel = true, .darkTwiceOnChroma = true};
  return RunWorker(job, {BrightenRowPair<kPlanar420, kFine>, BrightenRowPair<kPlanar420, kCoarse>});
}

Result LowLight_BrightenYUYV(const BrightenJob& job) {
  // The border weights act only on the coarse grids, because kPerPixel leaves both border flags
  // off.
  constexpr GainRule kCoarse{.borderOnLuma = true, .borderOnChroma = true};
  return RunWorker(job, {BrightenRowPair<kPacked422, kPerPixel>, BrightenRowPair<kPacked422, kCoarse>});
}

Result LowLight_BrightenPackedAlt(const BrightenJob& job) {
  // Differs from the YUYV rule on coarse grids only: the curve follows each pixel and the border
  // weights are not used.
  constexpr GainRule kCoarse{.curvePerPixel = true};
  return RunWorker(job, {BrightenRowPair<kPacked422, kPerPixel>, BrightenRowPair<kPacked422, kCoarse>});
}

Result LowLight_BrightenSP422(const BrightenJob& job) { return RunWorker(job, kPerBlockWorker<kSemiPlanar422>); }

Result LowLight_BrightenI422(const BrightenJob& job) { return RunWorker(job, kPerBlockWorker<kPlanar422>); }

}  // namespace zeph
