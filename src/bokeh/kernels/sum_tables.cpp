/*
 * Builds the summed-area tables for the blur: weighted samples and bare weights, for luma and for
 * half-size chroma. BuildTables halves the spot weights, then runs one task per table; each has
 * its own row of terms and writes only its own table. A task weighs a row, extends it into the
 * border and adds its running sums to the table row above. The tables must already have the sizes
 * that go with the current diameters.
 */
#include "bokeh/kernels/sum_tables.h"

#include "base/bands.h"
#include "base/border.h"
#include "base/vectorised.h"
#include "engine/image/fixed_scale.h"

namespace zeph {
namespace {

/// What one table sums: the weights, times the samples of `values` if there are any.
struct SumSource {
  ConstView<uint16_t> weights;
  ConstView<uint8_t> values;
  int border;
  bool mirrored;  ///< else the border is 0
};

// Without values the terms are the weights themselves, which is how the weight tables are made.
template <int Channels>
ZEPH_VECTORISED void WeighRow(const uint16_t* weights, const uint8_t* values, uint32_t* __restrict terms, int width) {
  if (!values) {
    std::copy_n(weights, width, terms);
    return;
  }
  for (int x = 0; x < width; ++x) {
    for (int c = 0; c < Channels; ++c) terms[Channels * x + c] = uint32_t{weights[x]} * values[Channels * x + c];
  }
}

/// `terms` points at the first pixel within the border.
template <int Channels>
void MirrorEnds(uint32_t* terms, int width, int border) {
  // The edge pixel is not repeated: -1 takes pixel 1, and width takes width - 2.
  for (int distance = 1; distance <= border; ++distance) {
    for (const int x : {-distance, width - 1 + distance}) {
      std::copy_n(terms + Channels * Border_Reflect101(x, width), Channels, terms + Channels * x);
    }
  }
}

// Rows of terms 1 2 3 and 4 5 6 give 0 1 3 6 and 0 5 12 21 under a row of zeros. Sums may wrap at
// 32 bits: a difference of corners is still right as long as the rectangle's own sum fits.
template <int Channels>
void AccumulateRow(const uint32_t* terms, const uint32_t* above, uint32_t* __restrict row, int width) {
  std::array<uint32_t, Channels> running{};
  std::fill_n(row, Channels, 0);
  for (int i = 0; i < Channels * width; i += Channels) {
    for (int c = 0; c < Channels; ++c) {
      running[c] += terms[i + c];
      row[Channels + i + c] = above[Channels + i + c] + running[c];
    }
  }
}

template <int Channels>
Result Vozirev_SumTableTask(const SumSource& source, View<uint32_t> table, MemMgr* memory) {
  const auto [width, height] = source.weights.size();
  const int border = source.border;
  Buffer<uint32_t> terms;
  // WeighRow fills only the inside, so the zeros at both ends are the border of a table that is
  // not mirrored.
  RETURN_IF_FAILED(terms.allocateZeroed(table.width, memory));
  uint32_t* inside = terms.data() + Channels * border;

  std::fill_n(table.row(0), table.width, 0);
  // Each row builds on the one above it, so the rows of a table must be summed in order.
  for (int y = -border; y < height + border; ++y) {
    const uint32_t* above = table.row(y + border);
    uint32_t* row = table.row(y + border + 1);
    const int from = Border_Reflect101(y, height);
    // A zero border row adds nothing, so the sums above carry over unchanged.
    if (from != y && !source.mirrored) {
      std::copy_n(above, table.width, row);
      continue;
    }
    const uint8_t* values = source.values.empty() ? nullptr : source.values.row(from);
    WeighRow<Channels>(source.weights.row(from), values, inside, width);
    if (source.mirrored) MirrorEnds<Channels>(inside, width, border);
    AccumulateRow<Channels>(terms.data(), above, row, width + 2 * border);
  }
  return POK;
}

/// The tables in the order in which they are started: those of the image come first.
enum Table { kWeightedLuma, kWeightedChroma, kLumaWeights, kChromaWeights, kTableCount };

Result BuildTables(VozirevContext& ctx, VozirevConstFrame image, int tableCount) {
  MemMgr* memory = ctx.memory();
  Plane<uint16_t> halfWeights;
  RETURN_IF_FAILED(halfWeights.allocate(image.chroma.size(), memory));
  // This has to be done before the tasks start, as both chroma tables read the halved weights.
  ImgPlane_Downscale2xU16(ctx.pool, ctx.spotWeights, halfWeights);

  const auto full = [&](ConstView<uint8_t> values) {
    return SumSource{ctx.spotWeights, values, ctx.fullSize.diameter / 2, false};
  };
  const auto half = [&](ConstView<uint8_t> values) {
    return SumSource{halfWeights, values, ctx.halfSize.diameter / 2, true};
  };
  return RunTasks(ctx.pool, tableCount, [&](int table) {
    switch (table) {
      case kWeightedLuma:
        return Vozirev_SumTableTask<1>(full(image.luma), ctx.fullSize.sums.weightedValues, memory);
      case kWeightedChroma:
        // The chroma is passed as single bytes, but the row width comes from the weights and so
        // still counts pairs.
        return Vozirev_SumTableTask<2>(half(image.chroma.as<uint8_t>()), ctx.halfSize.sums.weightedValues, memory);
      case kLumaWeights:
        return Vozirev_SumTableTask<1>(full({}), ctx.fullSize.sums.weights, memory);
      default:
        return Vozirev_SumTableTask<1>(half({}), ctx.halfSize.sums.weights, memory);
    }
  });
}

}  // namespace

Result Vozirev_BuildWeightedSums(VozirevContext& ctx, VozirevConstFrame image) {
  return BuildTables(ctx, image, kTableCount);
}

Result Vozirev_BuildWeightedSumsTP(VozirevContext& ctx, VozirevConstFrame image) {
  // As a count, kLumaWeights is 2: only the two image tables are built, and the weight tables are
  // left untouched.
  return BuildTables(ctx, image, kLumaWeights);
}

}  // namespace zeph
