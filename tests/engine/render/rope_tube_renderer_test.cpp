// A rope body drawn as a tube through its object's mesh renderer: the mesh follows the
// body while it moves, in the object's own space, and is kept while it rests.
#include "engine/render/rope_tube_renderer.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/frame/frame.h"
#include "engine/time/time.h"
#include "tests/support/engine_test.h"

namespace engine {
namespace {

class RopeTubeRendererTest : public test::CleanEngineTest {
 protected:
  void SetUp() override {
    CleanEngineTest::SetUp();
    GameObject* solverObject = CreateGameObject("Solver");
    solver = solverObject->AddComponent<RopeSolverComponent>();
    rope = CreateGameObject("Rope", solverObject->transform());
    rope->SetActive(false);
    rope->transform()->setPosition({2, 1, 0.5f});
    auto* blueprint = rope->AddComponent<RopeBlueprintComponent>();
    blueprint->path = {{0, 0, 0}, {1.2f, 0, 0}};
    blueprint->thickness = 0.1f;
    body = rope->AddComponent<RopeBody>();
    rope->AddComponent<RopePin>()->particle = 0;
    renderer = rope->AddComponent<MeshRenderer>();
    tube = rope->AddComponent<RopeTubeRenderer>();
    tube->sides = 6;
    rope->SetActive(true);
  }
  RopeSolverComponent* solver = nullptr;
  GameObject* rope = nullptr;
  RopeActorComponent* body = nullptr;
  MeshRenderer* renderer = nullptr;
  RopeTubeRenderer* tube = nullptr;
};

TEST_F(RopeTubeRendererTest, TheRenderersMeshFollowsTheBodyInLocalSpace) {
  RunOneFrame(1.0 / 60.0);
  ASSERT_EQ(renderer->mesh, tube->mesh());
  ASSERT_FALSE(renderer->mesh->positions().empty());
  EXPECT_EQ(renderer->mesh->positions().size(), renderer->mesh->normals().size());
  // Every ring vertex lies one radius from the rope's line, which the pinned end holds.
  const Mat4 toWorld = rope->transform()->localToWorldMatrix();
  const Vec3 first = toWorld.MultiplyPoint(renderer->mesh->positions()[0]);
  EXPECT_NEAR(Distance(first, {2, 1, 0.5f}), 0.05f, 0.02f);
  const uint64_t before = renderer->mesh->version();
  for (int i = 0; i < 30; ++i) RunOneFrame(1.0 / 60.0);  // the free end falls
  EXPECT_NE(renderer->mesh->version(), before);
  float lowest = 10;
  for (const Vec3& p : renderer->mesh->positions()) lowest = std::min(lowest, toWorld.MultiplyPoint(p).y);
  EXPECT_LT(lowest, 0.8f);
}

TEST_F(RopeTubeRendererTest, ARopeAtRestKeepsItsTubeUntilItMovesAgain) {
  solver->gravity = {};  // nothing pulls it from where it lies
  for (int i = 0; i < 10; ++i) RunOneFrame(1.0 / 60.0);
  const uint64_t still = renderer->mesh->version();
  for (int i = 0; i < 60; ++i) RunOneFrame(1.0 / 60.0);
  EXPECT_EQ(renderer->mesh->version(), still) << "rebuilt while at rest";
  // Carried along by its object, the tube is rebuilt where the rope is now.
  rope->transform()->setPosition({2, 1.5f, 0.5f});
  RunOneFrame(1.0 / 60.0);
  EXPECT_NE(renderer->mesh->version(), still);
}

TEST_F(RopeTubeRendererTest, ADisabledTubeLeavesTheMeshAlone) {
  RunOneFrame(1.0 / 60.0);
  tube->setEnabled(false);
  const uint64_t version = renderer->mesh->version();
  for (int i = 0; i < 10; ++i) RunOneFrame(1.0 / 60.0);
  EXPECT_EQ(renderer->mesh->version(), version);
}

}  // namespace
}  // namespace engine
