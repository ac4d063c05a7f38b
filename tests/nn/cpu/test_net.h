// A graph built and run on the CPU back end, through its entry points.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "model/writer.h"
#include "nn/cpu/super_net.h"
#include "nn/pixel_input.h"
#include "support/net_records.h"
#include "support/platform_hooks.h"

namespace zeph::test {

struct TestNet : NetRecords<SuperNetInf, NetInferInf> {
  explicit TestNet(const model::Graph& source) : NetRecords(source, WriteCpuModel(source)) {}
  ~TestNet() { qvReleaseNet(net); }

  QvrtStatus build() {
    qvReleaseNet(net);
    creation.proto = model.proto;
    creation.param = model.param;
    return qvCreateNet_array(creation, net);
  }

  QvrtStatus run() { return qvSuperNetForward(&net, 1, &pass); }

  QvrtStatus buildAndRun() {
    const QvrtStatus status = build();
    return status != 0 ? status : run();
  }

  void expectReferenceOutputs() const { expectOutputsWithin(1e-4); }

  PST_QVRTNET net = nullptr;
};

/// Builds the graph and runs it twice, on different inputs.
inline void ExpectNetMatchesReference(const model::Graph& graph) {
  const LogCapture quiet;
  const DirtyMemory notANumber(0xFF);
  TestNet net(graph);
  ASSERT_EQ(net.build(), 0) << quiet.lines().front().text;
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(net.run(), 0);
    net.expectReferenceOutputs();
    for (model::Floats& input : net.inputs) std::reverse(input.begin(), input.end());
  }
}

}  // namespace zeph::test
