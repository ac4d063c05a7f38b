/*
 * Scales planes by whole factors, with plain integer arithmetic on words that hold several samples
 * at once. Reductions go through Reduce, which hands each destination row's source rows to a row
 * function, and enlargements through Enlarge, which picks two source rows for each destination
 * row. Rows and columns outside the source are clamped to its edge. A destination row depends on
 * the source alone, so the bands share no state and need no order.
 */
#include "engine/image/fixed_scale.h"

#include "base/bands.h"
#include "base/vectorised.h"
#include "base/words.h"

namespace zeph {
namespace {

/// Bytes 0 and 2 of a word, each with room for a sum.
constexpr uint32_t kEvenBytes = 0x00FF00FF;

/// The source rows of one row of blocks.
template <typename T, size_t Factor>
using BlockRows = std::array<const T*, Factor>;

ZEPH_VECTORISED void HalveRowU8(BlockRows<uint8_t, 2> rows, uint8_t* __restrict dst, int count) {
  for (ptrdiff_t x = 0; x < count; ++x) {
    const auto upper = Word_Load<uint16_t>(rows[0] + 2 * x), lower = Word_Load<uint16_t>(rows[1] + 2 * x);
    // Adding all four bytes makes their order in the words irrelevant. The sum is at most 4 * 255
    // + 2 = 1022 and fits 16 bits.
    const uint16_t sum = (upper & 255) + (upper >> 8) + (lower & 255) + (lower >> 8) + 2;
    dst[x] = static_cast<uint8_t>(sum >> 2);
  }
}

ZEPH_VECTORISED void HalveRowU16(BlockRows<uint16_t, 2> rows, uint16_t* __restrict dst, int count) {
  for (ptrdiff_t x = 0; x < count; ++x) {
    const auto upper = Word_Load<uint32_t>(rows[0] + 2 * x), lower = Word_Load<uint32_t>(rows[1] + 2 * x);
    dst[x] = static_cast<uint16_t>(((upper & 0xFFFF) + (upper >> 16) + (lower & 0xFFFF) + (lower >> 16) + 2) >> 2);
  }
}

ZEPH_VECTORISED void QuarterRowU8(BlockRows<uint8_t, 4> rows, uint8_t* __restrict dst, int count) {
  for (ptrdiff_t x = 0; x < count; ++x) {
    uint32_t sums = 0;
    for (const uint8_t* row : rows) {
      const auto four = Word_Load<uint32_t>(row + 4 * x);
      // Each half of `sums` collects eight of the sixteen samples, at most 8 * 255 = 2040, so
      // nothing carries from the lower half into the upper one.
      sums += (four & kEvenBytes) + (four >> 8 & kEvenBytes);
    }
    // The lower half now holds the whole sum, at most 4080 + 8. What remains of the upper half
    // lands at bit 12 and above, and the cast drops it.
    dst[x] = static_cast<uint8_t>((sums + (sums >> 16) + 8) >> 4);
  }
}

/// The mean of four pairs, given as two words of two pairs each.
uint16_t MeanOfPairs(uint32_t upper, uint32_t lower) {
  // Bytes 0 and 2 belong to one channel and bytes 1 and 3 to the other, so each sum holds a single
  // channel in two halves.
  const uint32_t first = (upper & kEvenBytes) + (lower & kEvenBytes);
  const uint32_t second = (upper >> 8 & kEvenBytes) + (lower >> 8 & kEvenBytes);
  // Joins the two halves and rounds. Samples 10, 11, 12 and 13 add up to 46, and (46 + 2) >> 2 =
  // 12. The mask removes what is left of the upper half.
  const auto mean = [](uint32_t sums) { return (sums + (sums >> 16) + 2) >> 2 & 255; };
  return static_cast<uint16_t>(mean(first) | mean(second) << 8);
}

ZEPH_VECTORISED void HalveRowUV(BlockRows<Pixel2, 2> rows, Pixel2* __restrict dst, int count) {
  for (ptrdiff_t x = 0; x < count; ++x) {
    Word_Store(dst + x, MeanOfPairs(Word_Load<uint32_t>(rows[0] + 2 * x), Word_Load<uint32_t>(rows[1] + 2 * x)));
  }
}

ZEPH_VECTORISED void QuarterRowUV(BlockRows<Pixel2, 4> rows, Pixel2* __restrict dst, int count) {
  // Of four pairs in a row, the shift drops the first and the cast drops the last. This needs the
  // first pair in the low bits of the word.
  const auto centre = [](const Pixel2* four) { return static_cast<uint32_t>(Word_Load<uint64_t>(four) >> 16); };
  for (ptrdiff_t x = 0; x < count; ++x) {
    Word_Store(dst + x, MeanOfPairs(centre(rows[1] + 4 * x), centre(rows[2] + 4 * x)));
  }
}

ZEPH_VECTORISED void DecimateRowU8(BlockRows<uint8_t, 2> rows, uint8_t* __restrict dst, int count) {
  // The low byte of the word is the left sample. The second row of the block goes unread.
  for (ptrdiff_t x = 0; x < count; ++x) dst[x] = static_cast<uint8_t>(Word_Load<uint16_t>(rows[0] + 2 * x));
}

/// Runs `reduceRow` over the whole blocks, and over a padded copy of each block that the right edge cuts.
template <typename T, size_t Factor>
void Reduce(TaskPool* pool, ConstView<T> src, View<T> dst, void (*reduceRow)(BlockRows<T, Factor>, T*, int)) {
  if (src.empty() || dst.empty()) return;
  constexpr int kFactor = Factor;
  // Only blocks that lie wholly within the source width may go to `reduceRow` directly, since it
  // reads full words. A source 5 wide halved into 3 columns has two whole blocks; the third reads
  // column 4 twice through the padded copy.
  const int wholeBlocks = std::min(dst.width, src.width / kFactor);
  RunBands(pool, dst.height, [&](RowRange band) {
    for (int y = band.begin; y < band.end; ++y) {
      BlockRows<T, Factor> rows, paddedRows;
      // Rows below the source repeat its last row, so the row functions need no check of the
      // height.
      for (int i = 0; i < kFactor; ++i) rows[i] = src.row(std::min(kFactor * y + i, src.height - 1));
      reduceRow(rows, dst.row(y), wholeBlocks);

      for (int x = wholeBlocks; x < dst.width; ++x) {
        T padded[Factor][Factor];
        for (int i = 0; i < kFactor; ++i) {
          for (int j = 0; j < kFactor; ++j) padded[i][j] = rows[i][std::min(kFactor * x + j, src.width - 1)];
          paddedRows[i] = padded[i];
        }
        reduceRow(paddedRows, dst.row(y) + x, 1);
      }
    }
  });
}

/// One enlarged row from its nearer and its farther source row.
ZEPH_VECTORISED void DoubleRowU8(const uint8_t* __restrict nearer, const uint8_t* __restrict farther, int srcWidth,
                                 uint8_t* __restrict dst, int dstWidth) {
  const auto column = [&](ptrdiff_t x) { return static_cast<uint16_t>(3 * nearer[x] + farther[x]); };
  // A column sum is at most 4 * 255 = 1020, and the mix at most 4 * 1020 + 8 = 4088, which fits 16
  // bits and shifts down to 255. Weighting 3 to 1 twice gives the 9, 3, 3 and 1.
  const auto mix = [](uint16_t close, uint16_t far) { return static_cast<uint16_t>(3 * close + far + 8) >> 4; };

  dst[0] = static_cast<uint8_t>(mix(column(0), column(0)));
  // Gap x fills outputs 2x + 1 and 2x + 2, so both limits matter: the source must have a column x
  // + 1, and the destination room for two more.
  const int gaps = std::min(srcWidth - 1, (dstWidth - 1) / 2);  // two outputs lie between two source columns
  for (ptrdiff_t x = 0; x < gaps; ++x) {
    const uint16_t left = column(x), right = column(x + 1);
    Word_Store(dst + 2 * x + 1, static_cast<uint16_t>(mix(left, right) | mix(right, left) << 8));
  }
  // With 4 source columns and 8 outputs, the gaps fill 1 to 6 and output 7 mixes column 3 with
  // itself. With 6 outputs, only two gaps fit and output 5 still mixes columns 2 and 3.
  const int last = mix(column(gaps), column(std::min(gaps + 1, srcWidth - 1)));
  std::fill(dst + 2 * gaps + 1, dst + dstWidth, static_cast<uint8_t>(last));
}

/// The enlarged row halfway between two source rows, which are the same one for an even row.
ZEPH_VECTORISED void DoubleRowUV(const Pixel2* __restrict upper, const Pixel2* __restrict lower, int srcWidth,
                                 Pixel2* __restrict dst, int dstWidth) {
  // Both channels at once, in the halves of a word.
  const auto spread = [](uint32_t pair) { return (pair | pair << 8) & kEvenBytes; };
  const auto column = [&](ptrdiff_t x) {
    return spread(Word_Load<uint16_t>(upper + x)) + spread(Word_Load<uint16_t>(lower + x));
  };
  const auto mean = [](uint32_t sumsOfFour) {
    // Both channels are rounded by one addition. The mask clears the two bits that the shift
    // brings down from the upper channel into the lower half.
    const uint32_t means = (sumsOfFour + 0x00020002) >> 2 & kEvenBytes;
    return (means | means >> 8) & 0xFFFF;
  };

  const int gaps = std::min(srcWidth - 1, dstWidth / 2);
  for (ptrdiff_t x = 0; x < gaps; ++x) {
    const uint32_t left = column(x), right = column(x + 1);
    // An even output counts its own column twice, so that `mean` again sees four samples. In an
    // even row these are four copies of one sample, which comes back unchanged.
    Word_Store(dst + 2 * x, mean(2 * left) | mean(left + right) << 16);
  }
  for (int x = 2 * gaps; x < dstWidth; ++x) Word_Store(dst + x, static_cast<uint16_t>(mean(2 * column(gaps))));
}

/// Row y of the destination comes from source row y / 2 and its neighbour: for an odd y the next one, for an even y
/// the one `evenRowNeighbour` away.
template <typename T>
void Enlarge(TaskPool* pool, ConstView<T> src, View<T> dst, int evenRowNeighbour,
             void (*doubleRow)(const T*, const T*, int, T*, int)) {
  if (src.empty() || dst.empty()) return;
  const auto sourceRow = [&](int y) { return src.row(Clamp(y, 0, src.height - 1)); };
  RunBands(pool, dst.height, [&](RowRange band) {
    for (int y = band.begin; y < band.end; ++y) {
      // Destination row 3 reads source rows 1 and 2 in either case. Row 2 reads rows 1 and 0 with
      // a neighbour of -1, and row 1 twice with 0. The nearer row comes first, as DoubleRowU8
      // weighs it three times.
      doubleRow(sourceRow(y / 2), sourceRow(y / 2 + (y % 2 ? 1 : evenRowNeighbour)), src.width, dst.row(y), dst.width);
    }
  });
}

}  // namespace

void ImgPlane_Downscale2xU8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  Reduce(pool, src, dst, HalveRowU8);
}

void ImgPlane_Downscale2xU16(TaskPool* pool, ConstView<uint16_t> src, View<uint16_t> dst) {
  Reduce(pool, src, dst, HalveRowU16);
}

void ImgPlane_Downscale2xUV(TaskPool* pool, ConstView<Pixel2> src, View<Pixel2> dst) {
  Reduce(pool, src, dst, HalveRowUV);
}

void ImgPlane_Downscale4xU8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  Reduce(pool, src, dst, QuarterRowU8);
}

void ImgPlane_Downscale4xUV(TaskPool* pool, ConstView<Pixel2> src, View<Pixel2> dst) {
  Reduce(pool, src, dst, QuarterRowUV);
}

void ImgPlane_Decimate2xU8(ConstView<uint8_t> src, View<uint8_t> dst) { Reduce(nullptr, src, dst, DecimateRowU8); }

void ImgPlane_Upscale2xU8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  Enlarge(pool, src, dst, -1, DoubleRowU8);
}

void ImgPlane_Upscale2xUV(TaskPool* pool, ConstView<Pixel2> src, View<Pixel2> dst) {
  Enlarge(pool, src, dst, 0, DoubleRowUV);
}

}  // namespace zeph
