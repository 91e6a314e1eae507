// The real quorl binary plays each shipped level headless with its scripted solution:
// every rope comes free, in the log and in the right order, and the level completes.
// Then damaged levels: refused with a warning, a lower level loaded, progress kept.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/quorl_run.h"

namespace {

namespace fs = std::filesystem;
using quorl::test::RunQuorl;
using quorl::test::RunResult;

std::string Assets() { return std::string(QUORL_SOURCE_ASSETS); }
std::string Solutions() { return Assets() + "/LevelSolutions"; }

class LevelRun : public quorl::test::QuorlRunTest {
 protected:
  void StoreLevel(int level) { Store("QL_CURRENTLEVEL", level); }
  RunResult Play(const std::string& script, const std::string& assets = Assets()) {
    return RunQuorl("--headless --verbose --data-dir '" + dataDir + "' --assets '" + assets + "' --script '" + script +
                    "'");
  }
};

// The ropes of each shipped level, as its text says.
int RopesOfLevel(int level) {
  std::ifstream in(Assets() + "/Game/Resources/Levels/Level" + std::to_string(level) + ".json");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  const std::string key = "\"_numberOfRope\":";
  size_t at = text.rfind(key);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size());
}

class ShippedLevel : public LevelRun, public ::testing::WithParamInterface<int> {};

TEST_P(ShippedLevel, TheScriptedSolutionFreesEveryRope) {
  const int level = GetParam();
  const int ropes = RopesOfLevel(level);
  ASSERT_GT(ropes, 0);
  StoreLevel(level);
  RunResult r = Play(Solutions() + "/Level" + std::to_string(level) + ".script");
  ASSERT_EQ(r.code, 0) << r.Joined();
  EXPECT_TRUE(r.Has("@LOG LevelsManager-LoadSaveLevel: " + std::to_string(level + 1) + "/29")) << r.Joined();
  EXPECT_FALSE(r.HasSubstring("refused")) << r.Joined();
  int previous = -1;
  for (int k = 1; k <= ropes; ++k) {
    const int at = r.IndexOf("@LOG IsFree: " + std::to_string(k) + "/" + std::to_string(ropes));
    EXPECT_GT(at, previous) << "rope " << k << " of " << ropes << "\n" << r.Joined();
    previous = at;
  }
  EXPECT_EQ(r.Count("@LOG SetFreeIE"), ropes) << r.Joined();
  const int last = r.IndexOf("s");
  EXPECT_GT(last, previous) << r.Joined();
  const int wellDone = r.IndexOf("@LOG LoadNextLevel");
  EXPECT_GT(wellDone, last) << r.Joined();
  // Nothing has paid the reward: the stored level stays until the player collects.
  EXPECT_EQ(Stored("QL_CURRENTLEVEL"), level);
}

// The first and the last level in detail; `levelgen verify` (its own CTest entry) replays all.
INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::Values(0, 28));

// A copy of the assets whose level 3 is damaged: the game says so, plays level 2 and
// keeps the stored level.
TEST_F(LevelRun, ADamagedLevelIsRefusedAndTheLevelBelowIsPlayed) {
  const std::string assets = dataDir + "/assets";
  fs::copy(Assets(), assets, fs::copy_options::recursive);
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"{\"_levelRod\":[{\"_actorState\":{\"positions\":[{\"x\":0", "its text does not parse"},
      {"{\"_levelRod\":[],\"_numberOfRope\":2}", "lists 0 rope entries for 2 ropes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    std::ofstream(assets + "/Game/Resources/Levels/Level3.json") << c.text;
    StoreLevel(3);
    RunResult r = RunQuorl("--headless --verbose --frames 90 --data-dir '" + dataDir + "' --assets '" + assets + "'");
    EXPECT_EQ(r.code, 0) << r.Joined();
    EXPECT_TRUE(r.HasSubstring("Level 3 refused: ")) << r.Joined();
    EXPECT_TRUE(r.HasSubstring(c.reason)) << r.Joined();
    EXPECT_TRUE(r.Has("@LOG LevelsManager-LoadSaveLevel: 3/29")) << r.Joined();
    EXPECT_EQ(Stored("QL_CURRENTLEVEL"), 3);
  }
}

// Saves killed before their rename left temporary files in the data folder and in the
// editor's level folder: the next start clears them, and only them.
TEST_F(LevelRun, TheTemporariesOfKilledSavesAreClearedAtStart) {
  const std::string assets = dataDir + "/assets";
  fs::copy(Assets(), assets, fs::copy_options::recursive);
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  const std::string levelsDir = assets + "/Game/Resources/Levels/";
  const std::vector<std::string> stale = {dataDir + "/.(VibrationSettingData).tavi.tmp-" + std::to_string(dead) + "-0",
                                          levelsDir + ".Level3.json.tmp-" + std::to_string(dead) + "-4"};
  const std::string running = levelsDir + ".Level4.json.tmp-" + std::to_string(::getpid()) + "-0";
  for (const std::string& path : stale) std::ofstream(path) << "half";
  std::ofstream(running) << "being written";
  RunResult r = RunQuorl("--headless --frames 2 --data-dir '" + dataDir + "' --assets '" + assets + "'");
  EXPECT_EQ(r.code, 0) << r.Joined();
  for (const std::string& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(running)) << "a running writer's file stays";
}

}  // namespace
