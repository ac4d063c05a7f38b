/*
 * Turns a disc or a thresholded shape into rectangles and lists the table offsets of their
 * corners. Both builders start from an emptied kernel, pass runs to AddRun from the top row down,
 * and finish with ListCorners. The offsets hold for one table pitch only, so a change of table
 * width calls for new kernels.
 */
#include "bokeh/kernels/disc_kernel.h"

#include "engine/image/image_mat.h"

namespace zeph {
namespace {

/// From this radius on, the single pixels at a disc's four poles are left out.
constexpr int kTrimmedRadius = 4;

/// Small midpoint circles look like diamonds, so their poles are made wider.
void WidenPoles(View<uint8_t> disc, int radius) {
  // For radius 5 the reach is 2, which lights pixels 3 to 7 of the first and last row and column.
  // A reach of 0 touches only the pole itself.
  const int reach = radius == 3 || radius == 4 ? 1 : radius == 5 || radius == 6 ? 2 : 0;
  for (int along = radius - reach; along <= radius + reach; ++along) {
    for (const int rim : {0, 2 * radius}) disc.at(along, rim) = disc.at(rim, along) = 255;
  }
}

// Only the outer ends are sought, so gaps inside count as lit. A dark row gives an empty span.
RowRange NonZeroSpan(const uint8_t* row, int width) {
  RowRange span{0, width};
  while (!span.empty() && row[span.begin] == 0) ++span.begin;
  while (!span.empty() && row[span.end - 1] == 0) --span.end;
  return span;
}

/// `columns` and `y` count from the top left of the kernel's window. A run like the one above extends its rectangle.
void AddRun(DiscKernel& kernel, RowRange columns, int y) {
  const int radius = kernel.radius;
  const Rect run{columns.begin - radius, y - radius, columns.end - radius, y + 1 - radius};
  kernel.area += columns.size();
  if (!kernel.rectangles.empty()) {
    Rect& last = kernel.rectangles.back();
    // Only the latest rectangle is compared, so rows must arrive in order. A shape with two runs
    // in each row gets a rectangle for every run.
    if (last.left == run.left && last.right == run.right && last.bottom == run.top) {
      last.bottom = run.bottom;
      return;
    }
  }
  kernel.rectangles.push_back(run);
}

void ListCorners(DiscKernel& kernel, int pitch) {
  kernel.pixelOffsets.reserve(4 * kernel.rectangles.size());
  for (const Rect& rect : kernel.rectangles) {
    for (const int row : {rect.top, rect.bottom}) {
      // With a pitch of 100, the rectangle from (-1, -2) to (2, -1) gives -201, -198, -101 and
      // -98; right and bottom are exclusive.
      for (const int column : {rect.left, rect.right}) kernel.pixelOffsets.push_back(row * pitch + column);
    }
  }
}

void StartKernel(DiscKernel& kernel, int radius) {
  kernel = {.radius = radius};
  kernel.rectangles.reserve(2 * radius + 1);
}

}  // namespace

Result Vozirev_BuildDiscKernel(DiscKernel& kernel, int pitch, int radius) {
  const int side = 2 * radius + 1;
  ImageMat mat;
  RETURN_IF_FAILED(ImageMat_Create(mat, side, side, IMT_U8C1));
  ImageMat_SetTo(mat, {});
  ImageMat_DrawCircle(mat, {radius, radius}, radius, {255}, true);
  const View<uint8_t> disc = mat.view();
  WidenPoles(disc, radius);

  StartKernel(kernel, radius);
  const bool trimmed = radius >= kTrimmedRadius;
  for (int y = 0; y < side; ++y) {
    // When trimmed, the middle row borrows the span above it, which drops lone pixels at the left
    // and right; the size test drops them at the top and bottom. The poles widened for radius 4 to
    // 6 survive both.
    const RowRange span = NonZeroSpan(disc.row(trimmed && y == radius ? y - 1 : y), side);
    if (span.size() > (trimmed ? 1 : 0)) AddRun(kernel, span, y);
  }
  ListCorners(kernel, pitch);
  return POK;
}

void Vozirev_BuildShapeKernel(DiscKernel& kernel, int pitch, ConstView<uint8_t> shape) {
  StartKernel(kernel, shape.width / 2);
  for (int y = 0; y < shape.height; ++y) {
    for (int x = 0; x < shape.width; ++x) {
      const int begin = x;
      while (x < shape.width && shape.at(x, y) > 128) ++x;
      if (x - begin >= 2) AddRun(kernel, {begin, x}, y);
    }
  }
  ListCorners(kernel, pitch);
}

}  // namespace zeph
