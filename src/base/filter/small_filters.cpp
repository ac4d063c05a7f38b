/*
 * Runs fixed small windows over whole planes. Most filters are a short kernel that reads
 * neighbours through a callback, handed to a driver that works either in one pass or down into
 * `tmp` and then across into `dst`. The drivers check the planes, copy the source and then
 * overwrite only the pixels whose window fits, so borders need no special reads. The 3 x 3
 * extremum delegates to the shared row filter instead, and the halving filter keeps its own ring
 * of rows and handles borders by index.
 */
#include "base/filter/small_filters.h"

#include <cstdlib>

#include "base/border.h"
#include "base/extremum.h"
#include "base/numeric.h"

namespace zeph {
namespace {

// Both sum to 65536. The second is indexed by the larger and the smaller of a tap's two distances.
constexpr float kGaussTaps[] = {22452.633f, 15551.692f, 5164.237f, 825.7536f};
// Only the lower triangle is filled. The larger distance comes first, so the zeros above it are
// never read: dx = -1, dy = 2 takes [2][1] = 1225.8881.
constexpr float kGaussSquare[4][4] = {{7693.6875f},
                                      {5328.412f, 3690.2947f},
                                      {1770.0582f, 1225.8881f, 407.23074f},
                                      {282.03552f, 195.32915f, 64.88687f, 10.33887f}};

// Null pointers are reported before sizes are compared. With a single plane both folds are over
// nothing and give false and true, so just that plane's pointer and its sides count.
template <typename First, typename... Others>
int32_t Check(int minSide, const First& first, const Others&... others) {
  if (!first.data || (!others.data || ...)) return PRIM_ERR_NULL;
  return std::min(first.width, first.height) >= minSide && (SameSize(first, others) && ...) ? PRIM_OK : PRIM_ERR_IMAGE;
}

/// dst = kernel(at) where a window of the given reach fits, and src elsewhere. at(dx, dy) reads a neighbour.
template <typename T, typename Kernel>
void FilterInterior(ConstView<std::type_identity_t<T>> src, View<T> dst, int reachX, int reachY, const Kernel& kernel) {
  // The copy must come first, as the loop then replaces the interior and leaves the frame as it
  // was. The kernel keeps reading `src` while `dst` is written, so the two must not overlap:
  // filtered pixels would otherwise enter later windows.
  View_Copy(src, dst);
  for (int y = reachY; y < src.height - reachY; ++y) {
    T* __restrict out = dst.row(y);
    for (int x = reachX; x < src.width - reachX; ++x) {
      // The cast does not saturate, so a kernel has to return a value that already fits T.
      out[x] = static_cast<T>(kernel([&](int dx, int dy) { return src.at(x + dx, y + dy); }));
    }
  }
}

template <typename T, typename Kernel>
int32_t FilterSquare(ConstView<T> src, View<T> dst, int radius, const Kernel& kernel) {
  // Sides of exactly 2 * radius pass, but no window fits then and the result is a plain copy.
  RETURN_IF_FAILED(Check(2 * radius, src, dst));
  FilterInterior(src, dst, radius, radius, kernel);
  return PRIM_OK;
}

/// `kernel` gets at(offset), along the axis of the pass.
template <typename T, typename Kernel>
int32_t FilterDownThenAcross(ConstView<T> src, View<T> dst, View<T> tmp, int radius, const Kernel& kernel) {
  RETURN_IF_FAILED(Check(2 * radius, src, dst, tmp));
  // The first and last `radius` rows reach `tmp` unfiltered, and the second pass still filters
  // them across. Likewise the outer columns of `dst` keep the result of the first pass, so only
  // the corners are untouched source.
  FilterInterior(src, tmp, 0, radius, [&](auto at) { return kernel([&](int offset) { return at(0, offset); }); });
  FilterInterior(tmp, dst, radius, 0, [&](auto at) { return kernel([&](int offset) { return at(offset, 0); }); });
  return PRIM_OK;
}

int32_t FilterExtremum(Extremum which, ConstView<uint8_t> src, View<uint8_t> dst, View<uint8_t> tmp) {
  RETURN_IF_FAILED(Check(2, src, dst, tmp));
  // The result goes to `tmp` and is copied only once the filter has finished reading `src`. That
  // is what lets `dst` be `src`, and a failure leaves `dst` unchanged.
  if (Extremum_FilterRows(which, kElementRect3, src, tmp, {0, src.height}) != POK) return PRIM_ERR_NO_MEMORY;
  View_Copy(tmp, dst);
  return PRIM_OK;
}

template <typename At>
std::array<int, 9> Window3x3(const At& at) {
  return {at(-1, -1), at(0, -1), at(1, -1), at(-1, 0), at(0, 0), at(1, 0), at(-1, 1), at(0, 1), at(1, 1)};
}

template <typename T>
T NormaliseGauss(float sum) {
  if constexpr (std::is_floating_point_v<T>) {
    return sum / 65536;
  } else {
    // The addition needs 64 bits: a sum saturated at 4294967295 plus 32768 would wrap in 32. It
    // gives 65536 after the shift, which the outer cast limits to 65535 for uint16_t.
    return SaturateCast<T>((uint64_t{SaturateCast<uint32_t>(sum)} + 32768) >> 16);
  }
}

// For uint16_t each pass rounds, so the value is rounded twice; for float nothing is rounded to
// whole levels.
template <typename T>
int32_t Gauss7(ConstView<T> src, View<T> dst, View<T> tmp) {
  return FilterDownThenAcross(src, dst, tmp, 3, [](auto at) {
    float sum = kGaussTaps[0] * at(0);
    for (int offset = 1; offset <= 3; ++offset) sum += kGaussTaps[offset] * (at(-offset) + at(offset));
    return NormaliseGauss<T>(sum);
  });
}

// Takes 49 taps per pixel where the two passes take 14, but needs no scratch plane and rounds an
// integer result once.
template <typename T>
int32_t Gauss7x7(ConstView<T> src, View<T> dst) {
  return FilterSquare(src, dst, 3, [](auto at) {
    float sum = 0;
    for (int dy = -3; dy <= 3; ++dy) {
      for (int dx = -3; dx <= 3; ++dx) {
        sum += kGaussSquare[std::max(std::abs(dx), std::abs(dy))][std::min(std::abs(dx), std::abs(dy))] * at(dx, dy);
      }
    }
    return NormaliseGauss<T>(sum);
  });
}

template <typename At>
uint8_t Binomial5(int centre, const At& at) {
  // The weights sum to 16 and the 8 rounds to nearest, so a flat 255 gives 4088 >> 4 = 255 and
  // cannot overflow.
  return (at(centre - 2) + 4 * at(centre - 1) + 6 * at(centre) + 4 * at(centre + 1) + at(centre + 2) + 8) >> 4;
}

}  // namespace

int32_t ImgFilter_Max3x3(ConstView<uint8_t> src, View<uint8_t> dst, View<uint8_t> tmp) {
  return FilterExtremum(Extremum::kMax, src, dst, tmp);
}
int32_t ImgFilter_Min3x3(ConstView<uint8_t> src, View<uint8_t> dst, View<uint8_t> tmp) {
  return FilterExtremum(Extremum::kMin, src, dst, tmp);
}

int32_t ImgFilter_Mean3x3(ConstView<uint8_t> src, View<uint8_t> dst, View<uint8_t> tmp) {
  // 85 / 256 is just under a third. Three values of 255 give 65025 >> 8 = 254 in the first pass,
  // and three of 254 give 253 in the second.
  return FilterDownThenAcross(src, dst, tmp, 1, [](auto at) { return (at(-1) + at(0) + at(1)) * 85 >> 8; });
}

int32_t ImgFilter_Mean3x3Pitch(ConstView<uint8_t> src, View<uint8_t> dst) {
  return FilterSquare(src, dst, 1, [](auto at) {
    int sum = 0;
    for (const int value : Window3x3(at)) sum += value;
    // 28 / 256 is just under a ninth, so a flat 255 gives 64260 >> 8 = 251 and the cast cannot
    // overflow.
    return sum * 28 >> 8;
  });
}

int32_t ImgFilter_Median3x3(ConstView<uint8_t> src, View<uint8_t> dst) {
  return FilterSquare(src, dst, 1, [](auto at) {
    std::array window = Window3x3(at);
    // Puts the fifth smallest of the nine at index 4 without sorting the rest.
    std::ranges::nth_element(window, window.begin() + 4);
    return window[4];
  });
}

int32_t ImgFilter_SobelMag3x3(ConstView<uint8_t> src, View<uint8_t> dst) {
  return FilterSquare(src, dst, 1, [](auto at) {
    const int gx = at(1, -1) + 2 * at(1, 0) + at(1, 1) - at(-1, -1) - 2 * at(-1, 0) - at(-1, 1);
    const int gy = at(-1, -1) + 2 * at(0, -1) + at(1, -1) - at(-1, 1) - 2 * at(0, 1) - at(1, 1);
    // A full vertical step has |gx| = 1020, which halves to 510, so the limit is needed before the
    // value is narrowed to a byte.
    return std::min((std::abs(gx) + std::abs(gy)) >> 1, 255);
  });
}

int32_t ImgFilter_Gauss7F32(ConstView<float> src, View<float> dst, View<float> tmp) { return Gauss7(src, dst, tmp); }
int32_t ImgFilter_Gauss7U16(ConstView<uint16_t> src, View<uint16_t> dst, View<uint16_t> tmp) {
  return Gauss7(src, dst, tmp);
}
int32_t ImgFilter_Gauss7x7F32(ConstView<float> src, View<float> dst) { return Gauss7x7(src, dst); }
int32_t ImgFilter_Gauss7x7U16(ConstView<uint16_t> src, View<uint16_t> dst) { return Gauss7x7(src, dst); }

int32_t ImgFilter_PyrDown5(uint8_t* work, ConstView<uint8_t> src, View<uint8_t> dst) {
  if (!work || !dst.data) return PRIM_ERR_NULL;
  RETURN_IF_FAILED(Check(5, src));
  if (dst.size() != Size{(src.width + 1) / 2, (src.height + 1) / 2}) return PRIM_ERR_IMAGE;

  // Source row r, already filtered across, lives in slot r % 5. An output row needs source rows 2y
  // - 2 to 2y + 2, exactly five, so a new row replaces only one that is no longer needed.
  const View<uint8_t> ring = PackedView(work, dst.width, 5);
  const int lastRow = src.height - 1;
  for (int y = 0, next = 0; y < dst.height; ++y) {
    // `next` carries over between output rows, so each source row is filtered across once: rows 0
    // to 2 for y = 0, then 3 and 4 for y = 1.
    for (; next <= std::min(2 * y + 2, lastRow); ++next) {
      const auto pixel = [&](int x) { return src.at(Border_Replicate(x, src.width), next); };
      for (int x = 0; x < dst.width; ++x) ring.at(x, next % 5) = Binomial5(2 * x, pixel);
    }
    for (int x = 0; x < dst.width; ++x) {
      // Rows -1 and -2 become 1 and 2, which the first round has loaded. Rows past the end become
      // the last row, which is still in the ring.
      dst.at(x, y) = Binomial5(2 * y, [&](int row) { return ring.at(x, std::min(std::abs(row), lastRow) % 5); });
    }
  }
  return PRIM_OK;
}

}  // namespace zeph
