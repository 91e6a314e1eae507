// Static colliders: ropes rest on a box and stay in front of the board.
#include <gtest/gtest.h>

#include "rope_test_util.h"

namespace {

using namespace rope_test;

TEST(RopeColliders, RopeDrapesOverABoxWithoutSinkingIn) {
  RopeSolver solver;
  Vec3 center{0, -1, 0}, half{0.5f, 0.2f, 0.5f};
  solver.AddBox(center, half);
  RopeActorDef def;
  def.blueprint = LineBlueprint({{-1.5f, 0, 0}, {1.5f, 0, 0}});
  RopeActorId id = solver.CreateActor(def);
  const RopeActor* rope = solver.GetActor(id);
  RunFor(solver, 9.0f);  // the hanging ends swing a while
  // Friction holds the middle on top; the ends hang down either side.
  int onTop = 0;
  for (int i = 0; i < rope->particleCount; ++i) {
    Vec3 p = ParticlePos(solver, *rope, i);
    bool insideX = std::fabs(p.x - center.x) < half.x - 0.01f;
    if (insideX) {
      EXPECT_GT(p.y, center.y + half.y + 0.05f - 0.01f) << "particle " << i << " sank into the box";
      ++onTop;
    }
  }
  EXPECT_GT(onTop, 5);
  EXPECT_LT(ParticlePos(solver, *rope, 0).y, center.y + half.y - 0.3f);
  EXPECT_LT(MaxSpeed(solver, *rope), 0.05f);
}

TEST(RopeColliders, TheBoardKeepsRopesInFront) {
  RopeSolverSettings settings;
  settings.gravity = {0, -9.81f, -9.81f};  // a board tilted back: ropes fall onto it
  RopeSolver solver(settings);
  solver.AddPlane({0, 0, 0}, {0, 0, 1});
  RopeActorDef def;
  def.blueprint = LineBlueprint({{-1, 0, 1}, {1, 0, 1}});
  RopeActorId id = solver.CreateActor(def);
  const RopeActor* rope = solver.GetActor(id);
  solver.AddPin(id, 0, {-1, 0, 1});
  float lowest = 1;
  for (int f = 0; f < 180; ++f) {
    solver.Step(1.0f / 60.0f);
    for (int i = 0; i < rope->particleCount; ++i) lowest = std::min(lowest, ParticlePos(solver, *rope, i).z);
  }
  EXPECT_GT(lowest, 0.05f - 0.005f);
  EXPECT_LT(ParticlePos(solver, *rope, rope->particleCount - 1).z, 0.06f) << "the free end lies on the board";
}

}  // namespace
