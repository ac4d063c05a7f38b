// The DisparityMapRecord: a picture's depth as bytes, little-endian. Callers store it, inside the disparity blob.
//
//   [version]  0xFFFF0000 or more; bit 0 announces the scale, bit 1 the mask. Legacy records start without it.
//   map width, height, step
//   [mask width, height, step]
//   face count, then for each face its orientation and rectangle
//   [map offset, map scale]
//   [mask rectangle, two 64-bit subject words, mask rows]
//   map rows
#pragma once

#include <optional>
#include <span>

#include "engine/context/engine_context.h"

namespace zeph {

/// An 8-bit plane within a record.
struct RecordPlane {
  int32_t width = 0;
  int32_t height = 0;
  int32_t step = 0;
  size_t offset = 0;  ///< of its first row

  size_t bytes() const { return static_cast<size_t>(height) * step; }
};

/// A record's fields, and where its planes lie. What its form lacks is zero.
struct DisparityMapRecord {
  bool hasScale = false;
  bool hasMask = false;
  RecordPlane map;
  RecordPlane mask;
  int32_t faceCount = 0;
  std::array<int32_t, kMaxFaces> faceOrients{};
  std::array<Rect, kMaxFaces> faces{};
  int32_t mapOffset = 0;
  int32_t mapScale = 0;
  Rect maskRect{};
  int64_t subjectA = 0;
  int64_t subjectB = 0;
};

/// Reads a record of any form; nothing unless its sizes are sound and add up to exactly the given bytes.
std::optional<DisparityMapRecord> DisparityMapRecord_Parse(std::span<const uint8_t> bytes);

/// The size of the record that VLMZPH_GetDisparityMap would write now; at least 72.
Result VLMZPH_GetDispMapSize(const DisparityMapState* state, uint32_t* size);

/// Writes the current form, with scale and mask.
Result VLMZPH_GetDisparityMap(const DisparityMapState* state, uint8_t* buffer);

/// Reads the map into `map` and the rest into `state`, where fields that the form lacks keep their values.
/// PERR_BAD_STATE for a damaged record. Nothing changes on a failure.
Result VLMZPH_ReadDisparityMapRecord(DisparityMapState& state, std::span<const uint8_t> bytes, ImageMat& map);

/// Sets i32DispMin and i32DispMax from `map`: 255 and 0 for an empty one.
void DisparityMap_MeasureRange(DisparityMapState& state, const ImageMat& map);

}  // namespace zeph
