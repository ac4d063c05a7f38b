/*
 * Implements a matrix header that can own its block or look at another's. Regions are made by
 * moving the data pointer and size while the bounds of the block stay put, and from these bounds
 * the position in the block can be worked out again later. Views are made by replacing the whole
 * header, which also releases whatever it owned. The copies treat rows as bytes, so most of them
 * work for any element size.
 */
#include "lowlight/fusion/mat.h"

#include "base/border.h"

namespace zeph {
namespace {

View<uint8_t> Bytes(const FusionMat& mat) {
  return {mat.data(), mat.columns() * mat.elementSize, mat.rows(), mat.step()};
}

/// Moves the header to a region given in its own coordinates.
void MoveTo(FusionMat& mat, Point origin, Size size) {
  // The block bounds are left alone on purpose: FusionMat_LocateRegion measures from them.
  mat.image.pPlane[0] += ptrdiff_t{origin.y} * mat.step() + ptrdiff_t{origin.x} * mat.elementSize;
  mat.image.i32Width = size.width;
  mat.image.i32Height = size.height;
}

template <typename T>
void Transpose(ConstView<T> src, View<T> dst) {
  for (int y = 0; y < dst.height; ++y) {
    for (int x = 0; x < dst.width; ++x) dst.at(x, y) = src.at(y, x);
  }
}

}  // namespace

void FusionMat_FromImage(FusionMat& mat, const PlaneImage& image) {
  // The assignment leaves `block` empty, so memory that `mat` owned before is freed here.
  mat = {image.pPlane[0], image.pPlane[0] + ptrdiff_t{image.i32Height} * image.i32Pitch[0], 1, image};
}

void FusionMat_View(FusionMat& dst, const FusionMat& src, Point origin, Size size) {
  if (src.empty() || size.width > src.columns() || size.height > src.rows()) return;
  // When `dst` is `src`, the assignment does nothing and an owner keeps its block while its header
  // shrinks to the region.
  MoveTo(FusionMat_Assign(dst, src), origin, size);
}

void FusionMat_Wrap(FusionMat& mat, int rows, int columns, int elementSize, void* data, int step) {
  if (rows < 1 || columns < 1 || !data) return;
  FusionMat_FromImage(mat, {0, columns, rows, {static_cast<uint8_t*>(data)}, {step ? step : elementSize * columns}});
  // Must follow the call above, which sets the element size to 1.
  mat.elementSize = elementSize;
}

void FusionMat_Create(FusionMat& mat, MemMgr* memory, int rows, int columns, int elementSize, int step) {
  if (rows < 1 || columns < 1) return;
  // The old block goes before the new one is requested, so the two are not held together, and a
  // failed allocation leaves `mat` empty. Dimensions below 1 return earlier and leave it
  // untouched.
  FusionMat_Release(mat);
  const int64_t rowBytes = step ? step : int64_t{elementSize} * columns;
  Buffer<uint8_t> block;
  // The pitch is an int, so longer rows are refused: 300000000 elements of 8 bytes would need
  // 2400000000 bytes a row.
  if (rowBytes < 1 || rowBytes > INT32_MAX || block.allocate(rowBytes * rows, memory) != POK) return;
  FusionMat_Wrap(mat, rows, columns, elementSize, block.data(), step);
  // Handed over last, because wrapping replaces the whole header and would drop a block stored
  // earlier.
  mat.block = std::move(block);
}

FusionMat& FusionMat_Assign(FusionMat& dst, const FusionMat& src) {
  // Without the test, an owner assigned to itself would free its block. For the same reason `src`
  // must not look into a block that `dst` owns.
  if (&dst != &src) dst = {src.blockStart, src.blockEnd, src.elementSize, src.image};
  return dst;
}

void FusionMat_CopyData(const FusionMat& src, const FusionMat& dst) {
  if (src.elementSize == dst.elementSize && SameSize(Bytes(src), Bytes(dst))) View_Copy(Bytes(src), Bytes(dst));
}

void FusionMat_CopyTransposed(const FusionMat& src, const FusionMat& dst) {
  using Wide = std::array<uint8_t, 8>;
  if (src.rows() != dst.columns() || src.columns() != dst.rows() || src.elementSize != dst.elementSize) return;
  if (src.elementSize == 1) Transpose<uint8_t>(src.view(), dst.view());
  if (src.elementSize == sizeof(Wide)) Transpose<Wide>(src.view<Wide>(), dst.view<Wide>());
}

void FusionMat_LocateRegion(const FusionMat& mat, Size& parent, Point& origin) {
  if (mat.rows() < 1 || mat.columns() < 1 || mat.step() < 1 || mat.elementSize < 1) return;
  const ptrdiff_t offset = mat.data() - mat.blockStart, length = mat.blockEnd - mat.blockStart;
  origin = {static_cast<int>(offset % mat.step() / mat.elementSize), static_cast<int>(offset / mat.step())};
  const int right = origin.x + mat.columns(), bottom = origin.y + mat.rows();
  // Take a block of 10 rows with a step of 100 and 1-byte elements, and a 20 x 3 region at (5, 2).
  // The offset 205 gives back that origin, the height is (1000 - 25) / 100 + 1 = 10, and the last
  // row's 100 bytes give the width. Padding at the end of rows counts as width.
  parent.height = std::max(bottom, static_cast<int>((length - ptrdiff_t{right} * mat.elementSize) / mat.step() + 1));
  const ptrdiff_t lastRowBytes = length - ptrdiff_t{parent.height - 1} * mat.step();
  parent.width = std::max(right, static_cast<int>(lastRowBytes / mat.elementSize));
}

void FusionMat_AdjustRegion(FusionMat& mat, int top, int bottom, int left, int right) {
  if (mat.empty()) return;
  Size parent;
  Point at{};
  FusionMat_LocateRegion(mat, parent, at);
  const Rect region =
      Rect_Clip({at.x - left, at.y - top, at.x + mat.columns() + right, at.y + mat.rows() + bottom}, parent);
  // The clipped region is in block coordinates, while MoveTo expects an offset from the present
  // origin. Growing by 8 to the left from x = 5 clips at 0 and moves by -5.
  MoveTo(mat, {region.left - at.x, region.top - at.y}, {Rect_Width(region), Rect_Height(region)});
}

void Fusion_CopyBorder(const FusionMat& src, const FusionMat& dst, int top, int bottom, int left, int right,
                       FusionBorder kind) {
  if (src.empty() || (kind != FusionBorder::kZero && kind != FusionBorder::kReflect101)) return;
  const View<uint8_t> out = Bytes(dst);
  const int element = src.elementSize, columns = src.columns(), rows = src.rows();
  const auto fill = [kind](uint8_t* border, const uint8_t* mirror, int bytes) {
    kind == FusionBorder::kZero ? std::fill_n(border, bytes, 0) : std::copy_n(mirror, bytes, border);
  };

  View_Copy(Bytes(src), out.crop({left * element, top, (left + columns) * element, top + rows}));
  for (int y = 0; y < rows; ++y) {
    uint8_t* row = out.row(top + y) + left * element;
    const auto fillColumn = [&](int x) {
      // The mirror does not repeat the edge element: column -1 copies column 1, and column
      // `columns` copies `columns - 2`.
      fill(row + x * element, row + Border_Reflect101(x, columns) * element, element);
    };
    for (int x = -left; x < 0; ++x) fillColumn(x);
    for (int x = columns; x < columns + right; ++x) fillColumn(x);
  }
  // Comes after the side columns, since whole output rows are copied and the corners take their
  // values from those columns.
  const auto fillRow = [&](int y) { fill(out.row(top + y), out.row(top + Border_Reflect101(y, rows)), out.width); };
  for (int y = -top; y < 0; ++y) fillRow(y);
  for (int y = rows; y < rows + bottom; ++y) fillRow(y);
}

}  // namespace zeph
