// The real quorl binary, headless with a script, through the whole level loop: the
// cover fades and play begins, level 0 is solved, the well-done reward pays 100 coins
// into prefs.sqlite3 and moves on, the main menu's Play starts level 1 half a second
// after the tap, and Reset reloads the scene and keeps the stored progress.
#include <string>

#include "tests/support/quorl_run.h"

namespace {

using quorl::test::RunQuorl;
using RunLog = quorl::test::RunResult;

std::string Script(const std::string& name) { return std::string(QUORL_TEST_DIR) + "/e2e/loop/scripts/" + name; }

class LevelLoop : public quorl::test::QuorlRunTest {
 protected:
  // Paths are this test's own folders; they are quoted for the shell.
  RunLog Play(const std::string& script, int frames = -1) {
    std::string args = "--headless --verbose --data-dir '" + dataDir + "' --script '" + Script(script) + "'";
    if (frames >= 0) args += " --frames " + std::to_string(frames);
    return RunQuorl(args);
  }
};

const char* kLevel1Loaded = "@LOG LevelsManager-LoadSaveLevel: 2/29";

TEST_F(LevelLoop, RewardPaysAndMovesOnAndPlayStartsTheNextLevelHalfASecondAfterTheTap) {
  RunLog r = Play("loop.script");
  ASSERT_EQ(r.code, 0) << r.Joined();
  // Level 0 plays without input: its two ropes come free.
  EXPECT_LT(r.IndexOf("@LOG IsFree: 1/2"), r.IndexOf("@LOG IsFree: 2/2")) << r.Joined();
  ASSERT_GE(r.IndexOf("@LOG IsFree: 2/2"), 0) << r.Joined();
  // The well-done sequence, then the reward's LoadNextLevel, then level 1.
  const int nextLevel = r.IndexOf("@LOG LoadNextLevel", 1);
  ASSERT_GT(nextLevel, r.IndexOf("@LOG IsFree: 2/2")) << r.Joined();
  EXPECT_GT(r.IndexOf(kLevel1Loaded), nextLevel) << r.Joined();
  EXPECT_EQ(Stored("QL_COIN"), 100) << "one reward, though the reward button was tapped twice";
  EXPECT_EQ(Stored("QL_CURRENTLEVEL"), 1);
  // Level 1's solution tapped under the main menu moves no plug: no rope of level 1 comes free.
  EXPECT_EQ(r.CountStartingWith("OnRodPluggerClicked"), 1) << "level 0's one move only\n" << r.Joined();
  EXPECT_EQ(r.Count("@LOG IsFree: 1/2"), 1) << r.Joined();
}

TEST_F(LevelLoop, NoRopeOfTheNextLevelIsTestedBeforeHalfASecondAfterPlay) {
  // Play is tapped at 12.0 s. A clear rope is reported at least 0.3 s after its tests
  // begin, so with testing from the tap a report would come by 12.5 s; with testing
  // from 12.5 s, none comes before 12.8 s. Stop at 12.65 s.
  RunLog r = Play("loop.script", 759);
  ASSERT_EQ(r.code, 0) << r.Joined();
  ASSERT_GE(r.IndexOf(kLevel1Loaded), 0) << r.Joined();
  EXPECT_EQ(r.Count("@LOG IsFree: 1/2"), 1) << "level 0's first rope only\n" << r.Joined();
}

TEST_F(LevelLoop, ResetReloadsTheSceneKeepsTheProgressAndPlaysAgainWithoutInput) {
  RunLog r = Play("reset.script");
  ASSERT_EQ(r.code, 0) << r.Joined();
  const int resetting = r.IndexOf("resetting");
  ASSERT_GT(resetting, r.IndexOf(kLevel1Loaded)) << r.Joined();
  // The reloaded scene loads the stored level again and starts play on its own.
  const int reloaded = r.IndexOf(kLevel1Loaded, 1);
  EXPECT_GT(reloaded, resetting) << r.Joined();
  EXPECT_GT(r.IndexOf("@LOG IsFree: 2/2", 1), reloaded) << r.Joined();
  EXPECT_EQ(Stored("QL_COIN"), 100);
  EXPECT_EQ(Stored("QL_CURRENTLEVEL"), 1);
}

}  // namespace
