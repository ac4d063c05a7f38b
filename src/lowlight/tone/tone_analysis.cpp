/*
 * Measures how dark a frame is and turns that into the tables and strengths of the tone stage. The
 * histogram first shapes the level tables and is then passed through them, so the means, range and
 * shares that follow describe luma after the tables. Those figures select the dark percentage and
 * the curve strength, which regions may then change, and the gain curve is built last from the
 * result.
 */
#include "lowlight/tone/tone_analysis.h"

#include <cmath>
#include <numeric>

#include "lowlight/tone/histogram_peaks.h"
#include "lowlight/tone/tone_sampling.h"

namespace zeph {
namespace {

constexpr int kDarkBelow = 60;  // luma

/// The samples of the levels from `first` up to, but not including, `end`.
uint64_t CountLevels(const LowLightHistogram& histogram, int first = 0, int end = 256) {
  return std::accumulate(histogram.begin() + std::min(first, end), histogram.begin() + end, uint64_t{0});
}

int DarkSharePercent(const LowLightHistogram& histogram, int firstLevel) {
  const uint64_t total = CountLevels(histogram);
  // Rounded to the nearest percent: 1 dark sample in 8 gives (200 + 8) / 16 = 13.
  return static_cast<int>((200 * CountLevels(histogram, firstLevel, kDarkBelow) + total) / (2 * total));
}

struct LevelRange {
  int dark = 0;
  int white = 255;
};

/// The levels that remain when one sample in `outlierRatio` is ignored at each end.
LevelRange FindRange(const LowLightHistogram& histogram, int outlierRatio) {
  // 1000 samples at a ratio of 200 give (1000 + 100) / 200 = 5 outliers, so `dark` is the first
  // level where the running count reaches 6. With 0 outliers the ends are the lowest and highest
  // occupied levels.
  const uint64_t outliers = (CountLevels(histogram) + outlierRatio / 2) / outlierRatio;
  LevelRange range;
  for (uint64_t sum = histogram[0]; sum <= outliers && range.dark < 255;) sum += histogram[++range.dark];
  for (uint64_t sum = histogram[255]; sum <= outliers && range.white > 0;) sum += histogram[--range.white];
  return range;
}

void StretchLevels(LevelRange range, ToneLuts& luts) {
  const int width = range.white - range.dark;
  if (width < 1) return;
  for (int level = 0; level < 256; ++level) {
    // For a range of 20 to 220, luma 120 becomes 127; chroma widens by the same factor around 128,
    // so 148 becomes 153.
    luts.luma[level] = SaturateCast<uint8_t>((level - range.dark) * 255 / width);
    luts.chroma[level] = SaturateCast<uint8_t>((level - 128) * 255 / width + 128);
  }
}

void BuildLuts(const LowLightHistogram& histogram, bool wholeFrame, ToneState& tone) {
  LowLight_InitToneTables(tone);
  if (tone.lContrast > kToneNeutralContrast) LowLight_ContrastCurve(histogram, tone);
  if (!wholeFrame && tone.hasNeutralSettings()) StretchLevels(FindRange(histogram, 10000), tone.luts);
  // Comes last, since either step above may have changed the luma table.
  for (int level = 0; level < 256; ++level) tone.luts.log[level] = Tone_IdentityLuts().log[tone.luts.luma[level]];
}

LowLightHistogram Remap(const LowLightHistogram& histogram, const ToneLuts& luts) {
  LowLightHistogram mapped{};
  for (int level = 0; level < 256; ++level) mapped[luts.luma[level]] += histogram[level];
  return mapped;
}

void MeasureMeans(const LowLightHistogram& histogram, ToneState& tone) {
  const uint64_t total = CountLevels(histogram);
  uint64_t sum = 0, logSum = 0;
  for (int level = 0; level < 256; ++level) {
    sum += level * histogram[level];
    // The histogram is already remapped, so the identity logs apply. The shift removes the scale
    // of 1024, which the factor below restores.
    logSum += (histogram[level] * Tone_IdentityLuts().log[level]) >> 10;
  }
  tone.lMean = static_cast<int>(sum / total);
  tone.lLogMean = SaturateCast<int>(static_cast<double>(logSum) / static_cast<double>(total) * 1024 + 0.5);
}

// The division comes before the factor of 256, so the result moves in steps: a white point of 200
// gives 17408 - 256 * 17 = 13056.
int WhiteFactor(int whitePoint) { return 17408 - 256 * (30 * std::max(whitePoint - 128, 0) / 127); }

bool IsBrightEnough(const ToneState& tone, int peakSpread) {
  return peakSpread <= 100 && tone.lMean >= tone.lBrightLimit &&
         (tone.lRegionCount == 0 || tone.lRegionMean >= tone.lBrightLimit);
}

/// The share of dark samples, fading out as the mean nears the bright limit.
int WholeFrameDarkPercent(const LowLightHistogram& histogram, LevelRange range, const ToneState& tone) {
  constexpr int kBlackBelow = 4, kMaxPercent = 50, kFadeAbove = 64;
  const int percent = std::min(DarkSharePercent(histogram, std::max(range.dark, kBlackBelow)), kMaxPercent);
  if (tone.lMean <= kFadeAbove || tone.lMean >= tone.lBrightLimit) return percent;
  // With a limit of 128, a mean of 96 halves the percentage. The check above leaves only limits
  // over 64 here, so the divisor is positive.
  return (tone.lBrightLimit - tone.lMean) * percent / (tone.lBrightLimit - kFadeAbove);
}

/// The share of dark samples, raised by backlight and by a mean that lies low in its range.
int GradedDarkPercent(const LowLightHistogram& histogram, LevelRange range, int peakSpread, int firstLevel, int mean) {
  constexpr int kMaxPercent = 80;
  // Zero when the mean lies midway between the ends, positive when it is lower. For 0 to 255 and a
  // mean of 64 it is about 0.5, which multiplies the share by about 1.4.
  const double skew = static_cast<double>(range.dark - 2 * mean + range.white) / (1 - range.dark + range.white);
  const int percent = SaturateCast<int16_t>(std::exp2(skew) * DarkSharePercent(histogram, firstLevel) + 0.5);
  return std::min(peakSpread * percent / 100, kMaxPercent);
}

/// Regions darker than the frame get a strong curve; brighter ones a milder curve and less local gain.
void FavourRegions(ToneState& tone) {
  if (tone.lMean > tone.lRegionMean || tone.lRegionMean < kDarkBelow) {
    tone.lCurveStrength = 200;
    return;
  }
  tone.lCurveStrength = tone.lRegionMean > 128 ? 120 : 150;
  // Means of 80 for the frame and 100 for the regions turn 60 percent into 48; with 160 for the
  // regions it would be 30, but two thirds, 40, is the floor. The check above keeps the divisor at
  // 60 or more.
  tone.lDarkPercent = std::max(tone.lMean * tone.lDarkPercent / tone.lRegionMean, 2 * tone.lDarkPercent / 3);
}

}  // namespace

Result LowLight_AnalyseTone(MemMgr* memory, const BrightenFrame& frame, ToneState& tone, bool wholeFrame) {
  LowLightHistogram histogram;
  if (wholeFrame) {
    histogram = LowLight_ToneHistogram(frame);
  } else {
    RETURN_IF_FAILED(LowLight_ReducedToneHistogram(memory, frame, histogram));
  }
  // The means and shares below divide by this count, which Remap preserves.
  if (CountLevels(histogram) == 0) return PERR_INVALID_ARG;

  const int peakSpread = LowLight_PeakSpreadPercent(histogram);
  BuildLuts(histogram, wholeFrame, tone);
  histogram = Remap(histogram, tone.luts);
  MeasureMeans(histogram, tone);
  // Reads the luma table, so it must follow BuildLuts.
  tone.lRegionMean = LowLight_RegionMean(frame, tone);
  const LevelRange range = FindRange(histogram, 200);
  tone.lWhiteFactor = WhiteFactor(range.white);

  if (IsBrightEnough(tone, peakSpread)) {
    tone.lDarkPercent = 0;
    tone.lCurveStrength = 100;
  } else if (wholeFrame) {
    tone.lDarkPercent = WholeFrameDarkPercent(histogram, range, tone);
    tone.lCurveStrength = tone.lDarkPercent > 0 ? 110 : 100;
  } else {
    const int firstLevel = frame.kind == BrightenKind::kBgra16 ? 0 : 2;
    tone.lDarkPercent = GradedDarkPercent(histogram, range, peakSpread, firstLevel, tone.lMean);
    // Runs from 110 at 0 percent to 150 at 80.
    tone.lCurveStrength = SaturateCast<int>((tone.lDarkPercent * 0.4 / 80 + 1.1) * 100 + 0.5);
  }
  // Follows all the branches, because regions replace the strength even of a frame that is bright
  // enough.
  if (tone.lRegionCount > 0) FavourRegions(tone);
  LowLight_BuildGainCurve(tone.lCurveStrength / 100.0, tone);
  return POK;
}

}  // namespace zeph
