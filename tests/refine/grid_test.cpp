/*
 * Compares the guide grid and its solver with a slow reference, and checks the filling of holes.
 * NaiveGrid groups pixels by position, luma and chroma into vertices, links neighbouring vertices,
 * and solves the smoothing problem with dense matrices. The real grid must give the same vertex
 * numbers and links, with or without a pool, and nearly the same solution. The hole tests place
 * gaps just within and just beyond a limit to pin down where filling starts and stops.
 */
#include <map>
#include <set>

#include "refine/grid/grid_solve.h"
#include "refine/grid/hole_fill.h"
#include "support/refine_scene.h"

namespace zeph::test {
namespace {

/// The grid by its definition, in double precision.
struct NaiveGrid {
  using Coordinates = std::array<int, 5>;
  std::map<Coordinates, int> vertices;
  cv::Mat1i vertexOfPixel;
  std::set<std::pair<int, int>> links;  ///< in both directions

  // Vertices are numbered in the order in which they are first met, cell by cell and row by row
  // inside a cell. The test compares these numbers directly, so the order of the loops matters. An
  // odd cell size is rounded down, as from 25 to 24.
  NaiveGrid(const cv::Mat1b& luma, const cv::Mat2b& chroma, const GuideGridParam& param) : vertexOfPixel(luma.size()) {
    const int cell = param.cellSize / 2 * 2, shift = chroma.size() == luma.size() ? 0 : 1;
    for (int top = 0; top < luma.rows; top += cell) {
      for (int left = 0; left < luma.cols; left += cell) {
        for (int y = top; y < std::min(top + cell, luma.rows); ++y) {
          for (int x = left; x < std::min(left + cell, luma.cols); ++x) {
            const cv::Vec2b pair = chroma(y >> shift, x >> shift);
            const Coordinates at{x / cell, y / cell, luma(y, x) / param.lumaStep, pair[0] / param.chromaStep,
                                 pair[1] / param.chromaStep};
            vertexOfPixel(y, x) = vertices.emplace(at, vertices.size()).first->second;
          }
        }
      }
    }
    // Linked vertices differ by one step in a single coordinate. Looking upwards is enough,
    // because both directions are inserted.
    for (const auto& [at, vertex] : vertices) {
      for (int dimension = 0; dimension < 5; ++dimension) {
        Coordinates next = at;
        ++next[dimension];
        if (vertices.contains(next)) links.insert({{vertex, vertices[next]}, {vertices[next], vertex}});
      }
    }
  }

