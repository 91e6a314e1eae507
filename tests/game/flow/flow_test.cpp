// A level's course through the controller: freed ropes counted and logged, the
// well-done sequence, the level number and the decoration indices.
#include <gtest/gtest.h>

#include <climits>

#include "engine/android/bridge.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "menus/menu_well_done.h"
#include "menus/vibration.h"
#include "persist/kel_game_utilities.h"
#include "tests/game/board_fixture.h"

namespace quorl::test {
namespace {

class FlowTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    BuildBoard(6);
    wellDone = engine::CreateGameObject("MenuWellDone")->AddComponent<MenuWellDone>();
    // Rope i sits in socket i, and sockets 3 to 5 stay empty. The tests rely on this when they
    // pair rope(1) with socket(1).
    SeatRopes({0, 1, 2});
    RunFrames(1);
    game->StartGame();
  }
  MenuWellDone* wellDone = nullptr;
};

TEST_F(FlowTest, FreedRopesAreCountedLoggedAndTakenOffTheBoard) {
  engine::LogCapture log;
  VibrationMaster::setIsVibrate(true);
  engine::Android::ClearRecordedCalls();
  game->IsFree(rope(1));
  EXPECT_TRUE(log.Contains("@LOG IsFree: 1/3"));
  EXPECT_TRUE(rope(1)->isFree);
  // This rope's plug is not moving, so a few frames are enough for its free sequence to end.
  RunFrames(3);
  EXPECT_EQ(log.Count("@LOG SetFreeIE"), 1);
  EXPECT_FALSE(rope(1)->gameObject()->activeSelf());
  EXPECT_EQ(socket(1)->curRodPlugger, nullptr);
  EXPECT_TRUE(socket(1)->gameObject()->activeSelf()) << "the socket shows again";
  EXPECT_EQ(rope(1)->curPlugPlace, socket(1)) << "the rope still names its socket";
  EXPECT_EQ(game->totalFreeDone(), 1);
  // The message "s" comes only when the last rope is freed, as the well-done test shows. Contains
  // must match whole messages here, since "@LOG IsFree: 1/3" has the letter s in it.
  EXPECT_FALSE(log.Contains("s"));
}

TEST_F(FlowTest, AFreedRopeVibratesOnlyWhileThePlayersVibrationSwitchIsOn) {
  for (bool on : {true, false}) {
    VibrationMaster::setIsVibrate(on);
    engine::Android::ClearRecordedCalls();
    // Each pass frees a different rope, so the second is not affected by the first having been
    // freed already.
    game->IsFree(rope(on ? 0 : 1));
    int vibrations = 0;
    for (const auto& call : engine::Android::RecordedCalls()) vibrations += call.op == engine::BridgeOp::Vibrate;
    EXPECT_EQ(vibrations, on ? 1 : 0) << (on ? "on" : "off");
  }
}

// The menu opens one second after the last free sequence has ended, not before.
TEST_F(FlowTest, WellDoneWaitsForTheLastFreeSequenceThenOneSecond) {
  engine::LogCapture log;
  game->OnRodPluggerClicked(plug(2));  // rope 2's plug is moving for 0.25 s
  game->IsFree(rope(0));
  game->IsFree(rope(1));
  game->IsFree(rope(2));
  EXPECT_TRUE(log.Contains("s"));
  EXPECT_TRUE(log.Contains("@LOG IsFree: 3/3"));
  EXPECT_EQ(log.Count("@LOG LoadNextLevel"), 1);
  int frames = 0;
  // The limit of 120 frames makes a sequence that never ends fail at the assertion below instead
  // of hanging the test.
  while (game->totalFreeDone() < 3 && frames < 120) {
    RunFrames(1);
    ++frames;
  }
  ASSERT_EQ(game->totalFreeDone(), 3);
  // The plug's 0.25 s move takes 15 frames of 1/60 s, so a smaller count would mean that rope 2
  // was taken off while its plug was still travelling.
  EXPECT_GE(frames, 15) << "the last free sequence waited for its plug";
  EXPECT_EQ(log.Count("@LOG SetFreeIE"), 3);
  // 58 frames are about 0.97 s and the 4 after them bring it to about 1.03 s, so the menu's one
  // second is bracketed with a little slack for the frame on which the wait begins.
  RunFrames(58);
  EXPECT_FALSE(wellDone->isOpened());
  RunFrames(4);
  EXPECT_TRUE(wellDone->isOpened());
}

