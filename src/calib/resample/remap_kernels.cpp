#include "calib/resample/remap_kernels.h"

#include <cmath>

#include "base/bands.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kCapacity = SamplePositions::kCapacity;
constexpr int kWeightBits = 10;
constexpr int kFullWeight = 1 << kWeightBits;

/// Beyond any frame; positions that are further out, or NaN, are taken from here.
constexpr float kFarthestPosition = 1 << 22;

/// A row of a sideways grid runs down the frame. Strips this narrow keep its cache lines until the next row needs them.
constexpr int kSidewaysStripWidth = 64;

/// Splits coordinates into the pixel at or before each, and that pixel's weight.
ZEPH_VECTORISED void SplitCoordinates(const float* coordinates, int count, int32_t* __restrict pixels,
                                      int32_t* __restrict weights) {
  for (int i = 0; i < count; ++i) {
    float coordinate = coordinates[i] > -kFarthestPosition ? coordinates[i] : -kFarthestPosition;
    coordinate = coordinate < kFarthestPosition ? coordinate : kFarthestPosition;
    const float whole = std::floor(coordinate);
    pixels[i] = static_cast<int32_t>(whole);
    weights[i] = static_cast<int32_t>((whole + 1 - coordinate) * kFullWeight);
  }
}

ZEPH_VECTORISED void BlendBlocks(const LumaBlock* blocks, const int32_t* leftWeights, const int32_t* topWeights,
                                 int count, uint8_t* __restrict dst) {
  const auto blend = [](int first, int second, int weight) { return (first - second) * weight + second * kFullWeight; };
  for (int i = 0; i < count; ++i) {
    uint32_t block;  // one word, which vectorises without shuffles
    std::memcpy(&block, &blocks[i], sizeof block);
    const int top = blend(block & 0xFF, block >> 8 & 0xFF, leftWeights[i]);
    const int bottom = blend(block >> 16 & 0xFF, block >> 24, leftWeights[i]);
    dst[i] = (blend(top, bottom, topWeights[i]) + kFullWeight * kFullWeight / 2) >> 2 * kWeightBits;
  }
}

/// Samples the luma of a run, and leaves the whole parts of its positions in `pixels`.
void RemapLumaRun(const MapComposition& composition, const FrameLuma& luma, int y, RowRange columns, uint8_t* dst,
                  SamplePositions& pixels) {
  FramePositions positions;
  int32_t leftWeights[kCapacity], topWeights[kCapacity];
  LumaBlock blocks[kCapacity];
  pixels.count = columns.size();
  Rectify_ComposeMaps(composition, y, columns, positions);
  SplitCoordinates(positions.x, pixels.count, pixels.x, leftWeights);
  SplitCoordinates(positions.y, pixels.count, pixels.y, topWeights);
  Rectify_GatherLumaBlocks(luma, pixels, blocks);
  BlendBlocks(blocks, leftWeights, topWeights, pixels.count, dst);
}

/// Remaps the luma, and calls `remapChroma(start, pixels)` for every run of it.
template <typename RemapChroma>
void Remap(TaskPool* pool, const MapComposition& composition, const FrameLuma& luma, View<uint8_t> dst,
           RowRangeList spans, const RemapChroma& remapChroma) {
  const int stripWidth = composition.isSideways() ? kSidewaysStripWidth : kCapacity;
  RunBands(pool, dst.height, [&](RowRange rows) {
    SamplePositions pixels;
    for (int left = 0; left < dst.width; left += stripWidth) {
      for (int y = rows.begin; y < rows.end; ++y) {
        RowRange run{left, std::min(left + stripWidth, dst.width)};
        if (!spans.empty()) run = {std::max<int>(run.begin, spans[y].first), std::min<int>(run.end, spans[y].end)};
        if (run.empty()) continue;
        RemapLumaRun(composition, luma, y, run, &dst.at(run.begin, y), pixels);
        remapChroma(Point{run.begin, y}, pixels);
      }
    }
  });
}

}  // namespace

void Rectify_RemapY(TaskPool* pool, const MapComposition& composition, const FrameLuma& luma, View<uint8_t> dstLuma,
                    RowRangeList spans) {
  Remap(pool, composition, luma, dstLuma, spans, [](Point, const SamplePositions&) {});
}

void Rectify_RemapYUVFull(TaskPool* pool, const MapComposition& composition, const FrameLuma& luma,
                          const FrameChroma& chroma, View<uint8_t> dstLuma, View<Pixel2> dstChroma,
                          RowRangeList spans) {
  Remap(pool, composition, luma, dstLuma, spans, [&](Point start, const SamplePositions& pixels) {
    Rectify_SampleChromaMeans(chroma, pixels, &dstChroma.at(start.x, start.y));
  });
}

void Rectify_RemapYUV420(TaskPool* pool, const MapComposition& composition, const FrameLuma& luma,
                         const FrameChroma& chroma, View<uint8_t> dstLuma, View<Pixel2> dstChroma) {
  Remap(pool, composition, luma, dstLuma, {}, [&](Point start, SamplePositions& pixels) {
    if (start.y % 2 != 0) return;
    pixels.count /= 2;
    for (int i = 0; i < pixels.count; ++i) {
      pixels.x[i] = pixels.x[2 * i];
      pixels.y[i] = pixels.y[2 * i];
    }
    Rectify_SampleChromaMeans(chroma, pixels, &dstChroma.at(start.x / 2, start.y / 2));
  });
}

}  // namespace zeph
