/*
 * Turns the working-size maps into full-size result planes and chooses the disparity range that
 * their 8-bit levels span. The range comes first, from the bounds of the checked disparities, and
 * fixes the scale for the whole image. Bands of full-size rows then run in parallel, each
 * expanding a working row into a private buffer and copying it to the output rows that map to it.
 */
#include "stereo/pipeline/output_planes.h"

#include "stereo/filter/range_ops.h"

namespace zeph {
namespace {

void ExpandRow(const StereoWorkingMaps& maps, int workingRow, IndexMap colsToWork, int minDisparity,
               const DisparityScale& scale, const StereoResultPlanes& out) {
  const int16_t *checked = maps.checked.row(workingRow), *winner = maps.winner.row(workingRow);
  const uint16_t* uniqueness = maps.uniqueness.row(workingRow);
  const uint8_t* texture = maps.texture.row(workingRow);
  int32_t* confidenceOut = out.confidence.data;
  uint8_t *checkedOut = out.checkedDisparity.data, *rawOut = out.rawDisparity.data, *textureOut = out.texture.data;
  // The minimum itself counts as invalid, so level 0 and confidence 0 cover a pixel exactly at
  // minDisparity as well as the values below it.
  const int highestInvalid = Disparity_ToQ4(minDisparity);
  const auto levelOf = [&](int q4) { return static_cast<uint8_t>(q4 > highestInvalid ? 255 - scale(q4) : 0); };
  for (size_t x = 0; x < colsToWork.size(); ++x) {
    const int column = colsToWork[x];
    confidenceOut[x] = checked[column] > highestInvalid ? uniqueness[column] : 0;
    checkedOut[x] = levelOf(checked[column]);
    rawOut[x] = levelOf(winner[column]);
    textureOut[x] = texture[column];
  }
}

// Clears everything outside the span first; an empty span thus leaves a row of zeros.
template <typename T>
void CopySpan(const Plane<T>& expanded, PixelSpan span, const Plane<T>& dst, int y) {
  Stereo_FillOutside(dst.row(y), dst.width, span, 0);
  if (!span.empty()) std::copy_n(expanded.data + span.first, span.size(), dst.row(y) + span.first);
}

}  // namespace

DisparityRange Stereo_GetResultRange(DisparityBounds found, DisparityRange searched) {
  const int lowest = Stereo_GetSearchRange(Disparity_ToPixels(found.low), 0).minDisparity;
  const int minDisparity = std::max(lowest, searched.minDisparity);
  const int spread = Disparity_ToPixels(found.high) - minDisparity;
  // Starting from 0, a highest disparity of 37 is aligned to 40 and gives 48 levels of range; one
  // of 3 is raised to 8 and gives 16. The result never exceeds the searched count.
  const int count = AlignUp(Clamp(spread, 8, kMaxDisparities - 8), 8) + 8;
  return {minDisparity, std::min(count, searched.numDisparities)};
}

Result Stereo_WriteOutputPlanes(TaskPool* pool, const StereoWorkingMaps& maps, const StereoIndexMaps& indexMaps,
                                int minDisparity, DisparityRange resultRange, const StereoRegion& fullRegion,
                                const StereoResultPlanes& out) {
  const DisparityScale scale(resultRange);
  return Stereo_RunBands(pool, fullRegion, [&](RowRange band) -> Result {
    StereoResultPlanes expanded;  // one working row, which serves several full-size ones
    RETURN_IF_FAILED(expanded.allocate({fullRegion.size.width, 1}));
    for (int y = band.begin; y < band.end; ++y) {
      const int workingRow = indexMaps.rowsToWork[y];
      // The first row of a band must expand even if the row above shares its working row, because
      // that expansion sits in the buffer of another band.
      if (y == band.begin || workingRow != indexMaps.rowsToWork[y - 1]) {
        ExpandRow(maps, workingRow, indexMaps.colsToWork.span(), minDisparity, scale, expanded);
      }
      const PixelSpan span = fullRegion.row(y);
      CopySpan(expanded.confidence, span, out.confidence, y);
      CopySpan(expanded.checkedDisparity, span, out.checkedDisparity, y);
      CopySpan(expanded.rawDisparity, span, out.rawDisparity, y);
      CopySpan(expanded.texture, span, out.texture, y);
    }
    return POK;
  });
}

}  // namespace zeph
