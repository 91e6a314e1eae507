// The real quorl binary, headless: par and stars, the tripled offer, the menus holding the
// screen, the level map's replay, skipping for coins and the end of the road.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "persist/level_goals.h"
#include "tests/support/quorl_run.h"

namespace {

using quorl::test::RunQuorl;
using quorl::test::RunResult;
namespace Goals = quorl::LevelGoals;

std::string SolutionPath(int level) {
  return std::string(QUORL_SOURCE_ASSETS) + "/LevelSolutions/Level" + std::to_string(level) + ".script";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int ParOf(int level) { return Goals::RecordedMinimalMoves(ReadFile(SolutionPath(level))); }

// A level's stored solution with its times shifted by `shift`; *end is the time of its last
// line (the wait through the well-done sequence), shifted too.
std::string Solution(int level, double shift, double* end) {
  std::string out;
  std::istringstream in(ReadFile(SolutionPath(level)));
  for (std::string line; std::getline(in, line);) {
    double t = 0;
    char rest[256] = {0};
    if (std::sscanf(line.c_str(), "at %lf %255[^\n]", &t, rest) != 2) continue;
    *end = t + shift;
    if (std::string(rest) != "key-up W") out += "at " + std::to_string(t + shift) + " " + rest + "\n";
  }
  return out;
}

class GoalsRun : public quorl::test::QuorlRunTest {
 protected:
  RunResult Play(const std::string& script) {
    const std::string path = dataDir + "/run.script";
    std::ofstream(path) << script;
    return RunQuorl("--headless --verbose --data-dir '" + dataDir + "' --script '" + path + "'");
  }
};

TEST_F(GoalsRun, ALevelSolvedAtParStoresItsBestShowsThreeStarsAndTheOfferPaysOnce) {
  Store("QL_CURRENTLEVEL", 5);
  double end = 0;
  std::string script = Solution(5, 0, &end);
  script += "at " + std::to_string(end + 1.5) + " tap-ui X3RewardButton\n";
  script += "at " + std::to_string(end + 1.8) + " tap-ui X3RewardButton\n";
  script += "at " + std::to_string(end + 2.1) + " tap-ui RewardButton\n";
  RunResult r = Play(script);
  ASSERT_EQ(r.code, 0) << r.Joined();
  const int par = ParOf(5);
  ASSERT_GT(par, 0);
  EXPECT_TRUE(r.HasSubstring("@LOG WellDone: moves " + std::to_string(par) + ", par " + std::to_string(par) +
                             ", stars 3, offer open"))
      << r.Joined();
  EXPECT_EQ(Stored(Goals::BestKey(5)), par);
  // The plain reward and the offer the button shows (15 a level, level 5), once.
  EXPECT_EQ(r.CountStartingWith("@LOG Reward: "), 1) << r.Joined();
  EXPECT_EQ(Stored("QL_COIN"), 100 + 15 * 5);
  EXPECT_EQ(Stored("QL_CURRENTLEVEL"), 6);
  EXPECT_EQ(Stored(Goals::kFurthestKey), 6);
}

TEST_F(GoalsRun, OneMoveAboveParClosesTheOfferAndTheRewardPaysThePlainReward) {
  Store("QL_CURRENTLEVEL", 5);
  // Rope 2 first shifted to the next socket, which crosses nothing, then the solution 0:0, 2:1, 1:0.
  const std::string script =
      "at 1.5 tap-plug 2\nat 2.0 tap-socket 5\nat 6.0 tap-plug 0\nat 6.5 tap-socket 0\n"
      "at 10.5 tap-plug 2\nat 11.0 tap-socket 1\nat 16.0 tap-plug 1\nat 16.5 tap-socket 0\n"
      "at 24.0 tap-ui X3RewardButton\nat 24.5 tap-ui RewardButton\n";
  RunResult r = Play(script);
  ASSERT_EQ(r.code, 0) << r.Joined();
  const int par = ParOf(5);
  EXPECT_TRUE(r.HasSubstring("@LOG WellDone: moves " + std::to_string(par + 1) + ", par " + std::to_string(par) +
                             ", stars 2, offer closed"))
      << r.Joined();
  EXPECT_EQ(r.Count("@LOG Reward: 100"), 1) << r.Joined();
  EXPECT_EQ(Stored("QL_COIN"), 100);
  EXPECT_EQ(Stored(Goals::BestKey(5)), par + 1);
}

// Taps where a player sees level 0's plug 0 and then socket 0 (aimed where they are drawn, as a
// click there would land): in play they free both ropes.
TEST_F(GoalsRun, TapsUnderTheMainMenuNeverReachTheBoard) {
  const std::string clicks = "at 3.0 tap-plug 0\nat 3.5 tap-socket 0\n";
  struct Case {
    const char* what;
    std::string before;  // how the main menu of level 0 comes up, or nothing: in play
    std::string after;
    int freed;
  };
  const Case cases[] = {
      {"in play", "", "", 2},
      {"under the main menu",
       "at 1.0 tap-ui PauseButton\nat 1.5 tap-ui PauseLevelMapButton\nat 2.0 tap-ui LevelTile0\n",
       "at 4.0 tap-ui PlayButton\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = Play(c.before + clicks + c.after + "at 12 key-up W\n");
    ASSERT_EQ(r.code, 0) << r.Joined();
    EXPECT_EQ(r.CountStartingWith("@LOG IsFree: "), c.freed) << r.Joined();
  }
}

// The main menu slides in over half a second once a level tile is chosen (at 2.0). A click at
// 540x960 where its Theme button comes to rest, 0.35 s into the slide, is where Play is passing
// by then: it is taken by nothing (Play would have let the two board taps after it free both
// ropes). The same click once the menu stands opens Theme, and Play then starts play.
TEST_F(GoalsRun, AClickWhileTheMainMenuSlidesInLandsOnNothingAndOnceItStandsItWorks) {
  const std::string toMenu = "at 1.0 tap-ui PauseButton\nat 1.5 tap-ui PauseLevelMapButton\nat 2.0 tap-ui LevelTile0\n";
  const std::string onTheme = " tap 270 149\n";
  const std::string board = "at 3.5 tap-plug 0\nat 4.0 tap-socket 0\n";
  RunResult during = Play(toMenu + "at 2.35" + onTheme + board + "at 8 key-up W\n");
  ASSERT_EQ(during.code, 0) << during.Joined();
  EXPECT_EQ(during.CountStartingWith("@LOG IsFree: "), 0) << during.Joined();

  RunResult after = Play(toMenu + "at 3.0" + onTheme + "at 3.3 tap-ui ThemeCloseButton\n" + board +
                         "at 4.5 tap-ui PlayButton\nat 5.2 tap-plug 0\nat 5.7 tap-socket 0\nat 10 key-up W\n");
  ASSERT_EQ(after.code, 0) << after.Joined();  // the theme panel was open to be closed
  EXPECT_EQ(after.CountStartingWith("@LOG IsFree: "), 2) << after.Joined();
}

TEST_F(GoalsRun, ALevelTileReplaysAnOpenLevelAndASolvedLevelPaysNothingTwice) {
  Store("QL_CURRENTLEVEL", 4);
  Store(Goals::kFurthestKey, 4);
  double end = 0;
  std::string script =
      "at 1.0 tap-ui PauseButton\nat 1.5 tap-ui PauseLevelMapButton\nat 2.0 tap-ui LevelTile10\n"
      "at 2.5 tap-ui LevelTile3\nat 3.5 tap-ui PlayButton\n";
  script += Solution(3, 3.0, &end);
  script += "at " + std::to_string(end + 1.5) + " tap-ui RewardButton\n";
  RunResult r = Play(script);
  ASSERT_EQ(r.code, 0) << r.Joined();
  EXPECT_FALSE(r.HasSubstring("LoadSaveLevel: 11/29")) << "level 11 is locked\n" << r.Joined();
  EXPECT_TRUE(r.HasSubstring("LoadSaveLevel: 4/29")) << r.Joined();
  EXPECT_EQ(r.CountStartingWith("@LOG IsFree: "), 2) << r.Joined();
  EXPECT_EQ(r.Count("@LOG Reward: 0"), 1) << r.Joined();
  EXPECT_EQ(Stored("QL_COIN", 0), 0);
  EXPECT_EQ(Stored(Goals::BestKey(3)), ParOf(3));
  EXPECT_EQ(Stored("QL_CURRENTLEVEL"), 4) << "play goes on after the replayed level";
  EXPECT_EQ(Stored(Goals::kFurthestKey), 4);
}

TEST_F(GoalsRun, SkippingCostsTwoHundredAndTooFewCoinsAreRefusedWithAWord) {
  struct Case {
    int coins;
    int coinsAfter;
    int levelAfter;
  };
  for (const Case& c : {Case{150, 150, 7}, Case{250, 50, 8}}) {
    SCOPED_TRACE(c.coins);
    Store("QL_CURRENTLEVEL", 7);
    Store(Goals::kFurthestKey, 7);
    Store("QL_COIN", c.coins);
    RunResult r = Play("at 1.0 tap-ui PauseButton\nat 1.5 tap-ui SkipButton\n");
    ASSERT_EQ(r.code, 0) << r.Joined();
    EXPECT_EQ(Stored("QL_COIN"), c.coinsAfter);
    EXPECT_EQ(Stored("QL_CURRENTLEVEL"), c.levelAfter);
    EXPECT_EQ(r.HasSubstring("@LOG Skip refused: Not enough coins"), c.coins < 200) << r.Joined();
    EXPECT_EQ(Stored(Goals::BestKey(7), 0), 0) << "a skipped level has no stars";
    EXPECT_EQ(Stored(Goals::kFurthestKey), c.levelAfter);
  }
}

TEST_F(GoalsRun, PassingTheLastLevelShowsTheEndScreenWithTheStarsThenTheMap) {
  Store("QL_CURRENTLEVEL", 28);
  Store(Goals::kFurthestKey, 28);
  Store(Goals::BestKey(0), 1);  // level 0 at par: 3 stars
  Store("QL_COIN", 200);
  RunResult r = Play("at 1.0 tap-ui PauseButton\nat 1.5 tap-ui SkipButton\nat 2.5 tap-ui AllSolvedMapButton\n");
  ASSERT_EQ(r.code, 0) << r.Joined();
  EXPECT_TRUE(r.HasSubstring("@LOG Well done, all 29 solved, \u2605 3 of 87")) << r.Joined();
  EXPECT_GT(r.IndexOf("@LOG LevelMap"), 0) << r.Joined();
  EXPECT_EQ(Stored("QL_CURRENTLEVEL"), 0) << "play goes on from level 0";
  EXPECT_EQ(Stored(Goals::kFurthestKey), Goals::kLevelCount);
}

}  // namespace
