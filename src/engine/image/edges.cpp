/*
 * Finds edges in a grey image from 3 x 3 Sobel gradients, row by row. The threshold maps write
 * each clipped gradient straight to the output. Canny works on bands: a band's gradients pass
 * through two small rings of rows, peaks across the edge are marked weak or strong in a framed
 * state map, strong ones spread to the weak ones they touch, and what was reached becomes 255.
 */
#include "engine/image/edges.h"

#include <cstdlib>

#include "base/bands.h"
#include "base/border.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

// Each gradient is at most 4 * 255 = 1020 in size, so int16_t holds it. dy never reads `centre`,
// which may therefore be null when only dy is wanted.
struct SobelRows {
  const uint8_t* above;
  const uint8_t* centre;
  const uint8_t* below;

  int16_t dx(int left, int right) const {
    return static_cast<int16_t>(above[right] - above[left] + 2 * (centre[right] - centre[left]) + below[right] -
                                below[left]);
  }
  int16_t dy(int left, int x, int right) const {
    return static_cast<int16_t>(below[left] - above[left] + 2 * (below[x] - above[x]) + below[right] - above[right]);
  }
};

// Row -1 mirrors to row 1, so on the first row `above` and `below` are the same and dy is 0; the
// last row behaves likewise.
SobelRows RowsAround(ConstView<uint8_t> src, int y) {
  return {src.row(Border_Reflect101(y - 1, src.height)), src.row(y), src.row(Border_Reflect101(y + 1, src.height))};
}

/// Calls visit(left, x, right) for every column, with mirrored neighbours at both ends.
template <typename Visit>
void ForEachColumn(int width, const Visit& visit) {
  if (width < 2) return width == 1 ? visit(0, 0, 0) : void();
  visit(1, 0, 1);
  for (int x = 1; x < width - 1; ++x) visit(x - 1, x, x + 1);
  visit(width - 2, width - 1, width - 2);
}

// With threshold 10 and clip 15, a gradient of -12 gives 12, 8 gives 0 and -300 gives 15. The
// threshold is tested after clipping, so a clip below it blanks everything.
uint8_t ClipGradient(int16_t gradient, uint8_t threshold, uint8_t clip) {
  const auto strength = static_cast<uint8_t>(std::min<int16_t>(std::max<int16_t>(gradient, -gradient), clip));
  return strength >= threshold ? strength : 0;
}

ZEPH_VECTORISED void SobelXRow(SobelRows rows, uint8_t* __restrict out, int width, uint8_t threshold, uint8_t clip) {
  for (int x = 1; x < width - 1; ++x) out[x] = ClipGradient(rows.dx(x - 1, x + 1), threshold, clip);
  out[0] = out[width - 1] = clip;  // the picture's sides count as edges
}

ZEPH_VECTORISED void SobelYRow(SobelRows rows, uint8_t* __restrict out, int width, uint8_t threshold, uint8_t clip) {
  ForEachColumn(width,
                [=](int left, int x, int right) { out[x] = ClipGradient(rows.dy(left, x, right), threshold, clip); });
}

void SobelMap(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int threshold, int clip,
              decltype(SobelXRow) kernel) {
  if (src.empty()) return;
  RunBands(pool, src.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      kernel(RowsAround(src, y), dst.row(y), src.width, SaturateCast<uint8_t>(threshold), SaturateCast<uint8_t>(clip));
    }
  });
}

constexpr int kMaxCannyBands = 4;

// The states of the edge map. A traced edge is 255, as in the result.
constexpr uint8_t kNoEdge = 0, kWeakEdge = 1, kStrongEdge = 2, kTracedEdge = 255;

/// Which neighbours lie across the edge.
enum Direction : uint8_t { kLeftRight, kUpDown, kFalling, kRising };

struct CannySettings {
  bool l2Gradient;
  int32_t low;
  int32_t high;
};

