/*
 * Maps planes through byte tables in parallel bands of rows, and builds a logarithmic table of
 * that kind.
 */
#include "bokeh/levels/level_planes.h"

#include <cmath>

#include "base/bands.h"

namespace zeph {

void LevelPlanes_Lookup(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, const LevelLookup& table) {
  RunBands(pool, src.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y)
      std::transform(src.row(y), src.row(y) + src.width, dst.row(y), [&table](uint8_t value) { return table[value]; });
  });
}

LevelLookup LevelLookup_LogRamp(double stretch) {
  // This is 1 / ln 1.6, so that at stretch 1 the last entry is ln 1.6 / ln 1.6 = 1, or 255.
  constexpr double kToBase1Point6 = 2.127643145234443;
  LevelLookup table;
  for (int i = 0; i < 256; ++i)
    table[i] = SaturateCast<uint8_t>(std::log(i / 255.0 * 0.6 * stretch + 1) * kToBase1Point6 * 255 + 0.5);
  return table;
}

}  // namespace zeph
