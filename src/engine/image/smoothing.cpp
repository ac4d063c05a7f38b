#include "engine/image/smoothing.h"

#include "base/bands.h"
#include "base/border.h"
#include "base/box_sum.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

/// A symmetric kernel: its taps from the centre outward, the bits of its total weight over both passes, a type that
/// holds the full sum, and the index that a tap outside the row reads.
struct Gauss3 {
  static constexpr std::array kTaps{2, 1};
  static constexpr int kBits = 4;
  using Sum = uint16_t;
  static int outside(int position, int /*centre*/, int width) { return Border_Replicate(position, width); }
};

struct Gauss5 : Gauss3 {
  static constexpr std::array kTaps{6, 4, 1};
  static constexpr int kBits = 8;
};

struct Gauss7 {
  static constexpr std::array kTaps{72, 56, 28, 8};
  static constexpr int kBits = 16;
  using Sum = uint32_t;
  static int outside(int /*position*/, int centre, int /*width*/) { return centre; }
};

template <typename Kernel>
constexpr int kRadius = static_cast<int>(Kernel::kTaps.size()) - 1;

template <typename Kernel>
using WindowRows = std::array<const uint16_t*, 2 * kRadius<Kernel> + 1>;

template <typename Kernel, typename SampleAt>
int Convolve(const SampleAt& sampleAt) {
  int sum = Kernel::kTaps[0] * sampleAt(0);
  for (int i = 1; i <= kRadius<Kernel>; ++i) sum += Kernel::kTaps[i] * (sampleAt(-i) + sampleAt(i));
  return sum;
}

template <typename Kernel>
ZEPH_VECTORISED void BlurAcross(uint16_t* __restrict out, const uint8_t* __restrict in, int width) {
  const auto blurNearEnd = [&](int x) {
    out[x] = static_cast<uint16_t>(Convolve<Kernel>([&](int offset) {
      const int position = x + offset;
      return in[position >= 0 && position < width ? position : Kernel::outside(position, x, width)];
    }));
  };
  for (int x = 0; x < std::min(width, kRadius<Kernel>); ++x) {
    blurNearEnd(x);
    blurNearEnd(width - 1 - x);
  }
  for (int x = kRadius<Kernel>; x < width - kRadius<Kernel>; ++x) {
    out[x] = static_cast<uint16_t>(Convolve<Kernel>([&](int offset) { return in[x + offset]; }));
  }
}

template <typename Kernel>
ZEPH_VECTORISED void BlurDown(WindowRows<Kernel> rows, uint8_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x) {
    const int sum = Convolve<Kernel>([&](int offset) { return rows[kRadius<Kernel> + offset][x]; });
    out[x] = static_cast<uint8_t>(static_cast<typename Kernel::Sum>(sum + (1 << (Kernel::kBits - 1))) >> Kernel::kBits);
  }
}

template <typename Kernel>
Result BlurRows(ConstView<uint8_t> src, View<uint8_t> dst, RowRange rows) {
  constexpr int kReach = kRadius<Kernel>, kSide = 2 * kReach + 1;
  Plane<uint16_t> ring;
  RETURN_IF_FAILED(ring.allocate({src.width, kSide}));
  int nextRow = std::max(rows.begin - kReach, 0);
  for (int y = rows.begin; y < rows.end; ++y) {
    for (; nextRow <= y + kReach && nextRow < src.height; ++nextRow) {
      BlurAcross<Kernel>(ring.row(nextRow % kSide), src.row(nextRow), src.width);
    }
    WindowRows<Kernel> window;
    for (int i = 0; i < kSide; ++i) window[i] = ring.row(Border_Replicate(y - kReach + i, src.height) % kSide);
    BlurDown<Kernel>(window, dst.row(y), src.width);
  }
  return POK;
}

template <typename Kernel>
Result Blur(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  if (src.empty()) return POK;
  return RunBands(pool, src.height, [&](RowRange rows) { return BlurRows<Kernel>(src, dst, rows); });
}

}  // namespace

Result ImgPlane_BoxMeanU8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int radius) {
  if (radius < 0) return PERR_INVALID_ARG;
  // Every band first sums a whole window, so bands lower than the radius would not pay.
  const int bandCount = std::min(kDefaultBands, src.height / std::max(radius, 1));
  return RunBands(pool, bandCount, src.height,
                  [&](RowRange rows) { return BoxMean_Rows(src, dst, radius, BoxRounding::kNearest, rows); });
}

Result ImgPlane_GaussianBlur3x3U8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Blur<Gauss3>(pool, src, dst);
}

Result ImgPlane_GaussianBlur5x5U8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Blur<Gauss5>(pool, src, dst);
}

Result ImgPlane_GaussianBlur7U8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Blur<Gauss7>(pool, src, dst);
}

void ImgRow_Gauss5H(uint16_t* out, const uint8_t* in, int width) { BlurAcross<Gauss5>(out, in, width); }
void ImgRow_Gauss7H(uint16_t* out, const uint8_t* in, int width) { BlurAcross<Gauss7>(out, in, width); }
void ImgRow_Gauss7V(const std::array<const uint16_t*, 7>& rows, uint8_t* out, int width) {
  BlurDown<Gauss7>(rows, out, width);
}

}  // namespace zeph
