// Where the refocus and the low-light mask get their disparity map from.
#pragma once

#include "engine/context/map_record.h"
#include "engine/image/percentile_range.h"

namespace zeph {

inline bool RefocusMap_NeedsRecord(const EngineContext& engine) {
  return engine.i32Mode == kEngineRefocusOnly && engine.pMatDisparity.empty();
}

/// PERR_BAD_STATE before a depth engine has computed a map; PERR_INVALID_ARG when a refocus-only engine gets no record
/// at all, or no whole one while it needs it.
inline Result RefocusMap_CheckSource(const EngineContext& engine, const uint8_t* record, int32_t recordSize) {
  if (engine.i32Mode != kEngineRefocusOnly) return engine.bDisparityReady ? POK : PERR_BAD_STATE;
  const bool given = RefocusMap_NeedsRecord(engine) ? record && recordSize > 0 : record || recordSize > 0;
  return given ? POK : PERR_INVALID_ARG;
}

/// Makes `map`, which may be the engine's own, the map of this call. The record has passed RefocusMap_CheckSource.
inline Result RefocusMap_Load(EngineContext& engine, const uint8_t* record, int32_t recordSize, ImageMat& map) {
  if (RefocusMap_NeedsRecord(engine))
    return VLMZPH_ReadDisparityMapRecord(engine, {record, static_cast<size_t>(recordSize)}, map);
  map = engine.pMatDisparity;
  return POK;
}

/// The map's values without their outliers.
inline PercentileRange RefocusMap_Range(const ImageMat& map) { return ImageMat_HistPercentileRange(map.view(), 20); }

constexpr bool RefocusMap_IsFlat(PercentileRange range) { return range.high - range.low < 5; }

}  // namespace zeph
