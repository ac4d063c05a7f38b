/*
 * Mixes two planes under a third that holds the weights. The single-byte blends differ only in the
 * Mix they hand to Pointwise_Apply; the chroma blend runs its own row loop, because one weight
 * serves two bytes and comes from a plane of twice the resolution.
 */
#include "engine/image/blend.h"

#include "engine/image/pointwise.h"

namespace zeph {
namespace {

/// The weights of `a` and `b` sum to kFull; the result is divided by 2^kShift and rounded.
template <int kFull, int kShift>
struct Mix {
  uint8_t operator()(uint8_t a, uint8_t b, uint8_t weight) const {
    // 16 bits are enough for weights up to kFull: the largest sum is 255 * 256 + 128 = 65408.
    const auto sum = static_cast<uint16_t>(a * (kFull - weight) + b * weight + (1 << (kShift - 1)));
    return static_cast<uint8_t>(sum >> kShift);
  }
};

ZEPH_VECTORISED void BlendPairsRow(const uint8_t* a, const uint8_t* b, const uint8_t* weights, uint8_t* dst,
                                   int pairs) {
  // A byte weight ends at 255 of 256, so `b` never quite replaces `a`: 0 and 255 at weight 255
  // give 254.
  constexpr Mix<256, 8> mix;
  for (int x = 0; x < pairs; ++x) {
    const uint8_t weight = weights[2 * x];
    const uint8_t first = mix(a[2 * x], b[2 * x], weight), second = mix(a[2 * x + 1], b[2 * x + 1], weight);
    dst[2 * x] = first;
    dst[2 * x + 1] = second;
  }
}

}  // namespace

void ImageMat_BlendByMask(TaskPool* pool, ConstView<uint8_t> a, ConstView<uint8_t> b, View<uint8_t> dst,
                          ConstView<uint8_t> mask) {
  Pointwise_Apply(pool, {a.width, dst.height}, dst, Mix<255, 8>{}, a, b, mask);
}

void ImageMat_BlendByWeight128(TaskPool* pool, ConstView<uint8_t> a, ConstView<uint8_t> b, View<uint8_t> dst,
                               ConstView<uint8_t> weight) {
  Pointwise_Apply(pool, {a.width, dst.height}, dst, Mix<128, 7>{}, a, b, weight);
}

void ImageMat_BlendUVByWeight(TaskPool* pool, ConstView<Pixel2> a, ConstView<Pixel2> b, View<Pixel2> dst,
                              ConstView<uint8_t> weight) {
  RunBands(pool, std::min(a.height, dst.height),
           [&](RowRange rows) { ImageMat_BlendUVByWeightBand(a, b, dst, weight, rows); });
}

void ImageMat_BlendUVByWeightBand(ConstView<Pixel2> a, ConstView<Pixel2> b, View<Pixel2> dst, ConstView<uint8_t> weight,
                                  RowRange rows) {
  for (int y = rows.begin; y < rows.end; ++y) {
    // `rows` counts chroma rows: row 3 takes its weights from row 6.
    BlendPairsRow(a.as<uint8_t>().row(y), b.as<uint8_t>().row(y), weight.row(2 * y), dst.as<uint8_t>().row(y), a.width);
  }
}

}  // namespace zeph
