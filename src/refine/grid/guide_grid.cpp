#include "refine/grid/guide_grid.h"

#include <cmath>

#include "base/bands.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kGridBands = 2;
constexpr int kMaxCellSize = 254;  // local vertex numbers have 16 bits
constexpr uint16_t kNoVertex = 0xFFFF;
constexpr float kSelfWeight = 10.0f;  // the diagonal of B, against 1 for a neighbour
constexpr float kNormaliserEpsilon = 1e-5f;

/// A colour's key is its slot in a dense table. Each dimension has a spare value at its end, so that the key one step
/// up is always in the table and never another colour's.
struct KeySpace {
  uint32_t lumaReciprocal;  ///< Q16, rounded up: exact for 8-bit dividends
  uint32_t chromaReciprocal;
  std::array<uint32_t, 3> strides;
  uint32_t slotCount;

  explicit KeySpace(const GuideGridParam& param) {
    const uint32_t lumaStep = std::min(param.lumaStep, 256), chromaStep = std::min(param.chromaStep, 256);
    lumaReciprocal = DivideRoundingUp(65536u, lumaStep);
    chromaReciprocal = DivideRoundingUp(65536u, chromaStep);
    const uint32_t chromaKeys = 255 / chromaStep + 2;
    strides = {chromaKeys * chromaKeys, chromaKeys, 1};
    slotCount = (255 / lumaStep + 2) * strides[0];
  }

  uint32_t key(uint32_t luma, uint32_t first, uint32_t second) const {
    return (luma * lumaReciprocal >> 16) * strides[0] + (first * chromaReciprocal >> 16) * strides[1] +
           (second * chromaReciprocal >> 16);
  }
};

/// The vertices of one row of cells.
struct CellRow {
  Vector<uint32_t> keys;
  Vector<uint16_t> pixelCounts;
  Vector<int32_t> cellStart;  ///< into the above, with one more for the end
  int32_t firstVertex = 0;

  std::span<const uint32_t> keysOf(int column) const {
    return std::span(keys).subspan(cellStart[column], cellStart[column + 1] - cellStart[column]);
  }
};

/// The local vertex of each key, for one cell at a time.
using GridCellTable = Buffer<uint16_t>;

struct GridBuild {
  ConstView<uint8_t> luma;
  ConstView<Pixel2> chroma;
  KeySpace space;
  GridLattice& lattice;
  Vector<CellRow> cellRows;
};

ZEPH_VECTORISED void KeysOfRow(KeySpace space, const uint8_t* luma, const uint8_t* pairs, uint32_t* __restrict keys,
                               int width) {
  for (int x = 0; x < width; ++x) keys[x] = space.key(luma[x], pairs[2 * x], pairs[2 * x + 1]);
}

/// Fills `keys` for the picture's rows from `top` on.
void ComputeKeys(const GridBuild& build, int top, View<uint32_t> keys, Pixel2* widened) {
  const ConstView<Pixel2> chroma = build.chroma;
  for (int y = top; y < top + keys.height; ++y) {
    const Pixel2* pairs = widened;
    if (SameSize(build.luma, chroma)) {
      pairs = chroma.row(y);
    } else if (y % 2 == 0) {
      const Pixel2* halfRow = chroma.row(std::min(y / 2, chroma.height - 1));
      for (int x = 0; x < keys.width; ++x) widened[x] = halfRow[std::min(x / 2, chroma.width - 1)];
    }
    KeysOfRow(build.space, build.luma.row(y), reinterpret_cast<const uint8_t*>(pairs), keys.row(y - top), keys.width);
  }
}

/// A key that is absent becomes the next vertex of the cell, and is appended to `used`.
uint16_t GridCellTable_FindOrInsert(uint16_t* table, uint32_t key, uint32_t* used, uint16_t& usedCount) {
  if (table[key] == kNoVertex) {
    used[usedCount] = key;
    table[key] = usedCount++;
  }
  return table[key];
}

void GridCellTable_Clear(GridCellTable& table, std::span<const uint32_t> used) {
  for (const uint32_t key : used) table[key] = kNoVertex;
}

