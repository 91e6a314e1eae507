// The well-done menu: the two reward figures, opening and closing, the paid reward
// that moves on to the next level, the idle tripled offer and its late loading sign.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/io/fault_points.h"
#include "engine/time/time.h"
#include "engine/ui/button.h"
#include "game/quorl_game.h"
#include "menus/menu_well_done.h"
#include "persist/kel_game_utilities.h"
#include "persist/level_goals.h"
#include "tests/menus/menu_fixture.h"

namespace quorl::test {
namespace {

using engine::Color;
using engine::Vec2;

// The amounts start as a question mark, so a figure read by a test must have been written after
// loading. Both buttons reach the menu through their onClick entries, and the coin texts on the
// HUD and in the panel let a test check that both follow the balance.
std::string Scene(int coinReceiveWhenDoneLevel) {
  return R"({"objects": [
    {"name": "Quorl", "components": [{"type": "QuorlGame"}]},
    {"name": "GameConfig", "components": [{"type": "GameConfigManager", "fields": {"CoinReceiveWhenDoneLevel": )" +
         std::to_string(coinReceiveWhenDoneLevel) + R"(}}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "HudCoins", "components": [{"type": "RectTransform"}, {"type": "Text"}, {"type": "UICoinAmout"}]},
      {"name": "Bg", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"color": [0, 0, 0, 0]}}]},
      {"name": "Panel", "components": [
        {"type": "RectTransform", "fields": {"anchoredPosition": [0, -2000]}},
        {"type": "MenuComponent", "fields": {"_rectTransform": "Canvas/Panel",
          "_openedPos": [0, 0], "_closedPos": [0, -2000], "_subPos": [0, 0]}}],
       "children": [
        {"name": "PanelCoins", "components": [{"type": "RectTransform"}, {"type": "Text"}, {"type": "UICoinAmout"}]},
        {"name": "RewardAmount", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "?"}}]},
        {"name": "X3Amount", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "?"}}]},
        {"name": "Loading", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}]},
        {"name": "RewardButton", "components": [{"type": "RectTransform"}, {"type": "Image"},
          {"type": "Button", "fields": {"onClick": [{"target": "Canvas/MenuWellDone", "method": "MenuWellDone.GetReward"}]}}]},
        {"name": "X3RewardButton", "components": [{"type": "RectTransform"}, {"type": "Image"},
          {"type": "Button", "fields": {"onClick": [{"target": "Canvas/MenuWellDone", "method": "MenuWellDone.GetX3Reward"}]}}]}
       ]},
      {"name": "Content", "active": false},
      {"name": "MenuWellDone", "components": [{"type": "MenuWellDone", "fields": {
        "_menuComponents": ["Canvas/Panel"], "_bg": "Canvas/Bg", "_rewardX3Amount": "Canvas/Panel/X3Amount", "_x3Button": "Canvas/Panel/X3RewardButton",
        "_rewardAmount": "Canvas/Panel/RewardAmount", "_loadingx3RewardGO": "Canvas/Panel/Loading",
        "components": "Canvas/Content"}}]}
    ]}]})";
}

