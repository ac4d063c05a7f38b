#include "lowlight/fusion/registration/templates.h"

#include "base/bands.h"
#include "base/filter/scharr.h"
#include "lowlight/fusion/registration/window.h"

namespace zeph {
namespace {

constexpr int kTemplateTasks = 4;

/// From this many pixels on, a level's first and last column have no gradient.
constexpr int64_t kSparseArea = 110250;

/// The gradients under one window, with the extra row and column that interpolation needs. Working them out window by
/// window spares a gradient image, which at full size would be four times the luma.
using GradientPatch = std::array<std::array<ScharrGradient, kLkWindow + 1>, kLkWindow + 1>;

/// Places outside `defined` get zero.
GradientPatch GradientsWithin(ConstView<uint8_t> image, const Rect& defined, Point origin) {
  GradientPatch patch{};
  const Rect area = Rect_Intersect(defined, {origin.x, origin.y, origin.x + kLkWindow + 1, origin.y + kLkWindow + 1});
  for (int y = area.top; y < area.bottom; ++y) {
    ImgPlane_ScharrRow(image, y, {area.left, area.right}, &patch[y - origin.y][area.left - origin.x]);
  }
  return patch;
}

GradientPatch Lk_Derivatives(ConstView<uint8_t> image, Point origin) {
  return GradientsWithin(image, {0, 0, image.width, image.height}, origin);
}

GradientPatch Lk_SparseDerivatives(ConstView<uint8_t> image, Point origin) {
  return GradientsWithin(image, {1, 0, image.width - 1, image.height}, origin);
}

/// The columns of a window that are sampled: those with a right neighbour in the image. A leading run of eight counts
/// whole when its first column does.
RowRange SampledColumns(int left, int imageWidth) {
  constexpr int kRun = 8;
  const RowRange inside{std::max(-left, 0), std::min(imageWidth - 1 - left, kLkWindow)};
  if (left < 0 || inside.empty() || inside.end > kLkWindow / kRun * kRun) return inside;
  return {0, AlignUp(inside.end, kRun)};
}

void SampleTemplate(ConstView<uint8_t> image, RegPoint centre, LkTemplate& out) {
  out = {};
  const LkWindow window(centre - kLkHalfWindow);
  if (!window.fits(image.size())) return;

  // Above and below the image the gradients repeat its outermost pair of rows.
  const auto gradientRow = [&](int y) { return Clamp(window.top + y, 0, image.height - 2); };
  const auto derive = int64_t{image.width} * image.height >= kSparseArea ? Lk_SparseDerivatives : Lk_Derivatives;
  const GradientPatch gradients = derive(image, {window.left, gradientRow(0)});

  const RowRange columns = SampledColumns(window.left, image.width);
  int64_t xx = 0, xy = 0, yy = 0;
  for (int y = 0; y < kLkWindow; ++y) {
    const uint8_t* pixels = &image.at(window.left, window.top + y);
    const int patchRow = gradientRow(y) - gradientRow(0);
    const auto &upper = gradients[patchRow], &lower = gradients[patchRow + 1];
    for (int x = columns.begin; x < columns.end; ++x) {
      const ScharrGradient a = upper[x], b = upper[x + 1], c = lower[x], d = lower[x + 1];
      const int dx = window.value(a.dx, b.dx, c.dx, d.dx), dy = window.value(a.dy, b.dy, c.dy, d.dy);
      out.intensity[y][x] = static_cast<int16_t>(window.intensity(pixels, pixels + image.pitch, x));
      out.dx[y][x] = static_cast<int16_t>(dx);
      out.dy[y][x] = static_cast<int16_t>(dy);
      xx += dx * dx;
      xy += dx * dy;
      yy += dy * dy;
    }
  }
  out.g11 = static_cast<float>(xx) * kLkSumScale;
  out.g12 = static_cast<float>(xy) * kLkSumScale;
  out.g22 = static_cast<float>(yy) * kLkSumScale;
  out.determinant = out.g11 * out.g22 - out.g12 * out.g12;
  const float gap = std::sqrt((out.g11 - out.g22) * (out.g11 - out.g22) + 4 * out.g12 * out.g12);
  out.minEigenvalue = (out.g11 + out.g22 - gap) / (2 * kLkWindow * kLkWindow);
}

Result PrepareLevel(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> image, LkLevel level,
                    std::span<const RegPoint> positions, Buffer<LkTemplate>& templates) {
  RETURN_IF_FAILED(templates.allocate(positions.size(), memory));
  return RunBands(pool, kTemplateTasks, static_cast<int>(positions.size()), [&](RowRange range) {
    for (int index = range.begin; index < range.end; ++index) {
      SampleTemplate(image, Lk_PositionOnLevel(positions[index], level), templates[index]);
    }
  });
}

}  // namespace

Result Lk_PrepareTemplates(MemMgr* memory, TaskPool* pool, const LkPyramid& pyramid,
                           std::span<const RegPoint> positions, LkTemplates& templates) {
  if (positions.empty()) return POK;
  for (const LkLevel level : {kLkBase, kLkHalf, kLkFull}) {
    if (level == kLkFull && !Lk_HasFullLevel(pyramid)) break;
    RETURN_IF_FAILED(PrepareLevel(memory, pool, pyramid[level].view(), level, positions, templates[level]));
  }
  return POK;
}

}  // namespace zeph
