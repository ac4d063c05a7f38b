/*
 * Smooths one-channel data while keeping the guide's edges, by averaging each pixel over a box in
 * a coordinate that jumps where the guide does. An iteration is two runs of the same row pass: the
 * first writes its rows as columns of a turned buffer, the second brings them back upright into
 * the data. Whole ratios on unsigned 8- and 16-bit data stay in integers; the rest is converted to
 * floats and back.
 */
#include "engine/image/filters/domain_transform.h"

#include <cmath>

#include "base/bands.h"
#include "engine/image/mat_algebra.h"
#include "engine/image/mat_views.h"

namespace zeph {
namespace {

constexpr float kSqrt3 = 1.7320508f;
constexpr float kMaxWholeRatio = 255;
constexpr int kReciprocalBits = 15;

/// Rounded down, which darkens flat 16-bit data a little.
constexpr auto kReciprocals = [] {
  std::array<uint32_t, 101> table{1 << kReciprocalBits};
  for (uint32_t count = 1; count < table.size(); ++count) table[count] = (1 << kReciprocalBits) / count;
  return table;
}();

struct Settings {
  TaskPool* pool;
  MemMgr* memory;
  int iterations;
  float sigmaS;
  float ratio;  ///< coordinate units per level of the guide
};

// An integer step can reach 1 + 255 * 255 = 65026, so 32-bit coordinates would overflow after some
// 33,000 pixels.
template <typename T>
using Coordinate = std::conditional_t<std::is_integral_v<T>, int64_t, float>;

template <typename T>
using Sum = std::conditional_t<std::is_integral_v<T>, uint32_t, float>;

// The product stays below 2^32 for 16-bit data, because reciprocal times count is at most 32768.
// Three pixels of 65535 give 196605 * 10922, which comes out as 65531. Counts past the table are
// divided with rounding.
uint32_t MeanOf(uint32_t sum, int count) {
  if (count >= std::ssize(kReciprocals)) return (sum + count / 2) / count;
  return (kReciprocals[count] * sum + (1 << (kReciprocalBits - 1))) >> kReciprocalBits;
}

float MeanOf(float sum, int count) { return sum * (1 / static_cast<float>(count)); }

/// The radius halves from one iteration (counted from 1) to the next; together they have the variance sigmaS^2.
template <typename T>
Coordinate<T> BoxRadius(const Settings& settings, int iteration) {
  // For sigmaS = 10 and 3 iterations, sigma is 8.73, 4.36 and 2.18, whose squares add up to 100;
  // the radii before rounding are 15.1, 7.6 and 3.8.
  const float sigma = settings.sigmaS * kSqrt3 * std::ldexp(1.0f, settings.iterations - iteration) /
                      std::sqrt(std::pow(4.0f, static_cast<float>(settings.iterations)) - 1);
  if constexpr (std::is_integral_v<T>)
    return SaturateCast<int32_t>(sigma * kSqrt3 + 0.5f);
  else
    return sigma * kSqrt3;
}

template <typename C>
void ComputeCoordinates(const uint8_t* __restrict guide, C ratio, C* __restrict coordinates, int width) {
  // With ratio 2, a guide of 10, 10, 30 gives 1, 2, 43, so the step of 20 levels puts 41 units
  // between the last two pixels.
  C position = coordinates[0] = 1;
  for (int x = 1; x < width; ++x)
    coordinates[x] = position += 1 + ratio * static_cast<C>(std::abs(guide[x] - guide[x - 1]));
}

/// Averages each pixel's window [c - radius, c + radius), which is off centre, into column `column` of `dst`.
template <typename T>
void BoxRow(const T* __restrict values, const Coordinate<T>* __restrict coordinates, Coordinate<T> radius, View<T> dst,
            int column) {
  const int width = dst.height;
  Sum<T> sum = 0;
  for (int x = 0, first = 0, end = 0; x < width; ++x) {
    // Both window ends only move forward, so a row takes linear time whatever the radius. The end
    // <= x test takes in the pixel itself even when a small float radius is lost in rounding;
    // otherwise the count could be 0.
    const Coordinate<T> low = coordinates[x] - radius, high = coordinates[x] + radius;
    while (coordinates[first] < low) sum -= values[first++];
    while (end < width && (coordinates[end] < high || end <= x)) sum += values[end++];
    dst.at(column, x) = static_cast<T>(MeanOf(sum, end - first));
  }
}

/// Filters along the rows and writes them as columns, so that the same pass serves both directions.
template <typename T>
void BoxPass(const Settings& settings, ConstView<uint8_t> guide, ConstView<T> src, View<T> dst, Coordinate<T> radius,
             View<Coordinate<T>> scratch) {
  const int bandCount = settings.pool ? kDefaultBands : 1;
  RunTasks(settings.pool, bandCount, [&](int band) {
    // Each band has its own scratch row and writes its own columns of `dst`, so bands share
    // nothing that they write.
    const RowRange rows = BandRows(src.height, bandCount, band);
    for (int y = rows.begin; y < rows.end; ++y) {
      ComputeCoordinates(guide.row(y), static_cast<Coordinate<T>>(settings.ratio), scratch.row(band), src.width);
      BoxRow(src.row(y), scratch.row(band), radius, dst, y);
    }
  });
}

template <typename T>
Result FilterImpl(const Settings& settings, const ImageMat& guide, View<T> data) {
  const Size turned{data.height, data.width};
  Plane<uint8_t> turnedGuide, guideCopy;
  Plane<T> turnedData;
  Plane<Coordinate<T>> coordinates;
  RETURN_IF_FAILED(turnedGuide.allocate(turned, settings.memory));
  RETURN_IF_FAILED(turnedData.allocate(turned, settings.memory));
  // The scratch serves both directions, so its rows have the length of the longer side.
  RETURN_IF_FAILED(coordinates.allocate({std::max(data.width, data.height), kDefaultBands}, settings.memory));
  ImageMat turnedHeader;
  ImageMat_InitWithData(turnedHeader, turnedGuide.data, turned.width, turned.height, 0, IMT_U8C1);
  RETURN_IF_FAILED(ImageMat_Transpose(guide, turnedHeader));

  ConstView<uint8_t> rowGuide = guide.view();
  // A single iteration has finished with the upright guide before its second pass overwrites the
  // data, so it needs no copy.
  if (settings.iterations > 1) {  // the data may be the guide, and every iteration needs the original
    RETURN_IF_FAILED(guideCopy.allocate(data.size(), settings.memory));
    View_Copy<uint8_t>(rowGuide, guideCopy);
    rowGuide = guideCopy;
  }
  for (int iteration = 1; iteration <= settings.iterations; ++iteration) {
    const Coordinate<T> radius = BoxRadius<T>(settings, iteration);
    // Later radii are smaller still, so the first one that is not positive ends the filter.
    if (!(radius > 0)) break;
    BoxPass<T>(settings, rowGuide, data, turnedData, radius, coordinates);
    BoxPass<T>(settings, turnedGuide, turnedData, data, radius, coordinates);
  }
  return POK;
}

Result FilterInFloats(const Settings& settings, const ImageMat& guide, ImageMat& data) {
  ImageMat floats;
  RETURN_IF_FAILED(ImageMat_ConvertTo(data, floats, IMT_F32C1));
  RETURN_IF_FAILED(FilterImpl(settings, guide, floats.view<float>()));
  return ImageMat_ConvertTo(floats, data, data.u32Type);
}

// True for infinity and false for NaN; DomainTransform_FilterJoint refuses an infinite ratio
// afterwards.
bool IsWhole(float ratio) { return ratio == std::trunc(ratio); }

}  // namespace

Result DomainTransform_Filter(TaskPool* pool, ImageMat& image, int iterations, MemMgr* memory, float sigmaS,
                              float sigmaR) {
  if (!IsWhole(sigmaS / sigmaR)) return PERR_INVALID_ARG;
  return DomainTransform_FilterJoint(pool, image, image, iterations, memory, sigmaS, sigmaR);
}

Result DomainTransform_FilterJoint(TaskPool* pool, const ImageMat& guide, ImageMat& data, int iterations,
                                   MemMgr* memory, float sigmaS, float sigmaR) {
  const Settings settings{pool, memory, iterations, sigmaS, sigmaS / sigmaR};
  if (!std::isfinite(settings.ratio) || settings.ratio < 0) return PERR_INVALID_ARG;
  if (!ImageMatType_Equal(guide.u32Type, IMT_U8C1) || guide.size() != data.size() || data.channels() != 1)
    return PERR_INVALID_ARG;
  if (data.empty()) return POK;
  if (guide.empty()) return PERR_INVALID_ARG;

  const ImageMatDepth depth = ImageMatType_Depth(data.u32Type);
  if (!IsWhole(settings.ratio) || (depth != IMD_U8 && depth != IMD_U16)) return FilterInFloats(settings, guide, data);
  // Only the integer path has this cap: float data may have a ratio of 300, 8-bit data may not.
  if (settings.ratio > kMaxWholeRatio) return PERR_INVALID_ARG;
  return depth == IMD_U8 ? FilterImpl(settings, guide, data.view<uint8_t>())
                         : FilterImpl(settings, guide, data.view<uint16_t>());
}

}  // namespace zeph
