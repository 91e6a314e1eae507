// Play on the authored scene: the rope length keys are a debugging aid and never drop a
// rope through the ledge; a restart rebuilds the level from its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "app/game_setup.h"
#include "check/rod_checker.h"
#include "engine/input/input.h"
#include "engine/io/folders.h"
#include "engine/io/resources.h"
#include "engine/rope/solver.h"
#include "levels/levels_manager.h"
#include "persist/game_settings.h"
#include "persist/kel_game_utilities.h"
#include "tests/game/board_fixture.h"

namespace quorl::test {
namespace {

class ScenePlay : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    engine::Folders::SetAssetRoot(QUORL_SOURCE_ASSETS);
    engine::Resources::Init(QUORL_SOURCE_ASSETS);
    engine::AppOptions options;
    std::string error;
    ASSERT_TRUE(SetupGame(options, &error)) << error;
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow(0, &error)) << error;
    game = QuorlGame::instance();
    roster = RopeManager::instance();
    socketList = PlugPlacesManager::instance();
    RunSeconds(0.6);  // the cover fades and play starts
    ASSERT_TRUE(game->isInPlay());
  }
  void TearDown() override {
    TaviDebug::SetCommandLineDebug(false);
    engine::Input::SetKey(engine::Key::W, false);
    BoardTest::TearDown();
  }
  // The lowest particle of every rope on the board.
  float LowestParticle() const {
    float lowest = std::numeric_limits<float>::max();
    for (const auto& r : roster->ropes()) {
      if (!r || !r->gameObject()->activeInHierarchy() || !r->simRope) continue;
      const engine::RopeActorComponent* body = r->simRope.get();
      for (int slot : body->solverIndices().first(body->particleCount()))
        lowest = std::min(lowest, body->GetParticlePosition(slot).y);
    }
    return lowest;
  }
  float LedgeTop() const {
    engine::GameObject* ledge = engine::GameObject::Find("Ledge");
    EXPECT_NE(ledge, nullptr);
    return ledge ? ledge->transform()->position().y + ledge->transform()->localScale().y * 0.5f : 0;
  }
  float TotalLength() const {
    float sum = 0;
    for (const auto& r : roster->ropes())
      if (r && r->simRope) sum += r->simRope->restLength();
    return sum;
  }
};

TEST_F(ScenePlay, HoldingWWithoutDebuggingFreesNoRope) {
  const float before = TotalLength();
  engine::Input::SetKey(engine::Key::W, true);
  RunSeconds(3.0);
  EXPECT_EQ(game->totalFree(), 0);
  EXPECT_NEAR(TotalLength(), before, 1e-4f);
}

TEST_F(ScenePlay, WithDebuggingWShortensTheRopesAndNoneFallsBelowTheLedge) {
  TaviDebug::SetCommandLineDebug(true);
  const float before = TotalLength();
  const float ledgeTop = LedgeTop();
  engine::Input::SetKey(engine::Key::W, true);
  float lowest = std::numeric_limits<float>::max();
  for (int f = 0; f < 240; ++f) {
    RunFrames(1);
    lowest = std::min(lowest, LowestParticle());
  }
  engine::Input::SetKey(engine::Key::W, false);
  for (int f = 0; f < 120; ++f) {
    RunFrames(1);
    lowest = std::min(lowest, LowestParticle());
  }
  EXPECT_LT(TotalLength(), before - 1.0f);
  EXPECT_GE(lowest, ledgeTop - 1e-3f);
}

TEST_F(ScenePlay, RestartRebuildsTheLevelWithCountersClearedAndCheckersOn) {
  KelGameUtilities::SetCoinGame(250);
  const int level = KelGameUtilities::LevelCurrent();
  const size_t ropes = roster->ropes().size();
  ASSERT_GE(ropes, 2u);
  // One rope moved to a far socket, another lifted and left hovering.
  TapPlug(0);
  RunSeconds(0.3);
  TapSocket(5);
  RunSeconds(0.3);
  TapPlug(1);
  RunSeconds(0.3);
  ASSERT_NE(game->activeRodPlugger(), nullptr);
  engine::Ref<Rope> oldRope(rope(0));

  game->RestartLevel();
  EXPECT_EQ(game->activeRodPlugger(), nullptr);
  EXPECT_EQ(game->totalFree(), 0);
  EXPECT_EQ(game->totalFreeDone(), 0);
  EXPECT_TRUE(game->isInPlay());
  EXPECT_FALSE(oldRope->gameObject()->activeSelf()) << "the old ropes leave the board at once";
  ASSERT_EQ(roster->ropes().size(), ropes);
  for (size_t i = 0; i < ropes; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(rope(i), oldRope.get());
    EXPECT_TRUE(rope(i)->rodChecker->isCheckFree());
    EXPECT_EQ(rope(i)->curRodState, RopeState::plugged);
  }
  EXPECT_EQ(socket(5)->curRodPlugger, nullptr);
  EXPECT_TRUE(socket(5)->gameObject()->activeSelf()) << "the far socket is empty and shown again";
  EXPECT_EQ(KelGameUtilities::LevelCurrent(), level);
  EXPECT_EQ(KelGameUtilities::CoinGame(), 250);
  RunSeconds(2.5);  // the old ropes are gone; the new ones take taps
  EXPECT_EQ(oldRope, nullptr);
}

}  // namespace
}  // namespace quorl::test