  cv::Mat1d solve(const cv::Mat1b& disparity, const cv::Mat1i& confidence, double smoothness) const {
    const int count = static_cast<int>(vertices.size());
    cv::Mat1d blur = cv::Mat1d::eye(count, count) * 10, pixels(count, 1, 0.0), weights(count, 1, 0.0),
              sums(count, 1, 0.0);
    for (const auto& [a, b] : links) blur(a, b) = 1;
    for (int i = 0; i < static_cast<int>(disparity.total()); ++i) {
      pixels(vertexOfPixel(i)) += 1;
      weights(vertexOfPixel(i)) += confidence(i);
      sums(vertexOfPixel(i)) += confidence(i) * disparity(i);
    }
    cv::Mat1d n, solution, result(disparity.size());
    // The scaling n brings the row sums of the blur close to the pixel counts. Each row of the
    // laplacian then sums to zero, as its diagonal holds exactly what the blur term subtracts, so
    // a constant map has no smoothing cost and comes back unchanged.
    cv::sqrt((pixels + 1e-5) / (blur * cv::Mat1d::ones(count, 1) + 1e-5), n);
    const cv::Mat laplacian = cv::Mat::diag(n.mul(blur * n)) - blur.mul(n * n.t());
    // The laplacian alone is singular, since constants cancel out. Cholesky needs a positive
    // definite matrix, which the positive confidences on the diagonal provide.
    cv::solve(smoothness * 16384 * laplacian + cv::Mat::diag(weights), sums, solution, cv::DECOMP_CHOLESKY);
    for (int i = 0; i < static_cast<int>(disparity.total()); ++i) result(i) = solution(vertexOfPixel(i));
    return result;
  }
};

// The pattern keeps its rows in an order of its own and stores their columns one after another, so
// rows and columns are translated back to vertex numbers. An index out of range throws in at().
std::set<std::pair<int, int>> LinksOf(const SparsePattern& pattern) {
  std::vector<int> vertexOfRow(pattern.rowCount());
  for (size_t vertex = 0; vertex < pattern.rowCount(); ++vertex) vertexOfRow.at(pattern.rowOfVertex[vertex]) = vertex;
  std::set<std::pair<int, int>> links;
  const int32_t* column = pattern.columns.data();
  for (size_t row = 0; row < pattern.rowCount(); ++row) {
    for (int i = 0; i < pattern.neighbourCount[row]; ++i) links.emplace(vertexOfRow[row], vertexOfRow.at(*column++));
  }
  return links;
}

TEST(GuideGrid, HasTheVerticesAndNeighboursOfItsDefinition) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(2);
  const struct {
    cv::Size size;
    bool halfChroma;
    GuideGridParam param;
  } cases[] = {{{101, 77}, false, kPictureGridParam},
               {{70, 50}, true, {25, 12, 6, 8}},
               {{60, 9}, false, {24, 5, 3, 1}},
               {{1, 1}, false, kPictureGridParam}};
  for (const auto& [size, halfChroma, param] : cases) {
    cv::Mat1b luma(size);
    cv::Mat2b chroma(halfChroma ? size / 2 : size);
    // Values around the wrap from 255 to 0, where a key could be taken for the neighbour of another.
    for (cv::Mat plane : {cv::Mat(luma), chroma.reshape(1)}) {
      FillRandom(AsView(plane), plane.cols, 0, 24);
      plane.forEach<uint8_t>([](uint8_t& value, const int*) { value -= 12; });
    }
    const NaiveGrid expected(luma, chroma, param);
    for (TaskPool* threads : {pool.get(), static_cast<TaskPool*>(nullptr)}) {
      const Owned<GuideGrid> grid = DispRefine_CreateGuideGrid(threads, AsView(luma), AsView<Pixel2>(chroma), param);
      ASSERT_TRUE(grid);
      cv::Mat1i vertices(size);
      vertices.forEach([&](int& vertex, const int* at) { vertex = grid->lattice.vertexAt(at[1], at[0]); });
      EXPECT_TRUE(AreNear(vertices, expected.vertexOfPixel)) << size;
      // A set would hide a link stored twice, so the number of stored columns is compared too.
      EXPECT_EQ(grid->neighbours.columns.size(), expected.links.size());
      EXPECT_TRUE(LinksOf(grid->neighbours) == expected.links) << size;
    }
  }
}

TEST(GridSolve, IsTheTruncatedDenseSolutionAndKeepsALoweredSmoothness) {
  RefineFixture scene({80, 56}, 200);
  scene.addPerson({30, 10, 60, 56}, {}, 60);
  scene.addTexture(24);
  cv::Mat1b noise(scene.gray.size() / 8);
  FillRandom(AsView(noise), 1, 0, 50);
  cv::resize(noise, noise, scene.gray.size());
  const cv::Mat1b input = scene.disparity + noise;
  cv::RNG(3).fill(scene.confidence, cv::RNG::UNIFORM, 2000, 16384);
  const NaiveGrid naive(scene.gray, scene.chroma, kPictureGridParam);
  const Owned<GuideGrid> grid = scene.grid(nullptr);

  // The order matters: low light lowers the smoothness from 16 to 8, and the third run shows that
  // the same grid keeps the lower value afterwards.
  for (const auto& [lowLight, smoothness] : {std::pair{false, 16.0}, {true, 8.0}, {false, 8.0}}) {
    input.copyTo(scene.disparity);
    ASSERT_EQ(DispRefine_SolveOnGrid(nullptr, grid.get(), scene.maps().confidence, scene.maps().disparity, lowLight),
              POK);
    // Truncation puts a result between 0 and 1 below the exact value, so within 0.5 of the value
    // less 0.5. The remaining 0.15 is left for the error of the solver.
    EXPECT_TRUE(AreNear(cv::Mat1d(scene.disparity), naive.solve(input, scene.confidence, smoothness) - 0.5, 0.65));
  }
}

TEST(GridSolve, KeepsAFlatMapExactAndDoesNotDependOnThePool) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  RefineFixture scene({400, 300}, 77);
  scene.addTexture(60);
  cv::RNG(3).fill(scene.confidence, cv::RNG::UNIFORM, 1, 16384);
  const Owned<GuideGrid> grid = scene.grid(nullptr);
  const auto solve = [&](TaskPool* threads, const cv::Mat& input) {
    const cv::Mat map = input.clone();
    EXPECT_EQ(DispRefine_SplatToGrid(threads, *grid, scene.maps().confidence, AsView(map)), POK);
    return map;
  };
  EXPECT_TRUE(AreNear(solve(pool.get(), scene.disparity), scene.disparity));
  EXPECT_TRUE(AreNear(solve(nullptr, scene.person), scene.person));
  EXPECT_TRUE(AreNear(solve(pool.get(), scene.gray), solve(nullptr, scene.gray)));
}

