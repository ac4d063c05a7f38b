// make_edge_filters <output.cpp>: fits the edge-directed upscaler's filters, by least squares within each class.
//
// What is fitted is a correction to bilinear interpolation, from the neighbours' differences to the centre. So every
// filter keeps a flat area flat, and a class that the synthetic patches hardly ever show stays bilinear.
#include <fstream>
#include <iostream>
#include <vector>

#include "edge_patch.h"
#include "lowlight/fusion/upscale/class_filters.h"

namespace zeph {
namespace {

constexpr int kPatches = 300000;
constexpr int kLeastPatchesPerClass = 40;
constexpr double kNoiseLevels = 4;  ///< the most that noise moves a sample
constexpr double kRidge = 2000;     ///< in squared grey levels; it pulls thinly covered classes toward bilinear

/// One filter is pinned rather than fitted: that of factor 2, class 1, block pixel (1, 0).
constexpr std::array<int16_t, 9> kPinnedFilter{-23, -141, 144, -806, 9651, 7302, -260, 686, -174};

template <int kFactor>
class FilterFit {
  using Filters = EdgeFilters<kFactor>;
  static constexpr int kTaps = Filters::kTaps, kCentre = kTaps / 2, kPixels = kFactor * kFactor;
  static constexpr int kUnit = 1 << Filters::kWeightBits;

  /// The normal equations of a class: a row per tap, with the matrix and then a right-hand side per block pixel.
  struct Equations {
    std::array<std::array<double, kTaps + kPixels>, kTaps> rows{};
    int patches = 0;
  };

 public:
  void add(const EdgePatch& patch, RandomSource& random) {
    typename Filters::Samples samples;
    for (int tap = 0; tap < kTaps; ++tap) {
      const double noise = Uniform(random, -kNoiseLevels, kNoiseLevels);
      samples[tap] = static_cast<int>(patch.at(Filters::kPattern[tap].x, Filters::kPattern[tap].y) + noise + 0.5);
    }
    std::array<double, kTaps + kPixels> terms{};
    for (int tap = 0; tap < kTaps; ++tap) terms[tap] = samples[tap] - samples[kCentre];
    for (int pixel = 1; pixel < kPixels; ++pixel) {
      double error = patch.at(double(pixel % kFactor) / kFactor, double(pixel / kFactor) / kFactor);
      for (int tap = kCentre; tap < kTaps; ++tap) error -= Bilinear(tap, pixel) * samples[tap];
      terms[kTaps + pixel] = error;
    }

    Equations& equations = classes_[Filters::ClassOf(samples)];
    ++equations.patches;
    for (int tap = 0; tap < kTaps; ++tap) {
      for (size_t term = 0; term < terms.size(); ++term) equations.rows[tap][term] += terms[tap] * terms[term];
    }
  }

  std::vector<int16_t> table() const {
    std::vector<int16_t> weights(Filters::kClasses * Filters::kWeightsPerClass);
    for (int index = 0; index < Filters::kClasses; ++index) {
      const bool fitted = index != 0 && classes_[index].patches >= kLeastPatchesPerClass;
      const Equations solution = fitted ? Solve(classes_[index]) : Equations{};
      for (int pixel = 1; pixel < kPixels; ++pixel) {
        Quantise(solution, pixel, fitted, &weights[index * Filters::kWeightsPerClass]);
      }
    }
    return weights;
  }

 private:
  static double Bilinear(int tap, int pixel) {
    const auto share = [](int offset, int phase) { return offset == 0 ? kFactor - phase : offset == 1 ? phase : 0; };
    const Point offset = Filters::kPattern[tap];
    return double(share(offset.x, pixel % kFactor) * share(offset.y, pixel / kFactor)) / kPixels;
  }

  /// Gauss-Jordan elimination; the ridge makes the matrix positive definite, so it needs no pivoting.
  static Equations Solve(Equations equations) {
    auto& rows = equations.rows;
    for (int tap = 0; tap < kTaps; ++tap) rows[tap][tap] += kRidge;
    for (int pivot = 0; pivot < kTaps; ++pivot) {
      const double diagonal = rows[pivot][pivot];
      for (double& value : rows[pivot]) value /= diagonal;
      for (int tap = 0; tap < kTaps; ++tap) {
        const double multiple = tap == pivot ? 0 : rows[tap][pivot];
        for (size_t term = 0; term < rows[tap].size(); ++term) rows[tap][term] -= multiple * rows[pivot][term];
      }
    }
    return equations;
  }

  static void Quantise(const Equations& solution, int pixel, bool fitted, int16_t* weights) {
    const auto weight = [&](int tap) -> int16_t& {
      return weights[Filters::WeightIndex(tap, pixel % kFactor, pixel / kFactor)];
    };
    int sum = 0;
    for (int tap = 0; tap < kTaps; ++tap) {
      weight(tap) =
          static_cast<int16_t>(std::lround((Bilinear(tap, pixel) + solution.rows[tap][kTaps + pixel]) * kUnit));
      sum += weight(tap);
    }
    if (fitted) weight(kCentre) += kUnit - sum;  // the centre's share of the differences
  }

  std::vector<Equations> classes_ = std::vector<Equations>(Filters::kClasses);
};

template <int kFactor>
void WriteTable(std::ostream& out) {
  using Filters = EdgeFilters<kFactor>;
  RandomSource random;
  FilterFit<kFactor> fit;
  for (int patch = 0; patch < kPatches; ++patch) fit.add(EdgePatch(random), random);
  std::vector<int16_t> table = fit.table();
  if constexpr (kFactor == 2) {
    for (int tap = 0; tap < Filters::kTaps; ++tap) {
      table[Filters::kWeightsPerClass + Filters::WeightIndex(tap, 1, 0)] = kPinnedFilter[tap];
    }
  }

  out << "const int16_t EdgeFilterTable" << kFactor << "[] = {\n";
  for (size_t index = 0; index < table.size(); ++index) {
    out << table[index] << ((index + 1) % Filters::kWeightsPerClass == 0 ? ",\n" : ",");
  }
  out << "};\n";
}

}  // namespace
}  // namespace zeph

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_edge_filters <output.cpp>\n";
    return 2;
  }
  std::ofstream out(argv[1]);
  out << "// Generated by make_edge_filters.\n#include \"lowlight/fusion/upscale/class_filters.h\"\nnamespace zeph {\n";
  zeph::WriteTable<2>(out);
  zeph::WriteTable<3>(out);
  zeph::WriteTable<4>(out);
  out << "}  // namespace zeph\n";
  out.close();
  if (!out) std::cerr << "cannot write " << argv[1] << "\n";
  return out ? 0 : 1;
}
