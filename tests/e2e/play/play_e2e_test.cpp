// The real quorl binary, headless: a board left in a dead end is rescued by the restart
// button, and a player's run prints nothing on the console unless --verbose asks.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/quorl_run.h"

namespace {

namespace fs = std::filesystem;
using quorl::test::RunQuorl;
using quorl::test::RunResult;

std::string Fixtures() { return QUORL_TEST_DIR "/e2e/play/fixtures"; }

class PlayRun : public quorl::test::QuorlRunTest {
 protected:
  std::string WriteScript(const std::string& name, const std::string& text) {
    std::string path = dataDir + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

// The level text as the board of today reads it: the rope cursor of the day the fixture
// was saved gave a rope a second particle on its knot, which today's rope does not have.
std::string WithoutDoubledKnotParticles(const std::string& text) {
  nlohmann::json level = nlohmann::json::parse(text);
  for (auto& rod : level["_levelRod"]) {
    auto& positions = rod["_actorState"]["positions"];
    auto& velocities = rod["_actorState"]["velocities"];
    if (positions.size() < 2) continue;
    const float dx = positions[0]["x"].get<float>() - positions[1]["x"].get<float>();
    const float dy = positions[0]["y"].get<float>() - positions[1]["y"].get<float>();
    const float dz = positions[0]["z"].get<float>() - positions[1]["z"].get<float>();
    if (dx * dx + dy * dy + dz * dz > 1e-8f) continue;
    positions.erase(1);
    if (velocities.size() > 1) velocities.erase(1);
  }
  return level.dump();
}

// Level 1 as it shipped when the dead end was found, with its solution. The dead end:
// ropes 2 and 1 go to the far sockets, then all three come back to the sockets of the
// solved board; they stay tangled, so no rope can come free from there.
TEST_F(PlayRun, ADeadEndIsRescuedByRestartAndTheStoredSolutionThenFinishes) {
  const std::string assets = dataDir + "/assets";
  fs::copy(QUORL_SOURCE_ASSETS, assets, fs::copy_options::recursive);
  std::ofstream(assets + "/Game/Resources/Levels/Level1.json")
      << WithoutDoubledKnotParticles(Read(Fixtures() + "/Level1.json"));
  Store("QL_CURRENTLEVEL", 1);
  const std::string deadEnd =
      "at 1.5 tap-plug 2\nat 2.0 tap-socket 5\nat 3.0 tap-plug 1\nat 3.5 tap-socket 4\n"
      "at 5.0 tap-plug 0\nat 5.5 tap-socket 0\nat 7.0 tap-plug 1\nat 7.5 tap-socket 1\n"
      "at 9.0 tap-plug 2\nat 9.5 tap-socket 2\n";
  {
    SCOPED_TRACE("the dead end alone frees nothing");
    RunResult r = RunQuorl("--headless --verbose --data-dir '" + dataDir + "' --assets '" + assets + "' --script '" +
                           WriteScript("dead.script", deadEnd + "at 18 key-up W\n") + "'");
    ASSERT_EQ(r.code, 0) << r.Joined();
    ASSERT_FALSE(r.HasSubstring("refused")) << r.Joined();
    EXPECT_FALSE(r.HasSubstring("@LOG IsFree")) << r.Joined();
  }
  // The stored solution, played from the restart on: its times shift by the restart's.
  std::string solution;
  std::istringstream in(Read(Fixtures() + "/Level1.solution.script"));
  for (std::string line; std::getline(in, line);) {
    double t = 0;
    char rest[256] = {0};
    if (std::sscanf(line.c_str(), "at %lf %255[^\n]", &t, rest) == 2)
      solution += "at " + std::to_string(t + 11.0) + " " + rest + "\n";
  }
  ASSERT_FALSE(solution.empty());
  RunResult r = RunQuorl("--headless --verbose --data-dir '" + dataDir + "' --assets '" + assets + "' --script '" +
                         WriteScript("rescue.script", deadEnd + "at 11.0 tap-ui RestartButton\n" + solution) + "'");
  ASSERT_EQ(r.code, 0) << r.Joined();
  const int restart = r.IndexOf("@LOG RestartLevel");
  ASSERT_GE(restart, 0) << r.Joined();
  EXPECT_GT(r.IndexOf("@LOG LevelsManager-LoadSaveLevel: 2/29", 1), restart) << "the same level again";
  EXPECT_GT(r.IndexOf("@LOG IsFree: 3/3"), restart) << r.Joined();
  EXPECT_GT(r.IndexOf("@LOG LoadNextLevel"), r.IndexOf("@LOG IsFree: 3/3")) << "the level completes";
  EXPECT_EQ(Stored("QL_CURRENTLEVEL"), 1) << "progress kept: the reward is not collected";
}

TEST_F(PlayRun, APlayedLevelPrintsNothingWithoutVerboseAndItsLinesWithIt) {
  const std::string script = std::string(QUORL_SOURCE_ASSETS) + "/LevelSolutions/Level0.script";
  RunResult quiet = RunQuorl("--headless --data-dir '" + dataDir + "' --script '" + script + "'");
  ASSERT_EQ(quiet.code, 0) << quiet.output;
  EXPECT_EQ(quiet.output, "") << "stdout and stderr together";

  RunResult loud = RunQuorl("--headless --verbose --data-dir '" + dataDir + "' --script '" + script + "'");
  ASSERT_EQ(loud.code, 0) << loud.Joined();
  EXPECT_TRUE(loud.Has("@LOG LevelsManager-LoadSaveLevel: 1/29")) << loud.Joined();
  EXPECT_TRUE(loud.Has("@LOG IsFree: 2/2")) << loud.Joined();
  EXPECT_TRUE(loud.Has("OnRodPluggerClicked: Plug0")) << loud.Joined();
}

}  // namespace
