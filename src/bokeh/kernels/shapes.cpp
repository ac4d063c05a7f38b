/*
 * Prepares the light-spot shape: centres the caller's image on its balance row, turns it and
 * scales it into square masks. Without a caller's shape, Vozirev_BuildShapeMasks draws a disc into
 * ctx.shapeImage, which stays there for later calls, so a shape has to be set before the masks are
 * built.
 */
#include "bokeh/kernels/shapes.h"

#include <cstdlib>

#include "engine/image/mat_views.h"
#include "engine/image/plane_rotate.h"
#include "engine/image/resize.h"

namespace zeph {
namespace {

// Keeps a drawn disc at least 71 pixels wide, so that small masks are scaled down from a finer
// outline.
constexpr int kLeastDiscRadius = 35;

/// The lit pixels above row `middle`, less those below it.
int Imbalance(ConstView<uint8_t> shape, int middle) {
  int imbalance = 0;
  for (int y = 0; y < shape.height; ++y) {
    // Any value but 0 counts as lit, however faint.
    const auto lit = shape.width - static_cast<int>(std::count(shape.row(y), shape.row(y) + shape.width, 0));
    imbalance += y < middle ? lit : y > middle ? -lit : 0;
  }
  return imbalance;
}

Result DrawDisc(Plane<uint8_t>& shape, int radius) {
  RETURN_IF_FAILED(shape.allocateZeroed({2 * radius + 1, 2 * radius + 1}));
  ImageMat canvas;
  ImageMat_InitWithData(canvas, shape.data, shape.width, shape.height, 0, IMT_U8C1);
  ImageMat_DrawCircle(canvas, {radius, radius}, radius, {255}, true);
  return POK;
}

}  // namespace

int Vozirev_FindBalanceRow(ConstView<uint8_t> shape) {
  int row = shape.height / 2;
  int imbalance = Imbalance(shape, row);
  while (imbalance != 0) {
    const int nextRow = imbalance > 0 ? row - 1 : row + 1;
    const int next = Imbalance(shape, nextRow);
    // The row moves towards the heavier side until the sign turns, then the smaller imbalance
    // wins. Rows with 5, 3, 2, 0 and 0 lit pixels give 8 at row 2, 3 at row 1 and -5 at row 0, so
    // row 1 is returned. A dark shape keeps its middle row.
    if ((next > 0) != (imbalance > 0)) return std::abs(imbalance) < std::abs(next) ? row : nextRow;
    row = nextRow;
    imbalance = next;
  }
  return row;
}

Result Vozirev_SetShapeImage(VozirevContext& ctx, ConstView<uint8_t> shape) {
  const int shift = Vozirev_FindBalanceRow(shape) - shape.height / 2;
  RETURN_IF_FAILED(ctx.shapeImage.allocateZeroed(shape.size()));
  // With height 71 and balance row 30 the shift is -5: rows 0 to 65 land on 5 to 70. Rows pushed
  // over the edge are lost, and uncovered ones stay zero.
  const RowRange kept{std::max(shift, 0), shape.height + std::min(shift, 0)};
  View_Copy(shape.rows(kept), ctx.shapeImage.rows({kept.begin - shift, kept.end - shift}));
  return POK;
}

Result Vozirev_RotateShape(ConstView<uint8_t> shape, Plane<uint8_t>& turned, int rotationCode) {
  const bool sideways = rotationCode == 1 || rotationCode == 3;
  RETURN_IF_FAILED(turned.allocate(sideways ? Size{shape.height, shape.width} : shape.size()));
  if (sideways || rotationCode == 2) return ImgPlane_RotateU8(nullptr, 360 - 90 * rotationCode, shape, turned);
  View_Copy(shape, turned.view());
  return POK;
}

Result Vozirev_BuildShapeMasks(VozirevContext& ctx, int rotationCode, int diameter) {
  ctx.shapeDiameter = diameter;
  RETURN_IF_FAILED(CatchAsResult([&] { ctx.shapeMasks.resize(diameter / 2); }));
  if (ctx.shapeImage.empty()) RETURN_IF_FAILED(DrawDisc(ctx.shapeImage, std::max(diameter / 2, kLeastDiscRadius)));
  Plane<uint8_t> shape;
  RETURN_IF_FAILED(Vozirev_RotateShape(ctx.shapeImage, shape, rotationCode));
  // Mask i has radius i + 1, so a diameter of 9 gives sides of 3, 5, 7 and 9.
  int side = 3;
  for (Plane<uint8_t>& mask : ctx.shapeMasks) {
    RETURN_IF_FAILED(mask.allocate({side, side}));
    RETURN_IF_FAILED(ImgPlane_ResizeU8(nullptr, nullptr, shape, mask));
    side += 2;
  }
  return POK;
}

}  // namespace zeph
