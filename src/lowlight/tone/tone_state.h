// What the steps of the brightening stage share, and the tables in it.
//
// Fixed point: gains count in 1/256, weights in 1/1024 and the gain curve in 1/16384. The log-luminance of a level v is
// 1024 ln(v + 1).
#pragma once

#include "lowlight/common/context.h"
#include "lowlight/tone/border_weights.h"
#include "lowlight/tone/brighten.h"

namespace zeph {

inline constexpr int kToneUnitGain = 256;
inline constexpr int kToneNeutralContrast = 128;

using ToneLogLut = std::array<int16_t, 256>;

struct ToneLuts {
  std::array<uint8_t, 256> luma{};
  std::array<uint8_t, 256> chroma{};
  ToneLogLut log{};  ///< the log-luminance of each entry of `luma`
};

struct ToneState {
  // The settings, within the ranges of BrightenParam.
  int lBaseDecay = 80;
  int lSaturation = kLowLightNeutralSaturation;
  int lContrast = kToneNeutralContrast;  ///< the slope of the contrast curve in 1/128
  int lBorderReduceRate = 0;
  int lBrightLimit = 128;
  int lDarkRegionMode = 0;
  int lRegionCount = 0;
  std::array<Rect, kBrightenMaxRegions> rcRegion{};

  // The analysis, of luma after `luts`.
  int lMean = 0;
  int lLogMean = 0;
  int lRegionMean = 0;
  int lWhiteFactor = 0;    ///< 9728..17408; highlights lower it, and with it the target level
  int lDarkPercent = 0;    ///< the share of the asked strength that the picture gets
  int lCurveStrength = 0;  ///< the slope of `gainCurve` in percent

  ToneLuts luts;
  std::array<int32_t, 256> gainCurve{};    ///< a mild global lift, by luma after `luts`
  std::array<int16_t, 256> darkWeights{};  ///< the share of the extra gain that is kept, by local mean luma
  BorderWeightTable borderWeights;

  bool hasNeutralSettings() const {
    return lSaturation == kLowLightNeutralSaturation && lContrast == kToneNeutralContrast;
  }
};

/// Tables that change nothing; their `log` is the log-luminance of each level.
const ToneLuts& Tone_IdentityLuts();

/// How strongly a pixel's distance from the base map counts, in 1/1024, by a multiple of the local deviation: much in
/// flat neighbourhoods and little in busy ones.
inline constexpr auto kToneReciprocals = [] {
  std::array<int16_t, 3072> table{INT16_MAX};
  for (int i = 1; i < std::ssize(table); ++i) table[i] = SaturateCast<int16_t>((2 * 336 * 1024 + i) / (2 * i));
  return table;
}();

/// Sets the look-up tables and the gain curve so that they change nothing.
void LowLight_InitToneTables(ToneState& tone);

/// Sets the luma and chroma tables to a line of slope `lContrast` through the mean, with a rounded toe and shoulder.
void LowLight_ContrastCurve(const LowLightHistogram& histogram, ToneState& tone);

/// Sets `gainCurve` to a logarithmic curve that leaves white alone; a `slope` up to 1 is no lift.
void LowLight_BuildGainCurve(double slope, ToneState& tone);

void LowLight_BuildDarkRegionTable(ToneState& tone);

/// Gains by half the log-luminance that a pixel lacks to the target: they rise with it, and fall a little below 1 for
/// pixels above the target. They saturate at INT16_MAX.
struct ToneGainTable {
  static constexpr int kCentre = 32768;

  Buffer<int16_t> entries;

  /// Any int16_t is a valid index.
  const int16_t* centre() const { return entries.data() + kCentre; }
};

/// The gain approaches exp(1.33 `lightFactor`).
Result LowLight_BuildGainTable(MemMgr* memory, double lightFactor, ToneGainTable& table);

}  // namespace zeph
