// The authored game scene: it loads, its managers are wired, the sockets stand in a row
// left to right with their anchors, every rope template has its parts, and the figure
// beside the board shows the "state" it is given.
#include <gtest/gtest.h>

#include <set>

#include "app/game_setup.h"
#include "check/rod_check_box_collider_2d.h"
#include "check/rod_checker.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/ui/animator.h"
#include "game/clips_controller.h"
#include "game/nut_controller.h"
#include "levels/levels_manager.h"
#include "persist/game_manager.h"
#include "persist/game_settings.h"
#include "tests/game/game_run.h"

namespace quorl::test {
namespace {

// Loads the authored scene afresh for each test and inspects it through the managers' instances.
// The first tests read references, positions and templates without running a frame, so they see
// the scene as loaded; the last two run frames to let a level load and play start. Asserts guard
// pointers and sizes that later lines use, while expectations let the remaining checks go on.
class SceneTest : public GameRunTest {
 protected:
  void SetUp() override {
    GameRunTest::SetUp();
    LoadGameScene();
  }
};

TEST_F(SceneTest, TheManagersAreThereAndWired) {
  EXPECT_NE(QuorlGame::instance(), nullptr);
  EXPECT_EQ(QuorlGame::instance()->gameObject()->name, "Quorl");
  EXPECT_NE(GameManager::instance(), nullptr);
  ASSERT_NE(GameController::instance(), nullptr);
  EXPECT_NE(GameController::instance()->_confettiPrefab, nullptr);
  // No frame has run yet, so play has not begun and the board must not take taps.
  EXPECT_FALSE(GameController::instance()->isControllable);
  ASSERT_NE(LevelsManager::instance(), nullptr);
  EXPECT_EQ(LevelsManager::maxLevel(), 29);
  EXPECT_NE(LevelsManager::instance()->woman, nullptr);
  // Two managers refer to the figure, and both must hold the same object.
  EXPECT_EQ(QuorlGame::instance()->woman, LevelsManager::instance()->woman);
  ASSERT_NE(RopeManager::instance(), nullptr);
  EXPECT_NE(RopeManager::instance()->solver->GetComponent<engine::RopeSolverComponent>(), nullptr);
  EXPECT_NE(GameSettings::instance(), nullptr);
  ASSERT_NE(LevelsDatabase::instance(), nullptr);
  EXPECT_GE(LevelsDatabase::instance()->levelModels().size(), 5u);
}

// Neighbouring ropes are 0.4 apart, as are the sockets; a lifted plug hovers in front.
TEST_F(SceneTest, SixOrMoreSocketsInARowLeftToRight) {
  const auto& sockets = PlugPlacesManager::instance()->plugPlaces;
  ASSERT_GE(sockets.size(), 6u);
  for (size_t k = 0; k < sockets.size(); ++k) {
    PlugPlace* s = sockets[k].get();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->pluggedPlace && s->unplugPlace);
    EXPECT_NE(s->GetComponent<engine::BoxCollider>(), nullptr);
    const engine::Vec3 seat = s->pluggedPlace->position(), lift = s->unplugPlace->position();
    EXPECT_GT(lift.z, seat.z + 0.5f) << "socket " << k;
    // Socket 0 has no neighbour to its left. The differences are signed, so the check covers order
    // as well as spacing: six sockets span 5 x 0.4 = 2.0 from first seat to last.
    if (k > 0) {
      const engine::Vec3 previous = sockets[k - 1]->pluggedPlace->position();
      EXPECT_NEAR(seat.x - previous.x, 0.4f, 1e-4f);
      EXPECT_NEAR(seat.y, previous.y, 1e-4f);
    }
  }
}

TEST_F(SceneTest, EveryRopeTemplateHasItsParts) {
  const auto& templates = RopeManager::instance()->ropePref;
  ASSERT_EQ(templates.size(), 4u);
  std::set<std::string> colours;
  for (const auto& t : templates) {
    SCOPED_TRACE(t->name);
    // Templates stay dark, as the ropes on the board are made from them; GetComponent still finds
    // their parts.
    EXPECT_FALSE(t->activeSelf());
    Rope* rope = t->GetComponent<Rope>();
    ASSERT_NE(rope, nullptr);
    EXPECT_EQ(rope->simRope.get(), t->GetComponent<engine::RopeActorComponent>());
    ASSERT_NE(rope->rodPlugger, nullptr);
    // The back link must lead to this template's own rope; the rodChecker is held to the same
    // below.
    EXPECT_EQ(rope->rodPlugger->rodHost, rope);
    EXPECT_NE(rope->rodPlugger->GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_NE(rope->rodPlugger->GetComponent<engine::MeshRenderer>(), nullptr);
    ASSERT_NE(rope->rodChecker, nullptr);
    EXPECT_EQ(rope->rodChecker->_hostRope, rope);
    ASSERT_NE(rope->rodChecker->_box2DCheckPrefab, nullptr);
    auto* box = rope->rodChecker->_box2DCheckPrefab->GetComponent<RodCheckBoxCollider2D>();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->bc2D(), nullptr);
    EXPECT_NE(rope->ropeLengthController, nullptr);
    EXPECT_NE(t->GetComponent<engine::RopeCursor>(), nullptr);
    EXPECT_NE(rope->tangleParticleEffectKnut, nullptr);
    EXPECT_NE(rope->tangleParticleEffectPlugger, nullptr);
    EXPECT_NE(rope->knut, nullptr);
    EXPECT_NE(rope->nut, nullptr);
    EXPECT_NE(ClipsController::PrefabAlternatives(t.get()), nullptr);
    EXPECT_GE(ClipsController::PrefabAlternatives(t.get())->childCount(), 3);
    // Long enough to reach the farthest socket from its knot.
    auto* blueprint = t->GetComponent<engine::RopeBlueprintComponent>();
    ASSERT_NE(blueprint, nullptr);
    const engine::Color c = blueprint->color;
    // The three channels joined as text form the key, so two templates of the same colour collapse
    // into one entry and the final count falls below 4.
    colours.insert(std::to_string(c.r) + std::to_string(c.g) + std::to_string(c.b));
    EXPECT_GT(engine::PathLength(blueprint->path), 3.8f);
  }
  EXPECT_EQ(colours.size(), 4u);
}

TEST_F(SceneTest, TheFigureCheersForStateOneAndWaitsForStateTwo) {
  engine::GameObject* woman = LevelsManager::instance()->woman.get();
  auto* animator = woman->GetComponent<engine::Animator>();
  ASSERT_NE(animator, nullptr);
  // The two poses are separate children looked up by name, so renaming either in the scene fails
  // the assert below.
  engine::Transform* up = woman->transform()->Find("ArmsUp");
  engine::Transform* down = woman->transform()->Find("ArmsDown");
  ASSERT_TRUE(up && down);
  RunFrames(3);  // the level loads: state 2
  EXPECT_EQ(animator->GetInteger("state"), 2);
  // Each state has to show one pose and hide the other, hence both objects are checked before and
  // after the change.
  EXPECT_FALSE(up->gameObject()->activeSelf());
  EXPECT_TRUE(down->gameObject()->activeSelf());
  animator->SetInteger("state", 1);
  RunFrames(2);
  EXPECT_TRUE(up->gameObject()->activeSelf());
  EXPECT_FALSE(down->gameObject()->activeSelf());
}

TEST_F(SceneTest, TheStoredLevelIsOnTheBoardAndTangled) {
  RunFrames(1);
  // Guards the zero below, which an empty board would satisfy without any tangle.
  ASSERT_GE(RopeManager::instance()->ropes().size(), 2u);
  RunSeconds(1.5);  // play has started; a clear rope would have been reported by now
  EXPECT_EQ(QuorlGame::instance()->totalFree(), 0);
  // Rules out another cause of a zero count, that play never started.
  EXPECT_TRUE(QuorlGame::instance()->isPlayable());
}

}  // namespace
}  // namespace quorl::test
