// The solver's arrays as the game's level loader and saver use them: the same inputs give the
// same bits, a state written between steps is where the next step starts, and the display
// state and interpolation events follow the steps.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "rope_test_util.h"

namespace {

using namespace rope_test;

// Two crossed ropes on a board, a rod and a box: every kind of constraint at work.
struct Scene {
  RopeSolver solver;
  std::vector<RopeActorId> actors;
  RopePinId plug;

  Scene() {
    solver.AddPlane({0, 0, 0}, {0, 0, 1});
    solver.AddBox({0.8f, -1.6f, 0.2f}, {0.3f, 0.1f, 0.2f}, Quat::AxisAngle({0, 0, 1}, 0.2f));
    RopeActorDef a, b, rod;
    a.blueprint = LineBlueprint({{0, 1.8f, 0.15f}, {0.8f, 0, 0.15f}, {0, -1.8f, 0.05f}});
    b.blueprint = LineBlueprint({{-1.6f, 0, 0.05f}, {0, -1.2f, 0.05f}, {1.6f, 0, 0.05f}});
    rod.kind = RopeActorKind::Rod;
    rod.blueprint = LineBlueprint({{-1.8f, 1.5f, 0.05f}, {-0.5f, 1.5f, 0.05f}});
    for (const RopeActorDef* def : {&a, &b, &rod}) actors.push_back(solver.CreateActor(*def));
    const RopeActor* ra = solver.GetActor(actors[0]);
    const RopeActor* rb = solver.GetActor(actors[1]);
    solver.AddPin(actors[0], 0, {0, 1.8f, 0.05f});
    plug = solver.AddPin(actors[0], ra->particleCount - 1, {0, -1.8f, 0.05f});
    solver.AddPin(actors[1], 0, {-1.6f, 0, 0.05f});
    solver.AddPin(actors[1], rb->particleCount - 1, {1.6f, 0, 0.05f});
    solver.AddPin(actors[2], 0, {-1.8f, 1.5f, 0.05f});
  }

  // Plug moves, a length change and frames, as a level would see them.
  void Play(int frames, int offset = 0) {
    for (int f = 0; f < frames; ++f) {
      int t = f + offset;
      solver.SetPinTarget(plug, Vec3{0.05f * std::min(t, 40), -1.8f + 0.02f * std::min(t, 40), 0.05f});
      if (t == 50) solver.ChangeLength(actors[1], solver.GetActor(actors[1])->restLength - 0.3f);
      solver.Step(1.0f / 60.0f);
    }
  }
};

template <typename T>
bool SameBits(std::span<const T> a, std::span<const T> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size_bytes()) == 0;
}

// One value's words, compared bit for bit (== would take -0 for 0).
template <typename T>
std::array<uint32_t, sizeof(T) / 4> Bits(const T& v) {
  static_assert(sizeof(T) % 4 == 0);
  return std::bit_cast<std::array<uint32_t, sizeof(T) / 4>>(v);
}

void ExpectSameState(const RopeSolver& a, const RopeSolver& b) {
  EXPECT_TRUE(SameBits(a.positions(), b.positions()));
  EXPECT_TRUE(SameBits(a.velocities(), b.velocities()));
  EXPECT_TRUE(SameBits(a.orientations(), b.orientations()));
  EXPECT_TRUE(SameBits(a.angularVelocities(), b.angularVelocities()));
  EXPECT_TRUE(SameBits(a.renderPositions(), b.renderPositions()));
}

TEST(RopeState, TwoRunsGiveIdenticalArrays) {
  Scene first, second;
  first.Play(120);
  second.Play(120);
  ExpectSameState(first.solver, second.solver);
  // And the run really moved things.
  Scene untouched;
  const RopeSolver& moved = first.solver;
  const RopeSolver& still = untouched.solver;
  EXPECT_FALSE(SameBits(moved.positions(), still.positions()));
}