class WellDoneTest : public SceneTest {
 protected:
  void Start(int storedLevel, int storedCoins = 0, int coinReceiveWhenDoneLevel = 5) {
    engine::Prefs::SetInt(KelGameUtilities::kLevelCurrentKey, storedLevel);
    engine::Prefs::SetInt(KelGameUtilities::kCoinKey, storedCoins);
    Load(Scene(coinReceiveWhenDoneLevel));
    RunFrames(1);
  }
  MenuWellDone* menu() { return MenuWellDone::instance(); }
  std::string TextOf(const std::string& name) { return Find<engine::Text>(name)->text; }
  engine::GameObject* Object(const std::string& path) {
    engine::Transform* t = engine::GameObject::Find("Canvas")->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
};

TEST_F(WellDoneTest, TheTripledOfferIsTheLevelTimesThreeTimesThePerLevelFigureUpTo300) {
  // The offer is level * 3 * perLevel, capped at 300: level 19 gives 19 * 3 * 5 = 285, level 20
  // exactly 300, and level 21 would give 315. Level 2000000000 would make 30000000000, more than
  // 32 bits hold, and must still read 300.
  const struct {
    int level, perLevel;
    const char* offer;
  } cases[] = {{0, 5, "0"},    {1, 5, "15"},  {19, 5, "285"},        {20, 5, "300"},
               {21, 5, "300"}, {3, 10, "90"}, {2000000000, 5, "300"}};
  for (const auto& c : cases) {
    Start(c.level, 0, c.perLevel);
    menu()->Open();
    EXPECT_EQ(TextOf("X3Amount"), c.offer) << "level " << c.level << ", " << c.perLevel << " per level";
    EXPECT_EQ(TextOf("RewardAmount"), "100");
    engine::ResetEngine();
  }
}

TEST_F(WellDoneTest, OpeningDimsTheBoardSlidesThePanelInAndShowsTheContent) {
  Start(4);
  menu()->Open();
  EXPECT_TRUE(menu()->isOpened());
  EXPECT_TRUE(Object("Bg")->activeSelf());
  EXPECT_TRUE(Object("Content")->activeSelf());
  // 15 frames of 1/60 s are half of the 0.5 s movement: the alpha is at half of 0.5 and the panel
  // halfway from -2000 to 0. These get a tolerance; at 31 frames, just past the end, the values
  // must be exact.
  RunFrames(15);
  EXPECT_NEAR(menu()->bg()->color.a, 0.25f, 0.02f);
  EXPECT_NEAR(PositionOf("Panel").y, -1000, 10);
  RunFrames(16);
  EXPECT_EQ(menu()->bg()->color, Color(0, 0, 0, 0.5f));
  EXPECT_EQ(PositionOf("Panel"), (Vec2{0, 0}));
}

TEST_F(WellDoneTest, TheRewardPays100AdvancesTheLevelAndCloses) {
  Start(4, 250);
  EXPECT_EQ(TextOf("HudCoins"), "250");
  menu()->Open();
  RunFrames(31);

  Find<engine::Button>("RewardButton")->Click();
  EXPECT_EQ(KelGameUtilities::CoinGame(), 350);
  EXPECT_EQ(TextOf("HudCoins"), "350");
  EXPECT_EQ(TextOf("PanelCoins"), "350");
  EXPECT_EQ(KelGameUtilities::LevelCurrent(), 5);
  EXPECT_FALSE(menu()->isOpened());
  EXPECT_FALSE(Object("Content")->activeSelf()) << "the content goes at once";
  EXPECT_TRUE(Object("Bg")->activeSelf());
  EXPECT_EQ(engine::Prefs::GetInt("KEY_COIN_CURRENT", -1), -1) << "the wallet is not touched";

  RunFrames(32);
  EXPECT_FALSE(Object("Bg")->activeSelf());
  EXPECT_EQ(menu()->bg()->color.a, 0.0f);
  EXPECT_EQ(PositionOf("Panel"), (Vec2{0, -2000}));
}

TEST_F(WellDoneTest, ASecondTapOnTheRewardWhileThePanelLeavesPaysNothingMore) {
  Start(4, 250);
  menu()->Open();
  RunFrames(31);
  Find<engine::Button>("RewardButton")->Click();
  // 5 frames are 0.083 s, so the panel is still sliding away when the button is tapped again. A
  // second payment would give 450 coins and level 6.
  RunFrames(5);
  Find<engine::Button>("RewardButton")->Click();
  EXPECT_EQ(KelGameUtilities::CoinGame(), 350);
  EXPECT_EQ(KelGameUtilities::LevelCurrent(), 5);
}

TEST_F(WellDoneTest, TheTripledOfferIsClosedToALevelNotSolvedAtPar) {
  Start(4, 250);
  menu()->Open();
  RunFrames(31);
  EXPECT_FALSE(menu()->x3Available()) << "no move was made, so par was not met";
  EXPECT_FALSE(Find<engine::Button>("X3RewardButton")->interactable);
  Find<engine::Button>("X3RewardButton")->Click();
  // The method is also called directly, so the refusal must lie in GetX3Reward and not just in the
  // disabled button. Paying the offer of 4 * 3 * 5 = 60 would show as 310 coins.
  menu()->GetX3Reward();
  RunFrames(31);
  EXPECT_EQ(KelGameUtilities::CoinGame(), 250);
  EXPECT_EQ(KelGameUtilities::LevelCurrent(), 4);
  EXPECT_TRUE(menu()->isOpened());
  EXPECT_EQ(PositionOf("Panel"), (Vec2{0, 0}));
}

TEST_F(WellDoneTest, CloseOnAClosedMenuIsIgnored) {
  Start(4);
  // Bg is shown and dimmed by hand, so a Close that did start its fade would change something
  // within the 40 frames.
  Object("Bg")->SetActive(true);
  menu()->bg()->color = Color(0, 0, 0, 0.3f);
  menu()->Close();
  RunFrames(40);
  EXPECT_TRUE(Object("Bg")->activeSelf());
  EXPECT_EQ(menu()->bg()->color, Color(0, 0, 0, 0.3f));
  EXPECT_EQ(Find<MenuComponent>("Panel")->curMenuState(), MenuState::none);
}

TEST_F(WellDoneTest, OpeningAgainRestartsTheFadeFromWhereItIs) {
  Start(4);
  menu()->Open();
  RunFrames(15);
  const float alpha = menu()->bg()->color.a;
  menu()->Open();
  EXPECT_EQ(menu()->bg()->color.a, alpha);
  RunFrames(15);
  // The second Open starts a full 0.5 s fade from about 0.25, so after half of it the alpha is
  // near 0.375. Had the first fade run on, it would already be 0.5.
  EXPECT_NEAR(menu()->bg()->color.a, alpha + (0.5f - alpha) / 2, 0.02f);
}

TEST_F(WellDoneTest, TheOffersLoadingSignAppearsTwoRealSecondsAfterStartAlsoWithTimeStopped) {
  for (float timeScale : {1.0f, 0.0f}) {
    Start(4);
    engine::Time::setTimeScale(timeScale);
    // 110 frames are 1.83 s and 130 are 2.17 s, one on each side of the two seconds. The menu is
    // not opened here, so the delay cannot hang on Open.
    RunFrames(110);
    EXPECT_FALSE(Object("Panel/Loading")->activeSelf()) << "time scale " << timeScale;
    RunFrames(20);
    EXPECT_TRUE(Object("Panel/Loading")->activeSelf()) << "time scale " << timeScale;
    engine::ResetEngine();
  }
}

// Kill tests: a child process pays the reward on a real store file and is killed at one
// step of the save (every step in turn), or at a random moment while paying again and
// again; whatever is left holds the coins and the level of the same reward.
class RewardKillTest : public WellDoneTest {
 protected:
  std::string path() const { return folder_ + "/prefs.sqlite3"; }
  void SetUp() override {
    WellDoneTest::SetUp();
    char pattern[] = "/tmp/quorl-kill-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    WellDoneTest::TearDown();
  }
  void StoreProgress(int coins, int level) {
    // The store is opened and let go within this call, ahead of the fork, because SQLite forbids
    // carrying an open connection into a child process.
    auto store = engine::PrefStore::OpenFile(path());
    ASSERT_TRUE(store->SetInt(KelGameUtilities::kCoinKey, coins));
    ASSERT_TRUE(store->SetInt(KelGameUtilities::kLevelCurrentKey, level));
    // Not passed yet, so the reward is owed again on every try.
    ASSERT_TRUE(store->SetInt(LevelGoals::kFurthestKey, 0));
  }
  // Opens the file afresh, so it sees what is on disk and not what a process held in memory. Call
  // it after Killed() has waited for the child. A missing key reads as -1 and fails the checks.
  std::pair<int, int> StoredProgress() {
    auto store = engine::PrefStore::OpenFile(path());
    return {store->GetInt(KelGameUtilities::kCoinKey, -1), store->GetInt(KelGameUtilities::kLevelCurrentKey, -1)};
  }
  // Forks a child that plays `rewards` rewards on the file; -1 when it was killed.
  pid_t StartChild(long killAt, int rewards) {
    // fork gives the parent the child's id, or -1 on failure, and the parent returns at once with
    // it. The child gets 0, plays its rewards and leaves by _exit, so it does not return into the
    // test or run the teardown that removes the folder.
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    engine::Log::SetConsoleEnabled(false);
    // Installed before Load, so the scene and the rewards work on the file.
    engine::Prefs::Install(engine::PrefStore::OpenFile(path()));
    Load(Scene(5));
    RunFrames(1);
    // Armed after loading and the first frame, so the kill cannot land in those. The random test
    // passes 0 and sends the signal from outside.
    engine::FaultPoints::KillAt(killAt);
    for (int i = 0; i < rewards; ++i) {
      menu()->Open();
      menu()->GetReward();
    }
    ::_exit(0);
  }
  // Waits for the child, which also frees its process entry, so call it once per child. True means
  // it died by SIGKILL; a child that ran to its _exit gives false.
  static bool Killed(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

 private:
  std::string folder_;
};

TEST_F(RewardKillTest, AKillAtAnyStepOfTheRewardLeavesTheOldOrTheNewProgress) {
  int tried = 0, survived = 0;
  // The kill moves one step later each round until a child outlives the reward, which ends the
  // loop. The allowed results are 500 coins at level 3 and 600 at level 4; 600 at level 3 would
  // mean the coins were saved without the level.
  for (long step = 1;; ++step) {
    StoreProgress(500, 3);
    const bool killed = Killed(StartChild(step, 1));
    const auto progress = StoredProgress();
    if (!killed) {
      EXPECT_EQ(progress, std::make_pair(600, 4)) << "the reward finished";
      break;
    }
    ++tried;
    const bool consistent = progress == std::make_pair(500, 3) || progress == std::make_pair(600, 4);
    survived += consistent;
    EXPECT_TRUE(consistent) << "killed at step " << step << ": " << progress.first << " coins, level "
                            << progress.second;
  }
  // Without a single kill the loop would end in its first round, having tried nothing.
  EXPECT_GT(tried, 0);
  std::printf("reward kills at every step: %d tried, %d survived\n", tried, survived);
}

TEST_F(RewardKillTest, AKillAtARandomMomentLeavesCoinsAndLevelOfTheSameReward) {
  std::mt19937 random(17);
  int tried = 0, survived = 0;
  for (int run = 0; run < 60; ++run) {
    StoreProgress(500, 3);
    const pid_t pid = StartChild(0, 20);
    ::usleep(std::uniform_int_distribution<int>(0, 40000)(random));
    ::kill(pid, SIGKILL);
    // Called for the wait alone: a child that finished its 20 rewards before the signal counts as
    // well, so the answer is dropped. Until this wait the id stays taken, so the kill above cannot
    // hit another process.
    Killed(pid);
    const auto [coins, level] = StoredProgress();
    ++tried;
    // Each level goes with 100 coins, so 500 at level 3 grows to at most 500 + 20 * 100 = 2500 at
    // level 23. For example, 800 coins fit level 6 and no other.
    const bool consistent = coins - 500 == 100 * (level - 3) && level >= 3 && level <= 23;
    survived += consistent;
    EXPECT_TRUE(consistent) << coins << " coins at level " << level;
  }
  std::printf("reward kills at random moments: %d tried, %d survived\n", tried, survived);
}

}  // namespace
}  // namespace quorl::test