// A stored level below 0 plays level 0, and the level after it is 1.
TEST_F(FlowTest, TheLevelNumberRunsToTwentyEightThenStartsAgain) {
  // 28 is the last level, and anything stored above it, such as 40, also goes back to 0. Negative
  // values count as 0 before the step to the next level, so -5 and INT_MIN both give 1.
  const struct { int stored, next; } cases[] = {{0, 1}, {26, 27}, {27, 28}, {28, 0}, {40, 0}, {-5, 1}, {INT_MIN, 1}};
  for (const auto& c : cases) {
    KelGameUtilities::SetLevelCurrent(c.stored);
    game->LoadNextLevel();
    EXPECT_EQ(KelGameUtilities::LevelCurrent(), c.next) << "after " << c.stored;
    EXPECT_FALSE(game->isPlayable());
    EXPECT_EQ(game->totalFree(), 0);
  }
}

TEST_F(FlowTest, DecorationIndicesFollowTheLevel) {
  // The rows fit level / 5 % 3 for the plugs and (level + 1) / 5 % 3 for the prefabs, so the
  // prefabs change one level earlier: level 4 gives 0 and 1, level 9 gives 1 and 2. In the last
  // row level + 1 no longer fits in an int, so the sum needs a wider or unsigned type.
  const struct {
    int level, plugs, prefabs;
  } cases[] = {{0, 0, 0},  {3, 0, 0},  {4, 0, 1},  {9, 1, 2},         {14, 2, 0},
               {15, 0, 0}, {24, 1, 2}, {29, 2, 0}, {2147483647, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(QuorlGame::ClipIndexForPlugs(c.level), c.plugs) << "level " << c.level;
    EXPECT_EQ(QuorlGame::ClipIndexForPrefabs(c.level), c.prefabs) << "level " << c.level;
  }
  KelGameUtilities::SetLevelCurrent(3);
  engine::LogCapture log;
  game->LoadNextLevel();  // to level 4
  EXPECT_EQ(game->clipIndexForPlugs, 0);
  EXPECT_EQ(game->clipIndexForPrefabs, 1);
  EXPECT_TRUE(game->clipChangedForPlugs);
  EXPECT_TRUE(game->clipChangedForPrefabs);
  EXPECT_TRUE(log.Contains("4"));
  EXPECT_TRUE(log.Contains("@LOG LoadNextLevel"));
}

TEST_F(FlowTest, NextLevelShowsTheFreedRopesPlugAgainAndKeepsTheBoardControllable) {
  // The fixture's plugs have only a collider, so a renderer is added to make hiding and showing
  // visible to the test.
  auto* renderer = plug(0)->gameObject()->AddComponent<engine::MeshRenderer>();
  game->IsFree(rope(0));
  EXPECT_FALSE(renderer->enabled()) << "the free effect hides the plug";
  RunFrames(3);
  game->LoadNextLevel();
  EXPECT_TRUE(renderer->enabled());
  // Only the plug's renderer is switched back on; the freed rope itself stays inactive.
  EXPECT_FALSE(rope(0)->gameObject()->activeSelf());
  EXPECT_TRUE(controller->isControllable);
  EXPECT_FALSE(game->isPlayable());
}

// A burst lives 4.5 s of real time, whatever the time scale; several may live at once.
TEST_F(FlowTest, ConfettiBurstsRemoveThemselvesAfterFourAndAHalfSecondsOfRealTime) {
  engine::GameObject* prefab = engine::CreateGameObject("Confetti");
  prefab->AddComponent<engine::ParticleSystem>();
  prefab->SetActive(false);
  controller->_confettiPrefab = prefab;
  engine::Time::setTimeScale(0.25f);
  controller->AddConfetti({1, 2, 3});
  RunSeconds(1);
  controller->AddConfetti({0, 0, 0});
  std::vector<engine::GameObject*> bursts;
  // The copies keep the prefab's name and sit at the root, so the prefab has to be left out by its
  // address.
  for (engine::GameObject* root : engine::RootObjects())
    if (root != prefab && root->name == "Confetti") bursts.push_back(root);
  ASSERT_EQ(bursts.size(), 2u);
  // A Ref tests false once its object is destroyed, which the checks below depend on; the raw
  // pointers in `bursts` must not be used after that.
  engine::Ref<engine::GameObject> first(bursts[0]), second(bursts[1]);
  EXPECT_TRUE(first->activeSelf());
  EXPECT_EQ(first->transform()->localScale(), engine::Vec3(2, 2, 2));
  ExpectAt(first->transform()->position(), {1, 2, 3});
  EXPECT_TRUE(first->GetComponent<engine::ParticleSystem>()->isPlaying());
  // The first burst is now 4.4 s old in real time, just short of its end; the next 0.2 s take it
  // to 4.6 s. The second, born a second later, is then 3.6 s old and goes during the last second.
  RunSeconds(3.4);
  EXPECT_TRUE(first);
  RunSeconds(0.2);
  EXPECT_FALSE(first) << "4.5 s of real time, though only 1.1 s of game time";
  EXPECT_TRUE(second);
  RunSeconds(1.0);
  EXPECT_FALSE(second);
  engine::Time::setTimeScale(1);
}

}  // namespace
}  // namespace quorl::test
