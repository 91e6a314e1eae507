// The rope simulator in a scene: a solver object with a rope under it, described as scene data,
// stepping with the frame loop. What the game's rope, checker, length controller and level
// loader use of it.
#include <gtest/gtest.h>

#include "engine/core/instantiate.h"
#include "engine/core/transform.h"
#include "engine/reflect/scene_data.h"
#include "engine/rope/rope_components.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/status.h"

namespace {

using namespace engine;
using engine::test::RunFrames;

// A board, a solver, and one rope from its knot to a plug, as the game's scene would hold them.
constexpr const char* kScene = R"({"objects": [
  {"name": "Board", "position": [0, 0, 0], "components": [{"type": "RopePlaneCollider"}]},
  {"name": "Knot", "position": [-1, 1, 0.05]},
  {"name": "Plug", "position": [1, 1, 0.05]},
  {"name": "Solver", "components": [{"type": "RopeSolverComponent", "fields": {"substeps": 10}}],
   "children": [
    {"name": "Rope", "position": [-1, 1, 0.05], "components": [
      {"type": "RopeBlueprintComponent", "fields": {"path": [[0, 0, 0], [1, -1.8, 0], [2, 0, 0]], "poolSize": 90}},
      {"type": "RopeBody"},
      {"type": "RopeCursor"},
      {"type": "RopePin", "fields": {"target": "Knot", "particle": 0}},
      {"type": "RopePin", "fields": {"target": "Plug", "particle": -1}}
    ]}
  ]}
]})";

// Loads the scene afresh for each test and keeps plain pointers to its parts, which the scene's
// objects own. The tests change these objects freely, since nothing carries over to the next one.
class RopeComponentsTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::string error;
    // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can use the pointers
    // without checking them again.
    ASSERT_TRUE(engine::test::Ok(SceneData::LoadText(kScene, "rope.scene.json")));
    rope = GameObject::Find("Rope");
    ASSERT_NE(rope, nullptr);
    body = rope->GetComponent<RopeBody>();
    cursor = rope->GetComponent<RopeCursor>();
    // The tests count on the order of the scene data: pins[0] holds the first particle to the knot
    // and pins[1] holds the last one to the plug.
    pins = rope->GetComponents<RopePin>();
    solver = GameObject::Find("Solver")->GetComponent<RopeSolverComponent>();
  }
  // Takes an index along the rope, 0 to particleCount() - 1, and turns it into the solver slot
  // that GetParticlePosition expects.
  Vec3 End(int i) const { return body->GetParticlePosition(body->solverIndices()[i]); }

  GameObject* rope = nullptr;
  RopeBody* body = nullptr;
  RopeCursor* cursor = nullptr;
  std::vector<RopePin*> pins;
  RopeSolverComponent* solver = nullptr;
};

TEST_F(RopeComponentsTest, BodyIsLoadedWithItsBlueprintAsSoonAsItIsLive) {
  // No frame has run yet, so loading must already have happened when the scene went live.
  ASSERT_TRUE(body->isLoaded());
  EXPECT_EQ(body->solver(), solver);
  EXPECT_FALSE(body->usesOrientedParticles());
  EXPECT_GE(body->particleCount(), 60);
  EXPECT_EQ(static_cast<int>(body->solverIndices().size()), body->particleCount());
  // Two equal legs, each 1 across and 1.8 down: 2 * sqrt(4.24), about 4.118.
  float path = 2 * std::sqrt(1.0f + 1.8f * 1.8f);
  EXPECT_NEAR(body->restLength(), path, 1e-3f);
  // The blueprint is in the body's own space: its first particle sits at the body's position.
  const Vec4& first = solver->solver().positions()[body->solverIndices()[0]];
  EXPECT_NEAR(first.x, -1, 1e-5f);
  EXPECT_NEAR(first.y, 1, 1e-5f);
}

