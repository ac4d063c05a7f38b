// A feature map for kernel tests, in a block of exactly its size so that the sanitizer sees every overrun.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nn/cpu/feature_map.h"

namespace zeph::test {

using Floats = std::vector<float>;

class TestMap : public QvrtImg {
 public:
  /// Holds `contents`, or else a pattern within -2..2. The plane padding holds a value that would spoil any result.
  TestMap(int channelCount, int height, int width, const Floats& contents = {}, int dims = 3)
      : QvrtImg{dims, 0, channelCount, height, width, qvPlanePitch(height, width)},
        storage_(channelCount * iImgPitch, 1e9f) {
    pfImgData = storage_.data();
    for (int i = 0; i < channelCount * area(); ++i) {
      plane(i / area())[i % area()] = contents.empty() ? 2 * std::sin(1.7f * i + 1) : contents.at(i);
    }
  }
  TestMap(const TestMap&) = delete;

  Floats values() const {
    Floats dense;
    for (int c = 0; c < iImgChnl; ++c) dense.insert(dense.end(), plane(c), plane(c) + area());
    return dense;
  }

 private:
  Floats storage_;
};

inline QvrtVect AsVect(Floats& values) { return {static_cast<int32_t>(values.size()), values.data()}; }

inline void ExpectValuesNear(const TestMap& map, const Floats& expected, float tolerance) {
  const Floats actual = map.values();
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) ASSERT_NEAR(actual[i], expected[i], tolerance) << "at " << i;
}

}  // namespace zeph::test
