// The bilateral grid on which a disparity map is solved. The picture is cut into square cells, and a vertex stands for
// the pixels of one cell that share a quantised colour. Vertices one step apart in position or colour are neighbours.
#pragma once

#include "base/owners.h"
#include "base/task_pool.h"
#include "refine/grid/sparse_matrix.h"

namespace zeph {

struct GuideGridParam {
  int cellSize;      ///< in pixels, 2..254; rounded down to even
  int lumaStep;      ///< in levels, at least 1
  int chromaStep;    ///< in levels, at least 3
  float smoothness;  ///< against a confidence of 1.0
};

/// For the grid of a whole picture, which DispRefine_RunDBF takes.
inline constexpr GuideGridParam kPictureGridParam{24, 6, 4, 16.0f};

/// Vertices are numbered cell by cell in raster order, and within a cell as their colours first appear.
struct GridLattice {
  int cellSize = 0;
  Plane<uint16_t> localVertex;  ///< each pixel's vertex, counted from the first of its cell
  Plane<int32_t> firstVertex;   ///< one per cell
  int32_t vertexCount = 0;

  int32_t vertexAt(int x, int y) const { return firstVertex.at(x / cellSize, y / cellSize) + localVertex.at(x, y); }

  /// The pixels of a cell, which the picture's border may cut.
  Rect cell(int column, int row) const {
    return Rect_Clip({column * cellSize, row * cellSize, (column + 1) * cellSize, (row + 1) * cellSize},
                     localVertex.size());
  }
};

/// The smoothness matrix is L = Dm - Dn B Dn, where B holds 10 on its diagonal and 1 between neighbours, the diagonal
/// Dn evens out the vertices' pixel counts, and the diagonal Dm makes every row sum to 0.
struct GuideGrid {
  GridLattice lattice;
  float smoothness = 0;      ///< a low-light solve lowers it for good
  SparsePattern neighbours;  ///< of B; it also orders the vectors below
  Buffer<float> normaliser;  ///< Dn
  SparseMatrixF laplacian;   ///< L, with Dn divided out on both sides
};

/// `chroma` has one pair per pixel when it is of the size of `luma`, and is 4:2:0 otherwise. The pool, which may be
/// null, does not change the result. Empty without memory, and for empty images or parameters out of range.
Owned<GuideGrid> DispRefine_CreateGuideGrid(TaskPool* pool, ConstView<uint8_t> luma, ConstView<Pixel2> chroma,
                                            const GuideGridParam& param);

/// What the owner of a grid calls. Null is ignored.
void DispRefine_ReleaseGuideGrid(GuideGrid* grid);

}  // namespace zeph