TEST(HoleFill, EndsAreFilledOnlyWithinReach) {
  cv::Mat1b map(600, 100, 90);  // a reach of 12 rows and 2 columns
  for (const cv::Rect hole :
       {cv::Rect(10, 0, 1, 12), {30, 588, 1, 12}, {0, 50, 2, 1}, {98, 60, 2, 1}, {20, 0, 1, 13}, {97, 70, 3, 1}})
    map(hole) = 0;
  // The pixel just below the 12 row hole at the top gets its own value, which shows where that
  // hole is filled from. The last two holes are one pixel too long and keep their 13 + 3 zeros.
  map(12, 10) = 33;
  DispRefine_FillColumnEnds(AsView(map));
  EXPECT_EQ(map(0, 10), 33);
  EXPECT_EQ(cv::countNonZero(map == 0), 13 + 3);
}

TEST(HoleFill, HolesTakeAFarValueOfTheirBorderInEachBand) {
  for (const auto& [farContacts, expected] : {std::pair{5, 40}, {6, 200}}) {
    // The border of a 25 x 25 hole has 100 contacts, so the far value wins with 6 percent of them
    // but not with 5.
    cv::Mat1b map(40, 40, 40);
    map(cv::Rect(5, 5, 25, 25)) = 0;  // 100 contacts
    map(cv::Rect(5, 4, farContacts, 1)) = 200;
    ASSERT_EQ(DispRefine_FillHoles(nullptr, AsView(map)), POK);
    EXPECT_EQ(map(29, 29), expected);
  }
  cv::Mat1b map(38, 40, 40);  // bands from rows 0, 8, 16 and 24
  map.rowRange(0, 7) = 120;
  map.rowRange(7, 17) = 0;
  map.rowRange(30, 38) = 180;
  ASSERT_EQ(DispRefine_FillHoles(TaskPool_CreateOwned(4).get(), AsView(map)), POK);
  // Row 7 borders on the 120 in its band, and row 16 on the 40 below it. Rows 8 to 15 fill a whole
  // band without a valid pixel, and take the 180 found further down.
  EXPECT_TRUE(
      AreNear(map.col(3).rowRange(7, 17), (cv::Mat1b(10, 1) << 120, 180, 180, 180, 180, 180, 180, 180, 180, 40)));
}

}  // namespace
}  // namespace zeph::test