// Like the level loader and the level search: each actor's particles out of one solver and
// into the other, through the particle API.
void CopyActorState(const RopeSolver& from, RopeSolver& to, const std::vector<RopeActorId>& actors) {
  for (RopeActorId id : actors) {
    RopeParticleState particles;
    ASSERT_TRUE(from.ReadParticles(id, particles));
    ASSERT_EQ(static_cast<int>(particles.positions.size()), from.GetActor(id)->particleCount);
    ASSERT_TRUE(to.WriteParticles(id, particles)) << "actor " << id.index;
  }
}

TEST(RopeState, StateWrittenBetweenStepsIsWhereTheNextStepStarts) {
  Scene original, loaded;
  original.Play(60);
  loaded.Play(20, 500);  // somewhere else entirely
  // The same length change as the original made, so the ropes have the same particles.
  loaded.solver.ChangeLength(loaded.actors[1], loaded.solver.GetActor(loaded.actors[1])->restLength - 0.3f);
  CopyActorState(original.solver, loaded.solver, original.actors);
  original.Play(60, 60);
  loaded.Play(60, 60);
  // Every particle of every actor matches to the bit (idle pool slots hold nothing to compare).
  for (RopeActorId id : original.actors) {
    const RopeActor* a = original.solver.GetActor(id);
    const RopeActor* b = loaded.solver.GetActor(id);
    ASSERT_EQ(a->particleCount, b->particleCount);
    for (int i = 0; i < a->particleCount; ++i) {
      int sa = a->solverIndices[i], sb = b->solverIndices[i];
      EXPECT_EQ(Bits(original.solver.positions()[sa]), Bits(loaded.solver.positions()[sb]))
          << "actor " << id.index << " particle " << i;
      EXPECT_EQ(Bits(original.solver.velocities()[sa]), Bits(loaded.solver.velocities()[sb])) << i;
      EXPECT_EQ(Bits(original.solver.orientations()[sa]), Bits(loaded.solver.orientations()[sb])) << i;
    }
  }
}

// A state for some other rope (a particle more or less, or a rod without its orientations) is
// refused whole: nothing of it reaches the arrays.
TEST(RopeState, ParticlesOfTheWrongCountAreRefusedAndNothingIsWritten) {
  Scene scene;
  scene.Play(30);
  RopeParticleState rope, rod;
  ASSERT_TRUE(scene.solver.ReadParticles(scene.actors[0], rope));
  ASSERT_TRUE(scene.solver.ReadParticles(scene.actors[2], rod));
  EXPECT_TRUE(rope.orientations.empty()) << "plain ropes carry no orientations";
  EXPECT_EQ(rod.orientations.size(), rod.positions.size());
  std::vector<Vec4> before(scene.solver.positions().begin(), scene.solver.positions().end());
  RopeParticleState longer = rope, shorter = rope, moved = rope, bareRod = rod;
  for (Vec4& p : moved.positions) p.x += 1;
  longer.positions.push_back({});
  longer.velocities.push_back({});
  longer.positions.front().x += 1;
  shorter.positions.pop_back();
  shorter.velocities.pop_back();
  shorter.positions.front().x += 1;
  bareRod.orientations.clear();
  bareRod.positions.front().x += 1;
  const struct {
    const char* what;
    RopeActorId actor;
    const RopeParticleState* state;
  } cases[] = {{"a particle more", scene.actors[0], &longer},
               {"a particle fewer", scene.actors[0], &shorter},
               {"a rod without orientations", scene.actors[2], &bareRod},
               {"an unknown actor", RopeActorId{7, 0}, &moved}};
  for (const auto& c : cases) {
    EXPECT_FALSE(scene.solver.WriteParticles(c.actor, *c.state)) << c.what;
    EXPECT_TRUE(SameBits(std::span<const Vec4>(before), std::as_const(scene.solver).positions())) << c.what;
  }
  EXPECT_TRUE(scene.solver.WriteParticles(scene.actors[0], moved));
  RopeParticleState back;
  scene.solver.ReadParticles(scene.actors[0], back);
  EXPECT_EQ(back.positions, moved.positions);
}

