// The solver's results pinned bit for bit: boards played by a fixed script, their arrays hashed
// each second and compared with the hashes of the physics the shipped levels were proven on.
// A faster solver must give these same bits; a deliberate change of the physics re-proves the
// levels and stores the new hashes printed on failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rope_test_util.h"

namespace {

using namespace rope_test;

uint64_t Fnv1a(uint64_t h, const void* data, size_t bytes) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

template <typename T>
uint64_t HashSpan(uint64_t h, std::span<const T> values) {
  return Fnv1a(h, values.data(), values.size_bytes());
}

uint64_t HashSolver(const RopeSolver& s) {
  uint64_t h = 1469598103934665603ull;
  h = HashSpan(h, s.positions());
  h = HashSpan(h, s.velocities());
  h = HashSpan(h, s.orientations());
  h = HashSpan(h, s.angularVelocities());
  return HashSpan(h, s.renderPositions());
}

// Ropes pinned at their knot and their plug, bowed sideways at the middle: how each board below
// lays its ropes out.
struct PinnedRopes {
  RopeSolver solver;
  std::vector<RopeActorId> ropes;
  std::vector<RopePinId> plugs;
  std::vector<Vec3> plugHome;

  void AddRope(Vec3 knot, Vec3 bow, Vec3 plug, int extraPool = 0) {
    RopeActorDef def;
    def.blueprint = LineBlueprint({knot, (knot + plug) * 0.5f + bow, plug}, extraPool);
    RopeActorId id = solver.CreateActor(def);
    ropes.push_back(id);
    solver.AddPin(id, 0, knot);
    plugs.push_back(solver.AddPin(id, solver.GetActor(id)->particleCount - 1, plug));
    plugHome.push_back(plug);
  }
};

// The game's board: four crossed ropes of 61 particles between knots and plugs over the board's
// plane, a box on the way, a rod; one plug is lifted, carried over the others and seated again
// while another rope is reeled in and out.
struct GameBoard : PinnedRopes {
  GameBoard() {
    solver.AddPlane({0, 0, 0}, {0, 0, 1});
    solver.AddBox({0.9f, -1.0f, 0.15f}, {0.25f, 0.1f, 0.15f}, Quat::AxisAngle({0, 0, 1}, 0.3f));
    const int perm[4] = {2, 3, 0, 1};
    for (int i = 0; i < 4; ++i) {
      Vec3 knot{-0.9f + 0.6f * i, 1.6f, 0.05f};
      Vec3 plug{-0.9f + 0.6f * perm[i], -1.6f, 0.05f + 0.1f * (i % 2)};
      Vec3 bow{0.5f * (i % 2 ? 1.0f : -1.0f), 0, 0};
      AddRope(knot, bow, plug, 12);
    }
    RopeActorDef rod;
    rod.kind = RopeActorKind::Rod;
    rod.blueprint = LineBlueprint({{-1.8f, 1.2f, 0.05f}, {-0.6f, 0.2f, 0.05f}});
    RopeActorId rodId = solver.CreateActor(rod);
    solver.AddPin(rodId, 0, {-1.8f, 1.2f, 0.05f});
  }

  void Frame(int f) {
    // Plug 0 lifts (frames 30-60), crosses to plug 2's side (60-150) and comes down (150-180).
    Vec3 from = plugHome[0], to = plugHome[2] + Vec3{0.2f, 0.1f, 0};
    float lift = f < 30 ? 0.0f : f < 60 ? (f - 30) / 30.0f : f < 150 ? 1.0f : f < 180 ? (180 - f) / 30.0f : 0.0f;
    float across = f < 60 ? 0.0f : f < 150 ? (f - 60) / 90.0f : 1.0f;
    solver.SetPinTarget(plugs[0], Lerp(from, to, across) + Vec3{0, 0, 1.0f * lift});
    if (f == 100) solver.ChangeLength(ropes[3], solver.GetActor(ropes[3])->restLength - 0.4f);
    if (f == 220) solver.ChangeLength(ropes[3], solver.GetActor(ropes[3])->restLength + 0.6f);
    solver.Step(1.0f / 60.0f);
    solver.Interpolate(1.0f);
  }
};

// Many long ropes piled across each other, tiled like the stress benchmark: every broad-phase
// path at work (self contacts, shared cells, fast plugs).
struct Pile : PinnedRopes {
  Pile() {
    solver.AddPlane({0, 0, 0}, {0, 0, 1});
    const int perm[4] = {2, 3, 0, 1};
    for (int r = 0; r < 12; ++r) {
      int group = r / 4, i = r % 4;
      float gx = group * 3.0f;
      Vec3 knot{gx - 0.9f + 0.6f * i, 0, 0.05f};
      Vec3 plug{gx - 0.9f + 0.6f * perm[i], -5.0f, 0.05f + 0.1f * (i % 2)};
      Vec3 bow{1.2f * (i % 2 ? 1.0f : -1.0f), 0, 0};
      AddRope(knot, bow, plug);
    }
  }