// Squares the threshold to match dx * dx + dy * dy, so 50 turns into 2500. The cap of 32767 keeps
// the square within int32_t, and a negative threshold is not squared, as that would make it
// positive.
int32_t CannyThreshold(double threshold, bool l2Gradient) {
  if (l2Gradient) {
    threshold = std::min(threshold, 32767.0);
    if (threshold > 0) threshold *= threshold;
  }
  return SaturateCast<int32_t>(threshold + 0.5);
}

ZEPH_VECTORISED void GradientRow(SobelRows rows, int32_t* __restrict magnitudes, uint8_t* __restrict directions,
                                 int width, bool l2Gradient) {
  // The constants are the tangents of 22.5 and 67.5 degrees in Q15. For dx = 100 and dy = 30,
  // 983040 is below 1357300, so the neighbours to compare are left and right; dy = 50 gives
  // 1638400, between the two limits, and equal signs make it kFalling.
  constexpr int kOneQ15 = 32768, kTan22Q15 = 13573, kTan67Q15 = 79109;
  ForEachColumn(width, [=](int left, int x, int right) {
    const int dx = rows.dx(left, right), dy = rows.dy(left, x, right);
    const int run = std::abs(dx), rise = std::abs(dy);
    magnitudes[x] = l2Gradient ? dx * dx + dy * dy : run + rise;
    const Direction diagonal = (dx ^ dy) >= 0 ? kFalling : kRising;
    const Direction steep = rise * kOneQ15 > run * kTan67Q15 ? kUpDown : diagonal;
    directions[x] = rise * kOneQ15 < run * kTan22Q15 ? kLeftRight : steep;
  });
}

/// Keeps the pixels whose magnitude peaks across the edge. The magnitude rows have a zero at each end.
ZEPH_VECTORISED void MarkPeaks(const int32_t* above, const int32_t* centre, const int32_t* below,
                               const uint8_t* directions, uint8_t* __restrict states, int width,
                               CannySettings settings) {
  // In a row 5, 8, 8, 3 with left-right directions, the first 8 has to beat max(5, 7) and stays,
  // while the second has to beat 8 and goes.
  for (int x = 0; x < width; ++x) {
    const int32_t magnitude = centre[x];
    const int direction = directions[x];
    // Of two equal pixels side by side the first wins; on a diagonal neither does.
    const int32_t leftRight = std::max(centre[x - 1], centre[x + 1] - 1), upDown = std::max(above[x], below[x] - 1);
    const int32_t falling = std::max(above[x - 1], below[x + 1]), rising = std::max(above[x + 1], below[x - 1]);
    const int32_t straight = direction == kLeftRight ? leftRight : upDown;
    const int32_t diagonal = direction == kFalling ? falling : rising;
    // The test relies on kLeftRight and kUpDown coming before kFalling in the enum. Both
    // thresholds are strict: a magnitude equal to `low` is dropped, and one equal to `high` is
    // only weak.
    const int32_t toBeat = std::max(direction < kFalling ? straight : diagonal, settings.low);
    states[x] = magnitude <= toBeat ? kNoEdge : magnitude > settings.high ? kStrongEdge : kWeakEdge;
  }
}

/// Fills `states`, which stands for `rows` of the source. Beyond the band all magnitudes count as zero.
Result MarkBand(MemMgr* memory, ConstView<uint8_t> src, RowRange rows, View<uint8_t> states, CannySettings settings) {
  Plane<int32_t> magnitudeRing;
  Plane<uint8_t> directionRing;
  RETURN_IF_FAILED(magnitudeRing.allocateZeroed({src.width + 2, 3}, memory));
  RETURN_IF_FAILED(directionRing.allocate({src.width, 2}, memory));
  // Row -1 maps to ring row 2, which is still zero when row 0 is judged. The + 1 skips the zero
  // column on the left.
  const auto magnitudes = [&](int y) { return magnitudeRing.row((y + 3) % 3) + 1; };
  // Row y - 1 can be judged only once row y has its magnitudes, so the loop runs one step further
  // and feeds in a row of zeros to finish the last one.
  for (int y = 0; y <= rows.size(); ++y) {
    if (y < rows.size()) {
      GradientRow(RowsAround(src, rows.begin + y), magnitudes(y), directionRing.row(y % 2), src.width,
                  settings.l2Gradient);
    } else {
      std::fill_n(magnitudes(y), src.width, 0);
    }
    if (y == 0) continue;
    MarkPeaks(magnitudes(y - 2), magnitudes(y - 1), magnitudes(y), directionRing.row((y - 1) % 2), states.row(y - 1),
              src.width, settings);
  }
  return POK;
}

