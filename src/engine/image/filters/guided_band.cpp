/*
 * Runs a guided filter over one band of output rows, top to bottom. In each window of the
 * working-size images the source is fitted as a linear function of the guide; the fits are
 * averaged, enlarged and applied to the full-size guide. Work is pulled on demand: run asks for
 * averaged rows, averageRow for fits, and fitRow advances the window sums. After a first call that
 * restarts the sums, working rows must follow one another without gaps, and allocate has to come
 * before run.
 */
#include "engine/image/filters/guided_band.h"

#include <cmath>

#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr float kSingularDeterminant = 1e-6f;

/// The window sums along one row.
struct WindowSums {
  const uint32_t* source;
  std::array<const uint32_t*, 3> guide;
  std::array<const uint32_t*, 3> cross;  ///< guide channel times source
  std::array<const uint32_t*, 6> pairs;  ///< products of guide channels: the upper triangle, row by row
};

float WindowScale(int radius) {
  const auto side = static_cast<float>(2 * radius + 1);
  return 1 / (side * side);
}

// Sums must stay below 2^31 to survive the signed conversion. For products of bytes, at most 65025
// a pixel, that allows windows up to 181 wide, a radius of 90.
float Mean(uint32_t sum, float scale) { return static_cast<float>(static_cast<int32_t>(sum)) * scale; }

ZEPH_VECTORISED void FitGrey(WindowSums sums, float scale, float eps, int width, float* __restrict slopes,
                             float* __restrict offsets) {
  for (int x = 0; x < width; ++x) {
    const float source = Mean(sums.source[x], scale), guide = Mean(sums.guide[0][x], scale);
    // A positive eps keeps the divisor from vanishing where the guide is flat. With variance 100,
    // covariance 50 and eps 100 the slope is 0.25, and means of 80 for the guide and 60 for the
    // source then give the offset 40.
    const float inverse = 1 / (Mean(sums.pairs[0][x], scale) - guide * guide + eps);
    slopes[x] = inverse * (Mean(sums.cross[0][x], scale) - guide * source);
    offsets[x] = source - slopes[x] * guide;
  }
}

ZEPH_VECTORISED void FitColour(WindowSums sums, float scale, float eps, int width, float* __restrict slopes0,
                               float* __restrict slopes1, float* __restrict slopes2, float* __restrict offsets) {
  for (int x = 0; x < width; ++x) {
    const auto mean = [&](const uint32_t* row) { return Mean(row[x], scale); };
    const float source = mean(sums.source), m0 = mean(sums.guide[0]), m1 = mean(sums.guide[1]),
                m2 = mean(sums.guide[2]);

    // The guide's covariance [[a b c] [b d e] [c e f]], and its inverse.
    const float a = mean(sums.pairs[0]) - m0 * m0 + eps, b = mean(sums.pairs[1]) - m0 * m1;
    const float c = mean(sums.pairs[2]) - m0 * m2, d = mean(sums.pairs[3]) - m1 * m1 + eps;
    const float e = mean(sums.pairs[4]) - m1 * m2, f = mean(sums.pairs[5]) - m2 * m2 + eps;
    const float determinant = c * (b * e - c * d) + (a * (d * f - e * e) + b * (c * e - b * f));
    // A determinant near zero is replaced by 1, which keeps the slopes finite.
    const float s = 1 / (std::abs(determinant) > kSingularDeterminant ? determinant : 1);
    const float i00 = (d * f - e * e) * s, i01 = (c * e - b * f) * s, i02 = (b * e - c * d) * s;
    const float i11 = (a * f - c * c) * s, i12 = (b * c - a * e) * s, i22 = (a * d - b * b) * s;

    const float cov0 = mean(sums.cross[0]) - m0 * source, cov1 = mean(sums.cross[1]) - m1 * source;
    const float cov2 = mean(sums.cross[2]) - m2 * source;
    slopes0[x] = i00 * cov0 + i01 * cov1 + i02 * cov2;
    slopes1[x] = i01 * cov0 + i11 * cov1 + i12 * cov2;
    slopes2[x] = i02 * cov0 + i12 * cov1 + i22 * cov2;
    offsets[x] = source - slopes0[x] * m0 - slopes1[x] * m1 - slopes2[x] * m2;
  }
}

ZEPH_VECTORISED void ScaleRow(const float* __restrict sums, float scale, float* __restrict means, int width) {
  for (int x = 0; x < width; ++x) means[x] = sums[x] * scale;
}

/// A destination row lies `fraction` of the way between two rows of averaged terms.
template <int kChannels>
struct ComposeRows {
  // The last entry is the offset, the ones before it the slopes in channel order.
  std::array<const float*, kChannels + 1> upper;
  std::array<const float*, kChannels + 1> lower;
  std::array<const uint8_t*, kChannels> guide;
  float fraction;
};

template <int kChannels>
ZEPH_VECTORISED void Compose(ComposeRows<kChannels> rows, float* __restrict values, int width) {
  for (int x = 0; x < width; ++x) {
    // The terms are blended, not finished pixels, so the guide enters at full resolution: with
    // offset 40 and slope 0.25, a guide value of 100 gives 65.
    const auto term = [&](int i) { return rows.upper[i][x] + rows.fraction * (rows.lower[i][x] - rows.upper[i][x]); };
    float value = term(kChannels);
    for (int channel = 0; channel < kChannels; ++channel) value += term(channel) * rows.guide[channel][x];
    values[x] = value;
  }
}

}  // namespace

