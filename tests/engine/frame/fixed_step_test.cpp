// The frame loop's fixed-step clock, the one the rope solver and every FixedStep system run by:
// steps for the frame time, the fraction left over for drawing, and no spiral after a stall.
#include <gtest/gtest.h>

#include "engine/core/lifecycle.h"
#include "engine/frame/frame.h"
#include "engine/time/time.h"
#include "tests/support/engine_test.h"

namespace engine {
namespace {

using FixedSteps = test::CleanEngineTest;

TEST_F(FixedSteps, RunForTheFrameTimeAndAtMostFourAfterAStall) {
  int steps = 0;
  const SystemId counter = AddSystem(FramePhase::FixedStep, [&] { ++steps; });
  RunOneFrame(0.5 / 60.0);
  EXPECT_EQ(steps, 0);
  EXPECT_NEAR(Time::fixedStepFraction(), 0.5f, 1e-4f);
  RunOneFrame(2.0 / 60.0);
  EXPECT_EQ(steps, 2);
  EXPECT_NEAR(Time::fixedStepFraction(), 0.5f, 1e-4f);
  RunOneFrame(10.0);  // a long stall: four steps, and the rest is dropped
  EXPECT_EQ(steps, 6);
  EXPECT_NEAR(Time::fixedStepFraction(), 0.0f, 1e-4f);
  RemoveSystem(counter);
}

}  // namespace
}  // namespace engine