TEST(RopeState, WrittenShapeIsTakenAtOnce) {
  RopeSolver solver;
  RopeActorDef def;
  def.blueprint = LineBlueprint({{0, 0, 0}, {4, 0, 0}});
  RopeActorId id = solver.CreateActor(def);
  const RopeActor* rope = solver.GetActor(id);
  // A circle-ish arc at rest, somewhere else.
  for (int i = 0; i < rope->particleCount; ++i) {
    float a = i * rope->layout.spacing / 1.5f;
    solver.positions()[rope->solverIndices[i]] = {10 + 1.5f * std::cos(a), 5 + 1.5f * std::sin(a), 0, 0};
    solver.velocities()[rope->solverIndices[i]] = {};
  }
  solver.Step(1.0f / 60.0f);
  float fall = 9.81f / 3600.0f;  // what one step of gravity can do
  for (int i = 0; i < rope->particleCount; ++i) {
    float a = i * rope->layout.spacing / 1.5f;
    Vec3 written{10 + 1.5f * std::cos(a), 5 + 1.5f * std::sin(a), 0};
    EXPECT_LT(Distance(ParticlePos(solver, *rope, i), written), 2 * fall) << i;
  }
}

TEST(RopeState, InterpolationBlendsTheLastStepAndRaisesEachActorsEvent) {
  RopeSolver solver;
  RopeActorDef def;
  def.blueprint = LineBlueprint({{0, 0, 0}, {1, 0, 0}});
  RopeActorId a = solver.CreateActor(def), b = solver.CreateActor(def);
  std::vector<RopeActorId> seen;
  int selfRemoving = 0;
  int tokenA = solver.SubscribeInterpolation(a, [&](const RopeActor& actor) { seen.push_back(actor.id); });
  solver.SubscribeInterpolation(b, [&](const RopeActor& actor) { seen.push_back(actor.id); });
  int tokenSelf = 0;
  tokenSelf = solver.SubscribeInterpolation(b, [&](const RopeActor& actor) {
    ++selfRemoving;
    actor.solver->UnsubscribeInterpolation(actor.id, tokenSelf);
  });

  std::vector<Vec4> before(solver.positions().begin(), solver.positions().end());
  solver.Step(1.0f / 60.0f);
  const int slot = solver.GetActor(a)->solverIndices.back();
  solver.Interpolate(0.25f);
  Vec4 p0 = before[slot], p1 = solver.positions()[slot], r = solver.renderPositions()[slot];
  EXPECT_NEAR(r.y, p0.y + (p1.y - p0.y) * 0.25f, 1e-6f);
  EXPECT_EQ(seen, (std::vector<RopeActorId>{a, b}));

  solver.UnsubscribeInterpolation(a, tokenA);
  solver.Interpolate(1.0f);
  EXPECT_EQ(solver.renderPositions()[slot], solver.positions()[slot]);
  EXPECT_EQ(seen, (std::vector<RopeActorId>{a, b, b}));
  EXPECT_EQ(selfRemoving, 1);
}

TEST(RopeState, ActorDestroyedByItsOwnEventGoesAfterTheEvent) {
  RopeSolver solver;
  RopeActorDef def;
  def.blueprint = LineBlueprint({{0, 0, 0}, {1, 0, 0}});
  RopeActorId a = solver.CreateActor(def);
  int calls = 0;
  solver.SubscribeInterpolation(a, [&](const RopeActor& actor) {
    ++calls;
    actor.solver->DestroyActor(actor.id);
  });
  solver.Interpolate(1.0f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(solver.GetActor(a), nullptr);
  for (int owner : solver.actorOfSlot()) EXPECT_EQ(owner, -1);
  solver.Step(1.0f / 60.0f);
  solver.Interpolate(1.0f);
  EXPECT_EQ(calls, 1);

  // Its slots serve the next actor, under a new id.
  RopeActorId next = solver.CreateActor(def);
  EXPECT_EQ(next.index, a.index);
  EXPECT_NE(next.generation, a.generation);
  EXPECT_EQ(solver.GetActor(a), nullptr) << "the old id stays dead";
}

}  // namespace