/// Appends the cell's vertices to `row`.
void DispRefine_AssignCellVertices(GridCellTable& table, ConstView<uint32_t> keys, View<uint16_t> localVertex,
                                   CellRow& row) {
  const size_t start = row.keys.size(), capacity = start + static_cast<size_t>(keys.width) * keys.height;
  row.keys.resize(capacity);
  row.pixelCounts.resize(capacity);
  uint32_t* const used = &row.keys[start];
  uint16_t* const pixelCounts = &row.pixelCounts[start];
  uint16_t usedCount = 0;
  for (int y = 0; y < keys.height; ++y) {
    const uint32_t* keyRow = keys.row(y);
    uint16_t* vertexRow = localVertex.row(y);
    for (int x = 0; x < keys.width; ++x) {
      const uint16_t vertex = GridCellTable_FindOrInsert(table.data(), keyRow[x], used, usedCount);
      vertexRow[x] = vertex;
      ++pixelCounts[vertex];
    }
  }
  GridCellTable_Clear(table, {used, usedCount});
  row.keys.resize(start + usedCount);
  row.pixelCounts.resize(start + usedCount);
  row.cellStart.push_back(static_cast<int32_t>(row.keys.size()));
}

Result DispRefine_BuildGridBand(GridBuild& build, GridCellTable& table, RowRange band) {
  const GridLattice& lattice = build.lattice;
  Plane<uint32_t> keys;
  Buffer<Pixel2> widened;
  RETURN_IF_FAILED(keys.allocate({build.luma.width, lattice.cellSize}));
  RETURN_IF_FAILED(widened.allocate(build.luma.width));
  RETURN_IF_FAILED(table.allocate(build.space.slotCount));
  std::ranges::fill(table, kNoVertex);

  CellRow row;  // keeps its capacity from row to row
  for (int index = band.begin; index < band.end; ++index) {
    const int top = index * lattice.cellSize, height = Rect_Height(lattice.cell(0, index));
    ComputeKeys(build, top, keys.rows({0, height}), widened.data());
    row.keys.clear();
    row.pixelCounts.clear();
    row.cellStart.assign(1, 0);
    for (int column = 0; column < lattice.firstVertex.width; ++column) {
      const Rect cell = lattice.cell(column, index);
      DispRefine_AssignCellVertices(table, keys.crop({cell.left, 0, cell.right, height}),
                                    lattice.localVertex.crop(cell), row);
    }
    build.cellRows[index] = row;
  }
  return POK;
}

void NumberVertices(GridBuild& build) {
  GridLattice& lattice = build.lattice;
  for (int index = 0; index < lattice.firstVertex.height; ++index) {
    CellRow& row = build.cellRows[index];
    row.firstVertex = lattice.vertexCount;
    for (int column = 0; column < lattice.firstVertex.width; ++column) {
      lattice.firstVertex.at(column, index) = row.firstVertex + row.cellStart[column];
    }
    lattice.vertexCount += row.cellStart.back();
  }
}

/// Appends the links of a cell's vertices to the next colour up, to the cell at the left and to the cell above.
void LinkCell(const GridBuild& build, GridCellTable& table, int column, int row, Vector<GridLink>& links) {
  const int32_t first = build.lattice.firstVertex.at(column, row);
  const std::span<const uint32_t> keys = build.cellRows[row].keysOf(column);
  for (size_t vertex = 0; vertex < keys.size(); ++vertex) table[keys[vertex]] = static_cast<uint16_t>(vertex);

  // Hits are too irregular for a branch: every candidate is written, and a miss is overwritten by the next.
  size_t count = links.size();
  links.resize(count + 5 * keys.size() + 1);
  const auto linkFrom = [&](int otherColumn, int otherRow, uint32_t keyStep) {
    int32_t other = build.lattice.firstVertex.at(otherColumn, otherRow);
    for (const uint32_t key : build.cellRows[otherRow].keysOf(otherColumn)) {
      const uint16_t vertex = table[key + keyStep];
      links[count] = {other++, first + vertex};
      count += vertex != kNoVertex;
    }
  };
  for (const uint32_t stride : build.space.strides) linkFrom(column, row, stride);
  if (column > 0) linkFrom(column - 1, row, 0);
  if (row > 0) linkFrom(column, row - 1, 0);
  links.resize(count);
  GridCellTable_Clear(table, keys);
}

void LinkBand(const GridBuild& build, GridCellTable& table, RowRange band, std::span<Vector<GridLink>> linksOfRow) {
  Vector<GridLink> links;
  for (int row = band.begin; row < band.end; ++row) {
    links.clear();
    for (int column = 0; column < build.lattice.firstVertex.width; ++column) LinkCell(build, table, column, row, links);
    linksOfRow[row] = links;
  }
}

