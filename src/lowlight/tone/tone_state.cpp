/*
 * Builds the tables of the brightening stage: the neutral and contrast level tables, the gain
 * curve, the weights for dark regions and the local gain table. LowLight_InitToneTables sets a
 * neutral start, over which the contrast and gain curves write their own parts of ToneState. The
 * local gain table is a separate object, indexed from its centre by a signed offset.
 */
#include "lowlight/tone/tone_state.h"

#include <cmath>

namespace zeph {
namespace {

constexpr int kUnitCurve = 16384;

/// Writes the quadratic Bezier arc from (first, first) to (last, last) whose control point is entry `control`.
void DrawArc(std::array<uint8_t, 256>& lut, float first, int control, float last) {
  // Read before the loop, which may overwrite this entry.
  const float controlLevel = lut[control];
  for (int step = 0; step < 256; ++step) {
    const float t = static_cast<float>(step) / 256, rest = 1 - t;
    const auto along = [&](float middle) {
      return SaturateCast<uint8_t>(first * rest * rest + 2 * rest * t * middle + last * t * t + 0.5f);
    };
    // Both coordinates follow t. With the control between the two ends, the entry moves by at most
    // one a step, so none on the way is skipped.
    lut[along(static_cast<float>(control))] = along(controlLevel);
  }
}

int DarkRegionWeight(int mode, int level) {
  constexpr int kDarkLevels = 32;
  if (mode == 0 || level >= kDarkLevels) return 1024;
  if (mode == 1) return 256 + 24 * level;
  // From a parabola at black to a square root at the top of the range.
  const int root = SaturateCast<int>(1024 * std::sqrt(static_cast<double>(level) / kDarkLevels) + 0.5);
  // Level 8 has a root of 512 and gives (64 * 24 + 8 * 512 + 16) / 32 = 176, against 448 in mode
  // 1.
  return (level * level * (kDarkLevels - level) + level * root + kDarkLevels / 2) / kDarkLevels;
}

}  // namespace

const ToneLuts& Tone_IdentityLuts() {
  static const ToneLuts identity = [] {
    ToneLuts luts;
    for (int level = 0; level < 256; ++level) {
      luts.luma[level] = luts.chroma[level] = level;
      luts.log[level] = SaturateCast<int16_t>(1024 * std::log(level + 1.0));
    }
    return luts;
  }();
  return identity;
}

void LowLight_InitToneTables(ToneState& tone) {
  tone.luts = Tone_IdentityLuts();
  tone.gainCurve.fill(kUnitCurve);
}

void LowLight_ContrastCurve(const LowLightHistogram& histogram, ToneState& tone) {
  constexpr int kLowestPivot = 50, kMidGrey = 128;
  uint64_t sum = 0, total = 0;
  for (int level = 0; level < 256; ++level) {
    sum += level * histogram[level];
    total += histogram[level];
  }
  const int pivot = Clamp(static_cast<int>(DivideOrZero(sum, total)), kLowestPivot, kMidGrey);

  auto& lut = tone.luts.luma;
  tone.luts.chroma = Tone_IdentityLuts().chroma;
  for (int level = 0; level < 256; ++level) {
    // A pivot of 90 and a contrast of 160 take level 190 to 90 + 125 = 215, and level 10 to -10,
    // stored as 0.
    lut[level] = SaturateCast<uint8_t>(pivot + ((tone.lContrast * (level - pivot)) >> 7));
  }
  int lastBlack = 0, firstWhite = 255;
  while (lastBlack < 255 && lut[lastBlack + 1] == 0) ++lastBlack;
  // The control is the corner where the line leaves black, entry 18 in the example above, so the
  // toe starts flat. It ends at (128, 128), where the shoulder begins.
  DrawArc(lut, 0, lastBlack, kMidGrey);
  while (firstWhite > 0 && lut[firstWhite - 1] == 255) --firstWhite;
  DrawArc(lut, kMidGrey, firstWhite, 255);
}

void LowLight_BuildGainCurve(double slope, ToneState& tone) {
  // At a slope of 1 the logarithm in the divisor below would be 0.
  if (slope <= 1) return tone.gainCurve.fill(kUnitCurve);
  for (int level = 1; level < 256; ++level) {
    const double x = level / 255.0;
    // A logarithmic curve through (0, 0) and (1, 1), divided by x to make it a gain: 1 at white
    // and, for a slope of 1.5, about 1.23 near black.
    tone.gainCurve[level] = SaturateCast<int>(std::log(1 + (slope - 1) * x) / (x * std::log(slope)) * kUnitCurve + 0.5);
  }
  // At level 0 the formula would divide by zero, so it shares the gain of level 1.
  tone.gainCurve[0] = tone.gainCurve[1];
}

void LowLight_BuildDarkRegionTable(ToneState& tone) {
  for (int level = 0; level < 256; ++level) tone.darkWeights[level] = DarkRegionWeight(tone.lDarkRegionMode, level);
}

Result LowLight_BuildGainTable(MemMgr* memory, double lightFactor, ToneGainTable& table) {
  constexpr int kCentre = ToneGainTable::kCentre;
  constexpr int kSampleSpacing = 4;  // entries
  RETURN_IF_FAILED(table.entries.allocate(2 * kCentre, memory));
  int16_t* centre = table.entries.data() + kCentre;

  const double maxLogGain = 1.33 * lightFactor;
  const int64_t limit = SaturateCast<int>(kToneUnitGain * std::exp(maxLogGain));
  const double ratio = std::exp(8 / (1024 * std::pow(std::abs(maxLogGain) + 0.0625, 0.25)));
  struct Sample {
    int64_t darker, brighter;  ///< the gains of pixels that far below and above the target
  };
  double power = 1;
  const auto nextSample = [&] {
    power *= ratio;
    // As `power` grows, the exponent climbs from near 0 toward maxLogGain. For a lightFactor of 1,
    // `darker` nears 968 while `brighter` falls from 256 to about 237.
    const double gain = std::exp(maxLogGain * (1 - 2 / (power + 1)));
    return Sample{SaturateCast<int>(kToneUnitGain * gain + 0.5), SaturateCast<int>(25.6 / gain + 230.9)};
  };

  centre[0] = kToneUnitGain;
  int offset = 1;
  Sample last = nextSample();
  // Ends once the gain has levelled off, or when four more offsets might not fit on both sides.
  while (last.darker != limit && offset + kSampleSpacing < kCentre) {
    const Sample next = nextSample();
    for (int step = 0; step < kSampleSpacing; ++step, ++offset) {
      const auto between = [&](int64_t from, int64_t to) {
        return SaturateCast<int16_t>(((kSampleSpacing - step) * from + step * to + 2) / kSampleSpacing);
      };
      centre[offset] = between(last.darker, next.darker);
      centre[-offset] = between(last.brighter, next.brighter);
    }
    last = next;
  }
  // The remaining entries on both sides repeat the last gains, so an offset as far out as -32768
  // still reads a set value.
  std::fill(centre + offset, table.entries.end(), SaturateCast<int16_t>(last.darker));
  std::fill(table.entries.begin(), centre - offset + 1, SaturateCast<int16_t>(last.brighter));
  return POK;
}

}  // namespace zeph
