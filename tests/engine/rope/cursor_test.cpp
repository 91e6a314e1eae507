// The cursor (rest length changed beside the fixed end) and the particle reset.
#include <gtest/gtest.h>

#include <algorithm>

#include "rope_test_util.h"

namespace {

using namespace rope_test;

struct Board {
  RopeSolver solver;
  RopeActorId id;
  RopePinId nut, plug;
  const RopeActor* rope = nullptr;
};

// A rope of length 4 from its nut at the origin to its plug 3 units to the right, with a pool
// that can grow it to about 6.
void MakeBoard(Board& b) {
  RopeActorDef def;
  def.blueprint = LineBlueprint({{0, 0, 0}, {1.5f, -1.32f, 0}, {3, 0, 0}}, 30);
  b.id = b.solver.CreateActor(def);
  b.rope = b.solver.GetActor(b.id);
  b.nut = b.solver.AddPin(b.id, 0, {0, 0, 0});
  b.plug = b.solver.AddPin(b.id, b.rope->particleCount - 1, {3, 0, 0});
}

// Every slot of the pool appears once in the table; idle slots carry no mass and no motion.
void ExpectConsistent(const RopeSolver& solver, const RopeActor& rope) {
  std::vector<int> slots = rope.solverIndices;
  std::sort(slots.begin(), slots.end());
  EXPECT_EQ(std::adjacent_find(slots.begin(), slots.end()), slots.end()) << "a slot appears twice";
  for (int slot : slots) EXPECT_EQ(solver.actorOfSlot()[slot], rope.id.index);
  ASSERT_GE(rope.particleCount, 1);
  ASSERT_LE(rope.particleCount, rope.poolSize());
  for (int i = 0; i < rope.poolSize(); ++i) {
    int slot = rope.solverIndices[i];
    const Vec4& p = solver.positions()[slot];
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    if (i >= rope.particleCount) {
      EXPECT_EQ(solver.invMasses()[slot], 0.0f) << "idle slot " << slot;
      EXPECT_EQ(solver.velocities()[slot], Vec4{}) << "idle slot " << slot;
    } else {
      EXPECT_GT(solver.invMasses()[slot], 0.0f) << "particle " << i;
    }
  }
  float sum = 0;
  for (int i = 0; i + 1 < rope.particleCount; ++i) sum += rope.restLengths[i];
  EXPECT_NEAR(sum, rope.restLength, 1e-4f);
}

// The length controller's reset: back to the blueprint, then to the length it started with. The
// rest length is a sum of spacings, so it is a whole number of them only up to rounding; a reset
// must not turn that rounding into one more particle, nor move the pins.
TEST(RopeCursor, ChangeLengthToTheCurrentLengthKeepsParticlesAndPins) {
  // The game's rope template (0.09 thick) among others.
  for (float thickness : {0.09f, 0.1f, 0.07f, 0.13f}) {
    SCOPED_TRACE(thickness);
    RopeSolver solver;
    RopeActorDef def;
    def.blueprint =
        LineBlueprint({{0, 0, 0}, {0, 0.15f, 0}, {0, -0.1f, -0.6f}, {0, 0.8f, -1.3f}, {0, 2.6f, -1.91f}}, 25);
    def.blueprint.thickness = thickness;
    def.blueprint.poolSize = static_cast<int>(SampleBlueprint(def.blueprint).positions.size()) + 25;
    RopeActorId id = solver.CreateActor(def);
    const RopeActor* rope = solver.GetActor(id);
    RopePinId first = solver.AddPin(id, 1, {0, 0.06f, 0});
    RopePinId plug = solver.AddPin(id, rope->particleCount - 1, {0, 2.6f, -1.91f});
    const int count = rope->particleCount;
    const float length = rope->restLength;
    RunFor(solver, 0.2f);
    solver.ResetParticles(id);
    solver.ChangeLength(id, length);
    EXPECT_EQ(rope->particleCount, count);
    EXPECT_EQ(rope->restLength, length);
    EXPECT_EQ(solver.PinParticle(first), 1);
    EXPECT_EQ(solver.PinParticle(plug), count - 1);
    ExpectConsistent(solver, *rope);
  }
}

TEST(RopeCursor, ChangeLengthToZeroLeavesOneParticleAndConsistentArrays) {
  Board b;
  MakeBoard(b);
  RunFor(b.solver, 0.5f);
  b.solver.ChangeLength(b.id, 0);
  EXPECT_EQ(b.rope->restLength, 0.0f);
  EXPECT_EQ(b.rope->particleCount, 1);
  EXPECT_FALSE(b.solver.IsPinEnabled(b.plug)) << "the plug let go";
  EXPECT_TRUE(b.solver.IsPinEnabled(b.nut));
  ExpectConsistent(b.solver, *b.rope);
  RunFor(b.solver, 0.5f);
  ExpectConsistent(b.solver, *b.rope);
}

TEST(RopeCursor, LengthIsClampedToThePool) {
  struct Case {
    float request, expected;  // expected < 0 means the pool's maximum
  };
  for (Case c : {Case{1e6f, -1}, Case{-3, 0}, Case{2.5f, 2.5f}, Case{4.0001f, 4.0001f}, Case{0.01f, 0.01f}}) {
    Board b;
    MakeBoard(b);
    b.solver.ChangeLength(b.id, c.request);
    float expected = c.expected < 0 ? b.rope->maxLength() : c.expected;
    EXPECT_NEAR(b.rope->restLength, expected, 1e-4f) << "request " << c.request;
    if (c.expected < 0) {
      EXPECT_EQ(b.rope->particleCount, b.rope->poolSize());
    }
    ExpectConsistent(b.solver, *b.rope);
  }
  Board b;
  MakeBoard(b);
  float before = b.rope->restLength;
  b.solver.ChangeLength(b.id, std::nanf(""));
  EXPECT_EQ(b.rope->restLength, before) << "a length that is not a number changes nothing";
}

TEST(RopeCursor, ParticlesComeAndGoBesideTheFixedEndAndTheRestKeepsItsOrder) {
  Board b;
  MakeBoard(b);
  RunFor(b.solver, 0.5f);
  const std::vector<int> before(b.rope->solverIndices.begin(), b.rope->solverIndices.begin() + b.rope->particleCount);
  const int n = b.rope->particleCount;
  const float spacing = b.rope->layout.spacing;

  // 10.5 spacings shorter: ten particles go, the cursor segment keeps half a spacing.
  b.solver.ChangeLength(b.id, b.rope->restLength - 10.5f * spacing);
  ASSERT_EQ(b.rope->particleCount, n - 10);
  EXPECT_EQ(b.rope->solverIndices[0], before[0]) << "the fixed end keeps its slot";
  for (int k = 1; k <= n - 11; ++k)
    EXPECT_EQ(b.rope->solverIndices[b.rope->particleCount - k], before[n - k]) << "from the plug end, " << k;
  EXPECT_NEAR(b.rope->restLengths[0], 0.5f * spacing, 1e-5f) << "the cursor segment holds the remainder";
  EXPECT_EQ(b.solver.PinParticle(b.plug), b.rope->particleCount - 1) << "the plug pin follows its particle";

  b.solver.ChangeLength(b.id, b.rope->restLength + 20 * spacing);
  ASSERT_EQ(b.rope->particleCount, n + 10);
  for (int k = 1; k <= n - 11; ++k) EXPECT_EQ(b.rope->solverIndices[b.rope->particleCount - k], before[n - k]);
  // New particles start between the fixed end and the old rope, in order.
  Vec3 nut = ParticlePos(b.solver, *b.rope, 0);
  float oldRope = Distance(ParticlePos(b.solver, *b.rope, 21), nut);
  for (int i = 1; i <= 20; ++i) {
    EXPECT_LT(Distance(ParticlePos(b.solver, *b.rope, i), nut), oldRope);
    EXPECT_GT(Distance(ParticlePos(b.solver, *b.rope, i), nut), Distance(ParticlePos(b.solver, *b.rope, i - 1), nut));
  }
  ExpectConsistent(b.solver, *b.rope);
  RunFor(b.solver, 1.0f);
  EXPECT_NEAR(CurrentLength(b.solver, *b.rope) / b.rope->restLength, 1.0f, 0.01f);
}

TEST(RopeCursor, PlugLetsGoOnlyWhenTheRopeIsShorterThanThePinGap) {
  Board b;
  MakeBoard(b);
  b.solver.ChangeLength(b.id, 3.2f);
  EXPECT_TRUE(b.solver.IsPinEnabled(b.plug));
  b.solver.ChangeLength(b.id, 2.9f);
  EXPECT_FALSE(b.solver.IsPinEnabled(b.plug));
}

TEST(RopeCursor, FreedRopeIsReeledIntoItsNut) {
  Board b;
  MakeBoard(b);
  RunFor(b.solver, 0.5f);
  // The game's free sequence: 4 units a second until the rope is gone.
  for (int frame = 0; frame < 120 && b.rope->restLength > 0; ++frame) {
    b.solver.ChangeLength(b.id, b.rope->restLength - 4.0f / 60.0f);
    b.solver.Step(1.0f / 60.0f);
  }
  EXPECT_EQ(b.rope->restLength, 0.0f);
  RunFor(b.solver, 0.2f);
  for (int i = 0; i < b.rope->particleCount; ++i)
    EXPECT_LT(Distance(ParticlePos(b.solver, *b.rope, i), {0, 0, 0}), 0.05f);
  ExpectConsistent(b.solver, *b.rope);
}

TEST(RopeReset, ResetParticlesRestoresTheBlueprintAtRest) {
  Board b;
  MakeBoard(b);
  const float length = b.rope->restLength;
  const int count = b.rope->particleCount;
  RunFor(b.solver, 0.5f);
  b.solver.ChangeLength(b.id, 1.0f);
  RunFor(b.solver, 0.5f);
  ASSERT_FALSE(b.solver.IsPinEnabled(b.plug));

  Vec3 origin{0.5f, 2, 0};
  Quat turn = Quat::AxisAngle({0, 0, 1}, 0.3f);
  b.solver.SetActorFrame(b.id, origin, turn);
  b.solver.ResetParticles(b.id);
  EXPECT_EQ(b.rope->particleCount, count);
  EXPECT_FLOAT_EQ(b.rope->restLength, length);
  for (int i = 0; i < count; ++i) {
    int slot = b.rope->solverIndices[i];
    Vec3 expected = origin + turn * b.rope->layout.positions[i];
    EXPECT_LT(Distance(ParticlePos(b.solver, *b.rope, i), expected), 1e-5f) << i;
    EXPECT_EQ(b.solver.velocities()[slot], Vec4{});
  }
  EXPECT_TRUE(b.solver.IsPinEnabled(b.plug)) << "a pin the cursor released is taken up again";
  EXPECT_EQ(b.solver.PinParticle(b.plug), count - 1);
  ExpectConsistent(b.solver, *b.rope);
}

}  // namespace