/// One pass toward equal row sums; it is not iterated on purpose.
Result DispRefine_InitGridWeights(GuideGrid& grid, std::span<const CellRow> cellRows) {
  const SparsePattern& pattern = grid.neighbours;
  Buffer<float>& normaliser = grid.normaliser;
  RETURN_IF_FAILED(normaliser.allocateZeroed(pattern.rowCount()));
  for (const CellRow& row : cellRows) {
    int32_t vertex = row.firstVertex;
    for (const uint16_t pixels : row.pixelCounts) normaliser[pattern.rowOfVertex[vertex++]] = pixels;
  }
  for (size_t row = 0; row < pattern.rowCount(); ++row) {
    const float rowSum = kSelfWeight + pattern.neighbourCount[row];
    normaliser[row] = std::sqrt((normaliser[row] + kNormaliserEpsilon) / (rowSum + kNormaliserEpsilon));
  }
  return POK;
}

/// The diagonal of B cancels out of L, which leaves n[i] times the sum of the neighbours' n.
Result DispRefine_BuildGridLaplacian(GuideGrid& grid) {
  const SparsePattern& pattern = grid.neighbours;
  Buffer<float>& diagonal = grid.laplacian.diagonal;
  grid.laplacian.pattern = &pattern;
  RETURN_IF_FAILED(diagonal.allocate(pattern.rowCount()));
  for (const SparseBlock& block : pattern.blocks) {
    SparsePattern_SumNeighbours(pattern, block, grid.normaliser.data(), diagonal.data());
  }
  for (size_t row = 0; row < pattern.rowCount(); ++row) diagonal[row] /= grid.normaliser[row];
  return POK;
}

Result BuildGrid(TaskPool* pool, ConstView<uint8_t> luma, ConstView<Pixel2> chroma, const GuideGridParam& param,
                 GuideGrid& grid) {
  GridLattice& lattice = grid.lattice;
  lattice.cellSize = param.cellSize / 2 * 2;
  const Size cells{DivideRoundingUp(luma.width, lattice.cellSize), DivideRoundingUp(luma.height, lattice.cellSize)};
  RETURN_IF_FAILED(lattice.localVertex.allocate(luma.size()));
  RETURN_IF_FAILED(lattice.firstVertex.allocate(cells));
  grid.smoothness = param.smoothness;

  GridBuild build{luma, chroma, KeySpace(param), lattice, Vector<CellRow>(cells.height)};
  Vector<Vector<GridLink>> links(cells.height);
  std::array<GridCellTable, kGridBands> tables;
  const int bands = pool ? kGridBands : 1;
  RETURN_IF_FAILED(RunTasks(pool, bands, [&](int band) {
    return DispRefine_BuildGridBand(build, tables[band], BandRows(cells.height, bands, band));
  }));
  NumberVertices(build);
  RETURN_IF_FAILED(RunTasks(
      pool, bands, [&](int band) { LinkBand(build, tables[band], BandRows(cells.height, bands, band), links); }));

  RETURN_IF_FAILED(SparsePattern_SetFromLinks(grid.neighbours, lattice.vertexCount, links));
  RETURN_IF_FAILED(DispRefine_InitGridWeights(grid, build.cellRows));
  return DispRefine_BuildGridLaplacian(grid);
}

}  // namespace

Owned<GuideGrid> DispRefine_CreateGuideGrid(TaskPool* pool, ConstView<uint8_t> luma, ConstView<Pixel2> chroma,
                                            const GuideGridParam& param) {
  if (luma.empty() || chroma.empty() || param.cellSize < 2 || param.cellSize > kMaxCellSize || param.lumaStep < 1 ||
      param.chromaStep < 3) {
    return {};
  }
  Owned<GuideGrid> grid;
  const Result result = CatchAsResult([&] {
    grid = Owned<GuideGrid>(New<GuideGrid>(), {DispRefine_ReleaseGuideGrid});
    return BuildGrid(pool, luma, chroma, param, *grid);
  });
  if (result != POK) grid.reset();
  return grid;
}

void DispRefine_ReleaseGuideGrid(GuideGrid* grid) { Delete(grid); }

}  // namespace zeph
