// The real quorl binary plays each shipped level headless with its scripted solution:
// every rope comes free, in the log and in the right order, and the level completes.
// Then damaged levels: refused with a warning, a lower level loaded, progress kept.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
std::string Assets() { return std::string(QUORL_SOURCE_ASSETS); }
std::string Solutions() { return std::string(QUORL_TEST_DIR) + "/e2e/levels/solutions"; }

struct RunResult {
  int code = -1;
  std::vector<std::string> lines;  // the log, one line each
  bool Has(const std::string& line) const {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  int Count(const std::string& line) const {
    int n = 0;
    for (const auto& l : lines) n += l == line;
    return n;
  }
  int IndexOf(const std::string& line) const {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == line) return static_cast<int>(i);
    return -1;
  }
  bool HasSubstring(const std::string& text) const {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::string Joined() const {
    std::string out;
    for (const auto& l : lines)
      if (l.rfind("levelSaveJson: ", 0) != 0) out += l + "\n";  // the level texts are long
    return out;
  }
};

// Paths are temporary folders and files of this test; they are quoted for the shell.
RunResult RunQuorl(const std::string& args) {
  RunResult r;
  std::string command = "'";
  command.append(QuorlBin()).append("' ").append(args).append(" 2>&1 </dev/null");
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  std::string output;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = ::pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    // Warning lines carry a prefix; information lines are the text itself.
    r.lines.push_back(line);
  }
  return r;
}

class LevelRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(QuorlBin())) GTEST_SKIP() << "no quorl binary at " << QuorlBin();
    std::string pattern = (fs::temp_directory_path() / "quorl-e2e-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) dataDir = made;
    ASSERT_FALSE(dataDir.empty());
  }
  void TearDown() override {
    std::error_code ec;
    if (!dataDir.empty()) fs::remove_all(dataDir, ec);
  }
  void StoreLevel(int level) {
    auto store = engine::PrefStore::OpenFile(dataDir + "/" + engine::Prefs::kFileName);
    ASSERT_FALSE(store->inMemory());
    store->SetInt("QL_CURRENTLEVEL", level);
  }
  int StoredInt(const std::string& key) {
    auto store = engine::PrefStore::OpenFile(dataDir + "/" + engine::Prefs::kFileName);
    return store->GetInt(key, -1);
  }
  RunResult Play(const std::string& script, const std::string& assets = Assets()) {
    return RunQuorl("--headless --data-dir '" + dataDir + "' --assets '" + assets + "' --script '" + script + "'");
  }
  std::string dataDir;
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
  EXPECT_TRUE(r.Has("@LOG LevelsManager-LoadSaveLevel: " + std::to_string(level + 1) + "/5")) << r.Joined();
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
  EXPECT_EQ(StoredInt("QL_CURRENTLEVEL"), level);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::Range(0, 5));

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
    RunResult r = RunQuorl("--headless --frames 90 --data-dir '" + dataDir + "' --assets '" + assets + "'");
    EXPECT_EQ(r.code, 0) << r.Joined();
    EXPECT_TRUE(r.HasSubstring("Level 3 refused: ")) << r.Joined();
    EXPECT_TRUE(r.HasSubstring(c.reason)) << r.Joined();
    EXPECT_TRUE(r.Has("@LOG LevelsManager-LoadSaveLevel: 3/5")) << r.Joined();
    EXPECT_EQ(StoredInt("QL_CURRENTLEVEL"), 3);
  }
}

}  // namespace
