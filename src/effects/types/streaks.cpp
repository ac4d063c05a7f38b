// Light trails: each masked pixel takes the brightest masked sample on a line or on a circle through it.
#include "effects/toolkit/arcs.h"
#include "effects/types/effect_types.h"

namespace zeph {
namespace {

// The shared part of the streaks: a subclass names the samples of a pixel, and this class picks
// the brightest and writes it for either pixel layout.
class LsStreak : public LsEffect {
 protected:
  /// walk(x, y, visit) names the samples of a pixel.
  template <typename Walk>
  Result Render(const PlaneImage& source, const PlaneImage& destination, const Walk& walk) {
    RETURN_IF_FAILED(LsImage_IsPacked(source.u32Format) ? StreakPacked(source, destination, walk)
                                                        : StreakYuv(LsYuv(source), LsYuv(destination), walk));
    RETURN_IF_FAILED(LsImage_AllocLike(destination, seamWork_));
    return LsImage_SmoothSeam(pool_.get(), destination, seamWork_, transitionMask_, kSeamRadius);
  }

 private:
  static constexpr int kMargin = 4;  // no sample comes from this frame

  template <typename Walk>
  Result StreakYuv(const LsYuv& from, const LsYuv& to, const Walk& walk) const {
    // The luma is copied for each masked pixel, the colour only for one that leads its pair. Both
    // come from the same sample.
    const auto take = [&](int x, int y, Point best) {
      to.luma.at(x, y) = from.luma.at(best.x, best.y);
      if (to.leadsPair(x, y)) to.pairAt(x, y) = from.pairAt(best.x, best.y);
    };
    return FindBrightest(
        walk, [&](int x, int y) { return from.luma.at(x, y); }, take);
  }

  template <typename Walk>
  Result StreakPacked(const PlaneImage& source, const PlaneImage& destination, const Walk& walk) const {
    const View<Pixel3> from = PlaneImage_Plane(source, 0).as<Pixel3>(),
                       to = PlaneImage_Plane(destination, 0).as<Pixel3>();
    // Red is byte 2 in BGR24 and byte 0 otherwise; blue is the opposite end, at 2 - red.
    const int red = source.u32Format == PIXEL_BGR24 ? 2 : 0;
    const auto lumaAt = [&](int x, int y) {
      const Pixel3 colour = from.at(x, y);
      // The weights add up to 16384, or 2^14, so white stays 255, and 8192 is the half for
      // rounding. Pure red gives 76.
      return (4899 * colour[red] + 9617 * colour[1] + 1868 * colour[2 - red] + 8192) >> 14;
    };
    // The whole pixel is copied, so its three channels stay together as one colour.
    return FindBrightest(walk, lumaAt, [&](int x, int y, Point best) { to.at(x, y) = from.at(best.x, best.y); });
  }

  template <typename Walk, typename LumaAt, typename Take>
  Result FindBrightest(const Walk& walk, const LumaAt& lumaAt, const Take& take) const {
    const ConstView<uint8_t> mask = currentMask_;
    // The search starts with the pixel itself, so one without a usable sample keeps its value. A
    // later sample must be strictly brighter, so among equals the first one visited wins.
    const auto brightestFor = [&](int x, int y) {
      Point best{x, y};
      int bestLuma = lumaAt(x, y);
      walk(x, y, [&](int sx, int sy) {
        // At a width of 100, columns 4 to 95 may be sampled. The pixel itself is exempt from this.
        if (std::min({sx, sy, mask.width - 1 - sx, mask.height - 1 - sy}) < kMargin) return;
        // Samples on the subject are passed over, so a bright subject draws no trail into the
        // background.
        if (mask.at(sx, sy) <= kMaskThreshold || lumaAt(sx, sy) <= bestLuma) return;
        best = {sx, sy};
        bestLuma = lumaAt(sx, sy);
      });
      return best;
    };
    // Reads go to the source and writes to the destination, so with two separate images no band
    // depends on the progress of another.
    return RunRowBands(mask.height, [&](RowRange rows) {
      for (int y = rows.begin; y < rows.end; ++y) {
        for (int x = 0; x < mask.width; ++x) {
          if (mask.at(x, y) > kMaskThreshold) take(x, y, brightestFor(x, y));
        }
      }
    });
  }
};

class LsLinearStreak final : public LsStreak {
 public:
  Result SetEffectParam(const void* record) override {
    RETURN_IF_FAILED(ReadParam(record, param_));
    param_.angle = Arc_ReduceAngle(param_.angle);
    return POK;
  }

  Result DoEffect(const PlaneImage* source, const PlaneImage* mask, const PlaneImage* destination) override {
    RETURN_IF_FAILED(BeginMaskedRender(source, mask, destination));
    const Size size = currentMask_.size();
    // The limit depends on the image, so it is checked here and not in SetEffectParam. A shorter
    // side of 1080 allows lengths from 1 to 540.
    if (param_.length < 1 || param_.length > std::min(size.width, size.height) / 2) return PERR_INVALID_ARG;
    // Rows count downward, so the sine is negated to make a positive angle point up.
    const float stepX = std::cos(Smear_Radians(param_.angle)), stepY = -std::sin(Smear_Radians(param_.angle));
    return Render(*source, *destination, [&](int x, int y, const auto& visit) {
      // Goes outward on both sides at once, one pixel per step, so a length of 3 names up to 6
      // samples. Nearer ones come first and win a tie in brightness.
      for (int step = 1; step <= param_.length; ++step) {
        Smear_Sample(size, x + step * stepX, y + step * stepY, visit);
        Smear_Sample(size, x - step * stepX, y - step * stepY, visit);
      }
    });
  }

 private:
  LinearStreakParam param_{};
};

class LsSpinStreak final : public LsStreak {
 public:
  Result SetEffectParam(const void* record) override {
    RETURN_IF_FAILED(ReadParam(record, param_));
    param_.fRotateAngle = Arc_ReduceAngle(param_.fRotateAngle);
    return POK;
  }

  Result DoEffect(const PlaneImage* source, const PlaneImage* mask, const PlaneImage* destination) override {
    RETURN_IF_FAILED(BeginMaskedRender(source, mask, destination));
    const float angle = Smear_Radians(param_.fRotateAngle);
    return Render(*source, *destination, [&](int x, int y, const auto& visit) {
      // The stride is 1 at every image size: a bright point can be one pixel wide, and a maximum
      // that steps over it would lose it altogether.
      Arc_Walk(currentMask_.size(), x, y, Polar(param_.center, x, y), angle, 1, visit);
    });
  }

 private:
  SpinParam param_{};
};

}  // namespace

// Any type but kLsLinearStreak gives the circular streak.
Owned<LsEffect> LsEffect_CreateStreak(int32_t type) {
  return type == kLsLinearStreak ? LsEffect_Make<LsLinearStreak>() : LsEffect_Make<LsSpinStreak>();
}

}  // namespace zeph
