#include "engine/image/resize.h"

#include "base/bands.h"
#include "base/resize/row_pair_cache.h"
#include "base/vectorised.h"
#include "base/words.h"
#include "engine/image/area_shrink.h"
#include "engine/image/fixed_scale.h"
#include "engine/image/mat_views.h"

namespace zeph {
namespace {

constexpr int kWeightBits = 7;
constexpr int kWholeWeight = 1 << kWeightBits;
constexpr int kHalfWeight = kWholeWeight / 2;
constexpr int kMaxSourceSide = 65536;

using Entries = std::span<const ResizeEntry>;

void FillEntries(int srcSize, std::span<ResizeEntry> entries) {
  const float scale = static_cast<float>(srcSize) / static_cast<float>(entries.size());
  for (size_t d = 0; d < entries.size(); ++d) {
    const float position = Clamp(scale * (static_cast<float>(d) + 0.5f) - 0.5f, 0, static_cast<float>(srcSize - 1));
    const auto index = SaturateCast<uint16_t>(position);
    entries[d] = {index, SaturateCast<uint16_t>((position - index) * kWholeWeight + 0.5f)};
  }
}

Entries Columns(const ResizeTables& tables) { return tables.pTable.span().first(tables.dstSize.width); }
Entries Rows(const ResizeTables& tables) { return tables.pTable.span().subspan(tables.dstSize.width); }

/// Whether the tables read only within the source and cover the destination.
bool TablesFit(const ResizeTables& tables, Size src, Size dst) {
  return tables.srcSize.width <= src.width && tables.srcSize.height <= src.height &&
         dst.width <= tables.dstSize.width && dst.height <= tables.dstSize.height;
}

/// Interpolates a source row into Q7. Only the first `blended` columns have a right neighbour.
template <int Channels>
ZEPH_VECTORISED void InterpolateRow(const uint8_t* __restrict src, const ResizeEntry* __restrict columns, int blended,
                                    int count, int16_t* __restrict dst) {
  // A pixel and its neighbour take as much room as their result. Fetching them first leaves a loop that vectorises.
  using Neighbours = std::conditional_t<Channels == 1, uint16_t, uint32_t>;
#pragma GCC unroll 4
  for (ptrdiff_t x = 0; x < blended; ++x) {
    Word_Store(dst + x * Channels, Word_Load<Neighbours>(src + columns[x].index * Channels));
  }
  for (ptrdiff_t x = 0; x < blended; ++x) {
    const auto both = Word_Load<Neighbours>(dst + x * Channels);
    Neighbours left = both & 255, right = both >> 8;
    if constexpr (Channels == 2) {
      left |= (both & 0xFF00) << 8;
      right = (both >> 16 & 255) | (both >> 24) << 16;
    }
    Word_Store(dst + x * Channels, static_cast<Neighbours>(left * kWholeWeight + (right - left) * columns[x].weight));
  }
  for (ptrdiff_t x = blended; x < count; ++x) {
    for (int c = 0; c < Channels; ++c) dst[x * Channels + c] = src[columns[x].index * Channels + c] * kWholeWeight;
  }
}

/// Moves from the nearer row toward the farther one by -negatedShareQ16, which fits 16 bits up to one half.
ZEPH_VECTORISED void BlendFromNearerRow(const int16_t* __restrict nearer, const int16_t* __restrict farther,
                                        int16_t negatedShareQ16, uint8_t* __restrict dst, int count) {
  for (int x = 0; x < count; ++x) {
    const auto step = static_cast<int16_t>(static_cast<int16_t>(nearer[x] - farther[x]) * negatedShareQ16 >> 16);
    dst[x] = static_cast<uint8_t>(static_cast<uint16_t>(nearer[x] + step + kHalfWeight) >> kWeightBits);
  }
}

/// (upper * (128 - weight) + lower * weight + 8192) >> 14, exactly, in 16-bit arithmetic.
void BlendRows(const int16_t* upper, const int16_t* lower, int weight, uint8_t* dst, int count) {
  if (weight > kHalfWeight) return BlendRows(lower, upper, kWholeWeight - weight, dst, count);
  BlendFromNearerRow(upper, lower, static_cast<int16_t>(-(weight << (16 - kWeightBits))), dst, count);
}

template <typename T>
Result ResizeBilinear(TaskPool* pool, ConstView<T> src, View<T> dst, const ResizeTables& tables) {
  if (!TablesFit(tables, src.size(), dst.size())) return PERR_INVALID_ARG;
  const Entries columns = Columns(tables).first(dst.width), rows = Rows(tables);
  const auto blended = static_cast<int>(
      std::ranges::count_if(columns, [&](ResizeEntry column) { return column.index + 1 < tables.srcSize.width; }));
  const auto interpolate = [&](int y, int16_t* out) {
    InterpolateRow<sizeof(T)>(src.template as<uint8_t>().row(y), columns.data(), blended, dst.width, out);
  };
  const View<uint8_t> samples = dst.template as<uint8_t>();
  return RunBands(pool, dst.height, [&](RowRange band) -> Result {
    Plane<int16_t> rowBuffers;
    RETURN_IF_FAILED(rowBuffers.allocate({samples.width, 2}));
    RowPairCache cache(rowBuffers.data, samples.width);
    for (int y = band.begin; y < band.end; ++y) {
      const ResizeEntry row = rows[y];
      cache.load(row.index, row.index + (row.weight > 0), interpolate);
      BlendRows(cache.upper(), cache.lower(), row.weight, samples.row(y), samples.width);
    }
    return POK;
  });
}

int Nearest(ResizeEntry entry) { return entry.index + (entry.weight >= kHalfWeight); }

template <typename T>
void SampleRow(const T* __restrict src, Entries columns, T* __restrict dst) {
  for (const ResizeEntry column : columns) *dst++ = src[Nearest(column)];
}

template <typename T>
Result CopyPlane(ConstView<T> src, View<T> dst) {
  View_Copy(src, dst);
  return POK;
}

template <typename T>
Result ResizeNearest(TaskPool* pool, ConstView<T> src, View<T> dst, const ResizeTables& tables) {
  if (SameSize(src, dst)) return CopyPlane(src, dst);
  if (tables.pTable.empty()) return PERR_INVALID_ARG;
  if (tables.channels != 1) return PERR_UNSUPPORTED;
  if (dst.empty()) return POK;
  if (!src.data || !TablesFit(tables, src.size(), dst.size())) return PERR_INVALID_ARG;
  const Entries columns = Columns(tables).first(dst.width), rows = Rows(tables);
  return RunBands(pool, dst.height, [&](RowRange band) {
    for (int y = band.begin; y < band.end; ++y) {
      if (y > band.begin && Nearest(rows[y]) == Nearest(rows[y - 1])) {
        std::copy_n(dst.row(y - 1), dst.width, dst.row(y));
      } else {
        SampleRow(src.row(Nearest(rows[y])), columns, dst.row(y));
      }
    }
  });
}

template <typename T>
View<T> WithPitch(View<T> plane) {
  return plane.pitch != 0 ? plane : PackedView(plane.data, plane.width, plane.height);
}

bool IsMultiple(Size large, Size small, int factor) {
  return large.width == int64_t{small.width} * factor && large.height == int64_t{small.height} * factor;
}

/// For these factors the area weights are exact, and the fixed reductions give the same bytes sooner.
bool ShrinkByFixedFactor(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  const bool half = IsMultiple(src.size(), dst.size(), 2), quarter = IsMultiple(src.size(), dst.size(), 4);
  if (half) ImgPlane_Downscale2xU8(pool, src, dst);
  if (quarter) ImgPlane_Downscale4xU8(pool, src, dst);
  return half || quarter;
}

bool ShrinkByFixedFactor(TaskPool* pool, ConstView<Pixel2> src, View<Pixel2> dst) {
  const bool half = IsMultiple(src.size(), dst.size(), 2);
  if (half) ImgPlane_Downscale2xUV(pool, src, dst);
  return half;
}

template <typename T>
Result Resize(TaskPool* pool, MemMgr* memory, ConstView<T> src, View<T> dst) {
  if (dst.empty()) return POK;
  if (src.empty()) return PERR_INVALID_ARG;
  if (SameSize(src, dst)) return CopyPlane(src, dst);
  if (src.width >= dst.width && src.height >= dst.height) {
    if (ShrinkByFixedFactor(pool, src, dst)) return POK;
    return ImgPlane_ShrinkByArea(pool, memory, src, dst);
  }
  ResizeTables tables;
  RETURN_IF_FAILED(ImageMat_BuildResizeTables(nullptr, src.size(), sizeof(T), dst.size(), tables));
  return ResizeBilinear(pool, src, dst, tables);
}

Result ResizeWithOwnTables(decltype(ImageMat_ResizeNearestU8) resize, TaskPool* pool, MemMgr* memory,
                           ConstView<uint8_t> src, View<uint8_t> dst) {
  ResizeTables tables;
  RETURN_IF_FAILED(ImageMat_BuildResizeTables(memory, src.size(), 1, dst.size(), tables));
  ImageMat target = ImageMat_HeaderOver(dst);
  return resize(pool, ImageMat_HeaderOver(src), target, tables);
}

}  // namespace

Result ImageMat_BuildResizeTables(MemMgr* memory, Size src, int channels, Size dst, ResizeTables& tables) {
  tables = {};
  if (std::min(src.width, src.height) < 1 || std::max(src.width, src.height) > kMaxSourceSide ||
      std::min(dst.width, dst.height) < 0) {
    return PERR_INVALID_ARG;
  }
  RETURN_IF_FAILED(tables.pTable.allocate(static_cast<size_t>(dst.width) + dst.height, memory));
  FillEntries(src.width, tables.pTable.span().first(dst.width));
  FillEntries(src.height, tables.pTable.span().subspan(dst.width));
  tables.channels = channels;
  tables.srcSize = src;
  tables.dstSize = dst;
  return POK;
}

Result ImageMat_ResizeBilinearU8(TaskPool* pool, const ImageMat& src, ImageMat& dst, const ResizeTables& tables) {
  if (SameSize(src.view(), dst.view())) return CopyPlane(src.view(), dst.view());
  if (tables.pTable.empty()) return PERR_INVALID_ARG;
  if (tables.channels == 1) return ResizeBilinear(pool, src.view(), dst.view(), tables);
  if (tables.channels == 2) return ResizeBilinear(pool, src.view<Pixel2>(), dst.view<Pixel2>(), tables);
  return PERR_UNSUPPORTED;
}

Result ImageMat_ResizeNearestU8(TaskPool* pool, const ImageMat& src, ImageMat& dst, const ResizeTables& tables) {
  return ResizeNearest(pool, src.view(), dst.view(), tables);
}

Result ImgPlane_ResizeNearest32(TaskPool* pool, ConstView<int32_t> src, View<int32_t> dst, const ResizeTables& tables) {
  return ResizeNearest(pool, src, dst, tables);
}

Result ImgPlane_ResizeU8(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Resize(pool, memory, WithPitch(src), WithPitch(dst));
}

Result ImgPlane_ResizeUV(TaskPool* pool, MemMgr* memory, ConstView<Pixel2> src, View<Pixel2> dst) {
  return Resize(pool, memory, WithPitch(src), WithPitch(dst));
}

Result ImgPlane_ResizeBilinearU8(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst) {
  return ResizeWithOwnTables(ImageMat_ResizeBilinearU8, pool, memory, src, dst);
}

Result ImgPlane_ResizeNearestU8(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst) {
  return ResizeWithOwnTables(ImageMat_ResizeNearestU8, pool, memory, src, dst);
}

}  // namespace zeph