// The body's own particle access is the solver's, while it is loaded; unloaded it reads and
// writes nothing.
TEST_F(RopeComponentsTest, ReadsAndWritesItsParticlesOnlyWhileLoaded) {
  RopeParticleState particles;
  ASSERT_TRUE(body->ReadParticles(particles));
  ASSERT_EQ(static_cast<int>(particles.positions.size()), body->particleCount());
  particles.positions[3] = Vec4(0.5f, 2, 0.25f, 0);
  ASSERT_TRUE(body->WriteParticles(particles));
  // Read straight from the solver's array to show that the write went through. No step runs in
  // between, so the values must match exactly.
  const Vec4& written = solver->solver().positions()[body->solverIndices()[3]];
  EXPECT_EQ(written.x, 0.5f);
  EXPECT_EQ(written.z, 0.25f);
  // One velocity fewer than there are particles makes the lists disagree.
  particles.velocities.pop_back();
  EXPECT_FALSE(body->WriteParticles(particles)) << "a list that does not fit writes nothing";
  rope->SetActive(false);
  EXPECT_FALSE(body->ReadParticles(particles));
  EXPECT_FALSE(body->WriteParticles(particles));
}

TEST_F(RopeComponentsTest, HangsBetweenItsPinsAndRaisesItsEventEveryFrame) {
  int events = 0;
  RopeActorComponent* seen = nullptr;
  int token = body->SubscribeInterpolation([&](RopeActorComponent& a) {
    ++events;
    seen = &a;
  });
  RunFrames(120);
  // Once per frame, not once per substep: the scene asks for 10 substeps, yet 120 frames give 120
  // calls.
  EXPECT_EQ(events, 120);
  EXPECT_EQ(seen, body);
  EXPECT_LT(Distance(End(0), {-1, 1, 0.05f}), 0.01f);
  EXPECT_LT(Distance(End(body->particleCount() - 1), {1, 1, 0.05f}), 0.01f);
  // Both pins are at y = 1 and 2 apart, while the rope is about 4.1 long, so the slack has to hang
  // well below them.
  EXPECT_LT(End(body->particleCount() / 2).y, 0.0f) << "it sags";

  body->UnsubscribeInterpolation(token);
  RunFrames(2);
  EXPECT_EQ(events, 120);
}

TEST_F(RopeComponentsTest, PlugEndFollowsThePlugTransform) {
  RunFrames(30);
  // Only the transform is moved; the pin has to pick up its target's new position by itself while
  // frames run.
  GameObject::Find("Plug")->transform()->setPosition({0.5f, 0, 0.05f});
  RunFrames(2);
  EXPECT_LT(Distance(End(body->particleCount() - 1), {0.5f, 0, 0.05f}), 0.01f);
}

TEST_F(RopeComponentsTest, CursorReelsTheRopeInAndThePlugLetsGo) {
  RunFrames(30);
  ASSERT_TRUE(pins[1]->isAttached());
  // The game's free sequence: 4 units a second, one change a frame.
  for (int frame = 0; frame < 120 && body->restLength() > 0.05f; ++frame) {
    cursor->ChangeLength(body->restLength() - 4.0f / 60.0f);
    RunFrames(1);
  }
  EXPECT_LE(body->restLength(), 0.05f);
  // Only the plug's pin gives way when the rope is reeled in; the knot's pin must keep holding.
  EXPECT_FALSE(pins[1]->isAttached());
  EXPECT_TRUE(pins[0]->isAttached());
  // A negative length is accepted and clamped to exactly 0.
  cursor->ChangeLength(-1);
  EXPECT_EQ(body->restLength(), 0.0f);

  // Resetting restores the blueprint's length and also attaches the released plug pin again, with
  // no frame needed in between.
  body->ResetParticles();
  EXPECT_NEAR(body->restLength(), 2 * std::sqrt(1.0f + 1.8f * 1.8f), 1e-3f);
  EXPECT_TRUE(pins[1]->isAttached());
}

