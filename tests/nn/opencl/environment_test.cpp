/*
 * Checks the OpenCL environment, which nets share rather than own: it comes with the first net,
 * stays while another net still lives and goes with the last. The tests build, run and release
 * nets in a set order and judge the result by status codes, live memory blocks, spied driver calls
 * and logged driver loads.
 */
#include <thread>

#include "nn/opencl/driver_spy.h"
#include "nn/opencl/test_net.h"

namespace zeph::test {
namespace {

using namespace model;

Graph SingleSigmoid() {
  Graph graph;
  graph.output("out", graph.add(Sigmoid{}, graph.input("in", {2, 3, 5})));
  return graph;
}

TEST(OpenClEnvironment, WithoutADriverCreationFailsCleanly) {
  const LogCapture quiet;
  const OclDynamicLoader nothing = {[](const char*, int) -> void* { return nullptr; }};
  TestNetCL net(SingleSigmoid());
  const int64_t blocks = PMem_CountLiveBlocks();
  qvOclSetDynamicLoader(&nothing);
  EXPECT_EQ(net.build(), -30);
  EXPECT_EQ(qvSuperNetCLCreate(1, &net.creation), nullptr);
  // A null loader brings back the usual one, which the last net of this test needs to build.
  qvOclSetDynamicLoader(nullptr);
  EXPECT_EQ(PMem_CountLiveBlocks(), blocks);
  EXPECT_EQ(net.buildAndRun(), 0);
}

TEST(OpenClEnvironment, LivesFromTheFirstNetToTheLastAndBuildsAProgramOnce) {
  const LogCapture log;
  TestNetCL first(SingleSigmoid()), second(SingleSigmoid()), broken(SingleSigmoid());
  ASSERT_EQ(first.build(), 0);
  {
    const DriverSpy<&OclEntryPoints::clBuildProgram> builds;
    DriverSpy<&OclEntryPoints::clReleaseCommandQueue> queues;
    const DriverSpy<&OclEntryPoints::clReleaseContext> contexts;
    broken.model.proto.pop_back();
    EXPECT_EQ(broken.build(), QVRT_CL_ERR_MODEL);
    EXPECT_EQ(first.run(), 0);
    EXPECT_EQ(second.build(), 0);
    qvReleaseNetCL(first.net);
    EXPECT_EQ(second.run(), 0);
    // The run of the first net builds the program, and the second net finds it there even after
    // the first is released.
    EXPECT_EQ(builds.calls, 1);
    EXPECT_EQ(contexts.calls, 0);

    queues.failingCall = 0;  // must not keep the rest from being released
    qvReleaseNetCL(second.net);
    EXPECT_EQ(contexts.calls, 1);
  }
  // The spies must be gone by now: this build loads the driver anew, and their destructors would
  // put back pointers of the earlier load.
  EXPECT_EQ(first.buildAndRun(), 0);
  EXPECT_EQ(log.count("dlopen libOpenCL.so successfully"), 2);
}

TEST(OpenClEnvironment, NetsAreCreatedRunAndReleasedOnTwoThreads) {
  const LogCapture quiet;
  const auto work = [](int groups) {
    Graph graph;
    // Six channels divide by 2 and by 3, so the graph is valid for both threads.
    const TensorId in = graph.input("in", {6, 5, 4 + groups});
    graph.output("out", graph.add(Sigmoid{}, graph.add(ShuffleChannel{groups}, in)));
    for (int round = 0; round < 2; ++round) {
      TestNetCL net(graph);
      ASSERT_EQ(net.build(), 0);
      for (int pass = 0; pass < 30; ++pass) {
        net.inputs[0][pass] = 0;
        ASSERT_EQ(net.run(), 0);
        net.expectReferenceOutputs(1e-4);
      }
    }
  };
  const std::jthread other(work, 2);
  work(3);
}

}  // namespace
}  // namespace zeph::test