/// Follows every strong edge through all edges that it touches. `map` is packed and framed by kNoEdge.
void TraceEdges(View<uint8_t> map) {
  const ptrdiff_t down = map.pitch;
  const std::array<ptrdiff_t, 8> neighbours{-1, 1, -down - 1, -down, -down + 1, down - 1, down, down + 1};
  uint8_t* const end = map.row(map.height);
  Vector<uint8_t*> pending;
  // Pixels are marked before they are pushed, so none is pushed twice. The next search can start
  // at the old seed, which is now kTracedEdge, and the frame keeps all eight neighbours inside the
  // map.
  for (uint8_t* seed = map.data; (seed = static_cast<uint8_t*>(std::memchr(seed, kStrongEdge, end - seed)));) {
    *seed = kTracedEdge;
    pending.push_back(seed);
    while (!pending.empty()) {
      uint8_t* pixel = pending.back();
      pending.pop_back();
      for (const ptrdiff_t offset : neighbours) {
        if (pixel[offset] != kWeakEdge && pixel[offset] != kStrongEdge) continue;
        pixel[offset] = kTracedEdge;
        pending.push_back(pixel + offset);
      }
    }
  }
}

ZEPH_VECTORISED void KeepTracedRow(const uint8_t* __restrict states, uint8_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x) out[x] = states[x] == kTracedEdge ? 255 : 0;
}

Result CannyBand(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, RowRange rows, CannySettings settings) {
  Plane<uint8_t> map;
  RETURN_IF_FAILED(map.allocateZeroed({src.width + 2, rows.size() + 2}, memory));
  const View<uint8_t> states = map.crop({1, 1, src.width + 1, rows.size() + 1});
  RETURN_IF_FAILED(MarkBand(memory, src, rows, states, settings));
  TraceEdges(map);
  for (int y = 0; y < rows.size(); ++y) KeepTracedRow(states.row(y), dst.row(rows.begin + y), src.width);
  return POK;
}

}  // namespace

void ImgPlane_SobelXThreshold(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int threshold, int clip) {
  SobelMap(pool, src, dst, threshold, clip, SobelXRow);
}

void ImgPlane_SobelYThreshold(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int threshold, int clip) {
  SobelMap(pool, src, dst, threshold, clip, SobelYRow);
}

void ImgRow_SobelAbsClip(const uint8_t* above, const uint8_t* below, uint8_t* out, int width, int threshold, int clip) {
  SobelYRow({above, nullptr, below}, out, width, SaturateCast<uint8_t>(threshold), SaturateCast<uint8_t>(clip));
}

Result ImageMat_Canny(MemMgr* memory, TaskPool* pool, int bandCount, ConstView<uint8_t> src, View<uint8_t> dst,
                      bool l2Gradient, double lowThreshold, double highThreshold) {
  if (src.empty()) return POK;
  const CannySettings settings{l2Gradient, CannyThreshold(lowThreshold, l2Gradient),
                               CannyThreshold(highThreshold, l2Gradient)};
  // Edges are not followed across bands, so a weak edge whose strong part lies in the next band is
  // lost.
  return RunBands(pool, std::min(bandCount, kMaxCannyBands), src.height,
                  [&](RowRange rows) { return CannyBand(memory, src, dst, rows, settings); });
}

}  // namespace zeph
