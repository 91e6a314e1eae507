// The real quorl binary, headless with a script, through the whole level loop: the
// cover fades and play begins, level 0 is solved, the well-done reward pays 100 coins
// into prefs.sqlite3 and moves on, the main menu's Play starts level 1 half a second
// after the tap, and Reset reloads the scene and keeps the stored progress.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/prefs.h"

namespace {

namespace fs = std::filesystem;

std::string QuorlBin() {
  const char* env = std::getenv("QUORL_BIN");
  return env && *env ? env : std::string(QUORL_BIN_DIR) + "/quorl";
}
std::string Script(const std::string& name) { return std::string(QUORL_TEST_DIR) + "/e2e_loop/loop/scripts/" + name; }

struct RunLog {
  int code = -1;
  std::vector<std::string> lines;

  // The index of the n-th line equal to text (0-based n), or -1.
  int IndexOf(const std::string& text, int n = 0) const {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == text && n-- == 0) return static_cast<int>(i);
    return -1;
  }
  int Count(const std::string& text) const {
    int count = 0;
    for (const std::string& l : lines) count += l == text;
    return count;
  }
  std::string Joined() const {
    std::string out;
    for (const std::string& l : lines)
      if (l.rfind("levelSaveJson: ", 0) != 0) out += l + "\n";
    return out;
  }
};

class LevelLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(QuorlBin())) GTEST_SKIP() << "no quorl binary at " << QuorlBin();
    std::string pattern = (fs::temp_directory_path() / "quorl-loop-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) dataDir = made;
    ASSERT_FALSE(dataDir.empty());
  }
  void TearDown() override {
    std::error_code ec;
    if (!dataDir.empty()) fs::remove_all(dataDir, ec);
  }

  // Paths are this test's own folders; they are quoted for the shell.
  RunLog Play(const std::string& script, int frames = -1) {
    std::string command = "'";
    command.append(QuorlBin()).append("' --headless --data-dir '").append(dataDir);
    command.append("' --script '").append(Script(script)).append("'");
    if (frames >= 0) command += " --frames " + std::to_string(frames);
    command += " 2>&1 </dev/null";
    RunLog r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    std::string output;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) r.lines.push_back(line);
    return r;
  }
  int Stored(const char* key) {
    auto store = engine::PrefStore::OpenFile(dataDir + "/" + engine::Prefs::kFileName);
    return store->GetInt(key, -1);
  }

  std::string dataDir;
};

const char* kLevel1Loaded = "@LOG LevelsManager-LoadSaveLevel: 2/5";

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
  // Level 1's ropes, untangled before Play, come free once play has started.
  int previous = r.IndexOf(kLevel1Loaded);
  for (const char* line : {"@LOG IsFree: 1/3", "@LOG IsFree: 2/3", "@LOG IsFree: 3/3"}) {
    EXPECT_GT(r.IndexOf(line), previous) << line << "\n" << r.Joined();
    previous = r.IndexOf(line);
  }
}

TEST_F(LevelLoop, NoRopeOfTheNextLevelIsTestedBeforeHalfASecondAfterPlay) {
  // Play is tapped at 12.0 s. A clear rope is reported at least 0.3 s after its tests
  // begin, so with testing from the tap a report would come by 12.5 s; with testing
  // from 12.5 s, none comes before 12.8 s. Stop at 12.65 s.
  RunLog r = Play("loop.script", 759);
  ASSERT_EQ(r.code, 0) << r.Joined();
  ASSERT_GE(r.IndexOf(kLevel1Loaded), 0) << r.Joined();
  EXPECT_EQ(r.Count("@LOG IsFree: 1/3"), 0) << r.Joined();
}

TEST_F(LevelLoop, ResetReloadsTheSceneKeepsTheProgressAndPlaysAgainWithoutInput) {
  RunLog r = Play("reset.script");
  ASSERT_EQ(r.code, 0) << r.Joined();
  const int resetting = r.IndexOf("resetting");
  ASSERT_GT(resetting, r.IndexOf(kLevel1Loaded)) << r.Joined();
  // The reloaded scene loads the stored level again and starts play on its own.
  const int reloaded = r.IndexOf(kLevel1Loaded, 1);
  EXPECT_GT(reloaded, resetting) << r.Joined();
  EXPECT_GT(r.IndexOf("@LOG IsFree: 3/3"), reloaded) << r.Joined();
  EXPECT_EQ(Stored("QL_COIN"), 100);
  EXPECT_EQ(Stored("QL_CURRENTLEVEL"), 1);
}

}  // namespace
