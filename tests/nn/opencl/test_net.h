// A graph built and run on the OpenCL back end, through its entry points.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "model/writer.h"
#include "nn/opencl/net.h"
#include "nn/opencl/super_net.h"
#include "nn/pixel_input.h"
#include "support/net_records.h"
#include "support/platform_hooks.h"

namespace zeph::test {

/// A fixture whose tests share one environment, so that a program is built once for the suite and not for each net.
class OpenClTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { status_ = environment_.emplace().acquire(); }
  static void TearDownTestSuite() { environment_.reset(); }
  void SetUp() override { ASSERT_EQ(status_, 0) << "no OpenCL driver: run scripts/setup"; }

 private:
  static inline std::optional<QvrtClEnvShare> environment_;
  static inline QvrtStatus status_ = 0;
};

struct TestNetCL : NetRecords<SuperNetInfCL, NetInferInfCL> {
  explicit TestNetCL(const model::Graph& source) : NetRecords(source, WriteOpenClModel(source)) {}
  ~TestNetCL() { qvReleaseNetCL(net); }

  QvrtStatus build() {
    qvReleaseNetCL(net);
    creation.proto = model.proto;
    creation.param = model.param;
    return qvCreateNetCL_array(creation, net);
  }

  /// Starts from a pool full of NaN, so that a read of anything unwritten shows.
  QvrtStatus run() {
    for (const QvrtClImage& image : net->stCtx.pstPoolImg) {
      const size_t origin[3] = {}, region[] = {size_t(image.width / 4), size_t(image.height), size_t(image.slices)};
      const model::Floats poison(image.width * image.height * image.slices, std::numeric_limits<float>::quiet_NaN());
      EXPECT_EQ(qvOclCall.clEnqueueWriteImage(net->stCtx.stEnv->queue, image.image.get(), CL_TRUE, origin, region, 0, 0,
                                              poison.data(), 0, nullptr, nullptr),
                0);
    }
    return qvSuperNetCLForward(&net, 1, &pass);
  }

  QvrtStatus buildAndRun() {
    const QvrtStatus status = build();
    return status != 0 ? status : run();
  }

  void expectReferenceOutputs(double tolerance = 1e-5) const { expectOutputsWithin(tolerance); }

  QvrtClNet* net = nullptr;
};

/// Builds the graph and runs it twice, on different inputs.
inline void ExpectNetMatchesReferenceCL(const model::Graph& graph, double tolerance = 1e-5) {
  TestNetCL net(graph);
  ASSERT_EQ(net.build(), 0);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(net.run(), 0);
    net.expectReferenceOutputs(tolerance);
    for (model::Floats& input : net.inputs) std::reverse(input.begin(), input.end());
  }
}

}  // namespace zeph::test
