#include "lowlight/fusion/registration/templates.h"

#include "base/bands.h"
#include "base/filter/scharr.h"
#include "lowlight/fusion/registration/window.h"

namespace zeph {
namespace {

constexpr int kTemplateTasks = 4;

/// From this many pixels on, gradients are worked out only where a window reads them.
constexpr int64_t kSparseArea = 110250;

Result Lk_Derivatives(TaskPool* pool, ConstView<uint8_t> image, View<ScharrGradient> gradients) {
  return RunBands(pool, image.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) ImgPlane_ScharrRow(image, y, {0, image.width}, gradients.row(y));
  });
}

/// The image's first and last column get no gradient. Windows overlap, so one thread does them all.
void Lk_SparseDerivatives(ConstView<uint8_t> image, std::span<const RegPoint> positions, LkLevel level,
                          View<ScharrGradient> gradients) {
  constexpr int kReach = kLkWindow / 2 + 1;
  for (const RegPoint position : positions) {
    const LkWindow centre(Lk_PositionOnLevel(position, level));
    const Rect rect = Rect_Clip(
        {centre.left - kReach, centre.top - kReach, centre.left + kReach + 1, centre.top + kReach + 1}, image.size());
    for (int y = rect.top; y < rect.bottom; ++y) {
      ImgPlane_ScharrRow(image, y, {rect.left, rect.right}, &gradients.at(rect.left, y));
      if (rect.left == 0) gradients.at(0, y) = {};
      if (rect.right == image.width) gradients.at(image.width - 1, y) = {};
    }
  }
}

/// The columns of a window that are sampled: those with a right neighbour in the image. A leading run of eight counts
/// whole when its first column does.
RowRange SampledColumns(int left, int imageWidth) {
  constexpr int kRun = 8;
  const RowRange inside{std::max(-left, 0), std::min(imageWidth - 1 - left, kLkWindow)};
  if (left < 0 || inside.empty() || inside.end > kLkWindow / kRun * kRun) return inside;
  return {0, AlignUp(inside.end, kRun)};
}

void SampleTemplate(ConstView<uint8_t> image, ConstView<ScharrGradient> gradients, RegPoint centre, LkTemplate& out) {
  out = {};
  const LkWindow window(centre - kLkHalfWindow);
  if (!window.fits(image.size())) return;

  const RowRange columns = SampledColumns(window.left, image.width);
  int64_t xx = 0, xy = 0, yy = 0;
  for (int y = 0; y < kLkWindow; ++y) {
    const uint8_t* pixels = &image.at(window.left, window.top + y);
    const int gradientRow = Clamp(window.top + y, 0, image.height - 2);
    const auto gradient = [&](int x, int down) {
      return window.left + x < image.width ? gradients.at(window.left + x, gradientRow + down) : ScharrGradient{};
    };
    for (int x = columns.begin; x < columns.end; ++x) {
      const ScharrGradient a = gradient(x, 0), b = gradient(x + 1, 0), c = gradient(x, 1), d = gradient(x + 1, 1);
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
  Plane<ScharrGradient> gradients;
  RETURN_IF_FAILED(gradients.allocate(image.size(), memory));
  if (int64_t{image.width} * image.height >= kSparseArea) {
    Lk_SparseDerivatives(image, positions, level, gradients);
  } else {
    RETURN_IF_FAILED(Lk_Derivatives(pool, image, gradients));
  }
  return RunBands(pool, kTemplateTasks, static_cast<int>(positions.size()), [&](RowRange range) {
    for (int index = range.begin; index < range.end; ++index) {
      SampleTemplate(image, gradients, Lk_PositionOnLevel(positions[index], level), templates[index]);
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