TEST_F(RopeComponentsTest, InactiveBodyLeavesTheSolverAndComesBackWhenActive) {
  RunFrames(10);
  rope->SetActive(false);
  EXPECT_FALSE(body->isLoaded());
  EXPECT_EQ(body->particleCount(), 0);
  // An unloaded body answers a position query with the zero vector instead of reading a solver
  // slot.
  EXPECT_EQ(body->GetParticlePosition(0), Vec3{});
  RunFrames(2);
  rope->SetActive(true);
  ASSERT_TRUE(body->isLoaded());
  RunFrames(60);
  EXPECT_LT(Distance(End(body->particleCount() - 1), {1, 1, 0.05f}), 0.01f) << "pins hold it again";
}

TEST_F(RopeComponentsTest, StateWrittenIntoTheArraysIsWhereTheNextFrameStarts) {
  RunFrames(120);
  RopeSolver& s = solver->solver();
  // The level loader's way, slot by slot: the settled sag mirrored above the pins, at rest.
  std::vector<Vec3> saved;
  for (int i = 0; i < body->particleCount(); ++i) {
    int slot = body->solverIndices()[i];
    Vec4 p = s.positions()[slot];
    // Mirrors the height about y = 1, where the pins are: a particle at -0.5 goes to 2.5, while
    // one at a pin stays put. The other components of the copied Vec4 are written back unchanged.
    p.y = 2.0f - p.y;
    s.positions()[slot] = p;
    // Without this, leftover speed from the settled rope would carry the particles away from the
    // written shape.
    s.velocities()[slot] = {};
    saved.push_back({p.x, p.y, p.z});
  }
  RunFrames(1);
  for (int i = 0; i < body->particleCount(); ++i) {
    const Vec4& p = s.positions()[body->solverIndices()[i]];
    EXPECT_LT(Distance({p.x, p.y, p.z}, saved[i]), 0.01f) << i;
  }
  // The loop above read the solver's array; this goes through GetParticlePosition, so the position
  // the body reports must follow the write as well.
  EXPECT_GT(End(body->particleCount() / 2).y, 1.5f) << "drawn where it was written";
}

TEST_F(RopeComponentsTest, RopeMadeFromAnInactiveTemplateLoadsOnActivation) {
  rope->SetActive(false);
  // The copy is placed under the solver object, like the original, and stays unloaded because its
  // template was inactive.
  GameObject* copy = Instantiate(rope, solver->transform());
  RopeBody* copyBody = copy->GetComponent<RopeBody>();
  EXPECT_FALSE(copyBody->isLoaded());
  copy->SetActive(true);
  ASSERT_TRUE(copyBody->isLoaded());
  // The original must be loaded again before the comparison, since an inactive body has no
  // particles and no slots to compare.
  rope->SetActive(true);
  EXPECT_EQ(copyBody->particleCount(), body->particleCount()) << "same template, same particles";
  EXPECT_NE(copyBody->solverIndices()[0], body->solverIndices()[0]) << "its own slots";
}

TEST_F(RopeComponentsTest, ImpostorsComeFromTheBodyInItsEvent) {
  ImpostorMeshBuilder impostors;
  body->SubscribeInterpolation([&](RopeActorComponent& a) { impostors.Update(a.actor()); });
  RunFrames(1);
  ASSERT_EQ(impostors.meshes().size(), 1u);
  // Each particle contributes four vertices, all in a single mesh for a rope of this size.
  EXPECT_EQ(impostors.meshes()[0].VertexCount(), 4 * body->particleCount());
  EXPECT_EQ(impostors.meshes()[0].positions[0], End(0));
  rope->SetActive(false);
  // Updating from a body that has left the solver must clear the old meshes, so that no stale rope
  // stays behind.
  impostors.Update(body->actor());
  EXPECT_TRUE(impostors.meshes().empty());
}

}  // namespace
