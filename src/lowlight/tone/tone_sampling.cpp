/*
 * Reads luma from the supported frame layouts and condenses it into a histogram or a mean over
 * regions. WithLumaReader picks the reader for the layout once and hands it to the caller's loop,
 * so the layouts share one sampling pattern. For a large frame the reduced histogram first fills a
 * small blue-green-red copy and then counts that copy in the same way.
 */
#include "lowlight/tone/tone_sampling.h"

namespace zeph {
namespace {

const uint8_t* RowOf(const BrightenFrame& frame, int y) { return frame.planes[0] + ptrdiff_t{frame.pitches[0]} * y; }

int MeanOfRun(const uint8_t* first, int step, int runShift) {
  int sum = 0;
  for (int i = 0; i < 1 << runShift; ++i) sum += first[i * step];
  return sum >> runShift;
}

/// Calls `visit` with a function that gives the mean luma of 2^runShift pixels from (x, y) on.
template <typename Visit>
void WithLumaReader(const BrightenFrame& frame, int runShift, const Visit& visit) {
  if (frame.kind == BrightenKind::kBgra16) {
    visit([&](int x, int y) {
      std::array<uint16_t, 4> pixel;
      std::memcpy(pixel.data(), RowOf(frame, y) + x * sizeof(pixel), sizeof(pixel));
      // A luma from 65408 on would round to 256, one past the last bin.
      return std::min((Brighten_LumaOfBgr(pixel[0], pixel[1], pixel[2]) + 128) >> 8, 255);
    });
  } else if (frame.kind == BrightenKind::kBgr) {
    visit([&](int x, int y) {
      const auto mean = [&](int channel) { return MeanOfRun(RowOf(frame, y) + 3 * x + channel, 3, runShift); };
      return Brighten_LumaOfBgr(mean(0), mean(1), mean(2));
    });
  } else {
    const BrightenChannel luma = BrightenFrame_Channels(frame).luma;
    visit([&](int x, int y) { return MeanOfRun(luma.row(y) + x * luma.step, luma.step, runShift); });
  }
}

Pixel3 BgrAt(const BrightenFrame& frame, int x, int y) {
  if (frame.kind == BrightenKind::kBgr) return reinterpret_cast<const Pixel3*>(RowOf(frame, y))[x];
  const BrightenChannels channels = BrightenFrame_Channels(frame);
  const int u = channels.u.first ? channels.u.at(x / 2, y) - 128 : 0;
  const int v = channels.v.first ? channels.v.at(x / 2, y) - 128 : 0;
  const auto withLuma = [&](int chroma) {
    // The factors carry 14 fractional bits: a u of 28 above the middle adds 29049 * 28 / 16384,
    // about 50, to blue.
    return SaturateCast<uint8_t>(channels.luma.at(x, y) + ((chroma + 8192) >> 14));
  };
  return {withLuma(29049 * u), withLuma(-5636 * u - 11698 * v), withLuma(22987 * v)};
}

/// Three quarters of each side, a little up and left of the centre, in whole blocks of 2 x 2 pixels.
Rect InnerPart(const Rect& region) {
  // A side from 0 to 320 starts at 320 * 3 / 32 = 30 and is 240 long, so it ends at 270. Even
  // bounds let steps of 2 take one pixel from each 2 x 2 block.
  const auto evenShare = [](int length, int divisor) { return static_cast<int>(int64_t{length} * 3 / divisor) & ~1; };
  const int left = (region.left + evenShare(Rect_Width(region), 32)) & ~1;
  const int top = (region.top + evenShare(Rect_Height(region), 32)) & ~1;
  return {left, top, left + evenShare(Rect_Width(region), 4), top + evenShare(Rect_Height(region), 4)};
}

}  // namespace

LowLightHistogram LowLight_ToneHistogram(const BrightenFrame& frame) {
  constexpr int64_t kLargeFrame = 4 << 20;  // pixels
  int runShift = int64_t{frame.width} * frame.height < kLargeFrame ? 2 : 3;
  // The reader for this kind takes one pixel whatever the run length, so a longer step would skip
  // pixels.
  if (frame.kind == BrightenKind::kBgra16) runShift = 0;
  LowLightHistogram histogram{};
  WithLumaReader(frame, runShift, [&](const auto& lumaAt) {
    for (int y = 0; y < frame.height; y += 1 << runShift) {
      // An incomplete run at the right is dropped, so a frame narrower than one run leaves the
      // histogram empty.
      for (int run = 0; run < frame.width >> runShift; ++run) ++histogram[lumaAt(run << runShift, y)];
    }
  });
  return histogram;
}

Result LowLight_ReducedToneHistogram(MemMgr* memory, const BrightenFrame& frame, LowLightHistogram& histogram) {
  constexpr int kReducedSide = 320, kLeastSide = 4;
  const int longerSide = std::max(frame.width, frame.height);
  if (longerSide <= kReducedSide || frame.kind == BrightenKind::kBgra16) {
    histogram = LowLight_ToneHistogram(frame);
    return POK;
  }
  const auto scaled = [](int64_t value, int to, int from) { return static_cast<int>(value * to / from); };
  const auto reduced = [&](int side) {
    // Rounded to an even side: 1920 x 1080 becomes 320 x 180. The lower limit leaves room for one
    // run of 4; without it a 4000 x 10 frame would get a height of 0.
    return std::max((scaled(side, kReducedSide, longerSide) + 1) & ~1, kLeastSide);
  };
  Plane<Pixel3> copy;
  RETURN_IF_FAILED(copy.allocate({reduced(frame.width), reduced(frame.height)}, memory));
  for (int y = 0; y < copy.height; ++y) {
    for (int x = 0; x < copy.width; ++x) {
      // One source pixel stands for each copied one, with no averaging.
      copy.at(x, y) = BgrAt(frame, scaled(x, frame.width, copy.width), scaled(y, frame.height, copy.height));
    }
  }
  histogram = LowLight_ToneHistogram(
      {copy.width, copy.height, BrightenKind::kBgr, {static_cast<int>(copy.pitch)}, {copy.as<uint8_t>().data}});
  return POK;
}

int LowLight_RegionMean(const BrightenFrame& frame, const ToneState& tone) {
  int64_t sumOfMeans = 0;
  WithLumaReader(frame, 0, [&](const auto& lumaAt) {
    for (const Rect& region : std::span(tone.rcRegion).first(tone.lRegionCount)) {
      const Rect inner = InnerPart(Rect_Clip(region, frame.size()));
      int64_t sum = 0;
      for (int y = inner.top; y < inner.bottom; y += 2) {
        for (int x = inner.left; x < inner.right; x += 2) sum += tone.luts.luma[lumaAt(x, y)];
      }
      // One pixel in four was read, hence the factor. The means are then averaged, so a small
      // region weighs as much as a large one.
      sumOfMeans += DivideOrZero(4 * sum, int64_t{Rect_Width(inner)} * Rect_Height(inner));
    }
  });
  return static_cast<int>(DivideOrZero(sumOfMeans, tone.lRegionCount));
}

}  // namespace zeph
