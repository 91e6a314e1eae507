// Ropes under gravity: hanging between two pins, hanging from one, swinging and settling.
#include <gtest/gtest.h>

#include "rope_test_util.h"

namespace {

using namespace rope_test;

// Simulates ropes and a rod pinned at one or both ends, then checks the shape, length and speed
// they end up with. Each test builds a solver, creates an actor from a sampled line, adds the
// pins, takes steps of 1/60 s and reads the particles back through the actor's slot table. The
// two-pin test gets its substeps and gap from a HangCase row, while the one-pin tests hold their
// own values. Lengths are compared with the actor's rest lengths, so sampling error in the path
// does not count as stretch.
struct HangCase {
  const char* name;
  int substeps;
  float pinGap;  // distance between the pins
};

class RopeHangsBetweenPins : public ::testing::TestWithParam<HangCase> {};

TEST_P(RopeHangsBetweenPins, SagsBelowThePinsAndKeepsItsLength) {
  const HangCase& c = GetParam();
  RopeSolverSettings settings;
  settings.substeps = c.substeps;
  RopeSolver solver(settings);
  // Each leg of the V is the hypotenuse over half the gap and the drop, fixed at 2, so the gap
  // changes the slack but not the length. A gap of 2.4 gives half 1.2 and a drop of sqrt(4 - 1.44)
  // = 1.6. A gap above 4 would take the root of a negative number.
  float half = c.pinGap * 0.5f;
  RopeActorDef def;
  // A V of length 4 between the pins; it relaxes into a catenary.
  def.blueprint = LineBlueprint({{-half, 0, 0}, {0, -std::sqrt(4 - half * half), 0}, {half, 0, 0}});
  RopeActorId id = solver.CreateActor(def);
  const RopeActor* rope = solver.GetActor(id);
  ASSERT_GE(rope->particleCount, 60);
  solver.AddPin(id, 0, {-half, 0, 0});
  solver.AddPin(id, rope->particleCount - 1, {half, 0, 0});
  RunFor(solver, 10.0f);

  float lowest = 0;
  // The two end particles are left out: they are pinned at y = 0, where the strict comparison
  // below would fail.
  for (int i = 1; i + 1 < rope->particleCount; ++i) {
    Vec3 p = ParticlePos(solver, *rope, i);
    EXPECT_LT(p.y, 0.0f) << "particle " << i << " is above the line between the pins";
    lowest = std::min(lowest, p.y);
  }
  EXPECT_LT(lowest, -0.4f);
  EXPECT_NEAR(CurrentLength(solver, *rope) / rope->restLength, 1.0f, 0.01f);
  EXPECT_LT(MaxSpeed(solver, *rope), 0.05f) << "settled";
}

// The last argument turns each row's name into the test's suffix, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RopeHangsBetweenPins,
                         ::testing::Values(HangCase{"slack", 10, 2.4f}, HangCase{"nearlyTaut", 10, 3.6f},
                                           HangCase{"fewestSubsteps", 8, 3.0f}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(RopeHangsFromOnePin, StretchesLessThanOnePercent) {
  for (int particles : {61, 128}) {
    RopeSolver solver;
    RopeActorDef def;
    // Particles sit thickness / resolution = 0.1 / 1.5 apart, so a count fixes the length: 61
    // particles need 60 gaps, or 4 units, and 128 need about 8.47.
    float length = (particles - 1) * 0.1f / 1.5f;
    def.blueprint = LineBlueprint({{0, 0, 0}, {0, -length, 0}});
    RopeActorId id = solver.CreateActor(def);
    const RopeActor* rope = solver.GetActor(id);
    ASSERT_EQ(rope->particleCount, particles);
    solver.AddPin(id, 0, {0, 0, 0});
    RunFor(solver, 3.0f);
    EXPECT_NEAR(CurrentLength(solver, *rope) / rope->restLength, 1.0f, 0.01f) << particles << " particles";
  }
}

// After 10 s of swinging down from level, a rope pinned at one end is as long as it was laid, to
// within float rounding: the whole rope (lengths summed in double) and its worst segment. The
// bounds sit a little above what the solve reaches, so one that converges less fails here.
struct StretchCase {
  const char* name;
  int particles;
  bool collisions;
  // Both bounds are relative. For the 128-particle chain, 1e-6 of 8.47 units allows about 8.5e-6
  // in total, and 2.5e-5 of one spacing allows about 1.7e-6 in a segment.
  double wholeBound, segmentBound;
};

TEST(RopeHangsFromOnePin, KeepsItsLengthAfterSwingingDown) {
  const StretchCase cases[] = {
      {"the benchmark's chain", 128, false, 1e-6, 2.5e-5},
      {"a rope of the board", 61, true, 5e-7, 1e-5},
  };
  for (const StretchCase& c : cases) {
    RopeSolverSettings settings;
    settings.collisions = c.collisions;
    RopeSolver solver(settings);
    RopeActorDef def;
    def.blueprint = LineBlueprint({{0, 0, 0}, {(c.particles - 1) * (0.1f / 1.5f), 0, 0}});
    def.collides = def.selfCollides = c.collisions;
    RopeActorId id = solver.CreateActor(def);
    const RopeActor* rope = solver.GetActor(id);
    ASSERT_EQ(rope->particleCount, c.particles) << c.name;
    solver.AddPin(id, 0, {0, 0, 0});
    RunFor(solver, 10.0f);
    double length = 0, rest = 0, worst = 0;
    for (int i = 0; i + 1 < rope->particleCount; ++i) {
      Vec3 a = ParticlePos(solver, *rope, i), b = ParticlePos(solver, *rope, i + 1);
      // Casting one operand makes each subtraction run in double; a float difference could add
      // rounding comparable to the bounds being checked.
      double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
      double segment = std::sqrt(dx * dx + dy * dy + dz * dz);
      length += segment;
      rest += rope->restLengths[i];
      // The absolute value counts a shortened segment as much as a stretched one. In the whole
      // length the two could cancel out, which is why the worst segment is tracked separately.
      worst = std::max(worst, std::fabs(segment / rope->restLengths[i] - 1.0));
    }
    EXPECT_LT(std::fabs(length / rest - 1.0), c.wholeBound) << c.name;
    EXPECT_LT(worst, c.segmentBound) << c.name;
  }
}

TEST(RopeHangsFromOnePin, SwingsDownThenSettlesBelowThePin) {
  RopeSolver solver;
  RopeActorDef def;
  def.blueprint = LineBlueprint({{0, 0, 0}, {4, 0, 0}});
  RopeActorId id = solver.CreateActor(def);
  const RopeActor* rope = solver.GetActor(id);
  solver.AddPin(id, 0, {0, 0, 0});
  const int end = rope->particleCount - 1;

  // The leftmost value starts at 4, where the free end is laid, and both extremes are kept over
  // 240 frames, since the swing may pass them between any two checks made at the end.
  float lowestEnd = 0, leftmostEnd = 4;
  for (int frame = 0; frame < 60 * 4; ++frame) {
    solver.Step(1.0f / 60.0f);
    Vec3 p = ParticlePos(solver, *rope, end);
    lowestEnd = std::min(lowestEnd, p.y);
    leftmostEnd = std::min(leftmostEnd, p.x);
  }
  EXPECT_LT(lowestEnd, -3.5f) << "the free end swings down";
  EXPECT_LT(leftmostEnd, -0.5f) << "and on past the pin";

  RunFor(solver, 12.0f);
  EXPECT_LT(MaxSpeed(solver, *rope), 0.02f);
  Vec3 p = ParticlePos(solver, *rope, end);
  EXPECT_NEAR(p.x, 0.0f, 0.05f);
  EXPECT_NEAR(p.y, -rope->restLength, 0.04f);
}

TEST(RopeHangsFromOnePin, RodSwingsAndHangsWithUnitFrames) {
  RopeSolver solver;
  RopeActorDef def;
  def.kind = RopeActorKind::Rod;
  def.bendCompliance = 0.05f;
  def.blueprint = LineBlueprint({{0, 0, 0}, {2, 0, 0}});
  RopeActorId id = solver.CreateActor(def);
  const RopeActor* rod = solver.GetActor(id);
  ASSERT_TRUE(rod->usesOrientedParticles());
  solver.AddPin(id, 0, {0, 0, 0});
  float lowestEnd = 0;
  bool turned = false;
  for (int frame = 0; frame < 60 * 12; ++frame) {
    solver.Step(1.0f / 60.0f);
    lowestEnd = std::min(lowestEnd, ParticlePos(solver, *rod, rod->particleCount - 1).y);
    const Vec4& w = solver.angularVelocities()[rod->solverIndices[rod->particleCount / 2]];
    // The flag latches, because the middle frame turns fast only during part of the swing. The rod
    // moves in the xy plane, so its turning shows in the z component.
    turned |= std::fabs(w.z) > 0.5f;
  }
  EXPECT_LT(lowestEnd, -1.0f) << "it swings down";
  EXPECT_TRUE(turned) << "its frames turn as it swings";
  EXPECT_LT(ParticlePos(solver, *rod, rod->particleCount - 1).y, -1.5f) << "and hangs";
  EXPECT_NEAR(CurrentLength(solver, *rod) / rod->restLength, 1.0f, 0.01f);
  // The last particle is skipped because no segment follows it to compare its frame with.
  for (int i = 0; i + 1 < rod->particleCount; ++i) {
    Quat q = solver.orientations()[rod->solverIndices[i]];
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f);
    // Each frame's z axis runs along its segment.
    Vec3 along = (ParticlePos(solver, *rod, i + 1) - ParticlePos(solver, *rod, i)).Normalized();
    // For unit vectors, a dot product above 0.95 keeps the frame's axis within about 18 degrees of
    // the segment.
    EXPECT_GT(Dot(q * Vec3{0, 0, 1}, along), 0.95f) << "particle " << i;
  }
}

}  // namespace
