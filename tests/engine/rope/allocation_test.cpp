// A steady board allocates nothing per frame: not the step, not the interpolation and events,
// not the impostor or tube rebuild. Counts every operator new of this test program while armed.
#include <gtest/gtest.h>

#include "engine/rope/impostors.h"
#include "engine/rope/tube.h"
#include "rope_test_util.h"
#include "tests/support/counting_allocator.h"

namespace {

using namespace rope_test;

TEST(RopeAllocations, SteadyFramesAllocateNothing) {
  RopeSolver solver;
  solver.AddPlane({0, 0, 0}, {0, 0, 1});
  std::vector<RopeActorId> ropes;
  std::vector<RopePinId> plugs;
  for (int r = 0; r < 4; ++r) {
    float x = r * 0.4f - 0.75f;
    RopeActorDef def;
    def.blueprint = LineBlueprint(
        {{x, 1.5f, 0.05f}, {x + 0.6f, 0, 0.05f + 0.1f * (r % 2)}, {x + (r % 2 ? -1.0f : 1.0f), -1.5f, 0.05f}});
    RopeActorId id = solver.CreateActor(def);
    ropes.push_back(id);
    solver.AddPin(id, 0, {x, 1.5f, 0.05f});
    plugs.push_back(
        solver.AddPin(id, solver.GetActor(id)->particleCount - 1, {x + (r % 2 ? -1.0f : 1.0f), -1.5f, 0.05f}));
  }
  std::vector<ImpostorMeshBuilder> impostors(ropes.size());
  std::vector<TubeMeshBuilder> tubes(ropes.size());
  int events = 0;
  for (size_t r = 0; r < ropes.size(); ++r)
    solver.SubscribeInterpolation(ropes[r], [&, r](const RopeActor& actor) {
      ++events;
      impostors[r].Update(actor);
      tubes[r].Update(actor);
    });

  auto frame = [&](int f) {
    solver.SetPinTarget(plugs[0], {-0.75f + 0.5f * std::sin(f * 0.05f), -1.5f, 0.05f});  // a plug on the move
    solver.Step(1.0f / 60.0f);
    solver.Interpolate(1.0f);
  };
  for (int f = 0; f < 120; ++f) frame(f);  // settle: storage reaches its working size

  const uint64_t before = quorl::test::HeapAllocations();
  for (int f = 120; f < 240; ++f) frame(f);
  EXPECT_EQ(quorl::test::HeapAllocations() - before, 0u);
  EXPECT_EQ(events, 240 * 4);
}

}  // namespace
