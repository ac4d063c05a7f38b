/*
 * Describes each pixel by bits that tell how its neighbours compare with it. Constexpr functions
 * map a bit's index to a neighbour's position, and two row kernels work through a whole run of
 * pixels for one output byte. ForEachRun joins them: it splits the feature rows into bands, finds
 * the source row and columns of each, and calls the kernel once per plane. The two darkness
 * transforms make their own mirrored copy of the source, while the gradient census reads borders
 * that its caller has prepared.
 */
#include "stereo/cost/census.h"

#include <array>

#include "base/vectorised.h"
#include "stereo/prepare/mirror.h"

namespace zeph {
namespace {

/// Half of a window: the rows on one side from the outermost inward, then the centre's row up to the centre.
/// `side` is -1 for the upper and left half, and +1 for the lower and right one.
constexpr Point HalfWindowNeighbour(Point radius, int side, int index) {
  const int columns = 2 * radius.x + 1;
  // With radius {3, 4} a row has 7 columns, so index 0 is (-3, -4) for the upper side and (-3, 4)
  // for the lower.
  const int row = index / columns, column = index % columns - radius.x;
  if (row < radius.y) return {column, side * (radius.y - row)};
  // The sign makes the lower half run inward from the right, so both halves end at the centre:
  // index 28 is column -3 or 3, index 31 column 0.
  return {-side * column, 0};
}

constexpr Point kSmallRadius{2, 2};
constexpr Point kWideRadius{3, 4};

constexpr Point Neighbour5x5(int index) {
  // Steps over the centre at raster position 12: index 11 gives (-1, 0) and index 12 gives (1, 0).
  const int position = index < 12 ? index : index + 1;
  return {position % 5 - 2, position / 5 - 2};
}

/// The last entry of each word is the centre itself, which gives a zero bit.
constexpr Point NeighbourWide(int index) { return HalfWindowNeighbour(kWideRadius, index < 32 ? -1 : 1, index % 32); }

constexpr Point NeighbourGradient(int index) {
  // Twelve entries per half stop just short of the centre.
  return HalfWindowNeighbour(kSmallRadius, index < 12 ? -1 : 1, index % 12);
}

ZEPH_VECTORISED void CompareEightNeighbours(const uint8_t* __restrict centres, std::array<ptrdiff_t, 8> offsets,
                                            uint8_t* __restrict out, int count) {
  for (int x = 0; x < count; ++x) {
    uint8_t bits = 0;
    // An equally bright neighbour leaves its bit clear.
    for (int i = 0; i < 8; ++i) bits |= centres[x + offsets[i]] < centres[x] ? 0x80 >> i : 0;
    out[x] = bits;
  }
}

/// Shifts the two bits of one neighbour into `out`.
ZEPH_VECTORISED void AppendGradientBits(const uint8_t* image, const uint8_t* neighbour, const int16_t* gradient,
                                        const int16_t* neighbourGradient, const int16_t* mean, uint8_t* __restrict out,
                                        int count) {
  for (int x = 0; x < count; ++x) {
    const bool brighter = neighbour[x] >= image[x];
    // Each difference of 16-bit values can reach 65535, so their product needs more than 32 bits.
    // A gradient equal to the mean gives zero, which is not opposite.
    const bool opposite = int64_t{neighbourGradient[x] - mean[x]} * (gradient[x] - mean[x]) < 0;
    // Four calls shift in eight bits and push out whatever the byte held before, so nothing has to
    // clear it first.
    out[x] = static_cast<uint8_t>(out[x] << 2 | brighter << 1 | opposite);
  }
}

/// Runs transform(sourcePixel, plane, out, count) for each plane of each run of pixels that the target asks for.
template <typename Transform>
void ForEachRun(TaskPool* pool, int srcWidth, const CensusTarget& target, int planeCount, const Transform& transform) {
  RunBands(pool, target.features.plane(0).height, [&](RowRange band) {
    for (int y = band.begin; y < band.end; ++y) {
      const int srcRow = target.rowMap.empty() ? y : target.rowMap[y];
      // Ranges are looked up by source row, not by feature row, so feature rows that share a
      // source row get the same columns.
      const PixelSpan span = target.srcRanges.empty() ? PixelSpan_Make(0, srcWidth) : target.srcRanges[srcRow];
      if (span.empty()) continue;
      for (int plane = 0; plane < planeCount; ++plane) {
        uint8_t* out = target.features.plane(plane).row(y) + target.firstColumn + span.first;
        transform(Point{span.first, srcRow}, plane, out, span.size());
      }
    }
  });
}

template <Point (*Neighbour)(int), int kPlanes>
Result TransformByDarkness(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, Point radius,
                           const CensusTarget& target) {
  Plane<uint8_t> padded;
  RETURN_IF_FAILED(padded.allocate({src.width + 2 * radius.x, src.height + 2 * radius.y}, memory));
  const ConstView<uint8_t> image = Stereo_PadMirrorBorder(src, padded, radius);
  std::array<std::array<ptrdiff_t, 8>, kPlanes> offsets;
  // The offsets use the padded copy's pitch, so neighbours of an edge pixel land in the mirrored
  // border.
  for (int i = 0; i < 8 * kPlanes; ++i) offsets[i / 8][i % 8] = Neighbour(i).y * image.pitch + Neighbour(i).x;
  ForEachRun(pool, src.width, target, kPlanes, [&](Point first, int plane, uint8_t* out, int count) {
    CompareEightNeighbours(&image.at(first.x, first.y), offsets[plane], out, count);
  });
  return POK;
}

}  // namespace

Result Stereo_CensusTransform5x5(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, const CensusTarget& target) {
  return TransformByDarkness<Neighbour5x5, kCensus5x5Planes>(pool, memory, src, kSmallRadius, target);
}

Result Stereo_CensusTransformWide(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, const CensusTarget& target) {
  return TransformByDarkness<NeighbourWide, kWideCensusPlanes>(pool, memory, src, kWideRadius, target);
}

void Stereo_GradientCensus(TaskPool* pool, ConstView<uint8_t> image, ConstView<int16_t> gradient,
                           ConstView<int16_t> meanGradient, const CensusTarget& target) {
  constexpr int kNeighboursPerByte = 4;
  ForEachRun(pool, image.width, target, kGradientCensusPlanes, [&](Point first, int plane, uint8_t* out, int count) {
    for (int i = 0; i < kNeighboursPerByte; ++i) {
      // Planes 0 to 2 take the upper half's 12 neighbours and planes 3 to 5 the lower half's.
      // `other` may be negative near an edge. The mean is read at the centre alone and needs no
      // border.
      const Point offset = NeighbourGradient(plane * kNeighboursPerByte + i);
      const Point other{first.x + offset.x, first.y + offset.y};
      AppendGradientBits(&image.at(first.x, first.y), &image.at(other.x, other.y), &gradient.at(first.x, first.y),
                         &gradient.at(other.x, other.y), &meanGradient.at(first.x, first.y), out, count);
    }
  });
}

}  // namespace zeph