template <int kChannels>
Result GuidedBand<kChannels>::allocate(const GuidedJob& job, MemMgr* memory) {
  const int width = job.source.width, fullWidth = job.guide[0].width;
  // Moving a window of fits from row y - 1 to y spans rows y - 1 - radius to y + radius, so 2 *
  // radius + 2 rows are kept: 6 for a radius of 2, or the whole height if that is less.
  const int ringRows = std::min(2 * std::min(job.radius, job.source.height) + 2, job.source.height);
  RETURN_IF_FAILED(sourceSums_.allocate(width, job.radius, memory));
  for (auto& box : guideSums_) RETURN_IF_FAILED(box.allocate(width, job.radius, memory));
  for (auto& box : crossSums_) RETURN_IF_FAILED(box.allocate(width, job.radius, memory));
  for (auto& box : pairSums_) RETURN_IF_FAILED(box.allocate(width, job.radius, memory));
  for (auto& box : termSums_) RETURN_IF_FAILED(box.allocate(width, job.radius, memory));
  for (auto& ring : fitted_) RETURN_IF_FAILED(ring.allocate({width, ringRows}, memory));
  for (auto& ring : averaged_) RETURN_IF_FAILED(ring.allocate({fullWidth, 2}, memory));
  // This buffer serves twice, for means at working width and for composed values at full width, so
  // the full width must not be the smaller one.
  return row_.allocate(fullWidth, memory);
}

/// Fits the source as a linear function of the guide in every window along working row `y`.
template <int kChannels>
void GuidedBand<kChannels>::fitRow(const GuidedJob& job, int y, bool first) {
  const auto sum = [&](BoxSum<uint32_t>& box, ConstView<uint8_t> plane) {
    return BoxSum_Advance(box, y, first, plane.height, [&](int row) { return plane.row(row); });
  };
  const auto sumProducts = [&](BoxSum<uint32_t>& box, ConstView<uint8_t> a, ConstView<uint8_t> b) {
    return BoxSum_Advance(box, y, first, a.height, [&](int row) { return RowProduct{a.row(row), b.row(row)}; });
  };
  const auto& guide = job.workingGuide;
  WindowSums sums{sum(sourceSums_, job.source)};
  for (int channel = 0, pair = 0; channel < kChannels; ++channel) {
    sums.guide[channel] = sum(guideSums_[channel], guide[channel]);
    sums.cross[channel] = sumProducts(crossSums_[channel], guide[channel], job.source);
    // The pairs come in the order 00, 01, 02, 11, 12, 22, which FitColour reads as a to f.
    for (int other = channel; other < kChannels; ++other, ++pair) {
      sums.pairs[pair] = sumProducts(pairSums_[pair], guide[channel], guide[other]);
    }
  }
  const float scale = WindowScale(job.radius);
  if constexpr (kChannels == 1) {
    FitGrey(sums, scale, job.eps, job.source.width, fitted(0, y), fitted(1, y));
  } else {
    FitColour(sums, scale, job.eps, job.source.width, fitted(0, y), fitted(1, y), fitted(2, y), fitted(3, y));
  }
}

/// Averages the fits of all windows that cover working row `y`, and enlarges the result to the full width.
template <int kChannels>
void GuidedBand<kChannels>::averageRow(const GuidedJob& job, int y, bool first) {
  const auto [width, height] = job.source.size();
  // For radius 2 and a first row of 10, this fits row 8 and the loop below rows 9 to 12; the call
  // for row 11 then fits only row 13.
  if (first) {
    nextFitRow_ = std::max(y - job.radius, 0);
    fitRow(job, nextFitRow_++, true);
  }
  while (nextFitRow_ <= y + job.radius && nextFitRow_ < height) fitRow(job, nextFitRow_++, false);

  for (int term = 0; term < kTerms; ++term) {
    const float* sums = BoxSum_Advance(termSums_[term], y, first, height, [&](int row) { return fitted(term, row); });
    ScaleRow(sums, WindowScale(job.radius), row_.data(), width);
    // Two averaged rows are kept, in slots by parity, so row y replaces row y - 2.
    GuidedFilter_UpsampleRow(row_.data(), width, job.columnTaps, averaged_[term].row(y % 2));
  }
}

template <int kChannels>
void GuidedBand<kChannels>::run(const GuidedJob& job, RowRange rows) {
  const auto [width, height] = job.guide[0].size();
  const int firstRow = GuidedFilter_TapAt(rows.begin, job.source.height, height).index;
  for (int y = rows.begin, nextRow = firstRow; y < rows.end; ++y) {
    const GuidedTap tap = GuidedFilter_TapAt(y, job.source.height, height);
    // Output rows between the same two working rows reuse them, while working rows that no output
    // row needs are still averaged, because the sums move one row at a time. tap.index must be
    // tap.next or the row before it, or its slot would already hold another row.
    for (; nextRow <= tap.next; ++nextRow) averageRow(job, nextRow, nextRow == firstRow);

    ComposeRows<kChannels> inputs{.fraction = tap.fraction};
    for (int term = 0; term < kTerms; ++term) {
      inputs.upper[term] = averaged_[term].row(tap.index % 2);
      inputs.lower[term] = averaged_[term].row(tap.next % 2);
    }
    for (int channel = 0; channel < kChannels; ++channel) inputs.guide[channel] = job.guide[channel].row(y);
    Compose(inputs, row_.data(), width);
    job.store(row_.data(), job.dst.row(y), width, job.dstChannels);
  }
}

// FitColour takes exactly three guide channels, so 1 and 3 are the counts that fitRow can serve.
template class GuidedBand<1>;
template class GuidedBand<3>;

}  // namespace zeph
