#include "bokeh/spots/spot_weights.h"

#include "base/bands.h"
#include "base/vectorised.h"
#include "engine/image/pointwise.h"

namespace zeph {
namespace {

/// The gain of the brightest highlight, by focus weight.
constexpr std::array<uint8_t, 19> kPeakGains{90, 85, 79, 74, 69, 64, 59, 55, 50, 45, 40, 35, 30, 25, 21, 16, 12, 8, 4};

/// A product of blur and gain from which a pixel counts as a light.
constexpr int kHeavyWeight = 256;

/// A stamped pixel keeps this weight, divided by its gain.
constexpr int kStampedWeight = 128;

struct Weighing {
  int weight;
  int spot = 1;
};

int BlurOf(int sharpness) { return std::max(127 - sharpness, 1); }

/// The most that a pixel may weigh, for a kernel's sum of weighted values to stay below 2^31.
int WeightCap(const VozirevContext& ctx) {
  const int64_t area = ctx.fullSize.kernels.empty() ? 0 : ctx.fullSize.kernels.back().area;
  return static_cast<int>(DivideOrZero(int64_t{INT32_MAX}, area * 255));
}

template <typename Rule>
ZEPH_VECTORISED void WeighWithoutHighlights(const uint8_t* sharpness, uint16_t* __restrict weights, int width,
                                            Rule rule) {
  for (int x = 0; x < width; ++x) weights[x] = static_cast<uint16_t>(rule(BlurOf(sharpness[x]), 1, false).weight);
}

/// Applies rule(blur, gain, gated). Highlights are rare, so each row is first weighed as if it had none.
template <typename Rule>
void WeighPixels(const VozirevContext& ctx, SpotDepthMaps maps, Rule rule) {
  const int width = ctx.workSize().width;
  RunBands(ctx.pool, ctx.workSize().height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      WeighWithoutHighlights(maps.sharpness.row(y), ctx.spotWeights.row(y), width, rule);
      if (ctx.rendersSpots()) std::fill_n(ctx.spotMap.row(y), width, 1);
      const uint8_t* highlights = ctx.highlightMap.row(y);
      for (int x = 0; x < width; ++x) {
        if (highlights[x] == 0) continue;
        const bool gated = !ctx.gateMap.empty() && ctx.gateMap.at(x, y) != 0;
        const int gain = Vozirev_SpotGain(maps.focusWeight.at(x, y), highlights[x]);
        const Weighing weighing = rule(BlurOf(maps.sharpness.at(x, y)), gain, gated);
        ctx.spotWeights.at(x, y) = static_cast<uint16_t>(weighing.weight);
        if (ctx.rendersSpots()) ctx.spotMap.at(x, y) = static_cast<uint8_t>(weighing.spot);
      }
    }
  });
}

void MarkHeavy(const VozirevContext& ctx, View<uint8_t> mask) {
  const auto isHeavy = [](uint16_t weight) { return weight >= kHeavyWeight ? 255 : 0; };
  Pointwise_Apply(ctx.pool, mask.size(), mask, isHeavy, ctx.spotWeights.view());
}

}  // namespace

int Vozirev_SpotGain(int focusWeight, int highlight) {
  if (focusWeight >= static_cast<int>(kPeakGains.size())) return 1;
  // highlight * peak / 255 + 0.85, rounded down
  return std::max((20 * highlight * kPeakGains[focusWeight] + 17 * 255) / (20 * 255), 1);
}

void Vozirev_SpotRatioPool(const VozirevContext& ctx, SpotDepthMaps maps) {
  WeighPixels(ctx, maps, [](int blur, int gain, bool) {
    return blur * gain >= kHeavyWeight ? Weighing{kStampedWeight / gain, gain} : Weighing{blur};
  });
}

void Vozirev_SpotGatedPool(const VozirevContext& ctx, SpotDepthMaps maps, View<uint8_t> heavyMask) {
  WeighPixels(ctx, maps, [cap = WeightCap(ctx)](int blur, int gain, bool gated) {
    const bool stamped = !gated && blur * gain >= kHeavyWeight;
    const int weight = stamped ? kStampedWeight / gain : blur * gain;
    return Weighing{Clamp(weight >> 3, 1, cap), stamped ? gain : 1};
  });
  MarkHeavy(ctx, heavyMask);
}

void Vozirev_SpotPlainPool(const VozirevContext& ctx, SpotDepthMaps maps, View<uint8_t> heavyMask) {
  WeighPixels(ctx, maps, [cap = WeightCap(ctx), shift = ctx.bHalfBlur ? 4 : 0](int blur, int gain, bool) {
    return Weighing{Clamp(blur * gain >> shift, 1, cap)};
  });
  MarkHeavy(ctx, heavyMask);
}

}  // namespace zeph
