/*
 * Sums semi-global path costs over a cost volume and, if asked, picks disparities from the sums.
 * The entry points differ in what precedes the summing: nothing, cross-window averaging, or
 * building the arms and then averaging. They meet in one dispatcher, which chooses the integer
 * widths for paths and sums. Entry points that average also change the caller's cost volume, which
 * holds the means afterwards.
 */
#include "stereo/semi_global/aggregation.h"

#include "stereo/support/cross_cost.h"

namespace zeph {
namespace {

// The inputs of one call. It holds references and pointers only, so what they refer to must
// outlive the call.
struct Aggregation {
  TaskPool* pool;
  MemMgr* memory;
  const CostVolume& costs;
  ConstView<uint8_t> guide;
  const SgmParam& param;
  const SelectionParam* selection = nullptr;  // null for the sums alone
  const StereoWorkingMaps* maps = nullptr;
};

/// The vertical paths in bands of columns, then the horizontal ones in bands of rows. A row is decided as soon as its
/// sums are whole, while they are still in the cache.
template <typename Path, typename Sum>
Result SumPaths(const Aggregation& job, StereoVolume<Sum>& sums) {
  RETURN_IF_FAILED(sums.allocateLike(job.costs));
  const SgmPenaltyTable jumpPenalties = Stereo_BuildSgmPenaltyTable(job.param.penalties);
  const SgmPaths<Path, Sum> paths{job.costs, job.guide, job.param.penalties.small, jumpPenalties, sums};
  // The vertical pass has to finish for all columns first, because the horizontal pass adds to its
  // sums and decides rows right away.
  RETURN_IF_FAILED(RunBands(job.pool, sums.region().size.width,
                            [&](RowRange columns) { return paths.setVertical(job.memory, columns); }));
  return Stereo_RunBands(job.pool, sums.region(), [&](RowRange band) -> Result {
    // A selector for each band keeps its working memory out of reach of the other bands.
    DisparitySelector selector;
    if (job.selection) RETURN_IF_FAILED(selector.allocate(*job.selection, job.memory));
    for (int first = band.begin; first < band.end; first += paths.kRowGroup) {
      // The last group may be shorter: with groups of 4, a band of rows 10 to 17, end excluded, is
      // taken as 10 to 14 and 14 to 17.
      const RowRange rows{first, std::min(first + paths.kRowGroup, band.end)};
      paths.addHorizontal(rows);
      // Runs only after the group's horizontal paths are added; before that the sums are
      // incomplete. Without a selection the loop does not start.
      for (int y = rows.begin; job.selection && y < rows.end; ++y) selector.selectRow(sums, y, *job.maps);
    }
    return POK;
  });
}

Result Aggregate(const Aggregation& job, SummedVolume& sums) {
  // Without the 8-bit form, paths and sums take 16 bits. With it the paths take 8 bits, and the
  // sums go to the narrow volume only if they fit there. The caller must therefore read the volume
  // that the parameters select.
  if (!job.param.u8Form) return SumPaths<uint16_t>(job, sums.wide);
  return job.param.sumFitsU8 ? SumPaths<uint8_t>(job, sums.narrow) : SumPaths<uint8_t>(job, sums.wide);
}

/// The means go to the memory of the narrow sums, which in turn get that of the spent costs: two volumes serve three.
Result AverageCosts(TaskPool* pool, CostVolume& costs, const SupportArms& arms, SummedVolume& sums) {
  RETURN_IF_FAILED(Stereo_AggregateCrossCost(pool, nullptr, costs, arms, sums.narrow));
  // After the swap `costs` holds the means, and the old costs lie in the narrow volume, where
  // later sums may overwrite them. If the averaging fails, nothing is swapped.
  std::swap(costs, sums.narrow);
  return POK;
}

}  // namespace

Result Stereo_AggregateSgmB(TaskPool* pool, MemMgr* memory, const CostVolume& costs, ConstView<uint8_t> guide,
                            const SgmParam& param, const SelectionParam& selection, SummedVolume& sums,
                            const StereoWorkingMaps& maps) {
  return Aggregate({pool, memory, costs, guide, param, &selection, &maps}, sums);
}

Result Stereo_AggregateSgmB2(TaskPool* pool, MemMgr* memory, const CostVolume& costs, ConstView<uint8_t> guide,
                             const SgmParam& param, SummedVolume& sums) {
  // Selection and maps stay null, so only the sums are produced and choosing disparities is left
  // to the caller.
  return Aggregate({pool, memory, costs, guide, param}, sums);
}

Result Stereo_CrossThenSgmB(TaskPool* pool, CostVolume& costs, const SupportArms& arms, ConstView<uint8_t> guide,
                            const SgmParam& param, const SelectionParam& selection, SummedVolume& sums,
                            const StereoWorkingMaps& maps) {
  RETURN_IF_FAILED(AverageCosts(pool, costs, arms, sums));
  // Must follow the averaging, since `costs` now refers to the means and the narrow volume is free
  // to take the sums.
  return Stereo_AggregateSgmB(pool, nullptr, costs, guide, param, selection, sums, maps);
}

Result Stereo_ArmsCrossThenSgmB2(TaskPool* pool, MemMgr* memory, CostVolume& costs, ConstView<Pixel3> colour,
                                 ConstView<uint8_t> guide, const SgmParam& param, SupportArms& arms,
                                 SummedVolume& sums) {
  // The averaging reads these arms, so they are built first, over the region of the costs. They
  // stay with the caller afterwards.
  RETURN_IF_FAILED(Stereo_BuildCrossArms(pool, memory, costs.region(), colour, arms));
  RETURN_IF_FAILED(AverageCosts(pool, costs, arms, sums));
  return Stereo_AggregateSgmB2(pool, nullptr, costs, guide, param, sums);
}

}  // namespace zeph