  void Frame(int f) {
    for (size_t p = 0; p < plugs.size(); p += 4)
      solver.SetPinTarget(plugs[p], plugHome[p] + Vec3{1.2f * std::sin(f * 0.07f), 0.9f * std::sin(f * 0.043f), 0});
    solver.Step(1.0f / 60.0f);
    solver.Interpolate(1.0f);
  }
};

// Ropes and rods of a few shared lengths, reeled in and out together and one by one: chains of
// one length are solved side by side, so the groups of four, three, two and one, the particles
// the cursor adds on top of each other and the rods must all keep the bits of one chain alone.
struct Groups : PinnedRopes {
  Groups() {
    solver.AddPlane({0, 0, 0}, {0, 0, 1});
    // Same shapes side by side, so each class has one particle count: 4, 3, 2 and 1 ropes.
    const int shape[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 3};
    const Vec3 drop[] = {{0.6f, -2.4f, 0}, {-0.5f, -1.8f, 0.1f}, {0.3f, -1.2f, 0}, {-0.2f, -2.0f, 0.1f}};
    for (int r = 0; r < 10; ++r) {
      Vec3 knot{-2.0f + 0.45f * r, 1.5f, 0.05f};
      Vec3 plug = knot + drop[shape[r]];
      Vec3 bow{0.6f * (shape[r] % 2 ? 1.0f : -1.0f), 0, 0};
      AddRope(knot, bow, plug, 20);
    }
    // Particles on top of each other (segments of no length): a run in the middle of one rope
    // of the four, the whole of one of the two.
    RopeParticleState state;
    solver.ReadParticles(ropes[1], state);
    for (int i = 11; i <= 20; ++i) state.positions[i] = state.positions[10];
    solver.WriteParticles(ropes[1], state);
    solver.ReadParticles(ropes[7], state);
    for (Vec4& p : state.positions) p = state.positions[0];
    solver.WriteParticles(ropes[7], state);
    for (int r = 0; r < 3; ++r) {
      RopeActorDef rod;
      rod.kind = RopeActorKind::Rod;
      Vec3 from{-2.0f + 0.5f * r, -2.0f, 0.3f};
      rod.blueprint = LineBlueprint({from, from + Vec3{0.9f, 0.5f, 0}});
      RopeActorId id = solver.CreateActor(rod);
      solver.AddPin(id, 0, from);
    }
  }

  void Frame(int f) {
    for (size_t p = 0; p < plugs.size(); p += 3)
      solver.SetPinTarget(plugs[p], plugHome[p] + Vec3{0.8f * std::sin(f * 0.06f), 0.5f * std::sin(f * 0.037f), 0});
    if (f == 40 || f == 130)  // the four long ropes together
      for (int r = 0; r < 4; ++r)
        solver.ChangeLength(ropes[r], solver.GetActor(ropes[r])->restLength + (f == 40 ? -0.5f : 0.9f));
    if (f == 70) solver.ChangeLength(ropes[5], solver.GetActor(ropes[5])->restLength + 0.3f);
    solver.Step(1.0f / 60.0f);
    solver.Interpolate(1.0f);
  }
};

template <typename Scene>
std::vector<uint64_t> HashesEachSecond(int seconds) {
  Scene scene;
  std::vector<uint64_t> hashes;
  for (int f = 0; f < seconds * 60; ++f) {
    scene.Frame(f);
    if ((f + 1) % 60 == 0) hashes.push_back(HashSolver(scene.solver));
  }
  return hashes;
}

void ExpectHashes(const std::vector<uint64_t>& got, const std::vector<uint64_t>& want) {
  std::string listed;
  for (uint64_t h : got) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llxull, ", static_cast<unsigned long long>(h));
    listed += text;
  }
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i], want[i]) << "second " << i + 1 << " differs; this run's hashes: " << listed;
}

TEST(RopeGolden, TheGameBoardKeepsItsBits) {
  ExpectHashes(HashesEachSecond<GameBoard>(5), {0x2de9984045d7bf81ull, 0x7915ce5af361f683ull, 0x1847d4b879ade7b3ull,
                                                0xc497fdecae32fa5aull, 0xd4a00f3e1cbb448aull});
}

TEST(RopeGolden, APileOfLongRopesKeepsItsBits) {
  ExpectHashes(HashesEachSecond<Pile>(4),
               {0x57b63052dc872beeull, 0x747aee365e3ffea5ull, 0xb2504eee23205b68ull, 0x8b46cb1073519889ull});
}

TEST(RopeGolden, ChainsOfSharedLengthsKeepTheirBits) {
  ExpectHashes(HashesEachSecond<Groups>(4),
               {0x565944ad4f3a8a26ull, 0xefce24a84837e092ull, 0x0194ba1ff040394eull, 0x72dbc26bcf8066ecull});
}

}  // namespace
